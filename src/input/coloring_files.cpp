/*
 * Reads the two colouring inputs, per-cell scalars and colour-map control points, each from a path
 * or from a stream already open. Path entry points open through openInput, which refuses folders
 * and adds the system's error text. cellScalars then chooses .npy or text by the stream's first
 * bytes, while colorPoints reads line by line straight from the stream's buffer. Every failure is
 * raised as InputError with the caller's subject and Role::kOther, and an NpyError's message is
 * passed on as kBadContent.
 */
#include "fastlic/input/coloring_files.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "fastlic/input/input_error.h"
#include "fastlic/input/input_file.h"
#include "fastlic/input/npy_reader.h"
#include "fastlic/input/number_scanner.h"

namespace fastlic {

namespace {

using Kind = InputError::Kind;
using Role = InputError::Role;

constexpr const char* kSpace = " \t\n\r\v\f";

// Caps checked while reading, so an oversized colour map fails as soon as one is passed rather
// than after the whole file is read.
constexpr std::size_t kMostColorPoints = 65536;
constexpr std::size_t kLongestColorLine = 4096;
constexpr std::size_t kMostColorLines = std::size_t{1} << 20;

// Errors from is_directory are ignored, so a path that cannot be inspected falls through to the
// open. errno is cleared first so the message quotes strerror only when the failed open set it.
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

std::string gridText(GridShape shape) {
  return std::to_string(shape.rows) + " x " + std::to_string(shape.cols);
}

// The header's shape is compared with the grid before any data is read: a (3, 4) array against a 4
// x 3 grid is refused even though both hold 12 values.
std::vector<double> npyScalars(std::istream& in, const std::filesystem::path& file, GridShape shape,
                               const std::string& subject) {
  try {
    const NpyHeader header = readNpyHeader(in);
    const NpyGridShape given = npyScalarShape(header);
    if (given.rows != shape.rows || given.cols != shape.cols) {
      throw NpyError("shape " + npyShapeText(header.shape) + " differs from the grid's " +
                     gridText(shape));
    }
    // A small file claiming a large array fails here, before the values' memory is taken.
    const std::unique_ptr<std::istream> data = npyDataStream(in, file, header);
    return readNpyScalars(*data, header);
  } catch (const NpyError& error) {
    throw InputError(Kind::kBadContent, Role::kOther, subject, error.what());
  }
}

// Exactly one number per cell: a scalar of another shape is a mistake, not a short file. Read as
// it comes, so that the value after the last cell ends the reading whatever follows it.
std::vector<double> textScalars(std::istream& file, GridShape shape, const std::string& subject) {
  // Reads through a limiting buffer; its overrun() text, when not empty, is reported once the
  // values are read.
  RunLimitedBuffer limited(file.rdbuf());
  std::istream in(&limited);
  NumberScanner scanner(in);
  const auto cells = static_cast<std::size_t>(shape.rows) * static_cast<std::size_t>(shape.cols);
  std::vector<double> values;
  values.reserve(cells);
  // The loop reads at most cells + 1 values: the extra one proves the file too long without
  // reading the rest. On a 2 x 2 grid, reading stops at the fifth number.
  double value = 0.0;
  while (values.size() <= cells && scanner.readDouble(value)) values.push_back(value);
  if (values.size() > cells) {
    throw InputError(Kind::kBadContent, Role::kOther, subject,
                     "holds more than " + std::to_string(cells) + " values; the " +
                         gridText(shape) + " grid needs one per cell");
  }
  if (!limited.overrun().empty()) {
    throw InputError(Kind::kBadContent, Role::kOther, subject, limited.overrun());
  }
  // If anything but the end of input remains, the scanner stopped at a word that is not a number,
  // reported as value count + 1.
  const std::string rest = scanner.peekWord(kShownInputBytes + 1);
  if (!rest.empty()) {
    throw InputError(Kind::kBadContent, Role::kOther, subject,
                     "value " + std::to_string(values.size() + 1) + ", " + quotedInput(rest) +
                         ", is not a number");
  }
  // The checks run in order: too many values, overrun, a word that is not a number, a read error,
  // and only then too few values.
  if (file.bad()) throw InputError(Kind::kCannotOpen, Role::kOther, subject, "read error");
  if (values.size() < cells) {
    throw InputError(Kind::kBadContent, Role::kOther, subject,
                     "holds " + std::to_string(values.size()) + " values; the " + gridText(shape) +
                         " grid needs one per cell, " + std::to_string(cells));
  }
  return values;
}

// from_chars must consume the whole word, and it takes no leading '+', so "12x" and "+5" are both
// refused.
bool channelFrom(std::string_view word, double& channel) {
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), channel);
  return error == std::errc() && end == word.data() + word.size();
}

