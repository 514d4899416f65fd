#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "fastlic/input/field_source.h"

namespace fastlic {

/// The weights w(-K) .. w(K) of a kernel file: decimal numbers separated by white space, or a 1-D
/// .npy array of a floating-point or integer dtype (told by its first bytes). They must make a
/// kernel the LIC pass takes (see validateLicParameters): an odd number, 3 to 2001, finite and
/// non-negative, the middle one positive. Reading stops at the first word that cannot belong to
/// such a kernel (the 2,002nd, or one of over 1,024 characters), and a .npy array declaring more
/// than 2,001 is refused before its data is read. Throws InputError naming path: kCannotOpen when
/// it cannot be opened or read, kBadContent for anything else.
std::vector<double> readKernelFile(const std::string& path);

/// readKernelFile from a stream already open, name standing for the file in messages.
std::vector<double> readKernelStream(std::istream& in, const std::string& name);

/// The cells a mask file leaves out, as LicParameters::maskCells takes them: shape.rows x
/// shape.cols flags in row-major order, 1 where the file's value is not zero. The file holds that
/// many integers separated by white space, or is a .npy array of bool or an integer dtype with
/// shape (rows, cols). Reading stops at the first word beyond rows x cols. Throws InputError as
/// readKernelFile.
std::vector<std::uint8_t> readMaskFile(const std::string& path, GridShape shape);

/// readMaskFile from a stream already open, name standing for the file in messages.
std::vector<std::uint8_t> readMaskStream(std::istream& in, const std::string& name,
                                         GridShape shape);

}  // namespace fastlic
