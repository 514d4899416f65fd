/*
 * Checks a picture frame's pixel count and extent, and derives the pixel sizes from the extent's
 * sides. pixelWidth and pixelHeight divide by the column and row counts that validatePictureFrame
 * requires to be at least 1.
 */
#include "fastlic/grid/picture_frame.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace fastlic {

namespace {

bool withinRange(double value) {
  return std::isfinite(value) && std::fabs(value) <= kLargestCoordinate;
}

}  // namespace

void validatePictureFrame(const PictureFrame& frame) {
  // The product is taken in long long so that two large int sides cannot overflow before they are
  // compared with the limit.
  const long long pixels = static_cast<long long>(frame.rows) * frame.cols;
  if (frame.rows < 1 || frame.cols < 1 || pixels > kMostPicturePixels) {
    throw std::invalid_argument("picture: " + std::to_string(frame.rows) + " x " +
                                std::to_string(frame.cols) +
                                " must have 1 to 2^31 pixels, each side at least 1");
  }
  const Extent& e = frame.extent;
  // The ends are bounded first, so each difference below spans at most 2e60.
  if (!withinRange(e.xLo) || !withinRange(e.xHi) || !withinRange(e.yLo) || !withinRange(e.yHi)) {
    throw std::invalid_argument("extent: every value must be a finite number within +-1e60");
  }
  const double width = e.xHi - e.xLo;
  const double height = e.yHi - e.yLo;
  // The negated comparison rejects equal or reversed ends: xLo 1 and xHi 1 give a width of 0,
  // which is not above kSmallestExtent.
  if (!(width > kSmallestExtent) || !std::isfinite(width)) {
    throw std::invalid_argument("extent: x_lo < x_hi is needed, the width finite and above 1e-60");
  }
  if (!(height > kSmallestExtent) || !std::isfinite(height)) {
    throw std::invalid_argument("extent: y_lo < y_hi is needed, the height finite and above 1e-60");
  }
}

double pixelWidth(const PictureFrame& frame) {
  return (frame.extent.xHi - frame.extent.xLo) / static_cast<double>(frame.cols);
}

double pixelHeight(const PictureFrame& frame) {
  return (frame.extent.yHi - frame.extent.yLo) / static_cast<double>(frame.rows);
}

}  // namespace fastlic
