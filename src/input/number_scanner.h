#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace fastlic {

/// Reads numbers from a text stream exactly as the C library's formatted input does with "%lf"
/// and "%d" in the C locale: the same value and the same characters consumed for every token,
/// malformed ones included (glibc's reading), whatever the process locale is. Values beyond the
/// int range saturate to its limits. Memory stays within a fixed buffer however long a token is.
class NumberScanner {
 public:
  static constexpr std::size_t kDefaultBufferSize = std::size_t{1} << 16;

  /// Reads in through a buffer of bufferSize characters (at least 1; small ones are for tests).
  explicit NumberScanner(std::istream& in, std::size_t bufferSize = kDefaultBufferSize);

  /// Skips white space and reads one double as "%lf" would: decimal or hexadecimal notation,
  /// "inf", "infinity" and "nan" in any case, with an optional sign. Either way it consumes the
  /// characters the C reader takes; on false, value is unchanged, and what remains of a token that
  /// does not parse usually stops the later reads too.
  bool readDouble(double& value);

  /// Skips white space and reads one decimal integer as "%d" would, with the same contract.
  bool readInt(int& value);

  /// Skips white space and gives the next word (up to white space), or its first most characters
  /// when it is longer, without consuming it; empty at the end of the input. For a message about
  /// what could not be read.
  std::string peekWord(std::size_t most);

  /// How many characters of the stream the reads so far have consumed.
  std::uint64_t consumed() const { return discarded_ + pos_; }

  /// The buffer's size in characters; no input makes it grow.
  std::size_t bufferCapacity() const { return buffer_.capacity(); }

 private:
  static constexpr int kEnd = -1;

  // Skips white space, keeping a few characters in view where the input has them; false when
  // the input is exhausted.
  bool skipSpace();
  // Drops the consumed characters and reads more after the rest; false when nothing came.
  bool refill();
  // The next character (0 to 255), or kEnd when the input is exhausted.
  int peek() { return pos_ < end_ || refill() ? static_cast<unsigned char>(buffer_[pos_]) : kEnd; }
  void take() { ++pos_; }

  // A plain number (an optional '-', digits, for a double a point and an exponent) whose end is
  // in view and followed by white space: where from_chars stops, the C reader stops too.
  template <typename Number>
  bool readPlain(Number& value);
  // Any other token, one character at a time, as the C reader takes it.
  bool scanDouble(double& value);
  bool scanInt(int& value);
  bool takeKeyword(double& magnitude);
  bool takeNumeral(double& magnitude);
  bool takeWord(const char* word);

  std::istream& in_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::uint64_t discarded_ = 0;  // characters dropped from the front of the buffer
  bool exhausted_ = false;
};

}  // namespace fastlic
