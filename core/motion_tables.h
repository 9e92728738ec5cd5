/* The five built-in animation tables, as lists of little-endian signed 16-bit words.
 *
 * This header is the single source of these tables: the Windows resource script expands the
 * lists into RCDATA blocks (an RC word is 16 bits), and the portable build compiles the same
 * lists into byte arrays. It is plain C preprocessor so that both the resource compiler and
 * the C++ compiler can read it.
 *
 * Motion rows are (frame, ticks, move); preview rows are (icon, ticks). A first field of 255
 * ends a table. move 4 means the walker steps 4 pixels down when the row ends. */
#ifndef TOVARIN_CORE_MOTION_TABLES_H
#define TOVARIN_CORE_MOTION_TABLES_H

#define TOVARIN_ID_WALK_TABLE 121
#define TOVARIN_ID_SMILE_TABLE 122
#define TOVARIN_ID_SLIP_TABLE 123
#define TOVARIN_ID_WIND_TABLE 124
#define TOVARIN_ID_PREVIEW_TABLE 125

/* Walk: four one-tick strides, 16 pixels a pass. */
#define TOVARIN_WALK_ROWS 5, 1, 4, 6, 1, 4, 7, 1, 4, 4, 1, 4, 255, 0, 0

/* Smile: hands together and shoulders up, held four ticks, then back to standing. */
#define TOVARIN_SMILE_ROWS 0, 1, 0, 1, 1, 0, 2, 1, 0, 3, 4, 0, 2, 3, 0, 1, 1, 0, 0, 1, 0, 255, 0, 0

/* Slip: the fall, landing seated, then the slow embarrassed recovery. */
#define TOVARIN_SLIP_ROWS                                                                          \
  19, 1, 0, 20, 1, 0, 21, 1, 0, 22, 1, 0, 23, 1, 0, 24, 1, 0, 25, 6, 0, 26, 4, 0, 27, 1, 0, 28, 8, \
      0, 255, 0, 0

/* Wind: sway, startle, the skirt held down through three gusts, then settling. */
#define TOVARIN_WIND_ROWS                                                                        \
  8, 1, 0, 9, 1, 0, 10, 1, 0, 11, 1, 0, 12, 1, 0, 13, 1, 0, 14, 1, 0, 15, 1, 0, 13, 1, 0, 14, 1, \
      0, 15, 1, 0, 13, 1, 0, 14, 1, 0, 15, 1, 0, 16, 1, 0, 17, 2, 0, 18, 8, 0, 255, 0, 0

/* Preview: blinking smiles, talking, an embarrassed pause and a laugh; 79 ticks a pass. */
#define TOVARIN_PREVIEW_ROWS                                                                      \
  1, 4, 2, 1, 1, 4, 2, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 4, 2, 1, 1, 4, 2, 1, 1, 4, 2, 1, \
      1, 4, 2, 1, 3, 8, 1, 4, 2, 1, 1, 4, 2, 1, 1, 4, 2, 1, 1, 4, 2, 1, 4, 3, 5, 8, 4, 4, 255, 0

#endif
