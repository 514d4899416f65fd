#include "fastlic/input/number_scanner.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fastlic {
namespace {

// One read: whether it gave a value, the value, and how many characters had been consumed after
// it.
struct Read {
  bool ok;
  double value;
  long long position;
  friend bool operator==(const Read& a, const Read& b) {
    if (a.ok != b.ok || a.position != b.position) return false;
    if (!a.ok) return true;
    if (std::isnan(a.value) || std::isnan(b.value))
      return std::isnan(a.value) && std::isnan(b.value) &&
             std::signbit(a.value) == std::signbit(b.value);
    // -0.0 differs from 0.0
    return std::bit_cast<std::uint64_t>(a.value) == std::bit_cast<std::uint64_t>(b.value);
  }
  friend void PrintTo(const Read& read, std::ostream* out) {
    char value[64];
    std::snprintf(value, sizeof value, "%a", read.value);
    *out << (read.ok ? value : "failed") << " at " << read.position;
  }
};

// Successive reads of text with the C library in the C locale, one per letter of formats: 'f'
// for "%lf", 'd' for "%d".
std::vector<Read> libraryReads(const std::string& text, std::string_view formats) {
  std::vector<Read> reads;
  FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  for (const char format : formats) {
    double d = 0.0;
    int i = 0;
    const bool asInt = format == 'd';
    const int got = asInt ? std::fscanf(f, "%d", &i) : std::fscanf(f, "%lf", &d);
    reads.push_back({got == 1, asInt ? i : d, std::ftell(f)});
  }
  std::fclose(f);
  return reads;
}

// The same reads with the scanner.
std::vector<Read> scannerReads(NumberScanner& scanner, std::string_view formats) {
  std::vector<Read> reads;
  for (const char format : formats) {
    double d = 0.0;
    int i = 0;
    const bool asInt = format == 'd';
    const bool ok = asInt ? scanner.readInt(i) : scanner.readDouble(d);
    reads.push_back({ok, asInt ? i : d, static_cast<long long>(scanner.consumed())});
  }
  return reads;
}

std::vector<Read> scannerReads(const std::string& text, std::string_view formats,
                               std::size_t bufferSize = NumberScanner::kDefaultBufferSize) {
  std::istringstream in(text);
  NumberScanner scanner(in, bufferSize);
  return scannerReads(scanner, formats);
}

// The default buffer, which holds every token here whole, and buffers so small that tokens and
// the white space before them are split across refills.
constexpr std::size_t kBufferSizes[] = {NumberScanner::kDefaultBufferSize, 1, 2, 3, 7, 64};

// Each input is followed by further numbers, so the reads after a bad token show where it left
// the input, besides the position itself.
const char* const kDoubleInputs[] = {
    "0.25 -1.5e-3 7",
    "+5 .5 5. 1.e5",
    "+.5 -.5e1 5.e-1 9",
    "1e x 3",
    "1e+ 4",
    "1ex 5",
    "1E5 1e+-5 6",
    "1e5e5 7",
    "1.5.3 8",
    "1e5.3 9",
    "- 2 6",
    "-x 7",
    "-",
    "+",
    "1e",
    "1e-",
    "0x1p3 0X1P-2 9",
    "0x 4",
    "-0x 4",
    "0x",
    "0xg 4",
    "0x. 3",
    "0x.",
    // An empty hexadecimal mantissa: the C reader stops before the 'p'.
    "0x.p1 5",
    "0x.P1 5",
    "0x.p+1 5",
    "0x.p 5",
    "-0x.p1 5",
    "0xp1 5",
    "0x.8p1 0x8.p-3 0x1.p1 6",
    "0x1.8 0x1g 2",
    "0x1e5p1 0x1P+ 0x1p+-1 7",
    "0x1p",
    "+0x1p1 -0X1.8P1 8",
    "inf -inf +inf 1",
    "infinity -Infinity 2",
    "INFINITY 3",
    "infin 4",
    "infinit 5",
    "infiX5 6",
    "infx 7",
    "inA5 7",
    "i5 8",
    "in 9",
    "inf",
    "infi",
    "nan NaN -nan +NAN 1",
    "nan(abc) 2",
    "nan( 3",
    "nax5 3",
    "nanx 4",
    "na",
    "1e400 -1e400 1",
    "1e-400 1e-310 2",
    "1.5e400 2.5e-400 -2.5e-400 3",
    "2.4703282292062328e-324 2.4703282292062327e-324 4",
    "1e99999999999999999999999 1e-99999999999999999999999 0e99999999999 5",
    "123456789e-99999999999999999999 6",
    "0.0000000000000000000000000000000000000000001e43 7",
    "0x1.8p99999 -0x1.8p99999 0x1p-99999 1",
    "0x1p-1074 0x1p-1075 0x1.8p-1075 0x1p-1076 2",
    "0x1.fffffffffffff8p1023 0x1.fffffffffffff7p1023 3",
    "0x1.00000000000008p0 0x1.000000000000080000000000000001p0 0x1.00000000000018p0 4",
    "0x0.0000000000000000000000000001p112 5",
    "00012 3",
    "1,5 6",
    "e5 1",
    ". 2",
    ".e5 3",
    "1.5e-3junk 4",
    "12abc 5",
    "\x01 1",
    "3 4\r\n5 6\r\n",
    "\t\v\f 1",
    "0x1p 7",
    "-0 8",
    "-.5 9",
    "4.9e-324 1",
    "1.7976931348623157e308 1.7976931348623158e308 1.797693134862315807e308 2",
    "0.1000000000000000055511151231257827 3",
    // Around the limits of exact one-operation conversion.
    "9007199254740992 9007199254740993 1",
    "1e22 1e23 -1e-22 1e-23 2",
    "4.35 0.1 0.3 3",
    "123456789012345678e-5 1234567890123456789 4",
    "2.2250738585072014e-308 5e-324 5",
    "0.000000000000000000000000123 6",
    "100000000000000000000000e-10 7",
};

TEST(NumberScannerTest, DoublesReadLikeTheCLibraryIncludingMalformedTokens) {
  for (const char* input : kDoubleInputs) {
    SCOPED_TRACE(input);
    for (const std::size_t bufferSize : kBufferSizes) {
      SCOPED_TRACE(testing::Message() << "buffer of " << bufferSize);
      EXPECT_EQ(scannerReads(input, "ffffff", bufferSize), libraryReads(input, "ffffff"));
    }
    // With plenty of text after each number, every token ends in view of the buffer.
    std::string padded;
    for (const char c : std::string(input))
      padded += c == ' ' ? std::string(30, ' ') : std::string(1, c);
    padded += std::string(30, ' ') + "7.25";
    EXPECT_EQ(scannerReads(padded, "fffffff"), libraryReads(padded, "fffffff"));
  }
}

TEST(NumberScannerTest, PlainDecimalsOfEveryShapeReadExactly) {
  // Whole and fraction parts of 0 to 9 digits, with and without a point and a sign.
  std::string text;
  std::vector<double> expected;
  std::mt19937 generator(11);
  for (int whole = 0; whole <= 9; ++whole) {
    for (int fraction = -1; fraction <= 9; ++fraction) {
      for (int sample = 0; sample < 5; ++sample) {
        std::string token = generator() % 2 ? "-" : "";
        for (int d = 0; d < whole; ++d) token += static_cast<char>('0' + generator() % 10);
        if (fraction >= 0) token += '.';
        for (int d = 0; d < fraction; ++d) token += static_cast<char>('0' + generator() % 10);
        if (whole == 0 && fraction <= 0) continue;  // not a number
        text += token + (sample % 2 ? "\n" : " ");
        expected.push_back(std::strtod(token.c_str(), nullptr));
      }
    }
  }
  std::istringstream in(text);
  NumberScanner scanner(in);
  for (std::size_t n = 0; n < expected.size(); ++n) {
    double d = 0.0;
    ASSERT_TRUE(scanner.readDouble(d)) << n;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(d), std::bit_cast<std::uint64_t>(expected[n]))
        << n << ": " << d << " vs " << expected[n];
  }
}

