/*
 * Parses a printf-style frame pattern once into the text before and after its single integer
 * conversion, together with the conversion's width and zero flag. name later builds each frame's
 * file name from these parts without any formatting call. The constructor scans the pattern one
 * character at a time, appending literal text, with %% reduced to %, to prefix_ until the
 * conversion is found and to suffix_ after it.
 */
#include "fastlic/output/frame_pattern.h"

#include <charconv>
#include <stdexcept>
#include <system_error>

namespace fastlic {

namespace {

// A wider field than a file name may be long is a mistake, and would only make a huge string.
constexpr std::size_t kWidestField = 255;

// Built by appending: GCC 12 warns falsely (-Wrestrict) about "'" + std::string(...).
std::string quoted(std::string_view text) {
  std::string result;
  result.reserve(text.size() + 2);
  result += '\'';
  result.append(text);
  result += '\'';
  return result;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

FramePattern::FramePattern(std::string_view pattern) {
  const auto refuse = [&](const std::string& why) {
    throw std::invalid_argument(quoted(pattern) + ": " + why);
  };
  const std::string taken =
      "a frame pattern takes one integer conversion (%d, %i or %u, with an optional 0 flag and "
      "width, such as %04d) and %% for a percent sign";
  int conversions = 0;
  // Once the conversion is read this is switched to suffix_, so all text after it lands in the
  // suffix.
  std::string* out = &prefix_;
  std::size_t at = 0;
  while (at < pattern.size()) {
    const char c = pattern[at++];
    if (c != '%') {
      *out += c;
      continue;
    }
    if (at < pattern.size() && pattern[at] == '%') {
      *out += '%';
      ++at;
      continue;
    }
    // The position of the %, kept so that a refused conversion can be quoted from its start.
    const std::size_t start = at - 1;
    bool zero = false;
    if (at < pattern.size() && pattern[at] == '0') {
      zero = true;
      ++at;
    }
    std::size_t width = 0;
    while (at < pattern.size() && isDigit(pattern[at])) {
      width = width * 10 + static_cast<std::size_t>(pattern[at] - '0');
      // Checked after each digit, so a long run of digits is refused at the first value past 255
      // and width never overflows.
      if (width > kWidestField) {
        refuse("the width of the frame number must not exceed " + std::to_string(kWidestField));
      }
      ++at;
    }
    if (at == pattern.size()) {
      refuse(quoted(pattern.substr(start)) + " at the end is not a conversion; " + taken);
    }
    const char conversion = pattern[at++];
    if (conversion != 'd' && conversion != 'i' && conversion != 'u') {
      refuse(quoted(pattern.substr(start, at - start)) + " is not taken; " + taken);
    }
    // The count is raised before the test, so it is the second conversion that is refused.
    if (++conversions > 1) {
      refuse("more than one conversion; " + taken + ", once");
    }
    width_ = width;
    zeroPadded_ = zero;
    out = &suffix_;
  }
  if (conversions == 0) {
    refuse("no integer conversion for the frame number, such as frames/%04d.png");
  }
}

// For example, with "frames/%04d.png" and frame 7 the digits are "7"; their length 1 is below
// width 4, so three zeros are added, giving "frames/0007.png". Without the 0 flag, spaces pad
// instead. A number longer than the width is never cut.
std::string FramePattern::name(long long frame) const {
  if (frame < 0) throw std::invalid_argument("FramePattern::name: a frame number is 0 or more");
  // Twenty-four characters hold every long long in decimal, which takes at most 19 digits and a
  // sign.
  char digits[24];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, frame);
  if (error != std::errc()) throw std::logic_error("FramePattern::name: the number did not fit");
  const std::size_t length = static_cast<std::size_t>(end - digits);
  std::string name = prefix_;
  if (length < width_) name.append(width_ - length, zeroPadded_ ? '0' : ' ');
  name.append(digits, length);
  name += suffix_;
  return name;
}

}  // namespace fastlic
