#pragma once

#include <optional>
#include <string>

#include "fastlic/input/field_files.h"
#include "fastlic/lic/animation.h"
#include "fastlic/output/render.h"

namespace fastlic {

/// The picture formats of the runner.
enum class PictureFormat { kPpm, kPng, kNpy };

/// The files of --kernel FILE and --mask FILE; empty when not given.
struct LicFiles {
  std::string kernel;
  std::string mask;
  /// Whether --half-length was given, which a kernel file's length must then agree with.
  bool halfLengthGiven = false;
};

/// What a run with options renders, and where to: the engine's own values, filled from the flags.
struct RunOptions {
  FieldFiles field;
  RenderOptions render;
  /// "-" for standard output.
  std::string output = "-";
  PictureFormat format = PictureFormat::kPpm;

  // Colouring, besides render.coloring.
  /// A 16-bit grey PNG of the intensities instead of the colours (--gray16).
  bool gray16 = false;
  /// Files the colouring reads once the grid's shape is known, empty when not given: one value per
  /// cell (--color FILE) and RGB control points (--cmap FILE).
  std::string colorFile;
  std::string colormapFile;

  /// The convolution's files, read once the grid's shape is known.
  LicFiles licFiles;

  /// A stack's colour limits taken frame by frame (--range frame) rather than over every frame,
  /// the movie's (--range movie, the default).
  bool frameRange = false;
  bool rangeGiven = false;

  /// The nodes' coordinates (--x FILE, --y FILE), read once the field's shape is known; empty
  /// for the index grid.
  std::string xFile;
  std::string yFile;

  /// Moving streaks (--animate N, --ripple-period P): 0 frames for a single picture.
  int animateFrames = 0;
  int ripplePeriod = kDefaultRipplePeriod;
};

/// Parses the arguments of a run with options. Returns the exit status when the program ends
/// here: 0 after printing the help, the version or the instruction sets on standard output, 2
/// after a usage error explained on standard error (1 when that output fails); otherwise nothing,
/// with options filled and validated by the engine.
std::optional<int> parseRunOptions(int argc, const char* const* argv, RunOptions& options);

/// The engine's message about a colouring option ("colormap: ...") with the flag that sets it
/// ("--cmap: ..."); other messages as they are.
std::string withColoringFlag(const std::string& message);

/// The engine's message about a convolution parameter ("half-length must be 1 to 1000") with the
/// flag that sets it in front ("--half-length: half-length must be 1 to 1000"); other messages
/// unchanged.
std::string withTuningFlag(const std::string& message);

/// Prints a usage error, the usage lines and the hint on standard error; returns status 2.
int reportUsageError(const std::string& message);

}  // namespace fastlic
