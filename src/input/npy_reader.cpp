/*
 * Parses .npy files and copies their data into grids or value lists. readNpyHeader checks the
 * magic and version, reads the length-prefixed header text and hands it to HeaderParser, which
 * fills NpyHeader with the dtype, byte order, Fortran flag and shape. The shape functions check
 * the dimensions and dtype for vectors, textures or scalars. The read functions then pick a load
 * function from kind, size and byte order. copyData streams the data in chunks of at most 1 MiB
 * and calls a store for each element with its row-major cell and component, in either storage
 * order. npyDataStream confirms first that the input holds the bytes the shape needs.
 */
#include "fastlic/input/npy_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <deque>
#include <limits>
#include <streambuf>
#include <string_view>
#include <type_traits>
#include <utility>

#include "fastlic/grid/magnitude.h"
#include "fastlic/input/field_reader.h"
#include "fastlic/input/input_file.h"

namespace fastlic {

namespace {

// Compared on its first kMagicLength bytes only; the literal's terminating NUL is not part of it.
constexpr char kMagic[] = "\x93NUMPY";
constexpr std::size_t kMagicLength = 6;
// NumPy writes headers of a few hundred bytes; anything near this is not an array header.
constexpr std::uint32_t kMaxHeaderLength = 1 << 20;
// 1 MiB per read: 131072 float64 elements, or 262144 float32 ones.
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

// The header is the file's own text: shown escaped and cut, as every input's text in a message.
std::string quotedText(std::string_view text) { return quotedInput(text); }

// The header dictionary, a Python literal such as
// {'descr': '<f8', 'fortran_order': False, 'shape': (256, 256, 2), }
class HeaderParser {
 public:
  explicit HeaderParser(std::string_view text) : text_(text) {}

  // Keys may come in any order, and a repeated key overwrites its earlier value. An empty
  // dictionary parses and then fails on the missing keys.
  void parse(NpyHeader& header) {
    bool haveDescr = false;
    bool haveOrder = false;
    bool haveShape = false;
    skipSpace();
    expect('{');
    for (;;) {
      skipSpace();
      // Accepts both an empty dictionary and a trailing comma after the last value.
      if (peek() == '}') break;
      const std::string key = parseString();
      skipSpace();
      expect(':');
      skipSpace();
      if (key == "descr") {
        if (peek() == '[') fail("structured dtypes are not supported");
        parseDescr(parseString(), header);
        haveDescr = true;
      } else if (key == "fortran_order") {
        header.fortranOrder = parseBool();
        haveOrder = true;
      } else if (key == "shape") {
        header.shape = parseShape();
        haveShape = true;
      } else {
        fail("unexpected key " + quotedText(key));
      }
      skipSpace();
      if (peek() == ',') {
        ++at_;
        continue;
      }
      skipSpace();
      if (peek() != '}') fail("expected ',' or '}' after the value of " + quotedText(key));
    }
    ++at_;
    skipSpace();
    // The newline readNpyHeader required at the end is skipped here as white space; any other text
    // after the closing brace is refused.
    if (at_ != text_.size()) fail("text after the dictionary");
    if (!haveDescr) fail("no 'descr'");
    if (!haveOrder) fail("no 'fortran_order'");
    if (!haveShape) fail("no 'shape'");
  }

 private:
  // Every parse error is an NpyError beginning "bad header: ".
  [[noreturn]] static void fail(const std::string& what) { throw NpyError("bad header: " + what); }

  // Returns '\0' past the end, so every check then fails on an unexpected character instead of
  // reading beyond the text.
  char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }

  void skipSpace() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
      ++at_;
  }

  void expect(char c) {
    if (peek() != c) fail(std::string("expected '") + c + "'");
    ++at_;
  }

  std::string parseString() {
    const char quote = peek();
    if (quote != '\'' && quote != '"') fail("expected a quoted string");
    // No escapes are handled: a string ends at the next quote of its own kind, so 'a"b' is one
    // string.
    const std::size_t end = text_.find(quote, at_ + 1);
    if (end == std::string_view::npos) fail("unterminated string");
    std::string value(text_.substr(at_ + 1, end - at_ - 1));
    at_ = end + 1;
    return value;
  }

