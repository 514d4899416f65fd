#include "fastlic/input/coloring_files.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>

#include "fastlic/input/input_error.h"
#include "fastlic/input/npy_reader.h"
#include "fastlic/input/number_scanner.h"

namespace fastlic {

namespace {

using Kind = InputError::Kind;
using Role = InputError::Role;

constexpr const char* kSpace = " \t\n\r\v\f";

std::ifstream openInput(const std::string& path, const std::string& subject) {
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
  return in;
}

std::string wholeText(std::ifstream& in, const std::string& subject) {
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw InputError(Kind::kCannotOpen, Role::kOther, subject, "read error");
  return std::move(text).str();
}

std::string gridText(GridShape shape) {
  return std::to_string(shape.rows) + " x " + std::to_string(shape.cols);
}

std::vector<double> npyScalars(std::ifstream& in, const std::string& path, GridShape shape,
                               const std::string& subject) {
  try {
    const NpyHeader header = readNpyHeader(in);
    const NpyGridShape given = npyScalarShape(header);
    if (given.rows != shape.rows || given.cols != shape.cols) {
      throw NpyError("shape " + npyShapeText(header.shape) + " differs from the grid's " +
                     gridText(shape));
    }
    // A small file claiming a large array fails here, before the values' memory is taken.
    const std::unique_ptr<std::istream> data = npyDataStream(in, path, header);
    return readNpyScalars(*data, header);
  } catch (const NpyError& error) {
    throw InputError(Kind::kBadContent, Role::kOther, subject, error.what());
  }
}

// Exactly one number per cell: a scalar of another shape is a mistake, not a short file.
std::vector<double> textScalars(std::ifstream& in, GridShape shape, const std::string& subject) {
  const std::string text = wholeText(in, subject);
  std::istringstream stream(text);
  NumberScanner scanner(stream);
  const auto cells = static_cast<std::size_t>(shape.rows) * static_cast<std::size_t>(shape.cols);
  std::vector<double> values;
  values.reserve(cells);
  double value = 0.0;
  while (values.size() <= cells && scanner.readDouble(value)) values.push_back(value);
  const std::size_t rest = text.find_first_not_of(kSpace, scanner.consumed());
  if (rest != std::string::npos && values.size() <= cells) {
    const std::size_t end = std::min(text.find_first_of(kSpace, rest), rest + 40);
    throw InputError(Kind::kBadContent, Role::kOther, subject,
                     "value " + std::to_string(values.size() + 1) + ", '" +
                         text.substr(rest, end - rest) + "', is not a number");
  }
  if (values.size() > cells) {
    throw InputError(Kind::kBadContent, Role::kOther, subject,
                     "holds more than " + std::to_string(cells) + " values; the " +
                         gridText(shape) + " grid needs one per cell");
  }
  if (values.size() < cells) {
    throw InputError(Kind::kBadContent, Role::kOther, subject,
                     "holds " + std::to_string(values.size()) + " values; the " + gridText(shape) +
                         " grid needs one per cell, " + std::to_string(cells));
  }
  return values;
}

bool channelFrom(std::string_view word, double& channel) {
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), channel);
  return error == std::errc() && end == word.data() + word.size();
}

}  // namespace

std::vector<double> readCellScalars(const std::string& path, GridShape shape,
                                    const std::string& subject) {
  std::ifstream in = openInput(path, subject);
  if (startsLikeNpy(in)) return npyScalars(in, path, shape, subject);
  if (in.bad()) throw InputError(Kind::kCannotOpen, Role::kOther, subject, "cannot read");
  in.clear();  // an empty file is read as one without values
  return textScalars(in, shape, subject);
}

std::vector<RgbPoint> readColorPoints(const std::string& path, const std::string& subject) {
  std::ifstream in = openInput(path, subject);
  const std::string text = wholeText(in, subject);
  std::vector<RgbPoint> points;
  std::size_t lineStart = 0;
  for (int line = 1; lineStart < text.size(); ++line) {
    std::size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = text.size();
    const std::string_view content(text.data() + lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;
    const std::size_t first = content.find_first_not_of(kSpace);
    if (first == std::string_view::npos || content[first] == '#') continue;

    double channels[3] = {};
    int count = 0;
    bool numbers = true;
    std::size_t at = first;
    while (at != std::string_view::npos && numbers) {
      const std::size_t wordEnd = std::min(content.find_first_of(kSpace, at), content.size());
      numbers = count < 3 && channelFrom(content.substr(at, wordEnd - at), channels[count]);
      if (numbers) ++count;
      at = content.find_first_not_of(kSpace, wordEnd);
    }
    const std::string where = "line " + std::to_string(line) + ": ";
    if (!numbers || count != 3) {
      throw InputError(Kind::kBadContent, Role::kOther, subject,
                       where + "'" + std::string(content.substr(first, 60)) +
                           "' is not three numbers \"r g b\" on 0 to 255");
    }
    for (const double channel : channels) {
      if (!(channel >= 0.0 && channel <= 255.0)) {
        throw InputError(Kind::kBadContent, Role::kOther, subject,
                         where + "'" + std::string(content.substr(first, 60)) +
                             "' has a channel outside 0 to 255");
      }
    }
    points.push_back({channels[0], channels[1], channels[2]});
  }
  if (points.size() < 2) {
    throw InputError(Kind::kBadContent, Role::kOther, subject,
                     "holds " + std::to_string(points.size()) +
                         " control points; a colour map needs at least 2 lines \"r g b\"");
  }
  return points;
}

}  // namespace fastlic
