#pragma once

#include <istream>
#include <string>
#include <vector>

#include "fastlic/input/field_source.h"

namespace fastlic {

/// One control point of a colour map file: red, green and blue on the 0-255 scale.
struct RgbPoint {
  double red = 0.0;
  double green = 0.0;
  double blue = 0.0;
};

/// One value per cell of a shape.rows x shape.cols grid, row-major, to colour the cells by: a
/// text file of exactly that many decimal numbers (read as the vector file's numbers are, "nan"
/// included), or a .npy array of shape (rows, cols) of any float or integer type, in either order
/// and byte order (integers become the nearest double). Throws InputError with subject: kCannotOpen
/// when the file cannot be opened or read, kBadContent for a token that is not a number, too few
/// or too many values, or a .npy header, dtype or shape that does not fit. A text file is read
/// only up to the value after the last cell.
std::vector<double> readCellScalars(const std::string& path, GridShape shape,
                                    const std::string& subject);

/// readCellScalars from a stream already open.
std::vector<double> readCellScalarStream(std::istream& in, GridShape shape,
                                         const std::string& subject);

/// The control points of a colour map file: one point per line, "r g b", three decimal numbers
/// on 0-255 separated by spaces or tabs, the first line the bottom of the range; empty lines and
/// lines starting with '#' are skipped. Throws InputError with subject: kCannotOpen when the file
/// cannot be read, kBadContent for a line that is not three numbers, a channel outside 0-255, or
/// fewer than two points; and, as soon as it is read, a line over 4,096 bytes, a point beyond
/// 65,536 or a line beyond 1,048,576, so that no input makes the reading run on.
std::vector<RgbPoint> readColorPoints(const std::string& path, const std::string& subject);

/// readColorPoints from a stream already open.
std::vector<RgbPoint> readColorPointStream(std::istream& in, const std::string& subject);

}  // namespace fastlic
