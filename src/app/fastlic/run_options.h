#pragma once

#include <optional>
#include <string>

#include "input/field_files.h"
#include "output/render.h"

namespace fastlic {

/// The picture formats of the runner.
enum class PictureFormat { kPpm, kPng };

/// What a run with options renders, and where to: the engine's own values, filled from the flags.
struct RunOptions {
  FieldFiles field;
  RenderOptions render;
  /// "-" for standard output.
  std::string output = "-";
  PictureFormat format = PictureFormat::kPpm;
};

/// Parses the arguments of a run with options. Returns the exit status when the program ends
/// here: 0 after printing the help, the version or the instruction sets on standard output, 2
/// after a usage error explained on standard error (1 when that output fails); otherwise nothing,
/// with options filled and validated by the engine.
std::optional<int> parseRunOptions(int argc, const char* const* argv, RunOptions& options);

/// Prints a usage error, the usage lines and the hint on standard error; returns status 2.
int reportUsageError(const std::string& message);

}  // namespace fastlic
