#include "app/run_pipeline.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "grid/field_reader.h"
#include "grid/reg_grid.h"
#include "lic/compute_lic.h"
#include "output/color_map.h"
#include "output/ppm_writer.h"

namespace fastlic {

void runPipeline(std::ostream& out) {
  const auto grid = std::make_unique<RegGrid>(kRunRows, kRunCols);
  readField(kVectorFileName, kTextureFileName, *grid);
  setupColorMap();
  CurrentGrid = grid.get();
  computeLIC();
  writePPM(*grid, out);
  CurrentGrid = nullptr;
}

bool finishPictureOutput(const char* program) {
  // A stream writes nothing more after its first failed write, so the reason for a failure in the
  // middle of the picture survives only in errno: it is taken before any other call can replace it.
  int reason = errno;
  if (std::cout && !std::ferror(stdout)) {
    errno = 0;
    std::cout.flush();
    if (std::cout) std::fflush(stdout);
    if (std::cout && !std::ferror(stdout)) return true;
    reason = errno;
  }
  std::cerr << program << ": could not write the picture to standard output"
            << (reason != 0 ? std::string(": ") + std::strerror(reason) : std::string()) << '\n';
  return false;
}

}  // namespace fastlic
