/*
 * Fills a grid's vectors and texture from text streams in row-major order, one pair or value per
 * cell, and counts how many were parsed in full so that a caller can pass the counts to
 * shortFileWarning. A value that fails to parse does not stop the loop: the cell keeps the last
 * value read, because each reader's scratch variables live outside its loops and start at zero.
 * The three-argument readFieldStreams raises the process-wide MaxMagnitude.
 */
#include "fastlic/input/field_reader.h"

#include <cmath>
#include <string>

#include "fastlic/input/number_scanner.h"

namespace fastlic {

double MaxMagnitude = 0.0;

FieldReadCounts readFieldStreams(std::istream& vectors, std::istream& texture, RegGrid& grid,
                                 double& maxMagnitude) {
  // Each cell's values come from its own place in each file, so reading one file after the other
  // fills the grid exactly as reading them in lockstep would.
  FieldReadCounts counts;
  // Multiplied in long long so that large grids do not overflow int: 50000 x 50000 gives
  // 2500000000 cells, above INT_MAX.
  counts.cells = static_cast<long long>(grid.rows) * grid.cols;
  counts.vectorPairs = readVectorStream(vectors, grid, maxMagnitude);
  counts.textureValues = readTextureStream(texture, grid);
  return counts;
}

FieldReadCounts readFieldStreams(std::istream& vectors, std::istream& texture, RegGrid& grid) {
  return readFieldStreams(vectors, texture, grid, MaxMagnitude);
}

long long readVectorStream(std::istream& vectors, RegGrid& grid, double& maxMagnitude) {
  NumberScanner scanner(vectors);
  long long pairs = 0;
  // a and b outlive each cell, so a failed read leaves the previous pair in place; an empty file
  // leaves every vector at (0, 0).
  double a = 0.0;
  double b = 0.0;
  for (int i = 0; i < grid.rows; ++i) {
    Vector3D* row = grid.vectors[i];
    for (int j = 0; j < grid.cols; ++j) {
      // The && skips the second read when the first fails, and a pair counts only when both parts
      // parse.
      if (scanner.readDouble(a) && scanner.readDouble(b)) ++pairs;
      row[j].x = a;
      row[j].y = b;
      const double m = std::sqrt(a * a + b * b);
      if (m > maxMagnitude) maxMagnitude = m;
    }
  }
  return pairs;
}

long long readTextureStream(std::istream& texture, RegGrid& grid) {
  NumberScanner scanner(texture);
  long long values = 0;
  int t = 0;
  for (int i = 0; i < grid.rows; ++i) {
    int* row = grid.texture[i];
    for (int j = 0; j < grid.cols; ++j) {
      if (scanner.readInt(t)) ++values;
      row[j] = t;
    }
  }
  return values;
}

long long readRealTextureStream(std::istream& texture, RegGrid& grid) {
  // The grid must hold realTexture before the loop takes its row pointers.
  grid.useRealTexture();
  NumberScanner scanner(texture);
  long long values = 0;
  double t = 0.0;
  for (int i = 0; i < grid.rows; ++i) {
    double* row = grid.realTexture[i];
    for (int j = 0; j < grid.cols; ++j) {
      if (scanner.readDouble(t)) ++values;
      row[j] = t;
    }
  }
  return values;
}

std::string shortFileWarning(const std::string& path, long long read, long long cells,
                             const char* what) {
  // With read 100 and cells 100 this returns an empty string; with read 60 of 100 it returns
  // "warning: <path>: 60 of 100 texture values read; ...".
  if (read >= cells) return {};
  return "warning: " + path + ": " + std::to_string(read) + " of " + std::to_string(cells) + ' ' +
         what + " read; the remaining cells repeat the last values read (0 where none was)\n";
}

}  // namespace fastlic
