#include "app/fastlic/run_options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "input/uniform_noise.h"
#include "lic/compute_lic.h"

namespace fastlic {

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitOutputFailed = 1;

constexpr const char* kUsageLines =
    "usage: fastlic [-h | --help | --version]\n"
    "       fastlic --vectors FILE (--texture FILE | --noise SEED) [--size ROWSxCOLS]\n"
    "               [-o FILE | --output FILE] [--threads N] [--isa NAME]\n"
    "               [--preset fast]\n"
    "       fastlic --isa list\n";

constexpr const char* kHelp =
    "\n"
    "Renders a 2-D vector field as a line integral convolution picture: noise smeared\n"
    "along the field's streamlines, each pixel coloured by the field's magnitude (grey,\n"
    "dark red, red, blue as it grows) and darkened by the smeared noise.\n"
    "\n"
    "Without any argument, reads ps.vec.256.256.3 (256 x 256 vector pairs) and\n"
    "noise.256.256 (256 x 256 integers) from the current directory and writes the\n"
    "picture to standard output as a plain PPM image.\n"
    "\n"
    "Options:\n"
    "  --vectors FILE     the vector field, one vector (x, y) per cell, x along the rows\n"
    "                     (down the picture) and y along the columns (across it):\n"
    "                     a text file of ROWS x COLS pairs \"x y\" in row-major order, or\n"
    "                     a NumPy .npy array of float32 or float64 with shape\n"
    "                     (ROWS, COLS, 2), where [..., 0] is x and [..., 1] is y\n"
    "  --texture FILE     the noise, 0 to 255 per cell: a text file of ROWS x COLS\n"
    "                     integers in row-major order, or a .npy array of any integer\n"
    "                     type with shape (ROWS, COLS)\n"
    "  --noise SEED       instead of --texture: uniform noise 0 to 255 from SEED\n"
    "                     (0 to 4294967295), the noise fastlic-sample writes\n"
    "  --size ROWSxCOLS   the grid size, such as 512x768; needed when no input is a\n"
    "                     .npy file, and otherwise equal to the arrays' shape\n"
    "  -o, --output FILE  FILE.ppm: a plain PPM image; FILE.png: an 8-bit RGB PNG;\n"
    "                     - (the default): a plain PPM on standard output. A picture\n"
    "                     file is written whole or not at all: a failed run leaves an\n"
    "                     earlier FILE as it was\n"
    "  --threads N        threads for the convolution, 1 to 1024; by default every\n"
    "                     processor the process may run on; the picture is the same\n"
    "                     at every count\n"
    "  --isa NAME         the instruction set of the convolution: auto (the default,\n"
    "                     the fastest this processor offers), avx512, avx2, sse2,\n"
    "                     portable, or lookup (the straightforward evaluation); the\n"
    "                     picture is the same with every one. --isa list shows which\n"
    "                     this processor can run\n"
    "  --preset fast      the fast settings: results along more of each streamline\n"
    "                     and a lower threshold, about half the work for a picture\n"
    "                     hard to tell from the default's\n"
    "  --version          print the version and exit\n"
    "  -h, --help         print this help and exit\n"
    "\n"
    "--vectors and one of --texture and --noise are required. Each input's format is\n"
    "told by its content (a .npy file starts with the bytes \\x93NUMPY), not its name.\n"
    "C and Fortran order and either byte order are read. A text file with fewer values\n"
    "than cells gives a warning, and the remaining cells repeat its last values.\n"
    "\n"
    "Example: a vortex drawn with NumPy, rendered to a PNG:\n"
    "  python3 -c 'import numpy as np; i, j = np.mgrid[0:400, 0:600]; \\\n"
    "    np.save(\"vortex.npy\", np.stack([299.5 - j, i - 199.5], axis=-1))'\n"
    "  fastlic --vectors vortex.npy --noise 1 -o vortex.png\n"
    "\n"
    "Exit status: 0 on success; 1 for an input that cannot be read or used, a grid too\n"
    "large or beyond the memory available, or a picture that cannot be written; 2 for\n"
    "a usage error; 255 when a file of the run without arguments cannot be opened.\n";

constexpr const char* kHint = "Run 'fastlic --help' for the options.\n";

// A whole decimal number of at most max, or nothing.
std::optional<long long> wholeNumber(std::string_view text, long long max) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
      })) {
    return std::nullopt;
  }
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range) return max;  // saturates, reported by the caller
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return std::min(value, max);
}

struct SizeText {
  long long rows;
  long long cols;
};

std::optional<SizeText> parseSize(std::string_view text) {
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return std::nullopt;
  constexpr long long kMax = std::numeric_limits<long long>::max();
  const auto rows = wholeNumber(text.substr(0, x), kMax);
  const auto cols = wholeNumber(text.substr(x + 1), kMax);
  if (!rows || !cols) return std::nullopt;
  return SizeText{*rows, *cols};
}

std::string checkSize(const std::string& text) {
  const auto size = parseSize(text);
  if (!size) return "'" + text + "' is not ROWSxCOLS, such as 512x768";
  if (size->rows < 1 || size->cols < 1)
    return "'" + text + "': rows and columns must be at least 1";
  return {};
}

