/*
 * Reads the files that the command line only named, once the grid's shape is known.
 * readColoringFiles loads the per-cell colour values and the colour map's control points into the
 * colouring options. readLicFiles loads the kernel weights, sets the half-length from how many
 * weights there are, and reads the mask cells. The label passed to each reader names the flag in
 * any error it raises.
 */
#include "app/fastlic/run_files.h"

#include <string>

#include "fastlic/input/coloring_files.h"
#include "fastlic/input/lic_files.h"

namespace fastlic {

// Read before anything long starts, so that a bad file ends the run at once.
void readColoringFiles(const RunOptions& options, GridShape shape, ColoringOptions& coloring) {
  // Empty unless --color named something other than magnitude or none.
  if (!options.colorFile.empty()) {
    coloring.scalar = readCellScalars(options.colorFile, shape, "--color " + options.colorFile);
  }
  if (!options.colormapFile.empty()) {
    for (const RgbPoint& point :
         readColorPoints(options.colormapFile, "--cmap " + options.colormapFile)) {
      coloring.colormapPoints.push_back({point.red, point.green, point.blue});
    }
  }
}

std::optional<int> readLicFiles(const RunOptions& options, GridShape shape, LicParameters& lic) {
  if (!options.licFiles.kernel.empty()) {
    lic.weights = readKernelFile(options.licFiles.kernel);
    lic.kernel = LicKernelShape::kWeights;
    // The half-length comes from the number of weights: 21 weights give 10. An even count such as
    // 20 also gives 10.
    const int halfLength = static_cast<int>(lic.weights.size() / 2);
    // The half-length is compared only when --half-length was given. Otherwise the value from the
    // file replaces the default.
    if (options.licFiles.halfLengthGiven && lic.halfLength != halfLength) {
      return reportUsageError("--half-length " + std::to_string(lic.halfLength) +
                              " disagrees with --kernel " + options.licFiles.kernel + ": its " +
                              std::to_string(lic.weights.size()) + " weights make half-length " +
                              std::to_string(halfLength));
    }
    lic.halfLength = halfLength;
  }
  if (!options.licFiles.mask.empty()) lic.maskCells = readMaskFile(options.licFiles.mask, shape);
  // Nothing means the run goes on.
  return std::nullopt;
}

}  // namespace fastlic
