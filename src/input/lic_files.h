#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fastlic/input/field_source.h"

namespace fastlic {

/// The weights w(-K) .. w(K) of a kernel file: decimal numbers separated by white space, or a 1-D
/// .npy array of a floating-point or integer dtype (told by its first bytes). They must make a
/// kernel the LIC pass takes (see validateLicParameters): an odd number, 3 to 2001, finite and
/// non-negative, the middle one positive. Throws InputError naming path: kCannotOpen when it
/// cannot be opened or read, kBadContent for anything else.
std::vector<double> readKernelFile(const std::string& path);

/// The cells a mask file leaves out, as LicParameters::maskCells takes them: shape.rows x
/// shape.cols flags in row-major order, 1 where the file's value is not zero. The file holds that
/// many integers separated by white space, or is a .npy array of bool or an integer dtype with
/// shape (rows, cols). Throws InputError as readKernelFile.
std::vector<std::uint8_t> readMaskFile(const std::string& path, GridShape shape);

}  // namespace fastlic