  bool parseBool() {
    // Matched as a prefix: "Trueish" takes True, and the caller then fails on the 'i' after it.
    for (const auto& [word, value] : {std::pair{"True", true}, std::pair{"False", false}}) {
      const std::string_view w(word);
      if (text_.substr(at_, w.size()) == w) {
        at_ += w.size();
        return value;
      }
    }
    fail("'fortran_order' must be True or False");
  }

  std::vector<std::int64_t> parseShape() {
    std::vector<std::int64_t> shape;
    expect('(');
    for (;;) {
      skipSpace();
      if (peek() == ')') break;
      // A negative or non-numeric dimension fails here; an empty tuple () gives a shape of no
      // dimensions.
      if (peek() < '0' || peek() > '9') fail("'shape' must be a tuple of whole numbers");
      std::int64_t value = 0;
      while (peek() >= '0' && peek() <= '9') {
        const int digit = peek() - '0';
        // Keeps value * 10 + digit within int64: 9223372036854775808 fails on its last digit,
        // while 9223372036854775807 passes.
        if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) {
          fail("a dimension of 'shape' is too large");
        }
        value = value * 10 + digit;
        ++at_;
      }
      if (peek() == 'L') ++at_;  // written by Python 2
      shape.push_back(value);
      skipSpace();
      // A one-element tuple (5,) reads like (5): the comma is passed, and ')' then ends the loop.
      if (peek() == ',') {
        ++at_;
      } else if (peek() != ')') {
        fail("'shape' must be a tuple of whole numbers");
      }
    }
    ++at_;
    return shape;
  }

  // descr is a byte-order character, a kind letter and an item size, as in '<f8' (little-endian
  // float64) or '|u1' (one unsigned byte); only 1, 2, 4 or 8 bytes are taken.
  static void parseDescr(const std::string& descr, NpyHeader& header) {
    header.descr = descr;
    const auto unsupported = [&] { throw NpyError("unsupported dtype " + quotedText(descr)); };
    if (descr.size() < 3) unsupported();
    const char order = descr[0];
    if (order != '<' && order != '>' && order != '|' && order != '=') unsupported();
    header.kind = descr[1];
    const std::string_view size = std::string_view(descr).substr(2);
    if (size == "1") {
      header.itemSize = 1;
    } else if (size == "2") {
      header.itemSize = 2;
    } else if (size == "4") {
      header.itemSize = 4;
    } else if (size == "8") {
      header.itemSize = 8;
    } else {
      unsupported();
    }
    const bool integer = header.kind == 'i' || header.kind == 'u';
    // float16 ('f2') is refused, and bool is taken only as one byte.
    const bool floating = header.kind == 'f' && header.itemSize >= 4;
    const bool boolean = header.kind == 'b' && header.itemSize == 1;
    if (!integer && !floating && !boolean) unsupported();
    // '|' says byte order does not apply, which is true only of single bytes.
    if (order == '|' && header.itemSize != 1) unsupported();
    // '=' is the native order and is taken as this machine's; '<' and '|' leave bigEndian false,
    // which does not matter for single bytes (see needsSwap).
    header.bigEndian = order == '>' || (order == '=' && std::endian::native == std::endian::big);
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// Least significant byte first: bytes 0x76 0x00 give 118.
std::uint64_t littleEndian(const unsigned char* bytes, int count) {
  std::uint64_t value = 0;
  for (int k = count - 1; k >= 0; --k) value = value << 8 | bytes[k];
  return value;
}

std::int64_t cellCount(const NpyGridShape& shape) { return shape.rows * shape.cols; }

NpyGridShape gridShape(const NpyHeader& header, std::size_t dimensions, const char* expected) {
  // For vectors the third dimension must be exactly 2: (256, 256, 3) is refused.
  if (header.shape.size() != dimensions || (dimensions == 3 && header.shape[2] != 2)) {
    throw NpyError(std::string("shape ") + npyShapeText(header.shape) + " is not " + expected);
  }
  // A zero dimension such as (0, 5) has no cells and is refused.
  if (header.shape[0] < 1 || header.shape[1] < 1) {
    throw NpyError("shape " + npyShapeText(header.shape) + " has no cells");
  }
  return {header.shape[0], header.shape[1]};
}

void checkGridMatches(const NpyGridShape& shape, const RegGrid& grid) {
  if (shape.rows != grid.rows || shape.cols != grid.cols) {
    // Thrown as std::invalid_argument, not NpyError, so handlers that catch only NpyError do not
    // catch it.
    throw std::invalid_argument("the .npy array's shape differs from the grid's");
  }
}

// One element of the file as the type T, with its bytes swapped when the file's byte order is
// not the machine's.
template <typename T, bool kSwap>
T loadElement(const std::byte* at) {
  using Bits = std::conditional_t<
      sizeof(T) == 1, std::uint8_t,
      std::conditional_t<sizeof(T) == 2, std::uint16_t,
                         std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;
  Bits bits;
  // memcpy reads the element from any byte offset in the chunk, whatever its alignment; bit_cast
  // then gives it type T, whose size matches Bits.
  std::memcpy(&bits, at, sizeof bits);
  // Bytes are swapped on the integer bits before the cast, so a big-endian float64 is reversed as
  // 8 bytes and only then taken as a double.
  if constexpr (kSwap && sizeof(T) == 2) bits = __builtin_bswap16(bits);
  if constexpr (kSwap && sizeof(T) == 4) bits = __builtin_bswap32(bits);
  if constexpr (kSwap && sizeof(T) == 8) bits = __builtin_bswap64(bits);
  return std::bit_cast<T>(bits);
}

// Reads the array's data in chunks and hands every element, converted by Load, to store(cell,
// component, value), where cell is the row-major cell index and component the last index of a
// vector field (always 0 for a texture). In Fortran order the first index varies fastest, so
// the data comes as runs of `rows` elements, one per (column, component); a chunk then holds
// whole runs where they fit and is stored row by row across them, so that the writes stay close
// together in the grid.
template <typename Load, typename Store>
void copyData(std::istream& in, const NpyHeader& header, const NpyGridShape& shape,
              std::int64_t components, Load load, Store store) {
  const std::size_t itemSize = static_cast<std::size_t>(header.itemSize);
  const std::size_t chunkElements = kChunkBytes / itemSize;
  const std::int64_t cells = cellCount(shape);
  const std::uint64_t totalBytes = static_cast<std::uint64_t>(cells * components) * itemSize;
  // At most 1 MiB, or the whole array when it is smaller: a 10 x 10 float32 texture needs a
  // 400-byte buffer.
  std::vector<std::byte> chunk(std::min<std::uint64_t>(kChunkBytes, totalBytes));
  std::uint64_t bytesRead = 0;
  // A short read throws with the bytes the array needs and the bytes read so far, so a truncated
  // file fails at the first chunk that runs out.
  const auto readElements = [&](std::size_t count) {
    const std::size_t bytes = count * itemSize;
    in.read(reinterpret_cast<char*>(chunk.data()), static_cast<std::streamsize>(bytes));
    bytesRead += static_cast<std::uint64_t>(in.gcount());
    if (static_cast<std::size_t>(in.gcount()) != bytes) {
      throw NpyError("truncated data: the array needs " + std::to_string(totalBytes) +
                     " bytes after the header, the file holds " + std::to_string(bytesRead));
    }
  };

  if (!header.fortranOrder) {
    // Row-major: the file's order is the grid's, a straight copy.
    const std::size_t wholeCells =
        chunkElements / static_cast<std::size_t>(components) * static_cast<std::size_t>(components);
    const std::uint64_t total = static_cast<std::uint64_t>(cells * components);
    for (std::uint64_t first = 0; first < total; first += wholeCells) {
      const std::size_t count =
          static_cast<std::size_t>(std::min<std::uint64_t>(wholeCells, total - first));
      readElements(count);
      // first counts elements, so dividing by components gives the chunk's first cell: the second
      // chunk of float64 vectors starts at element 131072, cell 65536.
      std::int64_t cell = static_cast<std::int64_t>(first) / components;
      for (std::size_t k = 0; k < count; k += static_cast<std::size_t>(components), ++cell) {
        for (std::int64_t c = 0; c < components; ++c) {
          store(cell, c, load(chunk.data() + (k + static_cast<std::size_t>(c)) * itemSize));
        }
      }
    }
    return;
  }

  // In Fortran order the file holds, for each component c and column j, that column's rows in
  // order. The run index is c * cols + j, so c = run / cols and j = run % cols.
  const std::int64_t runLength = shape.rows;
  const std::int64_t runs = shape.cols * components;
  if (static_cast<std::uint64_t>(runLength) <= chunkElements) {
    // Runs that fit are grouped: a 1000-row float32 array gives 262144 / 1000 = 262 whole runs per
    // chunk.
    const std::int64_t runsPerChunk = static_cast<std::int64_t>(chunkElements) / runLength;
    for (std::int64_t firstRun = 0; firstRun < runs; firstRun += runsPerChunk) {
      const std::int64_t count = std::min(runsPerChunk, runs - firstRun);
      readElements(static_cast<std::size_t>(count * runLength));
      // Stored row by row across the chunk's runs, so consecutive stores reach neighbouring
      // columns of row i. j and c restart from firstRun for each row.
      for (std::int64_t i = 0; i < shape.rows; ++i) {
        std::int64_t j = firstRun % shape.cols;
        std::int64_t c = firstRun / shape.cols;
        for (std::int64_t r = 0; r < count; ++r) {
          store(i * shape.cols + j, c,
                load(chunk.data() + static_cast<std::size_t>(r * runLength + i) * itemSize));
          // Passing the last column moves on to the next component's runs, since a chunk may span
          // the x and y halves of the data.
          if (++j == shape.cols) {
            j = 0;
            ++c;
          }
        }
      }
    }
    return;
  }
  // Runs longer than a chunk: each is read in pieces.
  for (std::int64_t run = 0; run < runs; ++run) {
    const std::int64_t j = run % shape.cols;
    const std::int64_t c = run / shape.cols;
    for (std::int64_t first = 0; first < runLength;
         first += static_cast<std::int64_t>(chunkElements)) {
      const std::int64_t count =
          std::min(static_cast<std::int64_t>(chunkElements), runLength - first);
      readElements(static_cast<std::size_t>(count));
      for (std::int64_t k = 0; k < count; ++k) {
        store((first + k) * shape.cols + j, c,
              load(chunk.data() + static_cast<std::size_t>(k) * itemSize));
      }
    }
  }
}

template <typename T, bool kSwap>
void copyVectors(std::istream& in, const NpyHeader& header, const NpyGridShape& shape,
                 RegGrid& grid) {
  Vector3D* vectors = grid.vectors.data();
  copyData(
      in, header, shape, 2,
      [](const std::byte* at) { return static_cast<double>(loadElement<T, kSwap>(at)); },
      [&](std::int64_t cell, std::int64_t component, double value) {
        (component == 0 ? vectors[cell].x : vectors[cell].y) = value;
      });
}

template <typename T, bool kSwap>
void copyTexture(std::istream& in, const NpyHeader& header, const NpyGridShape& shape,
                 RegGrid& grid) {
  int* texture = grid.texture.data();
  copyData(
      in, header, shape, 1,
      [](const std::byte* at) {
        const T value = loadElement<T, kSwap>(at);
        // Out-of-range integers are clamped, not wrapped: a uint32 of 4000000000 becomes
        // 2147483647, and an int64 of -5000000000 becomes -2147483648. cmp_greater and cmp_less
        // compare signed and unsigned values by their true values.
        if (std::cmp_greater(value, std::numeric_limits<int>::max())) {
          return std::numeric_limits<int>::max();
        }
        if (std::cmp_less(value, std::numeric_limits<int>::min())) {
          return std::numeric_limits<int>::min();
        }
        return static_cast<int>(value);
      },
      [&](std::int64_t cell, std::int64_t, int value) { texture[cell] = value; });
}

std::string valueText(double value) {
  // Called only for non-finite values, so anything but NaN is an infinity of the value's sign.
  if (std::isnan(value)) return "nan";
  return value > 0 ? "inf" : "-inf";
}

// A float texture is sampled as it is, so a value that is not finite would spread through every
// mean it enters: refused, naming the first such cell in the file's order.
template <typename T, bool kSwap>
void copyRealTexture(std::istream& in, const NpyHeader& header, const NpyGridShape& shape,
                     RegGrid& grid) {
  double* texture = grid.realTexture.data();
  copyData(
      in, header, shape, 1,
      [](const std::byte* at) { return static_cast<double>(loadElement<T, kSwap>(at)); },
      [&](std::int64_t cell, std::int64_t, double value) {
        // Checked as each element is stored, so cells already copied stay written when it throws.
        // Row and column come from the row-major cell: cell 1030 of a 100-column grid is [10, 30].
        if (!std::isfinite(value)) {
          throw NpyError("texture value [" + std::to_string(cell / shape.cols) + ", " +
                         std::to_string(cell % shape.cols) + "] is " + valueText(value) +
                         ": a texture's values must be finite");
        }
        texture[cell] = value;
      });
}

// One element as a double, whatever its dtype; chosen once per array.
using LoadDouble = double (*)(const std::byte*);

// A plain function with no captures, so its address fits LoadDouble and one pointer serves any
// dtype in readNpyValues.
template <typename T, bool kSwap>
double loadAsDouble(const std::byte* at) {
  return static_cast<double>(loadElement<T, kSwap>(at));
}

template <typename T>
LoadDouble loaderOf(bool swap) {
  return swap ? &loadAsDouble<T, true> : &loadAsDouble<T, false>;
}

bool needsSwap(const NpyHeader& header) {
  // Single bytes never need swapping, whatever order the descr states. Otherwise bytes are swapped
  // when the file's order differs from the machine's, as for '>f8' on a little-endian machine.
  return header.itemSize > 1 && header.bigEndian != (std::endian::native == std::endian::big);
}

template <typename T, bool kSwap>
void copyScalars(std::istream& in, const NpyHeader& header, const NpyGridShape& shape,
                 std::vector<double>& values) {
  copyData(
      in, header, shape, 1,
      [](const std::byte* at) { return static_cast<double>(loadElement<T, kSwap>(at)); },
      [&](std::int64_t cell, std::int64_t, double value) {
        values[static_cast<std::size_t>(cell)] = value;
      });
}

template <typename T>
void copyScalarsAs(std::istream& in, const NpyHeader& header, const NpyGridShape& shape,
                   std::vector<double>& values) {
  if (needsSwap(header)) {
    copyScalars<T, true>(in, header, shape, values);
  } else {
    copyScalars<T, false>(in, header, shape, values);
  }
}

template <typename T>
void copyTextureAs(std::istream& in, const NpyHeader& header, const NpyGridShape& shape,
                   RegGrid& grid) {
  if (needsSwap(header)) {
    copyTexture<T, true>(in, header, shape, grid);
  } else {
    copyTexture<T, false>(in, header, shape, grid);
  }
}

}  // namespace

