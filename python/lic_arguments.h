#pragma once

#include <pybind11/pybind11.h>

#include <vector>

#include "fastlic/grid/reg_grid.h"
#include "fastlic/lic/lic_parameters.h"

namespace fastlic::python {

/// The convolution's keyword arguments of fastlic.lic and fastlic.render.
struct LicArguments {
  pybind11::object halfLength;  // None: 10, or the kernel array's own
  pybind11::object centres;     // None: 9, or the preset's
  pybind11::object threshold;   // None: 12, or the preset's
  pybind11::object step;
  pybind11::object kernel;
  pybind11::object boundary;
  pybind11::object mask;
  pybind11::object headless;
  pybind11::object iterations;
};

/// The arguments as the engine's LicParameters for grid, the masks of u's and v's masked arrays
/// (boolean arrays of the grid's shape) joining the mask. Only translates and checks types and
/// shapes; the ranges are the engine's (validateLicParameters), whose std::invalid_argument
/// becomes ValueError with the argument's name in front ("half_length: half-length must be 1 to
/// 1000"). Raises TypeError for an argument of the wrong type, ValueError for a wrong value or
/// shape. Needs the interpreter lock.
LicParameters licParameters(const LicArguments& arguments, const RegGrid& grid,
                            const std::vector<pybind11::object>& joinedMasks);

}  // namespace fastlic::python
