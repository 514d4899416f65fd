// Frame names from a printf-style pattern, parsed rather than handed to printf: every conversion
// printf would read differently, or that could read memory, is refused.
#include "fastlic/output/frame_pattern.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace fastlic {
namespace {

// Each pattern is checked twice: against a name written out by hand, and against what snprintf
// writes for the same pattern.
TEST(FramePatternTest, NamesAreWhatPrintfWritesForTheSamePattern) {
  struct Case {
    const char* pattern;
    long long frame;
    const char* name;
  };
  // The cases cover a width narrower than the digits, which does not truncate (12345 under %04d).
  // They put %% escapes before, inside and after the conversion. The frame 9876543210 lies beyond
  // the int range, to show the frame is not narrowed.
  const Case cases[] = {
      {"frames/%04d.png", 7, "frames/0007.png"},
      {"frames/%04d.png", 12345, "frames/12345.png"},
      {"%d.ppm", 0, "0.ppm"},
      {"%5d.png", 42, "   42.png"},
      {"f%i.png", 3, "f3.png"},
      {"f%u.png", 3, "f3.png"},
      {"100%%/%03d%%.png", 9, "100%/009%.png"},
      {"%%d%d.png", 1, "%d1.png"},
      {"out%d/x.png", 2, "out2/x.png"},
      {"%01d.png", 10, "10.png"},
      {"f%d.png", 9876543210LL, "f9876543210.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(FramePattern(c.pattern).name(c.frame), c.name);
    // The same as the C library, for patterns it reads the same way.
    char expected[64];
    // frame % 100000 fits in an int, the type that %d, %i and %u read, so the same pattern can be
    // handed to snprintf; 9876543210 becomes 43210 here.
    std::snprintf(expected, sizeof expected, c.pattern, static_cast<int>(c.frame % 100000));
    EXPECT_EQ(FramePattern(c.pattern).name(c.frame % 100000), expected);
  }
}

// The cases cover no conversion, two conversions, other conversion letters, flags, precision,
// length modifiers, star widths, positional arguments, a trailing percent and widths above 255.
// The twenty-digit width reports the same width limit as 256 does, not an overflow.
TEST(FramePatternTest, AnythingButOneIntegerConversionIsRefused) {
  const std::string taken =
      "a frame pattern takes one integer conversion (%d, %i or %u, with an optional 0 flag and "
      "width, such as %04d) and %% for a percent sign";
  struct Case {
    const char* pattern;
    std::string message;
  };
  // Each message quotes the pattern, then the piece refused: the percent sign and what follows it,
  // up to and including the first character not taken. Examples are '%l' for %ld, '%.' for %.3d
  // and '%1$' for a positional argument.
  const Case cases[] = {
      {"x.png", "'x.png': no integer conversion for the frame number, such as frames/%04d.png"},
      {"100%%.png",
       "'100%%.png': no integer conversion for the frame number, such as "
       "frames/%04d.png"},
      {"%d_%d.png", "'%d_%d.png': more than one conversion; " + taken + ", once"},
      {"%s.png", "'%s.png': '%s' is not taken; " + taken},
      {"%n.png", "'%n.png': '%n' is not taken; " + taken},
      {"%x.png", "'%x.png': '%x' is not taken; " + taken},
      {"%ld.png", "'%ld.png': '%l' is not taken; " + taken},
      {"%.3d.png", "'%.3d.png': '%.' is not taken; " + taken},
      {"%-4d.png", "'%-4d.png': '%-' is not taken; " + taken},
      {"%+d.png", "'%+d.png': '%+' is not taken; " + taken},
      {"%*d.png", "'%*d.png': '%*' is not taken; " + taken},
      {"%1$d.png", "'%1$d.png': '%1$' is not taken; " + taken},
      {"%04d.png%", "'%04d.png%': '%' at the end is not a conversion; " + taken},
      {"x%05", "'x%05': '%05' at the end is not a conversion; " + taken},
      {"%0256d.png", "'%0256d.png': the width of the frame number must not exceed 255"},
      {"%99999999999999999999d.png",
       "'%99999999999999999999d.png': the width of the frame number must not exceed 255"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    try {
      // The constructor itself validates, so a refused pattern throws before any name is made.
      FramePattern refused(c.pattern);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

TEST(FramePatternTest, TheWidestFieldIsTaken) {
  // 255 is the widest width taken; the field is zero-filled to 255 characters, 254 zeros and then
  // the 5.
  const std::string name = FramePattern("%0255d").name(5);
  EXPECT_EQ(name, std::string(254, '0') + "5");
}

}  // namespace
}  // namespace fastlic
