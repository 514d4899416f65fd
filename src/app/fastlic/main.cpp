// The headless runner. Without arguments: the fixed run in the current directory, the picture on
// standard output. With options: any field, from text or .npy files, to PPM or PNG.
#include <csignal>
#include <optional>

#include "app/common/fixed_run.h"
#include "app/common/standard_descriptors.h"
#include "app/fastlic/options_run.h"
#include "app/fastlic/run_options.h"

namespace {

constexpr int kExitWriteFailed = 1;

}  // namespace

int main(int argc, char** argv) {
  // Before any file is opened: a picture file or an input must not take the number of a closed
  // standard descriptor and receive the warnings.
  if (!fastlic::reserveStandardDescriptors("fastlic")) return kExitWriteFailed;
  // A reader that goes away early must turn into a reported write error, not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  if (argc <= 1) {
    fastlic::runPipeline();
    if (!fastlic::finishPictureOutput("fastlic")) return kExitWriteFailed;
    return 0;
  }
  fastlic::RunOptions options;
  if (const std::optional<int> status = fastlic::parseRunOptions(argc, argv, options)) {
    return *status;
  }
  return fastlic::runWithOptions(options);
}
