// The LIC pass alone, for the Python tests to compare fastlic.lic with: reads a field as the
// runner does from the runner's own flags, runs computeLIC on it and writes every cell's
// intensity as raw native doubles, row-major.
//   fastlic-lic-intensities OUT.raw --vectors FILE --texture FILE [the runner's flags]
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/fastlic/run_options.h"
#include "fastlic/input/field_files.h"
#include "fastlic/input/lic_files.h"
#include "fastlic/lic/compute_lic.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: fastlic-lic-intensities OUT.raw RUNNER-FLAGS...\n";
    return 2;
  }
  fastlic::RunOptions options;
  if (const std::optional<int> status = fastlic::parseRunOptions(argc - 1, argv + 1, options)) {
    return *status;
  }
  try {
    fastlic::FileFieldSource source(options.field);
    double maxMagnitude = 0.0;
    const std::unique_ptr<fastlic::RegGrid> grid = source.load(maxMagnitude);
    fastlic::LicParameters lic = options.render.lic;
    if (!options.licFiles.kernel.empty()) {
      lic.weights = fastlic::readKernelFile(options.licFiles.kernel);
      lic.kernel = fastlic::LicKernelShape::kWeights;
      if (!options.licFiles.halfLengthGiven) {
        lic.halfLength = static_cast<int>(lic.weights.size() / 2);
      }
    }
    if (!options.licFiles.mask.empty()) {
      lic.maskCells = fastlic::readMaskFile(options.licFiles.mask, source.shape());
    }
    fastlic::computeLIC(*grid, lic, options.render.execution);
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(grid->accum.data()),
              static_cast<std::streamsize>(grid->accum.size() * sizeof(double)));
    if (!out.flush()) throw std::runtime_error(std::string(argv[1]) + ": cannot write");
  } catch (const std::exception& error) {
    std::cerr << "fastlic-lic-intensities: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
