#!/usr/bin/env python3
"""Pixel checks of screenshots for the end-to-end tests (standard library and ImageMagick).

  image_check.py same A.png B.png         exit 0 when both pictures are equal pixel for pixel;
                                          prints the size and the number of differing pixels
  image_check.py walkers SHOT.png LANES R G B
                                          exit 0 when the picture shows uniform pixels of
                                          colour R,G,B and each cluster of them lies inside
                                          one of LANES equal lanes across the width
  image_check.py drawn SHOT.png           exit 0 when any pixel is not black
  image_check.py filled SHOT.png R G B    exit 0 when the pixels of colour R,G,B exist and
                                          fill the rectangle that bounds them, every pixel;
                                          prints the rectangle and where the others lie
"""
import subprocess
import sys

CONVERT = "/usr/bin/convert"  # /usr/local/bin/convert may be a stand-in


def read(path):
    data = subprocess.run([CONVERT, path, "-depth", "8", "ppm:-"], check=True,
                          capture_output=True).stdout
    # P6 header: magic, width, height, maximum, each followed by white space.
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    pos += 1
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos:pos + 3 * width * height]


def same(a, b):
    wa, ha, pa = read(a)
    wb, hb, pb = read(b)
    if (wa, ha) != (wb, hb):
        print(f"sizes differ: {wa}x{ha} and {wb}x{hb}")
        return 1
    differing = sum(1 for i in range(0, len(pa), 3) if pa[i:i + 3] != pb[i:i + 3])
    print(f"{wa}x{ha}, {differing} differing pixels")
    return 0 if differing == 0 else 1


def walkers(path, lanes, rgb):
    width, height, pixels = read(path)
    colour = bytes(rgb)
    columns = set()
    for i in range(0, len(pixels), 3):
        if pixels[i:i + 3] == colour:
            columns.add((i // 3) % width)
    if not columns:
        print("no pixel of the uniform colour")
        return 1
    lane_width = width // lanes
    # Runs of adjacent columns: each walker's uniform, which must not cross a lane edge.
    runs, start, previous = [], None, None
    for x in sorted(columns):
        if start is None or x > previous + 1:
            if start is not None:
                runs.append((start, previous))
            start = x
        previous = x
    runs.append((start, previous))
    crossing = [r for r in runs if r[0] // lane_width != r[1] // lane_width]
    print(f"{len(columns)} columns of the uniform colour in {len(runs)} runs, "
          f"{len({r[0] // lane_width for r in runs})} lanes, {len(crossing)} crossing a lane edge")
    return 0 if not crossing else 1


def drawn(path):
    _, _, pixels = read(path)
    return 0 if any(pixels) else 1


def filled(path, rgb):
    width, _, pixels = read(path)
    colour = bytes(rgb)
    found = [i // 3 for i in range(0, len(pixels), 3) if pixels[i:i + 3] == colour]
    if not found:
        print("no pixel of the colour")
        return 1
    xs = [p % width for p in found]
    left, right, top, bottom = min(xs), max(xs), found[0] // width, found[-1] // width
    others = [(x, y) for y in range(top, bottom + 1) for x in range(left, right + 1)
              if pixels[3 * (y * width + x):3 * (y * width + x) + 3] != colour]
    rows = sorted({y - top for _, y in others})
    columns = sorted({x - left for x, _ in others})
    print(f"{right - left + 1}x{bottom - top + 1}+{left}+{top}, {len(others)} pixels of another "
          f"colour, in rows {rows[:8]} and columns {columns[:8]} of it")
    return 0 if not others else 1


def main(argv):
    if len(argv) == 4 and argv[1] == "same":
        return same(argv[2], argv[3])
    if len(argv) == 7 and argv[1] == "walkers":
        return walkers(argv[2], int(argv[3]), [int(v) for v in argv[4:7]])
    if len(argv) == 6 and argv[1] == "filled":
        return filled(argv[2], [int(v) for v in argv[3:6]])
    if len(argv) == 3 and argv[1] == "drawn":
        return drawn(argv[2])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
