#pragma once

#include <string>

#include "fastlic/grid/field_coordinates.h"
#include "fastlic/input/field_source.h"

namespace fastlic {

/// The coordinates of a shape.rows x shape.cols field from two files, each decimal numbers
/// separated by white space or a 1-D or 2-D .npy array of a floating-point or integer dtype (told
/// by its first bytes). 1-D (a .npy of one axis, or a text file of cols values for x and rows for
/// y) is rectilinear; 2-D (a .npy of shape (rows, cols), or a text file of rows * cols values) is
/// curvilinear; both files must be the same kind. The values are validated as
/// validateFieldCoordinates does. Throws InputError naming xSubject or ySubject: kCannotOpen when
/// a file cannot be read, kBadContent for anything else.
FieldCoordinates readCoordinateFiles(const std::string& xPath, const std::string& yPath,
                                     GridShape shape, const std::string& xSubject,
                                     const std::string& ySubject);

}  // namespace fastlic