// Peeks one byte and consumes none, so a text reader still starts at byte 0. A text file whose
// first byte happened to match would fail later, at readNpyHeader's magic check.
bool startsLikeNpy(std::istream& in) { return in.peek() == static_cast<unsigned char>(kMagic[0]); }

NpyHeader readNpyHeader(std::istream& in) {
  unsigned char start[kMagicLength + 2];
  // The magic and the two version bytes are read together. Fewer than 6 bytes, or a different
  // start, is "not a .npy file"; a file ending inside the version bytes is a truncated header.
  in.read(reinterpret_cast<char*>(start), sizeof start);
  if (in.gcount() < static_cast<std::streamsize>(kMagicLength) ||
      std::memcmp(start, kMagic, kMagicLength) != 0) {
    throw NpyError("bad magic: not a .npy file");
  }
  if (in.gcount() != sizeof start) throw NpyError("truncated header");
  NpyHeader header;
  header.majorVersion = start[kMagicLength];
  // Major versions 1 to 3 are taken; any other is refused with both version bytes shown, as in
  // "4.0".
  if (header.majorVersion < 1 || header.majorVersion > 3) {
    throw NpyError("unsupported .npy version " + std::to_string(start[kMagicLength]) + "." +
                   std::to_string(start[kMagicLength + 1]));
  }
  // Version 1 gives the header's length in two bytes, later versions in four.
  const int lengthBytes = header.majorVersion == 1 ? 2 : 4;
  unsigned char lengthField[4];
  in.read(reinterpret_cast<char*>(lengthField), lengthBytes);
  if (in.gcount() != lengthBytes) throw NpyError("truncated header");
  const std::uint64_t length = littleEndian(lengthField, lengthBytes);
  // Bounds the allocation below, since a four-byte length could claim up to 4 GiB before any of it
  // is read.
  if (length > kMaxHeaderLength) {
    throw NpyError("bad header: it claims " + std::to_string(length) + " bytes");
  }
  std::string text(static_cast<std::size_t>(length), '\0');
  in.read(text.data(), static_cast<std::streamsize>(length));
  if (static_cast<std::uint64_t>(in.gcount()) != length) throw NpyError("truncated header");
  // A header of length 0, or one not ending in a newline, is refused before parsing.
  if (text.empty() || text.back() != '\n') throw NpyError("bad header: it must end in a newline");
  HeaderParser(text).parse(header);
  return header;
}