std::string checkSeed(const std::string& text) {
  try {
    noiseSeedFromText(text);
  } catch (const std::invalid_argument& error) {
    return error.what();
  }
  return {};
}

// A whole number within int, or the engine's range check says what is wrong with it.
std::string checkThreads(const std::string& text) {
  const auto threads = wholeNumber(text, std::numeric_limits<int>::max());
  RenderOptions options;
  options.execution.threads = threads ? static_cast<int>(*threads) : 0;
  try {
    validate(options);
  } catch (const std::invalid_argument& error) {
    return "'" + text + "': " + error.what();
  }
  return {};
}

std::string checkIsa(const std::string& text) {
  if (text == "list") return {};
  const std::optional<LicKernel> kernel = licKernelNamed(text);
  if (!kernel) {
    return "'" + text + "' is not an instruction set: auto, avx512, avx2, sse2, portable, lookup " +
           "(--isa list shows which run here)";
  }
  RenderOptions options;
  options.execution.kernel = *kernel;
  try {
    validate(options);
  } catch (const std::invalid_argument& error) {
    return error.what();
  }
  return {};
}

std::string isaList() {
  std::string text = "auto: the first of these this processor can run\n";
  for (const LicKernelInfo& kernel : licKernels()) {
    text += std::string(kernel.name) + (kernel.available ? "" : " (not on this processor)") + '\n';
  }
  return text;
}

std::optional<PictureFormat> formatOf(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return std::nullopt;
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == "ppm") return PictureFormat::kPpm;
  if (extension == "png") return PictureFormat::kPng;
  return std::nullopt;
}

std::string checkOutput(const std::string& path) {
  if (path == "-" || formatOf(path)) return {};
  return "'" + path + "': the picture's format follows the extension, .ppm or .png (or - for " +
         "standard output)";
}

CLI::Validator validator(std::string (*check)(const std::string&), const char* name) {
  return CLI::Validator([check](std::string& text) { return check(text); }, "", name);
}

int printAndExit(const std::string& text) {
  std::cout << text << std::flush;
  if (std::cout) return 0;
  std::cerr << "fastlic: could not write to standard output\n";
  return kExitOutputFailed;
}

}  // namespace

int reportUsageError(const std::string& message) {
  std::cerr << "fastlic: " << message << '\n' << kUsageLines << kHint;
  return kExitUsage;
}

std::optional<int> parseRunOptions(int argc, const char* const* argv, RunOptions& options) {
  CLI::App app("fastlic", "fastlic");
  std::string vectors;
  std::string texture;
  std::string seed;
  std::string size;
  std::string output = "-";
  std::string threads = std::to_string(defaultLicThreads());
  std::string isa = "auto";
  std::string preset;
  app.set_version_flag("--version", std::string("fastlic ") + FASTLIC_VERSION);
  CLI::Option* vectorsOption = app.add_option("--vectors", vectors)->type_name("FILE");
  CLI::Option* textureOption = app.add_option("--texture", texture)->type_name("FILE");
  CLI::Option* noiseOption =
      app.add_option("--noise", seed)->type_name("SEED")->check(validator(checkSeed, "SEED"));
  textureOption->excludes(noiseOption);
  app.add_option("--size", size)->type_name("ROWSxCOLS")->check(validator(checkSize, "SIZE"));
  app.add_option("-o,--output", output)->type_name("FILE")->check(validator(checkOutput, "FILE"));
  app.add_option("--threads", threads)->type_name("N")->check(validator(checkThreads, "N"));
  app.add_option("--isa", isa)->type_name("NAME")->check(validator(checkIsa, "NAME"));
  app.add_option("--preset", preset)->type_name("NAME")->check(CLI::IsMember({"fast"}));

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    return printAndExit(std::string(kUsageLines) + kHelp);
  } catch (const CLI::CallForVersion& version) {
    return printAndExit(std::string(version.what()) + '\n');
  } catch (const CLI::ParseError& error) {
    return reportUsageError(error.what());
  }
  if (isa == "list") return printAndExit(isaList());
  // Checked here rather than by the parser, which would report them before an unknown option.
  if (vectorsOption->count() == 0) {
    return reportUsageError(
        "--vectors FILE is required (without any argument, fastlic renders the fixed 256 x 256 "
        "run)");
  }
  if (textureOption->count() == 0 && noiseOption->count() == 0) {
    return reportUsageError("one of --texture FILE and --noise SEED is required");
  }

  options.field.vectors = vectors;
  options.field.texture = texture;
  if (noiseOption->count() > 0) options.field.noiseSeed = noiseSeedFromText(seed);
  if (!size.empty()) {
    const SizeText parsed = *parseSize(size);
    options.field.size = GridShape{parsed.rows, parsed.cols};
    options.field.sizeSubject = "--size " + size;
  }
  options.output = output;
  options.format = output == "-" ? PictureFormat::kPpm : *formatOf(output);
  options.render.execution.threads = static_cast<int>(*wholeNumber(threads, kMostLicThreads));
  options.render.execution.kernel = *licKernelNamed(isa);
  if (preset == "fast") options.render.lic = fastPreset();
  return std::nullopt;
}

}  // namespace fastlic
