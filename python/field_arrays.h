#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "grid/reg_grid.h"

namespace fastlic::python {

/// A field handed in from Python, checked and copied into a grid that is ready for the LIC pass.
struct FieldInput {
  std::unique_ptr<RegGrid> grid;
  /// The seed of the noise texture when none was given; fillMissingTexture uses it, so that the
  /// noise can be made without the interpreter lock.
  std::optional<std::uint32_t> noiseSeed;
};

/// Checks u (across the picture, along the columns), v (down, along the rows), texture (None or
/// whole numbers within int range) and seed (an integer in 0..2^32 - 1), the arguments of
/// fastlic.lic and fastlic.render, and copies them into a new grid with vectors (v, u, 0).
/// Raises TypeError or ValueError saying what was expected, before reading any array value where
/// the dtype or shape is wrong; MemoryError when the grid cannot be had. Needs the interpreter
/// lock.
FieldInput readFieldArrays(const pybind11::handle& u, const pybind11::handle& v,
                           const pybind11::handle& texture, const pybind11::handle& seed);

/// Raises MemoryError with message. Needs the interpreter lock.
[[noreturn]] void raiseMemoryError(const std::string& message);

/// Fills the texture from noiseSeed, if there is one, with the noise of fillUniformNoise. Needs
/// no interpreter lock.
void fillMissingTexture(FieldInput& input);

}  // namespace fastlic::python
