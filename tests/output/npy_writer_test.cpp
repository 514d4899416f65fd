/*
 * Tests writeIntensityNpy against a reference little-endian float64 .npy file built by the test
 * support code, over shapes from a single cell to a long single column. A stream that stops
 * accepting bytes at chosen points must make the writer throw a runtime_error.
 */
#include "fastlic/output/npy_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/npy_file.h"

namespace fastlic {
namespace {

TEST(NpyWriterTest, WritesTheIntensitiesAsNumPyWritesAFloat64Array) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    int rows, cols;
  } shapes[] = {{1, 1}, {2, 3}, {3, 2}, {1, 1000}, {17, 1}, {123456, 1}};
  for (const auto& shape : shapes) {
    SCOPED_TRACE(testing::Message() << shape.rows << " x " << shape.cols);
    std::vector<double> intensity;
    intensity.reserve(static_cast<std::size_t>(shape.rows) * shape.cols);
    for (int c = 0; c < shape.rows * shape.cols; ++c) {
      // Every fifth cell is NaN, so masked cells are written as NaN; the 1e-13 * c term makes
      // neighbouring values differ in their low bits.
      intensity.push_back(c % 5 == 3 ? nan : 255.0 * c / (shape.rows * shape.cols) + 1e-13 * c);
    }
    PictureCells cells;
    cells.rows = shape.rows;
    cells.cols = shape.cols;
    cells.intensity = intensity.data();
    std::ostringstream out;
    writeIntensityNpy(cells, out);
    const std::string want =
        support::npyFloatFile("<f8", false, {shape.rows, shape.cols}, intensity);
    EXPECT_EQ(out.str().size(), want.size());
    EXPECT_TRUE(out.str() == want) << "the bytes differ";
    // Data aligned as NumPy aligns it.
    const std::size_t headerLength =
        static_cast<unsigned char>(out.str()[8]) + 256u * static_cast<unsigned char>(out.str()[9]);
    // The 10 preamble bytes plus the header must end on a multiple of 64, so the array data starts
    // aligned.
    EXPECT_EQ((10 + headerLength) % 64, 0u);
  }
}

// Accepts limit bytes in total and then no more. A write past the limit is reported as a short
// count from xsputn, or as eof from overflow.
class RefusingBuffer : public std::streambuf {
 public:
  explicit RefusingBuffer(std::size_t limit) : limit_(limit) {}

 protected:
  std::streamsize xsputn(const char*, std::streamsize count) override {
    // taken_ grows by at most the room left, so limit_ - taken_ never wraps.
    const auto room = static_cast<std::streamsize>(limit_ - taken_);
    const std::streamsize accepted = count < room ? count : room;
    taken_ += static_cast<std::size_t>(accepted);
    return accepted;
  }
  int_type overflow(int_type c) override {
    if (taken_ == limit_) return traits_type::eof();
    ++taken_;
    return traits_type::not_eof(c);
  }

 private:
  std::size_t limit_;
  std::size_t taken_ = 0;
};

TEST(NpyWriterTest, AWriteThatFailsIsReported) {
  std::vector<double> intensity(40 * 30, 12.5);
  PictureCells cells;
  cells.rows = 40;
  cells.cols = 30;
  cells.intensity = intensity.data();
  for (const std::size_t limit :
       {std::size_t{0}, std::size_t{70}, std::size_t{5000}, std::size_t{128 + 8 * 1200 - 1}}) {
    SCOPED_TRACE(limit);
    RefusingBuffer buffer(limit);
    std::ostream out(&buffer);
    EXPECT_THROW(writeIntensityNpy(cells, out), std::runtime_error);
  }
}

}  // namespace
}  // namespace fastlic
