// The motion tables that drive the walkers and the preview: views of the built-in tables'
// rows, used in place in their resources, which live as long as the process. Rows are decoded
// from little-endian 16-bit fields by plain indexing.
#pragma once

#include <array>
#include <cstdint>

namespace tovarin {

// A first field with this value ends a table.
inline constexpr std::int16_t kTableEnd = 255;
// The only `move` code that moves a walker (4 pixels down when the row ends).
inline constexpr std::int16_t kMoveDown = 4;

enum Motion : std::uint32_t { kWalk = 0, kSmile = 1, kSlip = 2, kWind = 3 };
inline constexpr int kMotionCount = 4;

struct MotionStep {
  std::int16_t frame;  // index into FrameTable, or kTableEnd
  std::int16_t ticks;  // timer ticks the row stays current
  std::int16_t move;   // kMoveDown, or any other value to stay in place
};

struct PreviewStep {
  std::int16_t icon;   // index into the preview icons, or kTableEnd
  std::int16_t ticks;  // timer ticks the icon is shown
};

// A little-endian signed 16-bit table field.
inline std::int16_t ReadTableField(const std::uint8_t* bytes) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)));
}

// A view of one table's rows in resource memory; rows are 6 or 4 bytes with no header.
class MotionTable {
 public:
  MotionTable() = default;
  explicit MotionTable(const std::uint8_t* rows) : rows_(rows) {}
  MotionStep operator[](std::int32_t row) const {
    const std::uint8_t* at = rows_ + 6 * row;
    return {ReadTableField(at), ReadTableField(at + 2), ReadTableField(at + 4)};
  }
  const std::uint8_t* data() const { return rows_; }

 private:
  const std::uint8_t* rows_ = nullptr;
};

class PreviewTable {
 public:
  PreviewTable() = default;
  explicit PreviewTable(const std::uint8_t* rows) : rows_(rows) {}
  PreviewStep operator[](std::int32_t row) const {
    const std::uint8_t* at = rows_ + 4 * row;
    return {ReadTableField(at), ReadTableField(at + 2)};
  }
  const std::uint8_t* data() const { return rows_; }

 private:
  const std::uint8_t* rows_ = nullptr;
};

// Process-wide: the four motion tables by motion number and the preview table.
struct AnimationTables {
  std::array<MotionTable, kMotionCount> MotionTables;
  PreviewTable Preview;
};

// Points the tables at the built-in resources 125 (preview) and 121 to 124 (motions).
void LoadMotionTables(AnimationTables& tables);

}  // namespace tovarin
