// The readers of a run's extra files (kernel, mask, colour scalar, colour map) against inputs
// that never end or that carry bytes a terminal would act on: each stops as soon as its input
// can no longer be valid, and every piece of the input it shows is escaped and cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <istream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "fastlic/input/coloring_files.h"
#include "fastlic/input/input_error.h"
#include "fastlic/input/input_file.h"
#include "fastlic/input/lic_files.h"
#include "support/npy_file.h"
#include "support/process.h"

namespace fastlic {
namespace {

// An input that never ends: head once, then pattern over and over. Counts what it gave.
class EndlessBuffer : public std::streambuf {
 public:
  EndlessBuffer(std::string head, std::string pattern)
      : head_(std::move(head)), pattern_(std::move(pattern)) {}

  // Counts whole pieces handed to the stream, so it can exceed what the reader actually consumed
  // by up to one piece; the test uses it only as an upper bound.
  std::uint64_t given() const { return given_; }

 protected:
  // Builds a fresh piece on each refill: the head on the first call only, then copies of the
  // pattern until it reaches at least 4096 bytes. For example, head "1 2 " and pattern "7" give a
  // first piece of "1 2 " followed by 4092 sevens, and later pieces of 4096 sevens. It returns the
  // first byte without consuming it, as the streambuf contract asks.
  int_type underflow() override {
    // Without this clear, each refill would append to the previous piece and the pieces would keep
    // growing.
    piece_.clear();
    if (!headGiven_) {
      piece_ = head_;
      headGiven_ = true;
    }
    while (piece_.size() < 4096) piece_ += pattern_;
    given_ += piece_.size();
    // The get area points into piece_, so piece_ must stay unchanged until the stream has used it
    // all. The next underflow comes only after that.
    setg(piece_.data(), piece_.data(), piece_.data() + piece_.size());
    // to_int_type keeps a byte such as '\xff' from turning into a negative value that could be
    // mistaken for end of file.
    return traits_type::to_int_type(piece_.front());
  }

