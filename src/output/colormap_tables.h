#pragma once

#include <span>

namespace fastlic {

/// Entries of every tabulated colour map.
inline constexpr int kColormapTableSize = 256;

/// A published colour map as a table: entry k is the colour of x in [k / 256, (k + 1) / 256),
/// red, green and blue on the 0-1 scale as published.
struct ColormapTable {
  const char* name;
  const double (*rgb)[3];
};

/// The tabulated maps of the colouring (gray, viridis, magma, inferno, plasma, cividis, coolwarm,
/// RdBu), generated from matplotlib's tables by scripts/generate_colormaps.py.
std::span<const ColormapTable> colormapTables();

}  // namespace fastlic
