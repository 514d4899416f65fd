#include "fastlic/input/significant_digits.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace fastlic {

namespace {

// Exponent digits beyond this only push a number further out of range.
constexpr std::int64_t kExponentCap = std::int64_t{1} << 40;
// Any power beyond this is out of range whatever the digits, and it fits from_chars' exponent.
constexpr std::int64_t kPowerLimit = 100000;

}  // namespace

void SignificantDigits::keep(int digit) {
  if (count_ < kKept) {
    digits_[count_++] = "0123456789abcdef"[digit];
  } else if (digit != 0) {
    nonZeroDropped_ = true;
  }
}

void SignificantDigits::addWholeDigit(int digit) {
  if (count_ == 0 && digit == 0) return;
  ++pointPosition_;
  keep(digit);
}

void SignificantDigits::addFractionDigit(int digit) {
  if (count_ == 0 && digit == 0) {
    --pointPosition_;
    return;
  }
  keep(digit);
}

void SignificantDigits::addExponentDigit(int digit) {
  if (exponent_ < kExponentCap) exponent_ = exponent_ * 10 + digit;
}

double SignificantDigits::value() const {
  if (count_ == 0) return 0.0;
  // The number as "0.<digits>e<power>" (or "p" and a power of two), which from_chars rounds
  // correctly without regard to the process locale.
  const std::int64_t power =
      (hexadecimal_ ? 4 : 1) * pointPosition_ + (negativeExponent_ ? -exponent_ : exponent_);
  std::array<char, kKept + 32> text{};
  char* end = std::copy_n("0.", 2, text.data());
  end = std::copy_n(digits_.data(), count_, end);
  if (nonZeroDropped_) *end++ = '1';
  *end++ = hexadecimal_ ? 'p' : 'e';
  end = std::to_chars(end, text.data() + text.size(), std::clamp(power, -kPowerLimit, kPowerLimit))
            .ptr;
  double result = 0.0;
  const auto format = hexadecimal_ ? std::chars_format::hex : std::chars_format::general;
  const auto [ptr, ec] = std::from_chars(text.data(), end, result, format);
  if (ec == std::errc::result_out_of_range) {
    // 0.<digits> is at least 1/16, so with a positive power the number is too large.
    return power > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return result;
}

}  // namespace fastlic