const char* const kIntInputs[] = {
    "12 -5 300",
    "+7 8",
    "12abc 5",
    "-x 3",
    "- 3 4",
    "-",
    "+",
    "1.5 2",
    "0x10 3",
    "007 8",
    "-0 +0 1",
    "1e5 2",
    "\t\n 9",
    "",
    "   ",
    "+ 1",
    "2147483647 -2147483648 1",
};

TEST(NumberScannerTest, IntegersReadLikeTheCLibraryIncludingMalformedTokens) {
  for (const char* input : kIntInputs) {
    SCOPED_TRACE(input);
    for (const std::size_t bufferSize : kBufferSizes) {
      SCOPED_TRACE(testing::Message() << "buffer of " << bufferSize);
      EXPECT_EQ(scannerReads(input, "ddddd", bufferSize), libraryReads(input, "ddddd"));
    }
  }
}

TEST(NumberScannerTest, IntegersBeyondTheIntRangeSaturate) {
  const std::vector<Read> reads =
      scannerReads("2147483648 -2147483649 99999999999999999999999 -99999999999999999999", "dddd");
  EXPECT_EQ(reads[0].value, 2147483647);
  EXPECT_EQ(reads[1].value, -2147483648.0);
  EXPECT_EQ(reads[2].value, 2147483647);
  EXPECT_EQ(reads[3].value, -2147483648.0);
}

