/*
 * Reads the two side inputs of a LIC run, a kernel's weights and a mask of cells. Each comes from
 * a .npy array or from text separated by white space, told apart by the input's first byte. The
 * .npy path reads the header, lets a check refuse a wrong dtype or shape before any data is read,
 * and converts every element to double. The text path streams words through RunLimitedBuffer and
 * InputWords and caps how many it accepts. Kernel weights then go through the engine's
 * validateLicParameters, and a mask is reduced to 0/1 flags per cell.
 */
#include "fastlic/input/lic_files.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "fastlic/input/input_error.h"
#include "fastlic/input/input_file.h"
#include "fastlic/input/npy_reader.h"
#include "fastlic/lic/lic_parameters.h"

namespace fastlic {

namespace {

using Kind = InputError::Kind;
using Role = InputError::Role;

// 2 * 1000 + 1 = 2001: a middle weight plus up to 1000 on each side.
constexpr int kMostHalfLength = 1000;
constexpr std::size_t kMostWeights = 2 * kMostHalfLength + 1;

// Every refusal in this file is kBadContent for Role::kOther, with the path or the stream's name
// as subject.
[[noreturn]] void badContent(const std::string& path, const std::string& reason) {
  throw InputError(Kind::kBadContent, Role::kOther, path, reason);
}

std::ifstream openFile(const std::string& path) {
  std::ifstream in;
  openInputFile(in, path, Role::kOther);
  return in;
}

// A .npy file's values as doubles in row-major order, once the header has passed check, which
// also bounds what the data may cost before any of it is read.
template <typename Check>
std::vector<double> npyValues(std::istream& in, const std::filesystem::path& file,
                              const std::string& name, Check check) {
  // check runs before npyDataStream, which may buffer the whole data of a non-regular input, so a
  // shape declaring too much is refused before any byte of data is held. An NpyError from the
  // header, the check or the data becomes an InputError naming the input.
  try {
    const NpyHeader header = readNpyHeader(in);
    check(header);
    const std::unique_ptr<std::istream> data = npyDataStream(in, file, header);
    return readNpyValues(*data, header);
  } catch (const NpyError& error) {
    badContent(name, error.what());
  }
}

// Ordinals count words from 1: a third word x reads "value 3, 'x'".
std::string valueText(long long ordinal, std::string_view word) {
  return "value " + std::to_string(ordinal) + ", " + quotedInput(word);
}

[[noreturn]] void tooLong(const std::string& name, long long ordinal, std::string_view word) {
  badContent(name, valueText(ordinal, word) + ", is longer than " +
                       std::to_string(InputWords::kLongestWord) + " characters");
}

// Calls take(word, ordinal, words) for every word separated by white space, up to most words: a
// file holding more is refused as soon as the one beyond is seen, so that an endless input ends
// the reading. A word longer than InputWords::kLongestWord comes cut, for take to refuse or read
// on through words.
template <typename Take>
void forEachWord(std::istream& in, const std::string& name, std::size_t most,
                 const std::string& tooMany, Take take) {
  // The limiter wraps in's own buffer, so all text reads pass through it. An overrun looks to
  // InputWords like the end of input, which is why overrun() is checked after each word and again
  // after the loop.
  RunLimitedBuffer limited(in.rdbuf());
  std::istream text(&limited);
  InputWords words(text);
  std::string word;
  long long ordinal = 0;
  while (words.next(word)) {
    ++ordinal;
    // Checked before take, so the word beyond most is refused unparsed: with most 2001, the 2002nd
    // word throws.
    if (static_cast<std::size_t>(ordinal) > most) badContent(name, tooMany);
    if (!limited.overrun().empty()) badContent(name, limited.overrun());
    take(std::string_view(word), ordinal, words);
  }
  if (!limited.overrun().empty()) badContent(name, limited.overrun());
  // A failure of the file's buffer or of the wrapping text stream is a read error (kCannotOpen),
  // not a content error.
  if (in.bad() || words.failed()) {
    throw InputError(Kind::kCannotOpen, Role::kOther, name, "read error");
  }
}

std::string_view withoutPlus(std::string_view token) {
  // One leading '+' is dropped because from_chars takes none. A lone "+" is kept and then refused,
  // and "++1" keeps one '+' and is refused too.
  if (token.size() > 1 && token.front() == '+') token.remove_prefix(1);
  return token;
}

std::string mostWeightsText() {
  return "kernel weights number at most " + std::to_string(kMostWeights) + " (half-length " +
         std::to_string(kMostHalfLength) + ")";
}

std::vector<double> kernelFrom(std::istream& in, const std::filesystem::path& file,
                               const std::string& name) {
  std::vector<double> weights;
  // Only the first byte decides: an input that starts like .npy goes to the array reader, and
  // anything else is read as text.
  if (startsLikeNpy(in)) {
    weights = npyValues(in, file, name, [](const NpyHeader& header) {
      if (header.kind != 'f' && header.kind != 'i' && header.kind != 'u') {
        throw NpyError("dtype " + quotedInput(header.descr) +
                       " cannot hold kernel weights: they must be floating-point or integer "
                       "numbers");
      }
      if (header.shape.size() != 1) {
        throw NpyError("shape " + npyShapeText(header.shape) + " is not 1-D, (weights,)");
      }
      // Refused from the declared length alone, before any data is read.
      if (header.shape[0] > static_cast<std::int64_t>(kMostWeights)) {
        throw NpyError(mostWeightsText() + "; the array declares " +
                       std::to_string(header.shape[0]));
      }
    });
  } else {
    forEachWord(in, name, kMostWeights, mostWeightsText() + "; the file holds more",
                [&](std::string_view token, long long ordinal, InputWords&) {
                  // A word cut by InputWords is refused at once; no longer decimal is read.
                  if (token.size() > InputWords::kLongestWord) tooLong(name, ordinal, token);
                  const std::string_view number = withoutPlus(token);
                  double value = 0.0;
                  const auto [end, error] =
                      std::from_chars(number.data(), number.data() + number.size(), value);
                  // The whole token must parse: "1.5x" stops at 'x' and is refused. A value
                  // from_chars accepts, such as "inf", is left to the validation below.
                  if (error != std::errc() || end != number.data() + number.size()) {
                    badContent(name, valueText(ordinal, token) + ", is not a decimal number");
                  }
                  weights.push_back(value);
                });
  }
  // The engine's own rules, with the half-length the list implies.
  LicParameters parameters;
  parameters.kernel = LicKernelShape::kWeights;
  // The half-length comes from the count: 5 weights give 5 / 2 = 2, and 4 give 2 as well. Zero or
  // one weight gives 0, which max raises to 1.
  parameters.halfLength = std::max(1, static_cast<int>(weights.size() / 2));
  parameters.weights = weights;
  try {
    validateLicParameters(parameters);
  } catch (const std::invalid_argument& error) {
    // The engine's invalid_argument message becomes the file's content error.
    badContent(name, error.what());
  }
  return weights;
}

std::vector<std::uint8_t> maskFrom(std::istream& in, const std::filesystem::path& file,
                                   const std::string& name, GridShape shape) {
  // The cell count comes from the grid, not the file: the text path reserves it and must end with
  // exactly that many values.
  const auto cells = static_cast<std::size_t>(shape.rows) * static_cast<std::size_t>(shape.cols);
  const std::string cellsText = std::to_string(shape.rows) + " x " + std::to_string(shape.cols) +
                                " = " + std::to_string(cells);
  std::vector<std::uint8_t> mask;
  if (startsLikeNpy(in)) {
    const std::vector<double> values = npyValues(in, file, name, [&](const NpyHeader& header) {
      if (header.kind != 'b' && header.kind != 'i' && header.kind != 'u') {
        throw NpyError("dtype " + quotedInput(header.descr) +
                       " cannot hold a mask: it must be bool or an integer type");
      }
      // The shape must equal (rows, cols) exactly; for a non-square grid, (cols, rows) is refused.
      if (header.shape != std::vector<std::int64_t>{shape.rows, shape.cols}) {
        throw NpyError("shape " + npyShapeText(header.shape) + " differs from the grid's " +
                       npyShapeText({shape.rows, shape.cols}));
      }
    });
    mask.reserve(cells);
    // Any non-zero value, negative or true, becomes 1.
    for (const double value : values) mask.push_back(value != 0.0 ? 1 : 0);
    return mask;
  }
  mask.reserve(cells);
  forEachWord(in, name, cells, "holds more values than a mask's one per cell, " + cellsText,
              [&](std::string_view token, long long ordinal, InputWords& words) {
                const std::string_view number = withoutPlus(token);
                long long value = 0;
                const auto [end, error] =
                    std::from_chars(number.data(), number.data() + number.size(), value);
                // Beyond 64 bits is still a whole number, and not zero.
                if ((error != std::errc() && error != std::errc::result_out_of_range) ||
                    end != number.data() + number.size()) {
                  badContent(name, valueText(ordinal, token) + ", is not an integer");
                }
                bool nonZero = error == std::errc::result_out_of_range || value != 0;
                // Digits of any number are a whole number: only whether one is not 0 is kept.
                if (token.size() > InputWords::kLongestWord && !words.restOfWord([&](char c) {
                      nonZero = nonZero || (c >= '1' && c <= '9');
                      return c >= '0' && c <= '9';
                    })) {
                  badContent(name, valueText(ordinal, token) + ", is not an integer");
                }
                mask.push_back(nonZero ? 1 : 0);
              });
  // Too few values ends here: a 2 x 3 grid with 5 values gives "holds 5 values; ...". Too many
  // were refused in forEachWord.
  if (mask.size() != cells) {
    badContent(name, "holds " + std::to_string(mask.size()) +
                         " values; a mask holds one per cell, " + cellsText);
  }
  return mask;
}

}  // namespace

std::vector<double> readKernelFile(const std::string& path) {
  std::ifstream in = openFile(path);
  // path is both the file npyDataStream measures and the name in messages.
  return kernelFrom(in, path, path);
}

std::vector<double> readKernelStream(std::istream& in, const std::string& name) {
  // With an empty path, stat fails in npyDataStream, so the data of a .npy stream is read ahead
  // into pieces rather than measured.
  return kernelFrom(in, {}, name);
}

std::vector<std::uint8_t> readMaskFile(const std::string& path, GridShape shape) {
  std::ifstream in = openFile(path);
  return maskFrom(in, path, path, shape);
}

std::vector<std::uint8_t> readMaskStream(std::istream& in, const std::string& name,
                                         GridShape shape) {
  return maskFrom(in, {}, name, shape);
}

}  // namespace fastlic