std::string npyShapeText(const std::vector<std::int64_t>& shape) {
  std::string text = "(";
  for (std::size_t k = 0; k < shape.size(); ++k) {
    if (k > 0) text += ", ";
    text += std::to_string(shape[k]);
  }
  // A one-element shape is written as Python writes such a tuple: {5} gives "(5,)", {2, 3} gives
  // "(2, 3)" and an empty shape "()".
  if (shape.size() == 1) text += ",";
  return text + ")";
}

// Bools are read only as masks; elsewhere they are a dtype the reader does not take.
void refuseBool(const NpyHeader& header) {
  if (header.kind == 'b') throw NpyError("unsupported dtype " + quotedText(header.descr));
}

// Vectors take only the float kind; gridShape then requires (rows, cols, 2) with at least one row
// and one column.
NpyGridShape npyVectorShape(const NpyHeader& header) {
  refuseBool(header);
  if (header.kind != 'f') {
    throw NpyError("dtype " + quotedText(header.descr) +
                   " cannot hold vectors: they must be float32 or float64");
  }
  return gridShape(header, 3, "(rows, cols, 2)");
}

NpyGridShape npyTextureShape(const NpyHeader& header) {
  refuseBool(header);
  return gridShape(header, 2, "(rows, cols)");
}

// Unlike npyTextureShape, this lets bool through, and readNpyScalars then loads its bytes as uint8
// values.
NpyGridShape npyScalarShape(const NpyHeader& header) {
  return gridShape(header, 2, "(rows, cols)");
}