TEST(NumberScannerTest, MixedReadsShareOnePosition) {
  // "%d" stops where "%lf" goes on, and the next read starts there.
  const char* const inputs[] = {"12.5 7 0x1p4 -3e2 9", "1e5 -0x1p1 +7.5 -.5", "12 3.5e+1x 4"};
  for (const char* input : inputs) {
    SCOPED_TRACE(input);
    for (const char* formats : {"dfddfdfd", "fdfdfdfd", "ddfffddd"}) {
      SCOPED_TRACE(formats);
      for (const std::size_t bufferSize : kBufferSizes) {
        SCOPED_TRACE(testing::Message() << "buffer of " << bufferSize);
        EXPECT_EQ(scannerReads(input, formats, bufferSize), libraryReads(input, formats));
      }
    }
  }
}

// Sets the process locale for its lifetime, as a window toolkit does at start-up.
class ScopedLocale {
 public:
  explicit ScopedLocale(const char* name) : previous_(std::setlocale(LC_ALL, nullptr)) {
    ok_ = std::setlocale(LC_ALL, name) != nullptr;
  }
  ~ScopedLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
  bool ok() const { return ok_; }

 private:
  std::string previous_;
  bool ok_ = false;
};

TEST(NumberScannerTest, ReadsTheSameUnderADecimalCommaLocale) {
  const std::string text =
      "0.5 -1.25e-3 1.5e400 2.5e-400 0x1.8p99999 0x1.8p1 1e-320 12345678901234567890.5 3,5 7";
  const std::vector<Read> expected = libraryReads(text, "ffffffffff");
  const std::vector<Read> expectedInts = libraryReads(text, "ddd");
  ScopedLocale german("de_DE.UTF-8");
  ASSERT_TRUE(german.ok()) << "the de_DE.UTF-8 locale is missing (Debian package locales-all)";
  ASSERT_EQ(std::strtod("0.5", nullptr), 0.0) << "the locale should make the C library stop at '.'";
  EXPECT_EQ(scannerReads(text, "ffffffffff"), expected);
  EXPECT_EQ(scannerReads(text, "ddd"), expectedInts);
}

