/*
 * Renders one recorded canvas operation as text, which the header's PrintTo gives GoogleTest to
 * show in failed comparisons.
 */
#include "tests/lib/recording_canvas.h"

#include <ostream>

namespace tovarin::testing {

// Prints only the fields its kind uses, while equality compares all five, so unequal operations
// can print alike.
std::string ToString(const Operation& op) {
  const auto n = [](std::int32_t v) { return std::to_string(v); };
  switch (op.kind) {
    case Operation::kBegin:
      return "begin";
    case Operation::kEnd:
      return "end";
    case Operation::kErase:
      return "erase " + n(op.a) + " " + n(op.b) + " " + n(op.c) + " " + n(op.d);
    case Operation::kDraw:
      return "draw " + n(op.a) + " " + n(op.b) + " " + n(op.c) + " " + n(op.d) + " " + n(op.e);
    case Operation::kIcon:
      return "icon " + n(op.a) + " " + n(op.b) + " " + n(op.c) + " " + n(op.d);
    case Operation::kPlaced:
      return "placed " + n(op.a) + " " + n(op.b) + " " + n(op.c);
    case Operation::kMonitor:
      return "monitor " + n(op.a) + " " + n(op.b) + " " + n(op.c) + " " + n(op.d) + " " + n(op.e);
  }
  // Reached only if kind is no enumerator; having no default lets compilers warn about an
  // unhandled kind.
  return "?";
}

}  // namespace tovarin::testing
