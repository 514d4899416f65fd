#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fastlic {

/// The file names of a series of frames, from a pattern with one printf-style integer
/// conversion for the frame number, such as "frames/%04d.png". The pattern is never handed to a
/// formatting function: it is parsed here, and the number written in its place by name().
///
/// Taken: exactly one conversion %d, %i or %u, with an optional flag 0 (pad with zeros instead
/// of spaces) and an optional width of 1 to 255; and %% for a percent sign, anywhere. Anything
/// else after a % (other flags, a precision, a length modifier, another conversion, a % at the
/// end) is refused, so that a pattern means the same here as to printf, or nothing.
class FramePattern {
 public:
  /// Parses pattern. Throws std::invalid_argument with a one-line reason that quotes the
  /// pattern, such as "'x.png' has no integer conversion for the frame number, such as %04d".
  explicit FramePattern(std::string_view pattern);

  /// The name of frame number frame (0 or more): the pattern with its conversion replaced by the
  /// number, padded to the width, and every %% by %.
  std::string name(long long frame) const;

 private:
  std::string prefix_;
  std::string suffix_;
  std::size_t width_ = 0;
  bool zeroPadded_ = false;
};

}  // namespace fastlic
