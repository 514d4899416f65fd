// Writes deterministic sample inputs for fastlic into a folder.
#include <CLI/CLI.hpp>
#include <cstdint>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>

#include "app/common/standard_descriptors.h"
#include "app/sample/sample_fields.h"
#include "fastlic/input/uniform_noise.h"

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitFailed = 1;

constexpr const char* kUsage =
    "usage: fastlic-sample FOLDER [vortex|saddle|mix] [SEED]\n"
    "Writes ps.vec.256.256.3 and noise.256.256 for the named flow (default vortex) into FOLDER,\n"
    "with uniform noise from the given seed (0 to 4294967295, default 1).\n";

// Prints the message followed by the full usage text, and returns the usage exit code for main to
// pass on.
int usageError(const std::string& message) {
  std::cerr << "fastlic-sample: " << message << '\n' << kUsage;
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  // The sample files must not take the number of a closed standard descriptor.
  if (!fastlic::reserveStandardDescriptors("fastlic-sample")) return kExitFailed;
  CLI::App app("fastlic-sample", "fastlic-sample");
  app.set_help_flag();  // --help is answered below, with the same usage text as errors
  bool help = false;
  std::string folder;
  std::string flowName = "vortex";
  std::string seedText = "1";
  app.add_flag("-h,--help", help);
  app.add_option("FOLDER", folder);
  app.add_option("FLOW", flowName);
  app.add_option("SEED", seedText)
      ->check(CLI::Validator(
          [](std::string& text) {
            try {
              fastlic::noiseSeedFromText(text);
            } catch (const std::invalid_argument& error) {
              return std::string("the seed ") + error.what();
            }
            return std::string();
          },
          "SEED", "SEED"));
  try {
    // Parse and validation failures arrive here as usage errors with exit code 2, and that
    // includes a bad seed.
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return usageError(error.what());
  }
  if (help) {
    std::cout << kUsage << std::flush;
    // Help succeeds only if the usage text actually reached standard output.
    return std::cout ? 0 : kExitFailed;
  }
  // The parser treats FOLDER as optional, so its absence is checked here.
  if (folder.empty()) return usageError("FOLDER is required");
  const auto flow = fastlic::sampleFlowNamed(flowName);
  if (!flow) return usageError("unknown flow '" + flowName + "'");
  // Parses either the seed text the validator has already accepted or the default "1".
  const std::uint32_t seed = fastlic::noiseSeedFromText(seedText);
  try {
    // Failures to create the folder or write the files exit with 1 and print no usage text.
    fastlic::writeSampleInputs(folder, *flow, seed);
  } catch (const std::exception& error) {
    std::cerr << "fastlic-sample: " << error.what() << '\n';
    return kExitFailed;
  }
  std::cout << "wrote " << folder << "/ps.vec.256.256.3 and " << folder << "/noise.256.256 ("
            << flowName << ", seed " << seed << ")\n";
  return 0;
}
