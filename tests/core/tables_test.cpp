#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "core/animation_tables.h"
#include "core/builtin_resources.h"

namespace tovarin {
namespace {

struct TableCase {
  int id;
  std::size_t bytes;
  int rowSize;
  int ticksPerPass;
  int highestIndex;  // frames 0-28, icons 0-5
};

class BuiltinTable : public ::testing::TestWithParam<TableCase> {};

// Walks each table once, as the readers do, by its terminator alone.
TEST_P(BuiltinTable, EndsWithTerminatorAndHoldsOnlyValidRows) {
  const TableCase& table = GetParam();
  const std::span<const std::uint8_t> data = FindBuiltinResource(ResourceType::kRawData, table.id);
  ASSERT_EQ(data.size(), table.bytes);

  AnimationTables tables;
  LoadMotionTables(tables);
  int ticks = 0, rows = 0;
  for (;; ++rows) {
    ASSERT_LT((rows + 1) * table.rowSize, static_cast<int>(data.size()) + 1) << "no terminator";
    std::int16_t first, rowTicks;
    if (table.rowSize == 6) {
      const MotionStep step = tables.MotionTables[table.id - 121][rows];
      first = step.frame;
      rowTicks = step.ticks;
      if (first != kTableEnd) {
        EXPECT_TRUE(step.move == 0 || step.move == kMoveDown);
      }
    } else {
      const PreviewStep step = tables.Preview[rows];
      first = step.icon;
      rowTicks = step.ticks;
    }
    if (first == kTableEnd) break;
    EXPECT_GE(first, 0);
    EXPECT_LE(first, table.highestIndex);
    EXPECT_GE(rowTicks, 1);
    ticks += rowTicks;
  }
  EXPECT_GT(rows, 0) << "a table never begins with its terminator";
  EXPECT_EQ((rows + 1) * table.rowSize, static_cast<int>(data.size()));
  EXPECT_EQ(ticks, table.ticksPerPass);
}

INSTANTIATE_TEST_SUITE_P(AllTables, BuiltinTable,
                         ::testing::Values(TableCase{121, 30, 6, 4, 28},
                                           TableCase{122, 48, 6, 12, 28},
                                           TableCase{123, 66, 6, 25, 28},
                                           TableCase{124, 108, 6, 25, 28},
                                           TableCase{125, 124, 4, 79, 5}),
                         [](const auto& test) { return "Id" + std::to_string(test.param.id); });

TEST(BuiltinTables, WalkTableBytesAreLittleEndianWords) {
  const std::span<const std::uint8_t> walk = FindBuiltinResource(ResourceType::kRawData, 121);
  const std::vector<std::uint8_t> expected = {0x05, 0, 0x01, 0, 0x04, 0, 0x06, 0, 0x01, 0,
                                              0x04, 0, 0x07, 0, 0x01, 0, 0x04, 0, 0x04, 0,
                                              0x01, 0, 0x04, 0, 0xFF, 0, 0,    0, 0,    0};
  EXPECT_EQ(std::vector<std::uint8_t>(walk.begin(), walk.end()), expected);
}

TEST(BuiltinTables, OnlyWalkRowsMove) {
  AnimationTables tables;
  LoadMotionTables(tables);
  for (int motion = 0; motion < kMotionCount; ++motion) {
    for (int row = 0; tables.MotionTables[motion][row].frame != kTableEnd; ++row) {
      EXPECT_EQ(tables.MotionTables[motion][row].move, motion == kWalk ? kMoveDown : 0)
          << "motion " << motion << " row " << row;
    }
  }
}

TEST(TableRows, DecodeSignedLittleEndianFields) {
  const std::uint8_t bytes[] = {0xFF, 0x00, 0xFE, 0xFF, 0x04, 0x01};
  const MotionStep step = MotionTable(bytes)[0];
  EXPECT_EQ(step.frame, 255);
  EXPECT_EQ(step.ticks, -2);
  EXPECT_EQ(step.move, 0x104);
}

}  // namespace
}  // namespace tovarin
