#pragma once

#include "fastlic/grid/reg_grid.h"

namespace fastlic {

/// The largest magnitude sqrt(x*x + y*y) of grid's vectors, or 0 when none is larger (NaN never
/// counts), as reading the same vectors from a file would leave it.
double largestMagnitude(const RegGrid& grid);

}  // namespace fastlic
