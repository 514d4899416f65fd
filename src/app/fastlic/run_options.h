#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace fastlic {

/// The picture formats of the runner.
enum class PictureFormat { kPpm, kPng };

/// What a run with options renders, and where to.
struct RunOptions {
  std::string vectors;
  /// Empty when the texture is noise from noiseSeed.
  std::string texture;
  std::optional<std::uint32_t> noiseSeed;
  /// From --size, as given and as numbers (saturated); may be beyond any grid that can be built.
  std::string sizeText;
  std::optional<long long> rows;
  std::optional<long long> cols;
  /// "-" for standard output.
  std::string output = "-";
  PictureFormat format = PictureFormat::kPpm;
  int threads = 1;
};

/// Parses the arguments of a run with options. Returns the exit status when the program ends
/// here: 0 after printing the help or the version on standard output, 2 after a usage error
/// explained on standard error (1 when that output fails); otherwise nothing, with options filled.
std::optional<int> parseRunOptions(int argc, const char* const* argv, RunOptions& options);

/// The short usage lines and the pointer to --help that follow a usage error.
const char* usageHint();

/// Prints a usage error, the usage lines and the hint on standard error; returns status 2.
int reportUsageError(const std::string& message);

}  // namespace fastlic
