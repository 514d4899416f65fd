/*
 * Reads a field's x and y coordinates from two files and decides whether they are rectilinear (one
 * value per column and per row) or curvilinear (one per node). readAxisFile loads each file as
 * .npy or as white-space-separated text. isOneAxis classifies each file by its .npy dimensions or,
 * for text, by its value count. readCoordinateFiles requires both files to agree, then passes them
 * to validateFieldCoordinates and reports its errors under the right file's subject.
 */
#include "fastlic/input/coordinate_files.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

#include "fastlic/input/input_error.h"
#include "fastlic/input/npy_reader.h"

namespace fastlic {

namespace {

using Kind = InputError::Kind;
using Role = InputError::Role;

// One file's values, and how many axes its .npy shape has (0 for text, which says none).
struct AxisFile {
  std::vector<double> values;
  std::size_t dimensions = 0;
  // The .npy shape, kept so a 2-D array can be checked against (rows, cols); empty for text.
  std::vector<std::int64_t> shape;
};

// Declared noreturn so that isOneAxis can end on it without a return value.
[[noreturn]] void badContent(const std::string& subject, const std::string& reason) {
  throw InputError(Kind::kBadContent, Role::kOther, subject, reason);
}

AxisFile readAxisFile(const std::string& path, const std::string& subject) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    throw InputError(Kind::kCannotOpen, Role::kOther, subject, "is a folder");
  }
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) {
    throw InputError(
        Kind::kCannotOpen, Role::kOther, subject,
        std::string("cannot open") + (errno != 0 ? std::string(": ") + std::strerror(errno) : ""));
  }
  AxisFile file;
  if (startsLikeNpy(in)) {
    try {
      const NpyHeader header = readNpyHeader(in);
      // Only float, signed and unsigned integer kinds pass; booleans and complex numbers are
      // refused.
      if (header.kind != 'f' && header.kind != 'i' && header.kind != 'u') {
        throw NpyError("dtype '" + header.descr + "' cannot hold coordinates: they must be " +
                       "floating-point or integer numbers");
      }
      if (header.shape.size() != 1 && header.shape.size() != 2) {
        throw NpyError("shape " + npyShapeText(header.shape) + " is neither 1-D nor 2-D");
      }
      const std::unique_ptr<std::istream> data = npyDataStream(in, path, header);
      file.values = readNpyValues(*data, header);
      file.dimensions = header.shape.size();
      file.shape = header.shape;
    } catch (const NpyError& error) {
      badContent(subject, error.what());
    }
    return file;
  }
  // The whole text file is read into memory first, then split on white space.
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw InputError(Kind::kCannotOpen, Role::kOther, subject, "read error");
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const std::string_view all = text;
  for (std::size_t at = all.find_first_not_of(kSpace); at != std::string_view::npos;
       at = all.find_first_not_of(kSpace, at)) {
    const std::size_t end = std::min(all.find_first_of(kSpace, at), all.size());
    std::string_view token = all.substr(at, end - at);
    at = end;
    // from_chars takes no leading '+', so one is dropped; a lone "+" is kept and fails as not a
    // number, and so does "++1".
    if (token.size() > 1 && token.front() == '+') token.remove_prefix(1);
    double value = 0.0;
    const auto [stop, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    // The whole token must parse, so "1,5" and "3m" fail, while "nan" and "inf" are accepted here.
    // The message quotes at most the token's first 40 bytes.
    if (error != std::errc() || stop != token.data() + token.size()) {
      badContent(subject, "value " + std::to_string(file.values.size() + 1) + ", '" +
                              std::string(token.substr(0, 40)) + "', is not a decimal number");
    }
    file.values.push_back(value);
  }
  return file;
}

// Whether a file holds one axis (true) or every node (false), by its shape or its count.
bool isOneAxis(const AxisFile& file, std::size_t axis, GridShape shape,
               const std::string& subject) {
  const auto nodes = static_cast<std::size_t>(shape.rows) * static_cast<std::size_t>(shape.cols);
  const std::string field = std::to_string(shape.rows) + " x " + std::to_string(shape.cols);
  // A 1-D array counts as one axis whatever its length; its length is not checked here.
  if (file.dimensions == 1) return true;
  if (file.dimensions == 2) {
    if (file.shape[0] != shape.rows || file.shape[1] != shape.cols) {
      badContent(subject, "shape " + npyShapeText(file.shape) + " is not the field's (" +
                              std::to_string(shape.rows) + ", " + std::to_string(shape.cols) + ")");
    }
    return false;
  }
  // One value per row or column is tried first, so when the two counts are equal, as for the x
  // file of a 1 x 5 grid (5 columns, 5 nodes), the file counts as one axis.
  if (file.values.size() == axis) return true;
  if (file.values.size() == nodes) return false;
  badContent(subject,
             std::to_string(file.values.size()) + " values, neither " + std::to_string(axis) +
                 " (one per " + (axis == static_cast<std::size_t>(shape.cols) ? "column" : "row") +
                 ") nor " + std::to_string(nodes) + " (one per node of the " + field + " field)");
}

}  // namespace

FieldCoordinates readCoordinateFiles(const std::string& xPath, const std::string& yPath,
                                     GridShape shape, const std::string& xSubject,
                                     const std::string& ySubject) {
  AxisFile x = readAxisFile(xPath, xSubject);
  AxisFile y = readAxisFile(yPath, ySubject);
  const bool xAxis = isOneAxis(x, static_cast<std::size_t>(shape.cols), shape, xSubject);
  const bool yAxis = isOneAxis(y, static_cast<std::size_t>(shape.rows), shape, ySubject);
  // The mismatch is reported against the y file, whose kind is stated first.
  if (xAxis != yAxis) {
    badContent(ySubject, std::string(yAxis ? "one value per row" : "one value per node") +
                             ", but " + xSubject + " has " +
                             (xAxis ? "one per column" : "one per node") +
                             ": both are 1-D or both 2-D");
  }
  // The third member is true when the files hold one value per node.
  FieldCoordinates coordinates{std::move(x.values), std::move(y.values), !xAxis};
  try {
    validateFieldCoordinates(coordinates, static_cast<int>(shape.rows),
                             static_cast<int>(shape.cols));
  } catch (const std::invalid_argument& error) {
    // The engine names the axis ("x: ..."); the user knows it by the file's subject.
    const std::string message = error.what();
    // rfind at position 0 tests for a "y:" prefix; any other message is attributed to x. A message
    // "y: ..." is reported as "..." under ySubject.
    const bool aboutY = message.rfind("y:", 0) == 0;
    badContent(aboutY ? ySubject : xSubject, message.substr(message.find(':') + 2));
  }
  return coordinates;
}

}  // namespace fastlic