std::vector<double> readNpyScalars(std::istream& in, const NpyHeader& header) {
  const NpyGridShape shape = npyScalarShape(header);
  std::vector<double> values(static_cast<std::size_t>(cellCount(shape)));
  const bool isSigned = header.kind == 'i';
  if (header.kind == 'f') {
    // Float items are 4 or 8 bytes here, since parseDescr refuses other float sizes.
    header.itemSize == 4 ? copyScalarsAs<float>(in, header, shape, values)
                         : copyScalarsAs<double>(in, header, shape, values);
    return values;
  }
  switch (header.itemSize) {
    case 1:
      isSigned ? copyScalarsAs<std::int8_t>(in, header, shape, values)
               : copyScalarsAs<std::uint8_t>(in, header, shape, values);
      break;
    case 2:
      isSigned ? copyScalarsAs<std::int16_t>(in, header, shape, values)
               : copyScalarsAs<std::uint16_t>(in, header, shape, values);
      break;
    case 4:
      isSigned ? copyScalarsAs<std::int32_t>(in, header, shape, values)
               : copyScalarsAs<std::uint32_t>(in, header, shape, values);
      break;
    // The default is itemSize 8, the only size parseDescr leaves.
    default:
      isSigned ? copyScalarsAs<std::int64_t>(in, header, shape, values)
               : copyScalarsAs<std::uint64_t>(in, header, shape, values);
      break;
  }
  return values;
}

