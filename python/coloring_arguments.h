#pragma once

#include <pybind11/pybind11.h>

#include <string>

#include "fastlic/output/coloring_options.h"

namespace fastlic::python {

/// The colouring keywords of fastlic.render (color, cmap, vmin, vmax, log, centered, contrast,
/// floor, alpha, background, each a key of arguments) as the engine's options for a rows x cols
/// field. Only the types and spellings are checked here, raising TypeError or ValueError naming
/// the keyword; whether the values go together is the engine's to say (coloringError). Needs the
/// interpreter lock.
ColoringOptions coloringArguments(const pybind11::dict& arguments, long long rows, long long cols);

/// The contrast keyword alone (as render reads it) in otherwise default options.
ColoringOptions contrastArgument(const pybind11::handle& contrast);

/// The engine's message about a colouring option with the keyword that sets it ("colormap: ..."
/// becomes "cmap: ..."); other messages as they are.
std::string withColoringKeyword(const std::string& message);

}  // namespace fastlic::python