 private:
  std::string head_;
  std::string pattern_;
  // Backing storage for the current get area.
  std::string piece_;
  bool headGiven_ = false;
  // Total bytes given so far, counted in whole pieces.
  std::uint64_t given_ = 0;
};

using StreamReader = std::function<void(std::istream&)>;

// These adapters give each reader a fixed source name, and for the mask and the scalars a 4 x 4
// grid of 16 cells. That is why the expected messages begin with "w: ", "m: ", "--color q: " or
// "--cmap c: ".
void readKernel(std::istream& in) { readKernelStream(in, "w"); }
void readMask(std::istream& in) { readMaskStream(in, "m", GridShape{4, 4}); }
void readScalars(std::istream& in) { readCellScalarStream(in, GridShape{4, 4}, "--color q"); }
void readMap(std::istream& in) { readColorPointStream(in, "--cmap c"); }

// Builds an .npy header for a one-dimensional little-endian float64 array of the given length, not
// in Fortran order; the case's pattern supplies the body after it.
std::string npyKernelHead(long long weights) {
  return support::npyHeader(support::npyDictionary("<f8", false, {weights}));
}

struct EndlessCase {
  const char* name;
  StreamReader read;
  std::string head;
  std::string pattern;
  // The exact what() text the reader must throw.
  std::string message;
  // What reading up to the limit takes; a valid input of the most lines takes as much.
  std::uint64_t mostBytes = std::uint64_t{1} << 20;
};

// Makes gtest print the case name instead of a dump of the case's bytes.
void PrintTo(const EndlessCase& c, std::ostream* os) { *os << c.name; }

class EndlessInputTest : public ::testing::TestWithParam<EndlessCase> {};

TEST_P(EndlessInputTest, StopsWhereTheInputCanNoLongerBeValid) {
  const EndlessCase& c = GetParam();
  EndlessBuffer buffer(c.head, c.pattern);
  std::istream in(&buffer);
  try {
    c.read(in);
    ADD_FAILURE() << "an endless input was taken";
  } catch (const InputError& error) {
    EXPECT_EQ(error.kind(), InputError::Kind::kBadContent);
    EXPECT_EQ(std::string(error.what()), c.message);
  }
  // This check sits outside the try, so it also runs when the reader stopped by throwing.
  EXPECT_LT(buffer.given(), c.mostBytes) << "read on past the point of no return";
}

// Shows how a run of zero bytes appears in a message: the first 40 bytes, each escaped as \x00,
// then "..." marking the cut.
const std::string kZeros40 = "'" + [] {
  std::string escaped;
  for (int k = 0; k < 40; ++k) escaped += "\\x00";
  return escaped;
}() + "...'";

// The longest run of white space or of one word the word readers take, and the piece they read
// past it at most.
constexpr std::uint64_t kRunBytes = (std::uint64_t{1} << 20) + (std::uint64_t{1} << 17);

// The header-only npy case must fail from its declared length alone, before the zero-filled body
// is read. Comment lines are 4 bytes each, so the 1048576-line limit allows 4 MiB plus two
// 4096-byte pieces; blank lines allow 1 MiB plus the same slack.
INSTANTIATE_TEST_SUITE_P(
    Readers, EndlessInputTest,
    ::testing::Values(
        EndlessCase{"kernel_weights", readKernel, "", "1 ",
                    "w: kernel weights number at most 2001 (half-length 1000); the file holds "
                    "more"},
        EndlessCase{"kernel_zero_bytes", readKernel, "", std::string(1, '\0'),
                    "w: value 1, " + kZeros40 + ", is longer than 1024 characters"},
        EndlessCase{"kernel_one_endless_number", readKernel, "1 2 ", "7",
                    "w: value 3, '7777777777777777777777777777777777777777...', is longer than "
                    "1024 characters"},
        EndlessCase{"kernel_npy_declaring_too_many", readKernel, npyKernelHead(1000000000),
                    std::string(8, '\0'),
                    "w: kernel weights number at most 2001 (half-length 1000); the array "
                    "declares 1000000000"},
        EndlessCase{"mask_values", readMask, "", "1\n",
                    "m: holds more values than a mask's one per cell, 4 x 4 = 16"},
        EndlessCase{"mask_zero_bytes", readMask, "0 ", std::string(1, '\0'),
                    "m: value 2, " + kZeros40 + ", is not an integer"},
        EndlessCase{"mask_digits_then_zero_bytes", readMask, "0 " + std::string(5000, '0'),
                    std::string(1, '\0'),
                    "m: value 2, '" + std::string(40, '0') + "...', is not an integer"},
        EndlessCase{"scalar_values", readScalars, "", "0.5\n",
                    "--color q: holds more than 16 values; the 4 x 4 grid needs one per cell"},
        EndlessCase{"scalar_zero_bytes", readScalars, "", std::string(1, '\0'),
                    "--color q: value 1, " + kZeros40 + ", is not a number"},
        EndlessCase{"kernel_blank_lines", readKernel, "1 2 1", "\n",
                    "w: holds a run of more than 1048576 bytes of white space, which no file of "
                    "numbers has",
                    kRunBytes},
        EndlessCase{"mask_one_endless_integer", readMask, "0 ", "7",
                    "m: holds a run of more than 1048576 bytes of one word, which no file of "
                    "numbers has",
                    kRunBytes},
        EndlessCase{"mask_spaces", readMask, "0 1", " ",
                    "m: holds a run of more than 1048576 bytes of white space, which no file of "
                    "numbers has",
                    kRunBytes},
        EndlessCase{"scalar_one_endless_number", readScalars, "0.5 ", "3",
                    "--color q: holds a run of more than 1048576 bytes of one word, which no "
                    "file of numbers has",
                    kRunBytes},
        EndlessCase{"scalar_blank_lines", readScalars, "0.5", "\r\n",
                    "--color q: holds a run of more than 1048576 bytes of white space, which no "
                    "file of numbers has",
                    kRunBytes},
        EndlessCase{"colormap_points", readMap, "", "0 0 0\n",
                    "--cmap c: line 65537: a colour map holds at most 65536 control points"},
        EndlessCase{"colormap_comments", readMap, "", "# a\n",
                    "--cmap c: a colour map file holds at most 1048576 lines",
                    (std::uint64_t{4} << 20) + 8192},
        EndlessCase{"colormap_blank_lines", readMap, "", "\n",
                    "--cmap c: a colour map file holds at most 1048576 lines",
                    (std::uint64_t{1} << 20) + 8192},
        EndlessCase{"colormap_one_endless_line", readMap, "0 0 0\n", std::string(1, '\0'),
                    "--cmap c: line 2: " + kZeros40 + " is longer than 4096 bytes"}),
    [](const ::testing::TestParamInfo<EndlessCase>& info) { return info.param.name; });

// An integer longer than any number is still a whole number, and a mask only asks whether it is
// 0: such a word is read through without being kept.
TEST(EndlessInputTest, ALongMaskIntegerIsReadAsItsValue) {
  // Each word is 100000 bytes, over the kernel's 1024-character value limit but under the 1 MiB
  // run limit. The words are all zeros, a minus sign then zeros then 1, a plus sign then zeros,
  // and zeros with a 7 inside. A mask keeps only whether a value is nonzero, so they read as 0, 1,
  // 0, 1.
  const std::string zeros(100000, '0');
  std::istringstream in(zeros + " -" + zeros + "1\n+" + zeros + "\n" + zeros + "7" + zeros);
  EXPECT_EQ(readMaskStream(in, "m", GridShape{2, 2}), (std::vector<std::uint8_t>{0, 1, 0, 1}));
}

// --- Escaped messages ---------------------------------------------------------------------------

struct EchoCase {
  const char* name;
  StreamReader read;
  std::string content;
  std::string message;
};

void PrintTo(const EchoCase& c, std::ostream* os) { *os << c.name; }

class EchoedInputTest : public ::testing::TestWithParam<EchoCase> {};

// Besides matching exactly, the message may hold only bytes from 0x20 to 0x7e. Bytes from 0x80 up
// fail this test whether char is signed (they are negative) or unsigned (they are at least 0x7f).
TEST_P(EchoedInputTest, ShowsEveryByteAsPrintableTextAndCutsIt) {
  const EchoCase& c = GetParam();
  std::istringstream in(c.content);
  try {
    c.read(in);
    ADD_FAILURE() << "the input was taken";
  } catch (const InputError& error) {
    const std::string message = error.what();
    EXPECT_EQ(message, c.message);
    EXPECT_TRUE(std::all_of(message.begin(), message.end(), [](char ch) {
      return ch >= 0x20 && ch < 0x7f;
    })) << "a byte a terminal may act on reached the message";
  }
}

// An OSC sequence that sets a terminal's window title, ended by BEL. Its shown form escapes ESC
// and BEL as \x1b and \x07 and leaves the printable bytes unchanged.
const std::string kTitle = "\x1b]0;owned\x07";
const std::string kTitleShown = "\\x1b]0;owned\\x07";

// Colour-map messages quote the whole line cut at 60 bytes, while the word readers cut a value at
// 40. A backslash in the input is doubled, so a literal "\x1b" cannot pass for an escaped byte. In
// the dtype case the literal is split after "\x07" so the 8 is not read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Readers, EchoedInputTest,
    ::testing::Values(
        EchoCase{"colormap_title_sequence", readMap, kTitle + " 1 2\n",
                 "--cmap c: line 1: '" + kTitleShown +
                     " 1 2' is not three numbers \"r g b\" on 0 to 255"},
        EchoCase{"colormap_nul_byte", readMap, std::string("1 2\0 3\n", 7),
                 "--cmap c: line 1: '1 2\\x00 3' is not three numbers \"r g b\" on 0 to 255"},
        EchoCase{"colormap_long_line", readMap, std::string(100, '9') + "\n",
                 "--cmap c: line 1: '" + std::string(60, '9') +
                     "...' is not three numbers \"r g b\" on 0 to 255"},
        EchoCase{"colormap_backslash_and_high_bytes", readMap, "0 0 \\x1b\xff\n",
                 "--cmap c: line 1: '0 0 \\\\x1b\\xff' is not three numbers \"r g b\" on 0 to "
                 "255"},
        EchoCase{"kernel_title_sequence", readKernel, "1 " + kTitle,
                 "w: value 2, '" + kTitleShown + "', is not a decimal number"},
        EchoCase{"mask_delete_and_control", readMask, "0 1\x7f\x01",
                 "m: value 2, '1\\x7f\\x01', is not an integer"},
        EchoCase{"scalar_title_sequence", readScalars, "0.5 " + kTitle,
                 "--color q: value 2, '" + kTitleShown + "', is not a number"},
        EchoCase{"scalar_long_word", readScalars, "x" + std::string(100, 'y'),
                 "--color q: value 1, 'x" + std::string(39, 'y') + "...', is not a number"},
        EchoCase{"npy_header_key", readKernel,
                 support::npyHeader("{'descr': '<f8', '\x1b[2J': 1, }"),
                 "w: bad header: unexpected key '\\x1b[2J'"},
        EchoCase{"npy_dtype", readKernel,
                 support::npyHeader("{'descr': '<\x07"
                                    "8', 'fortran_order': False, "
                                    "'shape': (3,), }"),
                 "w: unsupported dtype '<\\x078'"}),
    [](const ::testing::TestParamInfo<EchoCase>& info) { return info.param.name; });

// The same readers from files: what a run is given.
TEST(BoundedReaderFilesTest, AnEndlessDeviceEndsEveryReaderAtOnce) {
  // The same four readers, now opening a 2 x 2 grid's files by path. The scalar and colour-map
  // readers also take the path as the name they use in messages.
  const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> readers = {
      {"kernel", [](const std::string& path) { readKernelFile(path); }},
      {"mask",
       [](const std::string& path) {
         readMaskFile(path, GridShape{2, 2});
       }},
      {"scalar",
       [](const std::string& path) {
         readCellScalars(path, GridShape{2, 2}, path);
       }},
      {"colormap", [](const std::string& path) { readColorPoints(path, path); }},
  };
  for (const auto& [name, read] : readers) {
    SCOPED_TRACE(name);
    try {
      // /dev/zero yields zero bytes without end, so each reader must give up with a content error
      // rather than block or grow without bound.
      read("/dev/zero");
      ADD_FAILURE() << "/dev/zero was taken";
    } catch (const InputError& error) {
      EXPECT_EQ(error.kind(), InputError::Kind::kBadContent);
      // rfind with position 0 looks only at the start, so this is a prefix test: the message must
      // begin with the path and ": ".
      EXPECT_EQ(std::string(error.what()).rfind("/dev/zero: ", 0), 0u) << error.what();
    }
  }
}

}  // namespace
}  // namespace fastlic