void readNpyVectors(std::istream& in, const NpyHeader& header, RegGrid& grid,
                    double& maxMagnitude) {
  const NpyGridShape shape = npyVectorShape(header);
  // The grid must already have the array's size; its vectors are overwritten in place.
  checkGridMatches(shape, grid);
  const bool swap = needsSwap(header);
  if (header.itemSize == 4) {
    swap ? copyVectors<float, true>(in, header, shape, grid)
         : copyVectors<float, false>(in, header, shape, grid);
  } else {
    swap ? copyVectors<double, true>(in, header, shape, grid)
         : copyVectors<double, false>(in, header, shape, grid);
  }
  // The same largest magnitude as reading the values one by one from text; NaN never counts.
  maxMagnitude = std::max(maxMagnitude, largestMagnitude(grid));
}

void readNpyTexture(std::istream& in, const NpyHeader& header, RegGrid& grid) {
  const NpyGridShape shape = npyTextureShape(header);
  checkGridMatches(shape, grid);
  if (header.kind == 'f') {
    // Floats switch the grid to its real-valued texture and are kept as doubles, not clamped to
    // int.
    grid.useRealTexture();
    const bool swap = needsSwap(header);
    if (header.itemSize == 4) {
      swap ? copyRealTexture<float, true>(in, header, shape, grid)
           : copyRealTexture<float, false>(in, header, shape, grid);
    } else {
      swap ? copyRealTexture<double, true>(in, header, shape, grid)
           : copyRealTexture<double, false>(in, header, shape, grid);
    }
    return;
  }
  const bool isSigned = header.kind == 'i';
  switch (header.itemSize) {
    case 1:
      isSigned ? copyTextureAs<std::int8_t>(in, header, shape, grid)
               : copyTextureAs<std::uint8_t>(in, header, shape, grid);
      break;
    case 2:
      isSigned ? copyTextureAs<std::int16_t>(in, header, shape, grid)
               : copyTextureAs<std::uint16_t>(in, header, shape, grid);
      break;
    case 4:
      isSigned ? copyTextureAs<std::int32_t>(in, header, shape, grid)
               : copyTextureAs<std::uint32_t>(in, header, shape, grid);
      break;
    default:
      isSigned ? copyTextureAs<std::int64_t>(in, header, shape, grid)
               : copyTextureAs<std::uint64_t>(in, header, shape, grid);
      break;
  }
}

