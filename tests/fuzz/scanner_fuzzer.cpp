// Reads arbitrary bytes with the scanner and with the C library's formatted input (in the C
// locale), and traps on the first read where they differ in success, value or characters
// consumed. The first byte picks "%lf" or "%d" for each of eight reads (one bit each), the second
// the scanner's buffer size (0 for the default; small ones split tokens across refills), and the
// rest is the text.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>

#include "fastlic/input/number_scanner.h"

namespace {

// Two values that the C reader and the scanner may both give for one token.
bool same(double a, double b) {
  // The C reader reads no NaN payload: only the sign of a NaN is the token's.
  if (std::isnan(a) || std::isnan(b))
    return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The scanner's value for a "%d" token that the C library read as value: the same where the
// token fits an int; beyond, where C leaves the value undefined, the int limit on its side.
int expectedInt(const std::string& token, int value) {
  const long long wide = std::strtoll(token.c_str(), nullptr, 10);
  if (wide > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (wide < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const unsigned formats = data[0];
  const std::size_t bufferSize =
      data[1] == 0 ? fastlic::NumberScanner::kDefaultBufferSize : std::size_t{data[1]};
  std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);

  std::istringstream in(text);
  fastlic::NumberScanner scanner(in, bufferSize);
  FILE* library = fmemopen(text.data(), text.size(), "r");
  if (library == nullptr) return 0;
  long before = 0;
  for (int n = 0; n < 8; ++n) {
    const bool asInt = (formats >> n) & 1;
    double libraryDouble = 0.0;
    double scannerDouble = 0.0;
    int libraryInt = 0;
    int scannerInt = 0;
    const bool libraryOk = (asInt ? std::fscanf(library, "%d", &libraryInt)
                                  : std::fscanf(library, "%lf", &libraryDouble)) == 1;
    const bool scannerOk = asInt ? scanner.readInt(scannerInt) : scanner.readDouble(scannerDouble);
    const long after = std::ftell(library);
    if (scannerOk != libraryOk || scanner.consumed() != static_cast<std::uint64_t>(after))
      __builtin_trap();
    const std::string token =
        text.substr(static_cast<std::size_t>(before), static_cast<std::size_t>(after - before));
    if (libraryOk && asInt && scannerInt != expectedInt(token, libraryInt)) __builtin_trap();
    if (libraryOk && !asInt && !same(libraryDouble, scannerDouble)) __builtin_trap();
    before = after;
  }
  std::fclose(library);
  return 0;
}