// Reads the next line, without its '\n', into line; false at the end of the input. A line longer
// than kLongestColorLine stops there, holding one byte more, the rest left unread.
bool nextLine(std::streambuf& in, std::string& line) {
  line.clear();
  int c = in.sbumpc();
  if (c == std::char_traits<char>::eof()) return false;
  // A '\r' before '\n' stays in the line; colorPoints treats it as white space.
  while (c != std::char_traits<char>::eof() && c != '\n') {
    line += static_cast<char>(c);
    if (line.size() > kLongestColorLine) break;
    c = in.sbumpc();
  }
  return true;
}

std::vector<RgbPoint> colorPoints(std::istream& in, const std::string& subject) {
  std::vector<RgbPoint> points;
  std::string text;
  std::streambuf* buffer = in.rdbuf();
  // A stream without a buffer reads no lines and ends in the fewer-than-two-points error.
  for (std::size_t line = 1; buffer != nullptr && nextLine(*buffer, text); ++line) {
    const std::string where = "line " + std::to_string(line) + ": ";
    if (line > kMostColorLines) {
      throw InputError(
          Kind::kBadContent, Role::kOther, subject,
          "a colour map file holds at most " + std::to_string(kMostColorLines) + " lines");
    }
    if (text.size() > kLongestColorLine) {
      throw InputError(Kind::kBadContent, Role::kOther, subject,
                       where + quotedInput(text) + " is longer than " +
                           std::to_string(kLongestColorLine) + " bytes");
    }
    const std::string_view content(text);
    const std::size_t first = content.find_first_not_of(kSpace);
    // A line of only white space, or whose first non-space byte is '#', is skipped without
    // becoming a point.
    if (first == std::string_view::npos || content[first] == '#') continue;
    // Checked only when another point is about to be added, so a file of exactly kMostColorPoints
    // points passes.
    if (points.size() == kMostColorPoints) {
      throw InputError(Kind::kBadContent, Role::kOther, subject,
                       where + "a colour map holds at most " + std::to_string(kMostColorPoints) +
                           " control points");
    }

    double channels[3] = {};
    int count = 0;
    bool numbers = true;
    std::size_t at = first;
    // Walks the space-separated words; a fourth word stops the loop through count < 3, so "1 2 3
    // 4" fails as not three numbers.
    while (at != std::string_view::npos && numbers) {
      const std::size_t wordEnd = std::min(content.find_first_of(kSpace, at), content.size());
      numbers = count < 3 && channelFrom(content.substr(at, wordEnd - at), channels[count]);
      if (numbers) ++count;
      at = content.find_first_not_of(kSpace, wordEnd);
    }
    // The error messages quote the line from its first non-space byte, capped at 60 bytes.
    const std::string shown = quotedInput(content.substr(first), 60);
    if (!numbers || count != 3) {
      throw InputError(Kind::kBadContent, Role::kOther, subject,
                       where + shown + " is not three numbers \"r g b\" on 0 to 255");
    }
    for (const double channel : channels) {
      // Written as a negated range test so that a "nan" channel, which from_chars accepts, also
      // fails.
      if (!(channel >= 0.0 && channel <= 255.0)) {
        throw InputError(Kind::kBadContent, Role::kOther, subject,
                         where + shown + " has a channel outside 0 to 255");
      }
    }
    points.push_back({channels[0], channels[1], channels[2]});
  }
  if (in.bad()) throw InputError(Kind::kCannotOpen, Role::kOther, subject, "read error");
  if (points.size() < 2) {
    throw InputError(Kind::kBadContent, Role::kOther, subject,
                     "holds " + std::to_string(points.size()) +
                         " control points; a colour map needs at least 2 lines \"r g b\"");
  }
  return points;
}

std::vector<double> cellScalars(std::istream& in, const std::filesystem::path& file,
                                GridShape shape, const std::string& subject) {
  if (startsLikeNpy(in)) return npyScalars(in, file, shape, subject);
  // Only a bad stream counts as a read failure here; eof or fail flags left by the probe are
  // cleared next.
  if (in.bad()) throw InputError(Kind::kCannotOpen, Role::kOther, subject, "cannot read");
  in.clear();  // an empty file is read as one without values
  return textScalars(in, shape, subject);
}

}  // namespace

std::vector<double> readCellScalars(const std::string& path, GridShape shape,
                                    const std::string& subject) {
  std::ifstream in = openInput(path, subject);
  return cellScalars(in, path, shape, subject);
}

std::vector<double> readCellScalarStream(std::istream& in, GridShape shape,
                                         const std::string& subject) {
  return cellScalars(in, {}, shape, subject);
}

std::vector<RgbPoint> readColorPoints(const std::string& path, const std::string& subject) {
  std::ifstream in = openInput(path, subject);
  return colorPoints(in, subject);
}

std::vector<RgbPoint> readColorPointStream(std::istream& in, const std::string& subject) {
  return colorPoints(in, subject);
}

}  // namespace fastlic
