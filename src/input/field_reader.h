#pragma once

#include <iosfwd>
#include <string>

#include "fastlic/grid/reg_grid.h"

namespace fastlic {

/// The largest vector magnitude read in this process. It only ever rises, across runs too.
extern double MaxMagnitude;

/// How much of each input filled the grid: cells whose pair or texture value was read in full.
struct FieldReadCounts {
  long long cells = 0;
  long long vectorPairs = 0;
  long long textureValues = 0;
};

/// Fills every cell of grid in row-major order, one "%lf %lf" pair from vectors and one "%d"
/// value from texture per cell, in lockstep, and raises maxMagnitude to each larger magnitude.
/// Where a stream runs out or stops parsing, the remaining cells repeat the values last read (0
/// where none was); a half-read pair changes only x. Values after the last cell are not read.
FieldReadCounts readFieldStreams(std::istream& vectors, std::istream& texture, RegGrid& grid,
                                 double& maxMagnitude);

/// readFieldStreams raising the process-wide MaxMagnitude.
FieldReadCounts readFieldStreams(std::istream& vectors, std::istream& texture, RegGrid& grid);

/// Reads only the "%lf %lf" pairs of vectors into grid, as readFieldStreams does, raising
/// maxMagnitude; the texture is left alone. Returns how many pairs were read in full.
long long readVectorStream(std::istream& vectors, RegGrid& grid, double& maxMagnitude);

/// Reads only the "%d" values of texture into grid, as readFieldStreams does. Returns how many
/// were read in full.
long long readTextureStream(std::istream& texture, RegGrid& grid);

/// Reads "%lf" values of texture into grid's realTexture (given to the grid here) as
/// readTextureStream reads integers. Returns how many were read in full.
long long readRealTextureStream(std::istream& texture, RegGrid& grid);

/// The warning printed for a file that held fewer than cells values, or nothing when it held
/// enough: "warning: <path>: <read> of <cells> <what> read; the remaining cells repeat ...".
std::string shortFileWarning(const std::string& path, long long read, long long cells,
                             const char* what);

}  // namespace fastlic
