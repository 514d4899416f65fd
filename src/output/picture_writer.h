#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace fastlic {

/// A picture that could not be written. what() says why in one line, with the system's reason
/// where there is one.
class WriteError : public std::runtime_error {
 public:
  explicit WriteError(const std::string& what, int systemError = 0)
      : std::runtime_error(what), systemError_(systemError) {}
  /// The errno of the failed write, 0 when unknown.
  int systemError() const { return systemError_; }

 private:
  int systemError_;
};

/// One row of a picture as a writer receives it.
struct PictureRow {
  /// 0 for the top row.
  int index = 0;
  /// channels bytes per cell: red, green, blue (and alpha when there are four).
  const std::uint8_t* pixels = nullptr;
  int channels = 3;
  /// Every cell's LIC intensity on the 0-255 scale.
  const double* intensity = nullptr;
};

/// Where a picture goes, one row at a time from the top, so that no format needs the picture
/// whole. Every writer reports a failure the same way: by throwing WriteError.
class PictureWriter {
 public:
  virtual ~PictureWriter() = default;
  /// Starts a picture of rows x cols cells whose rows carry channels bytes per pixel (3 or 4).
  /// Throws std::invalid_argument, before writing anything, for channels the format cannot hold.
  virtual void begin(int rows, int cols, int channels) = 0;
  virtual void writeRow(const PictureRow& row) = 0;
  /// Writes out what is left; the picture is complete once this returns.
  virtual void finish() = 0;
};

}  // namespace fastlic
