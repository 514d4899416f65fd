#include "fastlic/input/number_scanner.h"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <type_traits>

#include "fastlic/input/significant_digits.h"

namespace fastlic {

namespace {

// Near the end of what has been read, read on, so that a whole number is usually in view.
constexpr std::size_t kLookahead = 64;

bool isSpace(int c) {
  return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}
bool isDigit(int c) { return c >= '0' && c <= '9'; }
int lower(int c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

// The value of a decimal or hexadecimal digit, or -1.
int digitValue(int c) {
  if (isDigit(c)) return c - '0';
  const int letter = lower(c);
  return letter >= 'a' && letter <= 'f' ? letter - 'a' + 10 : -1;
}

}  // namespace

NumberScanner::NumberScanner(std::istream& in, std::size_t bufferSize)
    : in_(in), buffer_(std::max<std::size_t>(bufferSize, 1)) {}

bool NumberScanner::refill() {
  if (exhausted_) return false;
  std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
  discarded_ += pos_;
  end_ -= pos_;
  pos_ = 0;
  in_.read(buffer_.data() + end_, static_cast<std::streamsize>(buffer_.size() - end_));
  const auto got = static_cast<std::size_t>(in_.gcount());
  end_ += got;
  if (!in_) exhausted_ = true;
  return got > 0;
}

bool NumberScanner::skipSpace() {
  for (;;) {
    while (pos_ < end_ && isSpace(buffer_[pos_])) ++pos_;
    if (end_ - pos_ >= kLookahead) return true;
    if (!refill()) return pos_ < end_;
  }
}

std::string NumberScanner::peekWord(std::size_t most) {
  // The buffer is far longer than a word shown in a message, so the word stays in view.
  most = std::min(most, buffer_.size() / 2);
  if (!skipSpace()) return {};
  while (end_ - pos_ < most && refill()) {
  }
  std::string word;
  for (std::size_t at = pos_; at < end_ && word.size() < most && !isSpace(buffer_[at]); ++at) {
    word += buffer_[at];
  }
  return word;
}

bool NumberScanner::readDouble(double& value) {
  return skipSpace() && (readPlain(value) || scanDouble(value));
}

bool NumberScanner::readInt(int& value) {
  return skipSpace() && (readPlain(value) || scanInt(value));
}

namespace {

// fast_float is the standard library's from_chars algorithm for doubles, inlined here: a fifth
// faster on short numbers. Out of range it gives the C library's infinity or zero.
std::from_chars_result convert(const char* first, const char* last, double& value) {
  const auto [ptr, ec] = fast_float::from_chars(first, last, value);
  return {ptr, ec};
}
std::from_chars_result convert(const char* first, const char* last, int& value) {
  return std::from_chars(first, last, value);
}

}  // namespace

template <typename Number>
bool NumberScanner::readPlain(Number& value) {
  // Leading '+', "0x", "inf" and "nan" are read otherwise by from_chars, so they are left to the
  // scan; so is a number that does not end in view or that from_chars finds out of range.
  const char* first = buffer_.data() + pos_;
  const char* last = buffer_.data() + end_;
  const char* digits = first + (*first == '-' ? 1 : 0);
  if (digits == last || !(isDigit(*digits) || (std::is_floating_point_v<Number> && *digits == '.')))
    return false;
  Number parsed{};
  const auto [ptr, ec] = convert(first, last, parsed);
  if (ec != std::errc() || ptr == last || !isSpace(*ptr)) return false;
  value = parsed;
  pos_ += static_cast<std::size_t>(ptr - first);
  return true;
}

bool NumberScanner::scanDouble(double& value) {
  const int sign = peek();
  if (sign == '+' || sign == '-') {
    take();
    if (peek() == kEnd) return false;
  }
  double magnitude = 0.0;
  const int lead = lower(peek());
  if (!(lead == 'n' || lead == 'i' ? takeKeyword(magnitude) : takeNumeral(magnitude))) return false;
  value = sign == '-' ? -magnitude : magnitude;
  return true;
}

bool NumberScanner::takeKeyword(double& magnitude) {
  if (lower(peek()) == 'n') {
    magnitude = std::numeric_limits<double>::quiet_NaN();
    return takeWord("nan");
  }
  magnitude = std::numeric_limits<double>::infinity();
  // "inf" may go on to "infinity", but once an 'i' follows, the whole word must.
  return takeWord("inf") && (lower(peek()) != 'i' || takeWord("inity"));
}

bool NumberScanner::takeWord(const char* word) {
  // The C reader takes the character that breaks the word along with the part that matched.
  for (; *word != '\0'; ++word) {
    const int c = peek();
    if (c == kEnd) return false;
    take();
    if (lower(c) != *word) return false;
  }
  return true;
}

bool NumberScanner::takeNumeral(double& magnitude) {
  bool hexadecimal = false;
  bool gotDigit = false;
  if (peek() == '0') {
    take();
    hexadecimal = lower(peek()) == 'x';
    if (hexadecimal) {
      take();
    } else {
      gotDigit = true;
    }
  }
  // As the C reader goes: digits and one point, then, after at least one digit, an exponent
  // marker, a sign right after it and decimal digits. A marker without exponent digits is taken
  // but adds nothing, and neither does the "0" of "0x".
  SignificantDigits number(hexadecimal);
  const char marker = hexadecimal ? 'p' : 'e';
  bool gotPoint = false;
  bool gotMarker = false;
  bool afterMarker = false;
  for (;;) {
    const int c = peek();
    const int digit = digitValue(c);
    if (gotMarker && isDigit(c)) {
      number.addExponentDigit(digit);
      afterMarker = false;
    } else if (afterMarker && (c == '+' || c == '-')) {
      if (c == '-') number.negateExponent();
      afterMarker = false;
    } else if (!gotMarker && digit >= 0 && (digit < 10 || hexadecimal)) {
      if (gotPoint) {
        number.addFractionDigit(digit);
      } else {
        number.addWholeDigit(digit);
      }
      gotDigit = true;
    } else if (gotDigit && !gotMarker && lower(c) == marker) {
      gotMarker = afterMarker = true;
    } else if (!gotPoint && !gotMarker && c == '.') {
      gotPoint = true;
    } else {
      break;
    }
    take();
  }
  // A decimal needs a digit; "0x" needs something after it, and "0x." alone reads as 0.
  if (!(gotDigit || (hexadecimal && gotPoint))) return false;
  magnitude = number.value();
  return true;
}

bool NumberScanner::scanInt(int& value) {
  const int sign = peek();
  if (sign == '+' || sign == '-') take();
  // Only the magnitude up to just past the int range is kept, so a token of any length fits.
  constexpr std::int64_t kCap = std::int64_t{std::numeric_limits<int>::max()} + 2;
  std::int64_t magnitude = 0;
  bool gotDigit = false;
  for (int c = peek(); isDigit(c); c = peek()) {
    magnitude = std::min(kCap, magnitude * 10 + (c - '0'));
    gotDigit = true;
    take();
  }
  if (!gotDigit) return false;
  const std::int64_t signedValue = sign == '-' ? -magnitude : magnitude;
  value = static_cast<int>(std::clamp<std::int64_t>(signedValue, std::numeric_limits<int>::min(),
                                                    std::numeric_limits<int>::max()));
  return true;
}

}  // namespace fastlic