TEST(NumberScannerTest, TokensAcrossChunkBoundariesAndLongTokensReadWhole) {
  std::mt19937 generator(7);
  std::uniform_real_distribution<double> values(-1e3, 1e3);
  std::string text;
  std::vector<double> expected;
  for (int n = 0; n < 40000; ++n) {
    char token[64];
    const double v = values(generator);
    std::snprintf(token, sizeof token, n % 3 == 0 ? "%.17g" : "%.6f", v);
    text += token;
    text += (n % 7 == 0) ? "\n" : " ";
    expected.push_back(std::strtod(token, nullptr));
  }
  // One token longer than the scanner's buffer.
  text += "0." + std::string(100000, '0') + "1 42";
  expected.push_back(0.0);
  expected.push_back(42.0);

  std::istringstream in(text);
  NumberScanner scanner(in);
  for (std::size_t n = 0; n < expected.size(); ++n) {
    double d = -1.0;
    ASSERT_TRUE(scanner.readDouble(d)) << "value " << n;
    ASSERT_EQ(d, expected[n]) << "value " << n;
  }
  double d = 0.0;
  EXPECT_FALSE(scanner.readDouble(d));
}

TEST(NumberScannerTest, SlowTokensOfMegabytesReadLikeTheCLibraryInBoundedMemory) {
  // Endless input in one token, cut at 4 MiB: the value depends on the first digits, on whether
  // any non-zero digit follows them and on the exponent, however far out each of these lies.
  constexpr std::size_t kLength = std::size_t{1} << 22;
  const std::string zeros(kLength, '0');
  const std::string length = std::to_string(kLength);
  const std::string lengthPlusOne = std::to_string(kLength + 1);
  // Built by appending: g++ 12 warns falsely on chains of operator+ with long strings.
  const auto join = [](std::initializer_list<std::string_view> parts) {
    std::string joined;
    for (const std::string_view part : parts) joined += part;
    return joined;
  };
  const std::pair<const char*, std::string> tokens[] = {
      {"too large", join({"1", zeros})},
      {"too small", join({"0.", zeros, "1"})},
      {"leading zeros and exponent cancel", join({"0.", zeros, "15e", lengthPlusOne})},
      {"trailing zeros and exponent cancel", join({"15", zeros, "e-", length})},
      {"a non-zero digit far out breaks a tie",
       join({"9007199254740993", zeros, "1e-", lengthPlusOne})},
      {"a tie to the even neighbour", join({"9007199254740993", zeros, "e-", length})},
      {"all digits", std::string(kLength, '7')},
      {"an exponent of megabytes", join({"1e-", std::string(kLength, '9')})},
      {"hexadecimal, a non-zero digit far out", join({"0x1.00000000000008", zeros, "1p0"})},
      {"hexadecimal tie", join({"0x1.00000000000008", zeros, "p0"})},
      {"hexadecimal leading zeros", join({"0x0.", zeros, "1p", std::to_string(4 * kLength + 4)})},
  };
  for (const auto& [name, token] : tokens) {
    SCOPED_TRACE(name);
    const std::string text = join({token, " 42"});
    std::istringstream in(text);
    NumberScanner scanner(in);
    EXPECT_EQ(scannerReads(scanner, "ff"), libraryReads(text, "ff"));
    EXPECT_LE(scanner.bufferCapacity(), NumberScanner::kDefaultBufferSize);
  }

  // An integer of megabytes saturates; the C library's value is undefined.
  const std::string text = join({"-", std::string(kLength, '9'), " 42"});
  std::istringstream in(text);
  NumberScanner scanner(in);
  int i = 0;
  EXPECT_TRUE(scanner.readInt(i));
  EXPECT_EQ(i, std::numeric_limits<int>::min());
  EXPECT_EQ(scanner.consumed(), kLength + 1);
  EXPECT_TRUE(scanner.readInt(i));
  EXPECT_EQ(i, 42);
  EXPECT_LE(scanner.bufferCapacity(), NumberScanner::kDefaultBufferSize);
}

}  // namespace
}  // namespace fastlic
