#include "app/common/fixed_run.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fastlic/grid/reg_grid.h"
#include "fastlic/input/field_files.h"
#include "fastlic/input/field_reader.h"
#include "fastlic/input/input_error.h"
#include "fastlic/output/color_map.h"
#include "fastlic/output/ppm_writer.h"
#include "fastlic/output/render.h"

namespace fastlic {

namespace {

FieldFiles fixedFiles(const std::string& vectorPath, const std::string& texturePath, int rows,
                      int cols) {
  FieldFiles files;
  files.vectors = vectorPath;
  files.texture = texturePath;
  files.size = GridShape{rows, cols};
  files.textOnly = true;
  return files;
}

[[noreturn]] void exitBadFilename(const InputError& error) {
  std::printf("Bad %s Filename: %s\n",
              error.role() == InputError::Role::kVectors ? "Vector" : "Texture",
              error.subject().c_str());
  std::exit(-1);
}

}  // namespace

void readField(const std::string& vectorPath, const std::string& texturePath, RegGrid& grid) {
  try {
    FileFieldSource source(fixedFiles(vectorPath, texturePath, grid.rows, grid.cols));
    source.read(grid, MaxMagnitude);
    std::cerr << source.warnings();
  } catch (const InputError& error) {
    if (error.kind() != InputError::Kind::kCannotOpen) throw;
    exitBadFilename(error);
  }
}

void runPipeline(std::ostream& out) {
  try {
    FileFieldSource source(fixedFiles(kVectorFileName, kTextureFileName, kRunRows, kRunCols));
    PpmWriter writer(out);
    RenderOptions options;
    options.warning = [](const std::string& warnings) { std::cerr << warnings; };
    RenderTargets targets;
    targets.writer = &writer;
    const SharedRunState shared{MaxMagnitude, MagnitudeColors, CurrentGrid};
    render(source, options, targets, &shared);
  } catch (const InputError& error) {
    if (error.kind() != InputError::Kind::kCannotOpen) throw;
    exitBadFilename(error);
  } catch (const WriteError& error) {
    // The stream keeps the failure; its reason is left where finishPictureOutput looks for it.
    errno = error.systemError();
  }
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
