// Feeds arbitrary bytes as one of a run's extra files through its reader: a kernel, a mask, a
// colour scalar or a colour map, text or .npy. The first byte picks the reader (its low two bits)
// and the grid (the rest: 1 to 8 rows, 1 to 8 columns); the other bytes are the file. Whatever
// the bytes, a reader either gives what its use needs or throws an InputError whose message is
// one printable line of bounded length.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fastlic/input/coloring_files.h"
#include "fastlic/input/input_error.h"
#include "fastlic/input/lic_files.h"
#include "fastlic/lic/lic_parameters.h"

namespace {

// The subject, a reason of a few words, a value or line shown at its longest when escaped (four
// characters a byte), and the limits named.
constexpr std::size_t kLongestMessage = 512;

void checkMessage(const fastlic::InputError& error) {
  const std::string message = error.what();
  if (message.empty() || message.size() > kLongestMessage) __builtin_trap();
  for (const char c : message) {
    if (c < 0x20 || c > 0x7e) __builtin_trap();  // a byte of the file reached the message raw
  }
}

void checkKernel(const std::vector<double>& weights) {
  fastlic::LicParameters parameters;
  parameters.kernel = fastlic::LicKernelShape::kWeights;
  parameters.halfLength = static_cast<int>(weights.size() / 2);
  parameters.weights = weights;
  fastlic::validateLicParameters(parameters);  // throws, and so fails the run, if not a kernel
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int reader = data[0] & 3;
  const fastlic::GridShape shape{1 + ((data[0] >> 2) & 7), 1 + (data[0] >> 5)};
  const auto cells = static_cast<std::size_t>(shape.rows * shape.cols);
  std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  try {
    switch (reader) {
      case 0:
        checkKernel(fastlic::readKernelStream(in, "w"));
        break;
      case 1: {
        const std::vector<std::uint8_t> mask = fastlic::readMaskStream(in, "m", shape);
        if (mask.size() != cells) __builtin_trap();
        for (const std::uint8_t flag : mask) {
          if (flag > 1) __builtin_trap();
        }
        break;
      }
      case 2:
        if (fastlic::readCellScalarStream(in, shape, "--color q").size() != cells) {
          __builtin_trap();
        }
        break;
      default: {
        const std::vector<fastlic::RgbPoint> points = fastlic::readColorPointStream(in, "--cmap c");
        if (points.size() < 2 || points.size() > 65536) __builtin_trap();
        for (const fastlic::RgbPoint& point : points) {
          for (const double channel : {point.red, point.green, point.blue}) {
            if (!(channel >= 0.0 && channel <= 255.0)) __builtin_trap();
          }
        }
        break;
      }
    }
  } catch (const fastlic::InputError& error) {
    checkMessage(error);
  }
  return 0;
}
