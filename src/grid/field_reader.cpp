/*
 * Reads the vector and texture text files into a grid cell by cell in row-major order, and tracks
 * the largest vector magnitude along the way. A short file does not stop the reading: the
 * remaining cells take whatever a and b or t then hold, and the counts of successful reads let
 * readField warn afterwards. readField first probes both files and exits with a message if either
 * cannot be read.
 */
#include "grid/field_reader.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "grid/number_scanner.h"

namespace fastlic {

// The largest magnitude shared by the three-argument readFieldStreams; it only grows across reads,
// because a larger earlier value is kept.
double MaxMagnitude = 0.0;

FieldReadCounts readFieldStreams(std::istream& vectors, std::istream& texture, RegGrid& grid,
                                 double& maxMagnitude) {
  // Each cell's values come from its own place in each file, so reading one file after the other
  // fills the grid exactly as reading them in lockstep would.
  FieldReadCounts counts;
  // Widened before the multiplication so that large grids do not overflow int.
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
  double a = 0.0;
  double b = 0.0;
  for (int i = 0; i < grid.rows; ++i) {
    Vector3D* row = grid.vectors[i];
    for (int j = 0; j < grid.cols; ++j) {
      // The values are stored even when a read fails, so a short file fills the rest of the grid
      // from a and b as they then stand, and both start at 0.0.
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

std::string shortFileWarning(const std::string& path, long long read, long long cells,
                             const char* what) {
  // An empty string means no warning once every cell has a value; with 10 of 65536 cells, the
  // message says "10 of 65536 vector pairs read".
  if (read >= cells) return {};
  return "warning: " + path + ": " + std::to_string(read) + " of " + std::to_string(cells) + ' ' +
         what + " read; the remaining cells repeat the last values read (0 where none was)\n";
}

double largestMagnitude(const RegGrid& grid) {
  double largest = 0.0;
  for (int i = 0; i < grid.rows; ++i) {
    const Vector3D* row = grid.vectors[i];
    for (int j = 0; j < grid.cols; ++j) {
      const double m = std::sqrt(row[j].x * row[j].x + row[j].y * row[j].y);
      if (m > largest) largest = m;
    }
  }
  return largest;
}

namespace {

[[noreturn]] void exitBadFilename(const char* which, const std::string& path) {
  std::printf("Bad %s Filename: %s\n", which, path.c_str());
  // An exit status of -1 appears as 255 on POSIX systems.
  std::exit(-1);
}

void warnShort(const std::string& path, long long read, long long cells, const char* what) {
  std::cerr << shortFileWarning(path, read, cells, what);
}

}  // namespace

void readField(const std::string& vectorPath, const std::string& texturePath, RegGrid& grid) {
  std::ifstream vectorFile(vectorPath, std::ios::binary);
  std::ifstream textureFile(texturePath, std::ios::binary);
  // A path that opens but cannot be read (a directory) counts as one that does not open; the
  // probe reads one character and puts it back.
  const auto readable = [](std::ifstream& file) {
    if (!file.is_open()) return false;
    // An empty file sets only eofbit, which the next line clears, so it still counts as readable.
    file.peek();
    if (file.bad()) return false;
    // Clears end-of-file and fail but keeps bad, so that reading afterwards starts from the first
    // character.
    file.clear(file.rdstate() & ~std::ios::eofbit & ~std::ios::failbit);
    return true;
  };
  const bool vectorOk = readable(vectorFile);
  const bool textureOk = readable(textureFile);
  // Both files are probed before either failure exits, and a bad vector file is reported first.
  if (!vectorOk) exitBadFilename("Vector", vectorPath);
  if (!textureOk) exitBadFilename("Texture", texturePath);

  const FieldReadCounts counts = readFieldStreams(vectorFile, textureFile, grid);
  // Warnings go to standard error after the whole grid is filled, one for each short file.
  warnShort(vectorPath, counts.vectorPairs, counts.cells, "vector pairs");
  warnShort(texturePath, counts.textureValues, counts.cells, "texture values");
}

}  // namespace fastlic