std::vector<double> readNpyValues(std::istream& in, const NpyHeader& header) {
  // Only 1-D and 2-D arrays are taken; a 0-D () and anything with three or more dimensions are
  // refused.
  if (header.shape.empty() || header.shape.size() > 2) {
    throw NpyError("shape " + npyShapeText(header.shape) + " is not 1-D or 2-D");
  }
  // A 1-D array is read as one column: in either order its elements come one after the other.
  const NpyGridShape shape{header.shape[0], header.shape.size() == 2 ? header.shape[1] : 1};
  const bool swap = needsSwap(header);
  LoadDouble load = nullptr;
  const bool isSigned = header.kind == 'i';
  // Floats are told apart from integers of the same size by negating their item size: '<f4'
  // selects case -4 and '<i4' case 4.
  switch (header.kind == 'f' ? -header.itemSize : header.itemSize) {
    case -4:
      load = loaderOf<float>(swap);
      break;
    case -8:
      load = loaderOf<double>(swap);
      break;
    case 1:
      if (header.kind == 'b') {
        // A bool byte is 1.0 when non-zero and 0.0 when zero; single bytes need no swap, hence
        // false for the 1-byte loaders.
        load = [](const std::byte* at) { return *at != std::byte{0} ? 1.0 : 0.0; };
      } else {
        load = isSigned ? loaderOf<std::int8_t>(false) : loaderOf<std::uint8_t>(false);
      }
      break;
    case 2:
      load = isSigned ? loaderOf<std::int16_t>(swap) : loaderOf<std::uint16_t>(swap);
      break;
    case 4:
      load = isSigned ? loaderOf<std::int32_t>(swap) : loaderOf<std::uint32_t>(swap);
      break;
    default:
      load = isSigned ? loaderOf<std::int64_t>(swap) : loaderOf<std::uint64_t>(swap);
      break;
  }
  std::vector<double> values(static_cast<std::size_t>(shape.rows * shape.cols));
  // An array with a zero dimension, such as (0,) or (0, 3), returns empty without reading, before
  // copyData's Fortran path divides the chunk by the row count.
  if (values.empty()) return values;
  copyData(in, header, shape, 1, load, [&](std::int64_t cell, std::int64_t, double value) {
    values[static_cast<std::size_t>(cell)] = value;
  });
  return values;
}

