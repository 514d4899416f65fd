#include "fastlic/input/lic_files.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "fastlic/input/input_error.h"
#include "fastlic/input/npy_reader.h"
#include "fastlic/lic/lic_parameters.h"

namespace fastlic {

namespace {

using Kind = InputError::Kind;
using Role = InputError::Role;

constexpr int kMostHalfLength = 1000;

[[noreturn]] void badContent(const std::string& path, const std::string& reason) {
  throw InputError(Kind::kBadContent, Role::kOther, path, reason);
}

std::ifstream openFile(const std::string& path) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    throw InputError(Kind::kCannotOpen, Role::kOther, path, "is a folder");
  }
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) {
    throw InputError(
        Kind::kCannotOpen, Role::kOther, path,
        std::string("cannot open") + (errno != 0 ? std::string(": ") + std::strerror(errno) : ""));
  }
  return in;
}

// A .npy file's values as doubles in row-major order, once the header has passed check.
template <typename Check>
std::vector<double> npyValues(std::ifstream& in, const std::string& path, Check check) {
  try {
    const NpyHeader header = readNpyHeader(in);
    check(header);
    const std::unique_ptr<std::istream> data = npyDataStream(in, path, header);
    return readNpyValues(*data, header);
  } catch (const NpyError& error) {
    badContent(path, error.what());
  }
}

std::string fileText(std::ifstream& in, const std::string& path) {
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw InputError(Kind::kCannotOpen, Role::kOther, path, "read error");
  return text;
}

// Calls take(token, ordinal) for every token separated by white space.
template <typename Take>
void forEachToken(std::string_view text, Take take) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  long long ordinal = 0;
  for (std::size_t at = text.find_first_not_of(kSpace); at != std::string_view::npos;
       at = text.find_first_not_of(kSpace, at)) {
    const std::size_t end = std::min(text.find_first_of(kSpace, at), text.size());
    take(text.substr(at, end - at), ++ordinal);
    at = end;
  }
}

std::string_view withoutPlus(std::string_view token) {
  if (token.size() > 1 && token.front() == '+') token.remove_prefix(1);
  return token;
}

std::string quoted(std::string_view token) {
  constexpr std::size_t kShown = 40;
  std::string text(1, '\'');
  text.append(token.substr(0, kShown));
  text.append(token.size() > kShown ? "...'" : "'");
  return text;
}

}  // namespace

std::vector<double> readKernelFile(const std::string& path) {
  std::ifstream in = openFile(path);
  std::vector<double> weights;
  if (startsLikeNpy(in)) {
    weights = npyValues(in, path, [](const NpyHeader& header) {
      if (header.kind != 'f' && header.kind != 'i' && header.kind != 'u') {
        throw NpyError("dtype '" + header.descr + "' cannot hold kernel weights: they must be " +
                       "floating-point or integer numbers");
      }
      if (header.shape.size() != 1) {
        throw NpyError("shape " + npyShapeText(header.shape) + " is not 1-D, (weights,)");
      }
    });
  } else {
    forEachToken(fileText(in, path), [&](std::string_view token, long long ordinal) {
      const std::string_view number = withoutPlus(token);
      double value = 0.0;
      const auto [end, error] =
          std::from_chars(number.data(), number.data() + number.size(), value);
      if (error != std::errc() || end != number.data() + number.size()) {
        badContent(path, "value " + std::to_string(ordinal) + ", " + quoted(token) +
                             ", is not a decimal number");
      }
      weights.push_back(value);
    });
  }
  if (weights.size() > 2 * static_cast<std::size_t>(kMostHalfLength) + 1) {
    badContent(path, "kernel weights number at most 2001 (half-length 1000); got " +
                         std::to_string(weights.size()));
  }
  // The engine's own rules, with the half-length the list implies.
  LicParameters parameters;
  parameters.kernel = LicKernelShape::kWeights;
  parameters.halfLength = std::max(1, static_cast<int>(weights.size() / 2));
  parameters.weights = weights;
  try {
    validateLicParameters(parameters);
  } catch (const std::invalid_argument& error) {
    badContent(path, error.what());
  }
  return weights;
}

std::vector<std::uint8_t> readMaskFile(const std::string& path, GridShape shape) {
  std::ifstream in = openFile(path);
  const auto cells = static_cast<std::size_t>(shape.rows) * static_cast<std::size_t>(shape.cols);
  std::vector<std::uint8_t> mask;
  if (startsLikeNpy(in)) {
    const std::vector<double> values = npyValues(in, path, [&](const NpyHeader& header) {
      if (header.kind != 'b' && header.kind != 'i' && header.kind != 'u') {
        throw NpyError("dtype '" + header.descr +
                       "' cannot hold a mask: it must be bool or an integer type");
      }
      if (header.shape != std::vector<std::int64_t>{shape.rows, shape.cols}) {
        throw NpyError("shape " + npyShapeText(header.shape) + " differs from the grid's " +
                       npyShapeText({shape.rows, shape.cols}));
      }
    });
    mask.reserve(cells);
    for (const double value : values) mask.push_back(value != 0.0 ? 1 : 0);
    return mask;
  }
  mask.reserve(cells);
  forEachToken(fileText(in, path), [&](std::string_view token, long long ordinal) {
    const std::string_view number = withoutPlus(token);
    long long value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // Beyond 64 bits is still a whole number, and not zero.
    if ((error != std::errc() && error != std::errc::result_out_of_range) ||
        end != number.data() + number.size()) {
      badContent(path,
                 "value " + std::to_string(ordinal) + ", " + quoted(token) + ", is not an integer");
    }
    mask.push_back(error == std::errc::result_out_of_range || value != 0 ? 1 : 0);
  });
  if (mask.size() != cells) {
    badContent(path, "holds " + std::to_string(mask.size()) +
                         " values; a mask holds one per cell, " + std::to_string(shape.rows) +
                         " x " + std::to_string(shape.cols) + " = " + std::to_string(cells));
  }
  return mask;
}

}  // namespace fastlic
