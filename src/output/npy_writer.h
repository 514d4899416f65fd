#pragma once

#include <ostream>
#include <vector>

#include "fastlic/output/coloring.h"
#include "fastlic/output/picture_writer.h"

namespace fastlic {

/// The intensities of the rows it receives as a version 1.0 .npy file of little-endian float64 in
/// C order, shape (rows, cols), exactly the doubles given (NaN for masked cells), the header
/// padded with spaces to a multiple of 64 bytes as NumPy writes it. Throws WriteError when out
/// fails.
class NpyIntensityWriter : public PictureWriter {
 public:
  explicit NpyIntensityWriter(std::ostream& out) : out_(out) {}
  void begin(int rows, int cols, int channels) override;
  void writeRow(const PictureRow& row) override;
  void finish() override;

 private:
  std::ostream& out_;
  int cols_ = 0;
  std::vector<char> row_;
};

/// Writes the cells' intensities to out as a version 1.0 .npy file of little-endian float64 in C
/// order, shape (rows, cols), exactly the doubles of the cells (NaN for masked ones), header
/// padded with spaces to a multiple of 64 bytes as NumPy writes it. One row is held at a time.
/// Throws std::runtime_error when writing fails; out may then hold the beginning of the file.
void writeIntensityNpy(const PictureCells& cells, std::ostream& out);

}  // namespace fastlic
