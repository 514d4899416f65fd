/*
 * Tests readKernelFile and readMaskFile on text and .npy inputs. Kernel weights come back as
 * doubles in file order. A mask comes back as one byte per cell of the given shape, 1 where the
 * file's value is non-zero and 0 where it is zero. Files that are folders, or kernels with too
 * many weights, raise InputError, and the test checks both the kind and the message.
 */
#include "fastlic/input/lic_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fastlic/input/input_error.h"
#include "support/npy_file.h"
#include "support/process.h"

namespace fastlic {
namespace {

TEST(LicFilesTest, KernelFilesReadTheirWeightsInOrder) {
  support::TempDir dir;
  const std::vector<double> weights = {0.125, 2.0, 1e-300, 4.0, 0.0};
  // Text weights may carry a leading +, tabs, an exponent as small as 1e-300, and zero.
  support::writeFile(dir / "w.txt", "  0.125\n+2 1e-300\t4 0 \n");
  support::writeFile(dir / "w8.npy", support::npyFloatFile(">f8", false, {5}, weights));
  support::writeFile(dir / "wi.npy", support::npyIntFile("<u2", false, {3}, {1, 5, 1}));
  EXPECT_EQ(readKernelFile((dir / "w.txt").string()), weights);
  EXPECT_EQ(readKernelFile((dir / "w8.npy").string()), weights);
  // Unsigned 16-bit weights come back as the same numbers in double form.
  EXPECT_EQ(readKernelFile((dir / "wi.npy").string()), (std::vector<double>{1, 5, 1}));
}

TEST(LicFilesTest, MaskFilesLeaveOutTheirNonZeroCells) {
  support::TempDir dir;
  const std::vector<std::uint8_t> expected = {0, 1, 0, 1, 1, 0};
  // -1 and 99999999999999999999, which no integer type holds, both count as non-zero, while +0 is
  // zero.
  support::writeFile(dir / "m.txt", "0 -1 0\n7 99999999999999999999999 +0\n");
  // The values are listed row-major and written in Fortran order, and they must still give the
  // same row-major mask. -2 and 4 become 1.
  support::writeFile(dir / "m.npy", support::npyIntFile(">i8", true, {2, 3}, {0, 1, 0, 4, -2, 0}));
  support::writeFile(dir / "mb.npy",
                     support::npyHeader(support::npyDictionary("|b1", false, {2, 3})) +
                         std::string("\x00\x01\x00\x01\x01\x00", 6));
  for (const char* name : {"m.txt", "m.npy", "mb.npy"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(readMaskFile((dir / name).string(), GridShape{2, 3}), expected);
  }
}

TEST(LicFilesTest, FilesThatCannotBeReadAreInputErrors) {
  support::TempDir dir;
  const std::string folder = dir.path().string();
  // The unary + turns each lambda without captures into a plain function pointer, so both share a
  // single type in the initializer list.
  for (const auto& read : {+[](const std::string& path) { readKernelFile(path); },
                           +[](const std::string& path) {
                             readMaskFile(path, GridShape{2, 2});
                           }}) {
    try {
      read(folder);
      ADD_FAILURE() << "a folder was read";
    } catch (const InputError& error) {
      EXPECT_EQ(error.kind(), InputError::Kind::kCannotOpen);
      EXPECT_EQ(std::string(error.what()), folder + ": is a folder");
    }
  }
  std::string weights;
  // 2003 weights exceed the limit of 2001, which is 2 x 1000 + 1 for half-length 1000.
  for (int k = 0; k < 2003; ++k) weights += "1 ";
  support::writeFile(dir / "long.txt", weights);
  try {
    readKernelFile((dir / "long.txt").string());
    ADD_FAILURE() << "2003 weights were taken";
  } catch (const InputError& error) {
    EXPECT_EQ(error.kind(), InputError::Kind::kBadContent);
    EXPECT_EQ(std::string(error.what()), (dir / "long.txt").string() +
                                             ": kernel weights number at most 2001 (half-length "
                                             "1000); the file holds more");
  }
}

}  // namespace
}  // namespace fastlic