namespace {

std::string truncatedData(std::uint64_t needed, std::uint64_t held) {
  return "truncated data: the array needs " + std::to_string(needed) +
         " bytes after the header, the file holds " + std::to_string(held);
}

// Data read ahead into pieces, each handed back as soon as the reader has moved past it.
class PieceBuffer : public std::streambuf {
 public:
  explicit PieceBuffer(std::deque<std::vector<char>> pieces) : pieces_(std::move(pieces)) {}

 protected:
  int_type underflow() override {
    // The piece just used up is dropped on the next underflow, so memory holds only unread pieces;
    // the first call drops nothing, since no piece was yet in use.
    if (started_ && !pieces_.empty()) pieces_.pop_front();
    started_ = true;
    if (pieces_.empty()) return traits_type::eof();
    std::vector<char>& piece = pieces_.front();
    setg(piece.data(), piece.data(), piece.data() + piece.size());
    // Every piece npyDataStream makes holds at least one byte, so front() exists.
    return traits_type::to_int_type(piece.front());
  }

 private:
  std::deque<std::vector<char>> pieces_;
  bool started_ = false;
};

class PieceStream : public std::istream {
 public:
  explicit PieceStream(std::deque<std::vector<char>> pieces)
      : std::istream(nullptr), buffer_(std::move(pieces)) {
    rdbuf(&buffer_);
  }

 private:
  PieceBuffer buffer_;
};

}  // namespace

std::uint64_t npyDataBytes(const NpyHeader& header) {
  std::uint64_t bytes = static_cast<std::uint64_t>(header.itemSize);
  for (const std::int64_t dimension : header.shape) {
    // Item size times every dimension, with overflow checked at each step: float64 of (2^40, 2^40)
    // exceeds 64 bits and is refused. An empty shape gives just the item size.
    if (dimension < 0 ||
        __builtin_mul_overflow(bytes, static_cast<std::uint64_t>(dimension), &bytes)) {
      throw NpyError("shape " + npyShapeText(header.shape) + " is too large");
    }
  }
  return bytes;
}

std::unique_ptr<std::istream> npyDataStream(std::istream& in, const std::filesystem::path& path,
                                            const NpyHeader& header) {
  // Computed first, so a shape too large for 64 bits is refused before any data is touched.
  const std::uint64_t needed = npyDataBytes(header);
  struct stat file {};
  const std::streamoff position = in.tellg();
  // For a regular file, the bytes after the current position are compared with the need up front.
  // The data is then read straight from in's buffer through a new istream that shares it.
  if (stat(path.c_str(), &file) == 0 && S_ISREG(file.st_mode) && position >= 0) {
    const std::uint64_t held =
        file.st_size > position ? static_cast<std::uint64_t>(file.st_size - position) : 0;
    if (held < needed) throw NpyError(truncatedData(needed, held));
    return std::make_unique<std::istream>(in.rdbuf());
  }
  // A pipe, or a stream with no path, cannot be measured, so its data is read ahead in pieces of
  // at most 1 MiB until all the needed bytes have arrived; only then is any of it handed on.
  std::deque<std::vector<char>> pieces;
  std::uint64_t held = 0;
  while (held < needed) {
    std::vector<char> piece(
        static_cast<std::size_t>(std::min<std::uint64_t>(kChunkBytes, needed - held)));
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    held += static_cast<std::uint64_t>(in.gcount());
    // A short read throws with the bytes received so far.
    if (static_cast<std::size_t>(in.gcount()) != piece.size()) {
      throw NpyError(truncatedData(needed, held));
    }
    pieces.push_back(std::move(piece));
  }
  return std::make_unique<PieceStream>(std::move(pieces));
}

}  // namespace fastlic
