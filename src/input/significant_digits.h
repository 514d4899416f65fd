#pragma once

#include <array>
#include <cstdint>

namespace fastlic {

/// What decides a number's value as a double, kept in bounded memory however long its text: the
/// first significant digits, whether a non-zero digit follows them, where the point lies, and the
/// exponent. The digits are decimal with a decimal exponent, or hexadecimal with a binary one.
class SignificantDigits {
 public:
  /// Digits kept. Every halfway point between two doubles has at most 767 significant decimal
  /// digits, so these and one more digit standing for all the rest round as the whole would.
  static constexpr int kKept = 800;

  /// Starts with no digits, the point after them and exponent 0.
  explicit SignificantDigits(bool hexadecimal) : hexadecimal_(hexadecimal) {}

  /// Appends a digit (0 to 9, or 0 to 15 when hexadecimal) before the point.
  void addWholeDigit(int digit);
  /// Appends a digit after the point.
  void addFractionDigit(int digit);
  /// Appends a decimal digit to the exponent, which saturates far beyond the range of a double.
  void addExponentDigit(int digit);
  /// Makes the exponent negative.
  void negateExponent() { negativeExponent_ = true; }

  /// The double nearest the number, ties to even; +infinity above the range, +0 below it.
  double value() const;

 private:
  void keep(int digit);

  bool hexadecimal_;
  std::array<char, kKept> digits_{};  // the first kKept significant digits, as characters
  int count_ = 0;
  bool nonZeroDropped_ = false;  // a non-zero digit came after the kept ones
  // The number is 0.<digits> times the radix to this power: the count of whole digits from the
  // first significant one on, or minus the zeros between the point and the first significant one.
  std::int64_t pointPosition_ = 0;
  std::int64_t exponent_ = 0;
  bool negativeExponent_ = false;
};

}  // namespace fastlic
