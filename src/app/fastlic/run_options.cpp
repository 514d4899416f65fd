/*
 * Turns the command line into RunOptions with CLI11. parseRunOptions registers every option, and
 * validators check a few values while the parser runs. It then translates the colouring, tuning
 * and animation groups into the engine's structures through apply functions, each of which returns
 * a message or nothing. Then it checks how the flags combine, and finally runs the engine's own
 * validate, whose messages are rewritten to name flags. Files given on the command line are only
 * recorded here; the run_files functions read them once the grid's shape is known.
 */
#include "app/fastlic/run_options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "fastlic/input/uniform_noise.h"
#include "fastlic/lic/compute_lic.h"

namespace fastlic {

namespace {

// The exit status for a usage error, which includes a value out of its range; reportUsageError
// returns it.
constexpr int kExitUsage = 2;
// The exit status printAndExit returns when standard output could not take the text.
constexpr int kExitOutputFailed = 1;

// Printed ahead of the help text and again after every usage error's message.
constexpr const char* kUsageLines =
    "usage: fastlic [-h | --help | --version]\n"
    "       fastlic --vectors FILE (--texture FILE | --noise SEED) [--size ROWSxCOLS]\n"
    "               [-o FILE | --output FILE] [--threads N] [--isa NAME]\n"
    "               [--color WHAT] [--cmap MAP] [--vmin X] [--vmax X] [--log]\n"
    "               [--centered] [--contrast HOW] [--floor F] [--alpha [intensity]]\n"
    "               [--background R,G,B] [--gray16]\n"
    "               [--half-length K] [--centres C] [--threshold T] [--step H]\n"
    "               [--kernel SHAPE|FILE] [--boundary B] [--boundary-rows B]\n"
    "               [--boundary-cols B] [--mask FILE|nan] [--headless]\n"
    "               [--iterations N] [--float-texture] [--uv]\n"
    "               [--preset fast] [--range movie|frame]\n"
    "               [--x FILE --y FILE [--picture ROWSxCOLS] [--extent XLO,XHI,YLO,YHI]]\n"
    "               [--grain G]\n"
    "               [--animate N [--ripple-period P]]\n"
    "       fastlic --isa list\n";

// Appended to kUsageLines for -h and --help. Its leading empty line separates the two.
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
    "  --vectors FILE     the vector field, one vector per cell: a text file of\n"
    "                     ROWS x COLS pairs in row-major order, or a NumPy .npy array\n"
    "                     of float32 or float64 with shape (ROWS, COLS, 2). [..., 0]\n"
    "                     (a pair's first number) is the component DOWN the picture,\n"
    "                     along the rows; [..., 1] the one ACROSS it, along the\n"
    "                     columns: np.stack([down, across], -1)\n"
    "  --uv               the other order: [..., 0] is u, ACROSS the picture, and\n"
    "                     [..., 1] is v, DOWN it, as in fastlic.lic(u, v), so that\n"
    "                     np.stack([u, v], -1) reads as it does in Python\n"
    "  --texture FILE     the noise, 0 to 255 per cell: a text file of ROWS x COLS\n"
    "                     integers in row-major order, or a .npy array of any integer\n"
    "                     type or of float32/float64 (sampled as they are) with shape\n"
    "                     (ROWS, COLS)\n"
    "  --noise SEED       instead of --texture: uniform noise 0 to 255 from SEED\n"
    "                     (0 to 4294967295), the noise fastlic-sample writes\n"
    "  --size ROWSxCOLS   the grid size, such as 512x768; needed when no input is a\n"
    "                     .npy file, and otherwise equal to the arrays' shape\n"
    "  -o, --output FILE  FILE.ppm: a plain PPM image; FILE.png: an 8-bit RGB PNG;\n"
    "                     FILE.npy: the intensities, float64 (ROWS, COLS), exactly\n"
    "                     those of the Python module's fastlic.lic;\n"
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
    "Colouring (the exact rules: docs/colouring.md):\n"
    "  --color WHAT       what colours a cell: magnitude (the default), none (the\n"
    "                     intensity alone, as grey), or FILE: one value per cell,\n"
    "                     ROWS x COLS decimal numbers in row-major order or a .npy\n"
    "                     array of any float or integer type, shape (ROWS, COLS);\n"
    "                     cells whose value is NaN take the background colour\n"
    "  --cmap MAP         the colour map: classic (the default), gray, viridis,\n"
    "                     magma, inferno, plasma, cividis, coolwarm or RdBu, each but\n"
    "                     classic also reversed with _r; or FILE: one control point\n"
    "                     \"r g b\" (0 to 255) per line, from the bottom of the range\n"
    "                     up, spread evenly; lines starting with # are comments\n"
    "  --vmin X, --vmax X the values at the two ends of the map (default: 0 and the\n"
    "                     largest magnitude; for --color FILE, the file's smallest\n"
    "                     and largest finite values)\n"
    "  --log              a logarithmic scale; values <= 0 take the background colour\n"
    "  --centered         a range symmetric about 0, for coolwarm and RdBu\n"
    "  --contrast HOW     none (the default), stretch[:P] (the P-th and (100 - P)-th\n"
    "                     percentiles of the intensities to 0 and 255, P from 0 to\n"
    "                     50, 2 when not given) or equalize (histogram equalisation)\n"
    "  --floor F          0 (the default) to 1: each colour is scaled by\n"
    "                     F + (1 - F) x intensity / 255, so 1 leaves no streaks\n"
    "  --alpha [intensity]\n"
    "                     an RGBA PNG whose background cells are transparent; with\n"
    "                     intensity, every other cell's alpha is its intensity\n"
    "  --background R,G,B the colour of masked cells, NaN values and, with --log,\n"
    "                     values <= 0: three integers 0 to 255 (default 255,255,255)\n"
    "  --gray16           with -o FILE.png: the intensities as a 16-bit grey PNG\n"
    "                     instead of the colours\n"
    "The convolution (the defaults are the picture without these options):\n"
    "  --half-length K    a result averages K samples each side of its centre along\n"
    "                     the streamline, 1 to 1000 (default 10)\n"
    "  --centres C        results recorded on each side of a streamline's seed, 0 to\n"
    "                     1000 (default 9); the tracer takes K + C steps each way\n"
    "  --threshold T      a cell seeds a streamline while fewer than T results are\n"
    "                     recorded in it, 1 to 1000000 (default 12)\n"
    "  --step H           the tracer's step in cells, above 0 and at most 1e6\n"
    "                     (default 0.5)\n"
    "  --kernel SHAPE     the weights along the streamline: box (the default), tent,\n"
    "                     parabola, or FILE: 2K + 1 weights w(-K) .. w(K), decimal\n"
    "                     numbers or a 1-D .npy array, finite and non-negative with the\n"
    "                     middle one positive; their number sets K (a --half-length\n"
    "                     given too must agree)\n"
    "  --boundary B       periodic (the default: positions wrap around) or closed\n"
    "                     (a streamline stops at the grid's edge), on both axes\n"
    "  --boundary-rows B, --boundary-cols B\n"
    "                     the same for one axis (down the rows, across the columns);\n"
    "                     it wins over --boundary for that axis\n"
    "  --mask FILE        cells without data: ROWS x COLS integers in row-major order\n"
    "                     or a .npy array of bool or integers, shape (ROWS, COLS); a\n"
    "                     cell whose value is not 0 is left out. --mask nan leaves out\n"
    "                     the cells whose vector has a NaN or infinite component. A\n"
    "                     left-out cell seeds nothing, stops the streamlines that reach\n"
    "                     it and takes the background colour (white)\n"
    "  --headless         the field is a direction without sign (v and -v the same),\n"
    "                     as polarization, stress or director fields are\n"
    "  --iterations N     convolve the result again N - 1 times, 1 to 100 (default 1)\n"
    "  --float-texture    read a text --texture FILE as decimal numbers, sampled as\n"
    "                     they are (a floating-point .npy texture needs no flag);\n"
    "                     every value must be finite\n"
    "\n"
    "--vectors and one of --texture and --noise are required. Each input's format is\n"
    "told by its content (a .npy file starts with the bytes \\x93NUMPY), not its name.\n"
    "C and Fortran order and either byte order are read. A text file with fewer values\n"
    "than cells gives a warning, and the remaining cells repeat its last values.\n"
    "\n"
    "A field on its own coordinates (sampled onto the picture's own pixels first):\n"
    "  --x FILE, --y FILE the nodes' coordinates, both or neither: decimal numbers or\n"
    "                     a .npy array; 1-D (one x per column, one y per row) for a\n"
    "                     rectilinear grid, or 2-D, shape (ROWS, COLS), for a\n"
    "                     curvilinear one. Then a .npy field's [..., 0] is u (along\n"
    "                     x) and [..., 1] is v (along y), and the picture's row 0 is\n"
    "                     at the largest y. Pixels outside the grid, or whose quad\n"
    "                     has a node without data, take the background colour; the\n"
    "                     boundary is closed unless --boundary says otherwise\n"
    "  --picture ROWSxCOLS\n"
    "                     the picture's size in pixels (default: the field's)\n"
    "  --extent XLO,XHI,YLO,YHI\n"
    "                     the region the picture shows (default: the nodes' smallest\n"
    "                     and largest x and y)\n"
    "  --grain G          with --noise: each G x G block of pixels takes one noise\n"
    "                     value, 1 to 64 (default 1), for coarser streaks\n"
    "\n"
    "Moving streaks:\n"
    "  --animate N        N frames (2 to 1000) of a loop in which the noise flows\n"
    "                     along the streamlines, written to -o PATTERN (as for a\n"
    "                     stack, such as anim/%03d.png); frame N would be frame 0.\n"
    "                     Each frame weights the samples along the streamline with a\n"
    "                     moving ripple (the formula: man fastlic); not with --kernel.\n"
    "                     With a stack: one frame per frame of the stack, frame k at\n"
    "                     phase k mod N\n"
    "  --ripple-period P  the ripple's period in samples, 2 to 1000 (default 10)\n"
    "\n"
    "A .npy field of shape (FRAMES, ROWS, COLS, 2) is a stack: every frame is\n"
    "rendered to its own file, named by -o PATTERN with one integer conversion for\n"
    "the frame number, such as frames/%04d.png; the texture is shared (ROWS, COLS)\n"
    "or a .npy array (FRAMES, ROWS, COLS). See man fastlic.\n"
    "  --range HOW        movie (the default): the colour limits the data gives (the\n"
    "                     largest magnitude, a scalar's range, the log bottom) are\n"
    "                     taken over every frame, so equal values get equal colours\n"
    "                     through the movie; frame: each frame's own, as a single\n"
    "                     picture's\n"
    "\n"
    "Example: a vortex drawn with NumPy, rendered to a PNG:\n"
    "  python3 -c 'import numpy as np; i, j = np.mgrid[0:400, 0:600]; \\\n"
    "    np.save(\"vortex.npy\", np.stack([299.5 - j, i - 199.5], axis=-1))'\n"
    "  fastlic --vectors vortex.npy --noise 1 -o vortex.png\n"
    "\n"
    "Exit status: 0 on success; 1 for an input that cannot be read or used (kernel and\n"
    "mask files too), a grid too large or beyond the memory available, or a picture\n"
    "that cannot be written; 2 for a usage error (a value out of its range too); 255\n"
    "when a file of the run without arguments cannot be opened.\n";

// The last line of every usage error's report, printed after the usage lines.
constexpr const char* kHint = "Run 'fastlic --help' for the options.\n";

// A whole decimal number of at most max, or nothing.
std::optional<long long> wholeNumber(std::string_view text, long long max) {
  // Only ASCII digits pass, so a sign, a space or a decimal point gives nothing: "-3" and "1.5"
  // are refused, and "007" reads as 7. The cast to unsigned char keeps isdigit defined for bytes
  // above 127.
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
      })) {
    return std::nullopt;
  }
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A run of digits too long for long long, such as twenty 9s, becomes max. The caller then sees a
  // number that is too large rather than no number.
  if (error == std::errc::result_out_of_range) return max;  // saturates, reported by the caller
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // Values above max are clamped as well. With max 256, "300" gives 256, which a caller that
  // refuses 256 then rejects.
  return std::min(value, max);
}

// A size as it was spelt, before any range check.
struct SizeText {
  long long rows;
  long long cols;
};

std::optional<SizeText> parseSize(std::string_view text) {
  // The first x, in either case, separates the two numbers. "512x768" gives rows 512 and cols 768,
  // while "5x6x7" fails because "6x7" is not all digits.
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return std::nullopt;
  // Each side is capped at the largest long long, so a side that overflows still reads as a number
  // and the callers' range checks decide about it.
  constexpr long long kMax = std::numeric_limits<long long>::max();
  const auto rows = wholeNumber(text.substr(0, x), kMax);
  const auto cols = wholeNumber(text.substr(x + 1), kMax);
  if (!rows || !cols) return std::nullopt;
  return SizeText{*rows, *cols};
}

// A CLI11 check for --size. An empty string accepts the value; any other string is the message the
// parser reports. Only the spelling and the floor of 1 are checked; no upper limit is set here.
std::string checkSize(const std::string& text) {
  const auto size = parseSize(text);
  if (!size) return "'" + text + "' is not ROWSxCOLS, such as 512x768";
  if (size->rows < 1 || size->cols < 1)
    return "'" + text + "': rows and columns must be at least 1";
  return {};
}

// The picture's size: ROWSxCOLS, each at least 1, at most 2^31 pixels in all.
std::string checkPicture(const std::string& text) {
  const auto size = parseSize(text);
  if (!size) return "'" + text + "' is not ROWSxCOLS, such as 1080x1920";
  // The sides are compared with the limit before the product is formed, so the product is built
  // only from sides that are each within it.
  if (size->rows < 1 || size->cols < 1 || size->rows > kMostPicturePixels ||
      size->cols > kMostPicturePixels || size->rows * size->cols > kMostPicturePixels) {
    return "'" + text + "': a picture has 1 to 2^31 pixels, each side at least 1";
  }
  return {};
}

std::string checkSeed(const std::string& text) {
  try {
    // The seed is parsed only to see whether it throws, and the message it throws is reported as
    // it is. parseRunOptions parses the same text again once this check has passed.
    noiseSeedFromText(text);
  } catch (const std::invalid_argument& error) {
    return error.what();
  }
  return {};
}

// A whole number within int, or the engine's range check says what is wrong with it.
std::string checkThreads(const std::string& text) {
  // A non-number becomes 0 and a number too large becomes the int maximum. Either way the engine's
  // own validation of the thread count writes the message, which is prefixed with the text given:
  // "abc" is checked as 0 threads.
  const auto threads = wholeNumber(text, std::numeric_limits<int>::max());
  // Every other field keeps its default, so only the thread count differs from the defaults.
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
  // "list" is let through here; parseRunOptions answers it with isaList after parsing.
  if (text == "list") return {};
  const std::optional<LicKernel> kernel = licKernelNamed(text);
  if (!kernel) {
    return "'" + text + "' is not an instruction set: auto, avx512, avx2, sse2, portable, lookup " +
           "(--isa list shows which run here)";
  }
  // For a known name, validate decides whether it can be used, with the kernel as the only setting
  // changed from the defaults.
  RenderOptions options;
  options.execution.kernel = *kernel;
  try {
    validate(options);
  } catch (const std::invalid_argument& error) {
    return error.what();
  }
  return {};
}

// The text for --isa list: a line about auto, then each kernel licKernels reports, in its order,
// marked when this processor cannot run it.
std::string isaList() {
  std::string text = "auto: the first of these this processor can run\n";
  for (const LicKernelInfo& kernel : licKernels()) {
    text += std::string(kernel.name) + (kernel.available ? "" : " (not on this processor)") + '\n';
  }
  return text;
}

// The format comes from the last extension, compared without regard to case. "out/Pic.PNG" is PNG;
// "out.d/pic" has no format because a '/' follows the last dot, and neither has "pic".
std::optional<PictureFormat> formatOf(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return std::nullopt;
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == "ppm") return PictureFormat::kPpm;
  if (extension == "png") return PictureFormat::kPng;
  if (extension == "npy") return PictureFormat::kNpy;
  return std::nullopt;
}

// The CLI11 check for -o. "-" means standard output; any other path must carry a known extension,
// and the file itself is not looked at.
std::string checkOutput(const std::string& path) {
  if (path == "-" || formatOf(path)) return {};
  return "'" + path + "': the picture's format follows the extension, .ppm, .png or .npy (or - " +
         "for standard output)";
}

// Wraps a check function in a CLI11 Validator named name. The lambda holds only the function
// pointer, and CLI11 takes an empty result as success.
CLI::Validator validator(std::string (*check)(const std::string&), const char* name) {
  return CLI::Validator([check](std::string& text) { return check(text); }, "", name);
}

// ---- Colouring: the flags translated into the engine's ColoringOptions. Only the spelling of a
// value is checked here; whether the values go together is the engine's validation to say.

struct ColoringFlags {
  // Raw values for applyColoringFlags. A string with a default holds the flag's meaning when the
  // flag is left out; an empty string stands for a flag not given.
  std::string color = "magnitude";
  std::string cmap = "classic";
  std::string vmin;
  std::string vmax;
  bool logScale = false;
  bool centered = false;
  std::string contrast = "none";
  std::string floor;
  // Empty both when --alpha is absent and when it is given with no value, so alphaOption's count
  // is what tells the two apart.
  std::string alpha;
  std::string background;
  bool gray16 = false;
  // The options that change the colours, for refusing them where there are none.
  std::vector<CLI::Option*> colourOptions;
  CLI::Option* alphaOption = nullptr;
  // Not among colourOptions, because --gray16 is itself one of the colourless outputs;
  // applyColoringFlags checks it separately.
  CLI::Option* gray16Option = nullptr;
};

// Registers the colouring flags on app and records which options a colourless output refuses.
// flags must outlive the parse, because CLI11 writes into its members.
void addColoringFlags(CLI::App& app, ColoringFlags& flags) {
  flags.colourOptions = {
      app.add_option("--color", flags.color)->type_name("WHAT"),
      app.add_option("--cmap", flags.cmap)->type_name("MAP"),
      app.add_option("--vmin", flags.vmin)->type_name("X"),
      app.add_option("--vmax", flags.vmax)->type_name("X"),
      app.add_flag("--log", flags.logScale),
      app.add_flag("--centered", flags.centered),
      app.add_option("--contrast", flags.contrast)->type_name("HOW"),
      app.add_option("--floor", flags.floor)->type_name("F"),
      app.add_option("--background", flags.background)->type_name("R,G,B"),
  };
  // expected(0, 1) lets --alpha stand alone or take one value, as in --alpha intensity.
  flags.alphaOption =
      app.add_option("--alpha", flags.alpha)->expected(0, 1)->type_name("intensity");
  // Joining the list makes a .npy or 16-bit grey output refuse --alpha too.
  flags.colourOptions.push_back(flags.alphaOption);
  flags.gray16Option = app.add_flag("--gray16", flags.gray16);
}

// A decimal number spelt in full ("0.5", "-1e3", "nan", "inf"), or nothing.
std::optional<double> decimal(std::string_view text) {
  // A leading '+' is dropped, since from_chars does not accept one. "+0.5" reads as 0.5 and "+" as
  // nothing.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used: "0.5x" fails, and so does the empty string.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// True for a name that colormapNames lists, or for such a name with _r appended, except classic_r.
// "viridis_r" passes; "classic_r" and "foo_r" do not.
bool isColormapName(const std::string& name) {
  const std::vector<std::string> names = colormapNames();
  const auto known = [&](std::string_view base) {
    return std::find(names.begin(), names.end(), base) != names.end();
  };
  if (known(name)) return true;
  constexpr std::string_view kReversed = "_r";
  return name.ends_with(kReversed) && name != "classic_r" &&
         known(std::string_view(name).substr(0, name.size() - kReversed.size()));
}

// The names joined by ", ", for the --cmap error message.
std::string colormapList() {
  std::string list;
  for (const std::string& name : colormapNames()) list += (list.empty() ? "" : ", ") + name;
  return list;
}

// Fills options from flags; returns what is wrong with a value's spelling, or nothing.
std::optional<std::string> applyColoringFlags(const ColoringFlags& flags, RunOptions& options) {
  ColoringOptions& coloring = options.render.coloring;
  // "none" and "magnitude" are the only two words. Any other --color value is kept as a path, and
  // readColoringFiles reads it later.
  if (flags.color == "none") {
    coloring.color = ColorSource::kNone;
  } else if (flags.color != "magnitude") {
    coloring.color = ColorSource::kScalar;  // the values are read once the grid's shape is known
    options.colorFile = flags.color;
  }

  // A known map name wins over a file of the same name. Only a name that is not a map is looked
  // for on disk, and readColoringFiles reads its points.
  if (isColormapName(flags.cmap)) {
    coloring.colormap = flags.cmap;
  } else {
    // The error_code form of exists does not throw on a filesystem error; such an error counts as
    // the file missing.
    std::error_code ignored;
    if (!std::filesystem::exists(flags.cmap, ignored)) {
      return "--cmap: '" + flags.cmap + "' is neither a colour map (" + colormapList() +
             ", each but classic also with _r) nor a file of control points";
    }
    options.colormapFile = flags.cmap;
  }

  // Both bounds share one loop. Each tuple pairs the text with the optional it fills and the flag
  // named in the message; an empty text leaves the bound as it was.
  for (const auto& [text, bound, name] : {std::tuple{&flags.vmin, &coloring.vmin, "--vmin"},
                                          {&flags.vmax, &coloring.vmax, "--vmax"}}) {
    if (text->empty()) continue;
    *bound = decimal(*text);
    if (!*bound) return std::string(name) + ": '" + *text + "' is not a number";
  }
  coloring.logScale = flags.logScale;
  coloring.centered = flags.centered;

  // The engine parses the contrast text into coloring itself. withColoringFlag rewrites the field
  // name at the head of its message into the flag's name.
  try {
    parseContrast(flags.contrast, coloring);
  } catch (const std::invalid_argument& error) {
    return withColoringFlag(error.what());
  }

  if (!flags.floor.empty()) {
    const std::optional<double> floor = decimal(flags.floor);
    if (!floor) return "--floor: '" + flags.floor + "' is not a number";
    coloring.floor = *floor;
  }

  // The count, not the string, decides whether --alpha was given, because a bare --alpha leaves
  // the string empty.
  if (flags.alphaOption->count() > 0) {
    if (flags.alpha.empty() || flags.alpha == "background") {
      coloring.alpha = AlphaMode::kBackground;
    } else if (flags.alpha == "intensity") {
      coloring.alpha = AlphaMode::kIntensity;
    } else {
      return "--alpha: '" + flags.alpha + "' is not intensity (or nothing, for background cells)";
    }
  }

  // Exactly three comma-separated channels. In "10,20,30" the first two channels end at a comma
  // and the last takes the whole rest. "1,2" fails for want of a second comma, and "1,2,3,4" fails
  // because "3,4" is not all digits.
  if (!flags.background.empty()) {
    std::array<std::uint8_t, 3> background{};
    std::string_view rest = flags.background;
    bool good = true;
    for (std::size_t k = 0; k < background.size() && good; ++k) {
      const std::size_t comma = k + 1 < background.size() ? rest.find(',') : rest.size();
      // The cap of 256 puts any larger value, however long, just above 255, so the next line
      // refuses it.
      const std::optional<long long> channel =
          comma == std::string_view::npos ? std::nullopt : wholeNumber(rest.substr(0, comma), 256);
      good = channel && *channel <= 255;
      if (good) background[k] = static_cast<std::uint8_t>(*channel);
      // The comma is skipped only when one was found. After the third channel, rest is left as it
      // is.
      if (good && comma < rest.size()) rest.remove_prefix(comma + 1);
    }
    if (!good) {
      return "--background: '" + flags.background + "' is not R,G,B, three integers 0 to 255";
    }
    coloring.background = background;
  }

  // options.format was set from -o by parseRunOptions before this call, and the checks below
  // depend on it.
  options.gray16 = flags.gray16;
  // The formats without colours, and the one without alpha.
  const bool colourless = options.gray16 || options.format == PictureFormat::kNpy;
  // Checked before the colour options, so that --gray16 with an output other than PNG is reported
  // for this reason first.
  if (options.gray16 && options.format != PictureFormat::kPng) {
    return std::string("--gray16: the 16-bit grey picture is a PNG: give -o FILE.png");
  }
  // The first colour option given with a colourless output is named. A --gray16 output is known to
  // be a PNG here, so the wording speaks of the PNG; otherwise it speaks of the .npy file.
  for (const CLI::Option* option : flags.colourOptions) {
    if (colourless && option->count() > 0) {
      return option->get_name() + ": " +
             (options.gray16 ? "a 16-bit grey PNG" : "a .npy file of the intensities") +
             " has no colours";
    }
  }
  // Only a PPM output can reach this test with alpha set, since a .npy output refused --alpha
  // above.
  if (coloring.alpha != AlphaMode::kNone && options.format != PictureFormat::kPng) {
    return std::string("--alpha: a PPM picture has no alpha channel: give -o FILE.png");
  }
  return std::nullopt;
}

// ---- End of the colouring flags.

// ---- The convolution: the flags translated into the engine's LicParameters. Only a value's
// spelling is checked here; its range is the engine's validation to say.

struct TuningFlags {
  // Raw tuning values. An empty string keeps the engine's LicParameters default, while kernel and
  // boundary hold the names of their defaults.
  std::string halfLength;
  std::string centres;
  std::string threshold;
  std::string step;
  std::string kernel = "box";
  std::string boundary = "periodic";
  std::string boundaryRows;
  std::string boundaryCols;
  std::string mask;
  bool headless = false;
  std::string iterations;
  bool floatTexture = false;
  bool uvOrder = false;
};

// Every value is taken as text, so that applyTuningFlags, not CLI11, words the spelling errors.
void addTuningFlags(CLI::App& app, TuningFlags& flags) {
  app.add_option("--half-length", flags.halfLength)->type_name("K");
  app.add_option("--centres", flags.centres)->type_name("C");
  app.add_option("--threshold", flags.threshold)->type_name("T");
  app.add_option("--step", flags.step)->type_name("H");
  app.add_option("--kernel", flags.kernel)->type_name("SHAPE|FILE");
  app.add_option("--boundary", flags.boundary)->type_name("B");
  app.add_option("--boundary-rows", flags.boundaryRows)->type_name("B");
  app.add_option("--boundary-cols", flags.boundaryCols)->type_name("B");
  app.add_option("--mask", flags.mask)->type_name("FILE|nan");
  app.add_flag("--headless", flags.headless);
  app.add_option("--iterations", flags.iterations)->type_name("N");
  app.add_flag("--float-texture", flags.floatTexture);
  app.add_flag("--uv", flags.uvOrder);
}

// An optionally signed whole number, saturated to the int range so that the engine's range check
// speaks about it; nothing when it is not one.
std::optional<int> wholeInt(std::string_view text) {
  // The '-' is split off so that wholeNumber, which takes only digits, can read the magnitude. A
  // '+' is refused.
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  // The magnitude is capped at the int maximum, so "99999999999" gives that maximum and
  // "-99999999999" its negation; the engine's range check then refuses both.
  const std::optional<long long> magnitude = wholeNumber(text, std::numeric_limits<int>::max());
  if (!magnitude) return std::nullopt;
  return static_cast<int>(negative ? -*magnitude : *magnitude);
}

// Like decimal, but a lone "+" is kept and then fails to parse. Used for --step and --extent.
std::optional<double> decimalNumber(std::string_view text) {
  if (text.size() > 1 && text.front() == '+') text.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Four comma-separated decimals. For "0,1,-2,2" the first three values end at a comma and the
// fourth takes the rest. Fewer than three commas gives nothing, and a fifth value leaves "2,3" as
// the fourth value, which does not parse.
std::optional<Extent> parseExtent(std::string_view text) {
  double values[4];
  for (int k = 0; k < 4; ++k) {
    const std::size_t comma = k < 3 ? text.find(',') : text.size();
    if (comma == std::string_view::npos) return std::nullopt;
    const std::optional<double> value = decimalNumber(text.substr(0, comma));
    if (!value) return std::nullopt;
    values[k] = *value;
    // Skips past the comma. For the fourth value, comma equals the size, and min keeps the prefix
    // inside the text.
    text.remove_prefix(std::min(comma + 1, text.size()));
    if (k == 3 && comma != text.size() && !text.empty()) return std::nullopt;
  }
  return Extent{values[0], values[1], values[2], values[3]};
}

// The two boundary names shared by --boundary, --boundary-rows and --boundary-cols.
std::optional<LicBoundary> boundaryNamed(std::string_view name) {
  if (name == "periodic") return LicBoundary::kPeriodic;
  if (name == "closed") return LicBoundary::kClosed;
  return std::nullopt;
}

// Fills options from flags; returns what is wrong with a value's spelling, or nothing.
std::optional<std::string> applyTuningFlags(const TuningFlags& flags, RunOptions& options) {
  LicParameters& lic = options.render.lic;
  // The four integer parameters share one loop. An empty text keeps the engine's default, and the
  // first unreadable value ends the function with its message; ranges are left to validate.
  for (const auto& [text, value, name] :
       {std::tuple{&flags.halfLength, &lic.halfLength, "--half-length"},
        std::tuple{&flags.centres, &lic.centres, "--centres"},
        std::tuple{&flags.threshold, &lic.threshold, "--threshold"},
        std::tuple{&flags.iterations, &lic.iterations, "--iterations"}}) {
    if (text->empty()) continue;
    const std::optional<int> number = wholeInt(*text);
    if (!number) return std::string(name) + ": '" + *text + "' is not a whole number";
    *value = *number;
  }
  // Recorded so that readLicFiles compares a given --half-length with the kernel file's length,
  // and otherwise sets the half-length from the file.
  options.licFiles.halfLengthGiven = !flags.halfLength.empty();
  if (!flags.step.empty()) {
    const std::optional<double> step = decimalNumber(flags.step);
    if (!step) return "--step: '" + flags.step + "' is not a number";
    lic.step = *step;
  }

  // box keeps the default shape. Any word other than the three shape names is treated as a path,
  // and that path must exist now.
  if (flags.kernel == "tent") {
    lic.kernel = LicKernelShape::kTent;
  } else if (flags.kernel == "parabola") {
    lic.kernel = LicKernelShape::kParabola;
  } else if (flags.kernel != "box") {
    std::error_code ignored;
    if (!std::filesystem::exists(flags.kernel, ignored)) {
      return "--kernel: '" + flags.kernel +
             "' is neither box, tent, parabola nor a file of weights";
    }
    options.licFiles.kernel = flags.kernel;  // the weights are read when the run starts
  }

  // The order matters. --boundary comes first and sets the rows, and the columns too unless
  // --boundary-cols is given; --boundary-rows then overrides the rows. With --boundary closed
  // --boundary-rows periodic, rows are periodic and columns closed.
  for (const auto& [text, axis, name] :
       {std::tuple{&flags.boundary, &lic.rowBoundary, "--boundary"},
        std::tuple{&flags.boundaryRows, &lic.rowBoundary, "--boundary-rows"},
        std::tuple{&flags.boundaryCols, &lic.colBoundary, "--boundary-cols"}}) {
    if (text->empty()) continue;
    const std::optional<LicBoundary> boundary = boundaryNamed(*text);
    if (!boundary) return std::string(name) + ": '" + *text + "' is not periodic or closed";
    *axis = *boundary;
    // text points into flags, so comparing addresses picks out the --boundary entry.
    if (text == &flags.boundary && flags.boundaryCols.empty()) lic.colBoundary = *boundary;
  }

  // "nan" is the one reserved word. Any other non-empty value is a mask path, whose existence is
  // not checked here.
  if (flags.mask == "nan") {
    lic.mask = LicMask::kNonFinite;
  } else if (!flags.mask.empty()) {
    lic.mask = LicMask::kCells;  // the cells are read once the grid's shape is known
    options.licFiles.mask = flags.mask;
  }
  lic.headless = flags.headless;

  options.field.floatTexture = flags.floatTexture;
  options.field.uvOrder = flags.uvOrder;
  // parseRunOptions filled options.field.noiseSeed from --noise before this call, so the conflict
  // can be seen here.
  if (flags.floatTexture && options.field.noiseSeed) {
    return std::string("--float-texture: it reads a text --texture FILE; --noise makes whole ") +
           "numbers";
  }
  return std::nullopt;
}

// ---- End of the convolution flags.

// ---- Moving streaks: --animate N and --ripple-period P. Whether the output is a pattern is the
// animation run's to say, with the stack's rules.

struct AnimationFlags {
  // The option handles give the counts that tell whether the two flags were given; the strings
  // hold their raw values.
  CLI::Option* animate = nullptr;
  CLI::Option* ripplePeriod = nullptr;
  std::string frames;
  std::string period;
};

void addAnimationFlags(CLI::App& app, AnimationFlags& flags) {
  flags.animate = app.add_option("--animate", flags.frames)->type_name("N");
  flags.ripplePeriod = app.add_option("--ripple-period", flags.period)->type_name("P");
}

// Fills options from flags; returns what is wrong, or nothing.
std::optional<std::string> applyAnimationFlags(const AnimationFlags& flags, bool kernelGiven,
                                               RunOptions& options) {
  // Without --animate, options are left untouched, and a --ripple-period on its own is refused
  // rather than ignored.
  if (flags.animate->count() == 0) {
    if (flags.ripplePeriod->count() > 0) {
      return std::string("--ripple-period: it shapes the frames of --animate N");
    }
    return std::nullopt;
  }
  const std::optional<int> frames = wholeInt(flags.frames);
  if (!frames) return "--animate: '" + flags.frames + "' is not a whole number";
  int period = kDefaultRipplePeriod;
  if (flags.ripplePeriod->count() > 0) {
    const std::optional<int> number = wholeInt(flags.period);
    if (!number) return "--ripple-period: '" + flags.period + "' is not a whole number";
    period = *number;
  }
  // The two numbers are checked together. When the check throws, the message names --animate if
  // the frame count lies outside 2 to kMostAnimationFrames, and --ripple-period otherwise;
  // --animate 1 names --animate.
  try {
    validateAnimation(*frames, period);
  } catch (const std::invalid_argument& error) {
    const bool framesWrong = *frames < 2 || *frames > kMostAnimationFrames;
    return std::string(framesWrong ? "--animate: " : "--ripple-period: ") + error.what();
  }
  // Checked after the numbers, so a bad count is reported ahead of the --kernel conflict.
  if (kernelGiven) {
    return std::string("--kernel: --animate sets the weights of every frame itself");
  }
  // options change only once every check has passed.
  options.animateFrames = *frames;
  options.ripplePeriod = period;
  return std::nullopt;
}

// ---- End of the animation flags.

int printAndExit(const std::string& text) {
  // Flushed so that a failed write shows in the stream's state before it is tested.
  std::cout << text << std::flush;
  // 0 ends the run as a success; an output that could not be written gives kExitOutputFailed
  // instead.
  if (std::cout) return 0;
  std::cerr << "fastlic: could not write to standard output\n";
  return kExitOutputFailed;
}

}  // namespace

// Rewrites an engine message of the form "field: ..." so that it starts with the flag: "colormap:
// ..." becomes "--cmap: ...". Only the text before the first colon is compared, and a message with
// no colon or an unknown prefix comes back unchanged.
std::string withColoringFlag(const std::string& message) {
  static constexpr std::pair<std::string_view, std::string_view> kFlags[] = {
      {"color", "--color"},       {"colormap", "--cmap"},
      {"vmin", "--vmin"},         {"vmax", "--vmax"},
      {"log", "--log"},           {"centered", "--centered"},
      {"contrast", "--contrast"}, {"floor", "--floor"},
      {"alpha", "--alpha"},       {"background", "--background"}};
  const std::size_t colon = message.find(':');
  if (colon == std::string::npos) return message;
  const std::string_view option = std::string_view(message).substr(0, colon);
  for (const auto& [name, flag] : kFlags) {
    if (option == name) return std::string(flag) + message.substr(colon);
  }
  return message;
}

// Unlike withColoringFlag, this keeps the whole message and puts the flag in front of it, as
// "--boundary-rows: row boundary ...". The name must be followed by a space, so a message starting
// with "thresholds" does not match "threshold".
std::string withTuningFlag(const std::string& message) {
  static constexpr std::pair<std::string_view, std::string_view> kFlags[] = {
      {"half-length", "--half-length"},
      {"centres", "--centres"},
      {"threshold", "--threshold"},
      {"step", "--step"},
      {"kernel", "--kernel"},
      {"row boundary", "--boundary-rows"},
      {"column boundary", "--boundary-cols"},
      {"mask", "--mask"},
      {"iterations", "--iterations"}};
  for (const auto& [name, flag] : kFlags) {
    if (message.starts_with(name) && message.size() > name.size() && message[name.size()] == ' ') {
      return std::string(flag) + ": " + message;
    }
  }
  return message;
}

// Writes the message, the usage lines and the hint to standard error, and returns the usage status
// for the caller to pass on as the exit code.
int reportUsageError(const std::string& message) {
  std::cerr << "fastlic: " << message << '\n' << kUsageLines << kHint;
  return kExitUsage;
}

// Returns an exit status when the run is over (help, version, --isa list, or an error already
// reported), and nothing when options are filled and the run goes on. The steps run in order:
// parse, checks on empty values and on combinations, the plain fields, the three flag groups,
// coordinates, grain, and last the engine's validate.
std::optional<int> parseRunOptions(int argc, const char* const* argv, RunOptions& options) {
  CLI::App app("fastlic", "fastlic");
  std::string vectors;
  std::string texture;
  std::string seed;
  std::string size;
  std::string output = "-";
  // The default is kept as text so that it takes the same path as a given value; it is converted
  // back near the end.
  std::string threads = std::to_string(defaultLicThreads());
  std::string isa = "auto";
  std::string preset;
  std::string range;
  app.set_version_flag("--version", std::string("fastlic ") + FASTLIC_VERSION);
  CLI::Option* vectorsOption = app.add_option("--vectors", vectors)->type_name("FILE");
  CLI::Option* textureOption = app.add_option("--texture", texture)->type_name("FILE");
  CLI::Option* noiseOption =
      app.add_option("--noise", seed)->type_name("SEED")->check(validator(checkSeed, "SEED"));
  // CLI11 refuses --texture and --noise together while parsing; having neither is checked after
  // parsing.
  textureOption->excludes(noiseOption);
  // These checks run inside app.parse. Later steps rely on them and use the results of parseSize,
  // formatOf and licKernelNamed without testing them.
  app.add_option("--size", size)->type_name("ROWSxCOLS")->check(validator(checkSize, "SIZE"));
  app.add_option("-o,--output", output)->type_name("FILE")->check(validator(checkOutput, "FILE"));
  app.add_option("--threads", threads)->type_name("N")->check(validator(checkThreads, "N"));
  app.add_option("--isa", isa)->type_name("NAME")->check(validator(checkIsa, "NAME"));
  ColoringFlags coloringFlags;
  addColoringFlags(app, coloringFlags);
  TuningFlags tuningFlags;
  addTuningFlags(app, tuningFlags);
  // IsMember accepts only fast. The preset takes effect after the tuning flags are applied.
  app.add_option("--preset", preset)->type_name("NAME")->check(CLI::IsMember({"fast"}));
  app.add_option("--range", range)
      ->type_name("movie|frame")
      ->check(CLI::IsMember({"movie", "frame"}));
  AnimationFlags animationFlags;
  addAnimationFlags(app, animationFlags);
  std::string xFile;
  std::string yFile;
  std::string picture;
  std::string extent;
  std::string grain;
  CLI::Option* xOption = app.add_option("--x", xFile)->type_name("FILE");
  CLI::Option* yOption = app.add_option("--y", yFile)->type_name("FILE");
  CLI::Option* pictureOption = app.add_option("--picture", picture)
                                   ->type_name("ROWSxCOLS")
                                   ->check(validator(checkPicture, "ROWSxCOLS"));
  CLI::Option* extentOption = app.add_option("--extent", extent)->type_name("XLO,XHI,YLO,YHI");
  app.add_option("--grain", grain)->type_name("G");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // Help goes to standard output with status 0, headed by the usage lines.
    return printAndExit(std::string(kUsageLines) + kHelp);
  } catch (const CLI::CallForVersion& version) {
    return printAndExit(std::string(version.what()) + '\n');
  } catch (const CLI::ParseError& error) {
    // CLI11's message for an unknown option, a missing value or a failed check is reported with
    // the usage lines and status 2.
    return reportUsageError(error.what());
  }
  // An unset shell variable reaches us as an empty value, which would otherwise read as the
  // option left out.
  for (const CLI::Option* option : app.get_options()) {
    // Flags and --alpha, whose minimum number of values is 0, are skipped, as are options not
    // given. A given option whose value is the empty string is refused.
    if (option->get_expected_min() < 1 || option->count() == 0) continue;
    for (const std::string& value : option->results()) {
      if (value.empty()) {
        return reportUsageError(option->get_name() +
                                ": the value is empty (an unset shell variable?)");
      }
    }
  }
  // With all three given, --boundary has no axis left to set, so the combination is refused rather
  // than ignored.
  if (app.count("--boundary") > 0 && app.count("--boundary-rows") > 0 &&
      app.count("--boundary-cols") > 0) {
    return reportUsageError(
        "--boundary: has no effect with both --boundary-rows and --boundary-cols, which set each "
        "axis");
  }
  // Answered before the required inputs are checked, so --isa list works on its own.
  if (isa == "list") return printAndExit(isaList());
  // Checked here rather than by the parser, which would report them before an unknown option.
  if (vectorsOption->count() == 0) {
    return reportUsageError(
        "--vectors FILE is required (without any argument, fastlic renders the fixed 256 x 256 "
        "run)");
  }
  // The parser has already refused both together; here neither was given.
  if (textureOption->count() == 0 && noiseOption->count() == 0) {
    return reportUsageError("one of --texture FILE and --noise SEED is required");
  }

  options.field.vectors = vectors;
  options.field.texture = texture;
  // Parses the text that checkSeed already accepted.
  if (noiseOption->count() > 0) options.field.noiseSeed = noiseSeedFromText(seed);
  if (!size.empty()) {
    // checkSize accepted this text during parsing, so parseSize cannot fail here.
    const SizeText parsed = *parseSize(size);
    options.field.size = GridShape{parsed.rows, parsed.cols};
    options.field.sizeSubject = "--size " + size;
  }
  options.output = output;
  // Any value other than frame, including none, means movie; rangeGiven records whether --range
  // was given at all.
  options.frameRange = range == "frame";
  options.rangeGiven = !range.empty();
  // checkOutput ensured that any output other than - has a known extension, so formatOf has a
  // value.
  options.format = output == "-" ? PictureFormat::kPpm : *formatOf(output);
  // A given value has already passed checkThreads. The count is capped at kMostLicThreads as it is
  // read again.
  options.render.execution.threads = static_cast<int>(*wholeNumber(threads, kMostLicThreads));
  // "list" returned above, so isa is a name that checkIsa accepted, or the default auto.
  options.render.execution.kernel = *licKernelNamed(isa);
  // The conflict is checked before the groups are applied, so it is reported first.
  if (preset == "fast") {
    // The preset names centres and threshold: a flag that sets them too would be overruled.
    for (const char* flag : {"--centres", "--threshold"}) {
      if (app.count(flag) > 0) {
        return reportUsageError(std::string("--preset fast sets --centres and --threshold: ") +
                                flag + " cannot be given too");
      }
    }
  }

  // Colouring comes first because it needs options.format, set above. The first wrong value of any
  // group ends the run as a usage error.
  if (const std::optional<std::string> wrong = applyColoringFlags(coloringFlags, options)) {
    return reportUsageError(*wrong);
  }
  if (const std::optional<std::string> wrong = applyTuningFlags(tuningFlags, options)) {
    return reportUsageError(*wrong);
  }
  // Applied after the tuning flags, so the preset's centres and threshold replace the defaults; a
  // flag that sets either was refused above.
  if (preset == "fast") {
    const LicParameters fast = fastPreset();
    options.render.lic.centres = fast.centres;
    options.render.lic.threshold = fast.threshold;
  }
  // The count is used because tuningFlags.kernel defaults to box and cannot show whether --kernel
  // was given.
  if (const std::optional<std::string> wrong =
          applyAnimationFlags(animationFlags, app.count("--kernel") > 0, options)) {
    return reportUsageError(*wrong);
  }
  // --x and --y come as a pair, and the message names the one that was given.
  if ((xOption->count() > 0) != (yOption->count() > 0)) {
    return reportUsageError(xOption->count() > 0 ? "--x: needs --y too" : "--y: needs --x too");
  }
  // Without coordinates, --picture and --extent have nothing to place and are refused.
  if (xOption->count() == 0) {
    for (const CLI::Option* option : {pictureOption, extentOption}) {
      if (option->count() > 0) {
        return reportUsageError(option->get_name() + ": places the field on its coordinates: " +
                                "give --x FILE and --y FILE");
      }
    }
  } else {
    // applyAnimationFlags has already run, so animateFrames reflects an accepted --animate.
    if (options.animateFrames > 0) {
      return reportUsageError("--x: a field on its coordinates is not animated yet");
    }
    if (options.field.uvOrder) {
      return reportUsageError(
          "--uv: on coordinates the field is (u, v) already, u along x and v along y");
    }
    options.xFile = xFile;
    options.yFile = yFile;
    options.field.pictureTexture = true;
    CoordinateOptions& placement = options.render.placement;
    // A picture of a region has edges unless the user asks for wrap-around.
    const bool rows = app.count("--boundary-rows") > 0 || app.count("--boundary") > 0;
    // An axis takes the convolution's boundary only when a boundary flag that covers it was given;
    // otherwise it is closed. With only --boundary-cols periodic, columns wrap and rows stay
    // closed.
    const bool cols = app.count("--boundary-cols") > 0 || app.count("--boundary") > 0;
    placement.rowBoundary = rows ? options.render.lic.rowBoundary : LicBoundary::kClosed;
    placement.colBoundary = cols ? options.render.lic.colBoundary : LicBoundary::kClosed;
    // checkPicture accepted this text during parsing, so parseSize succeeds.
    if (!picture.empty()) {
      const SizeText parsed = *parseSize(picture);
      placement.rows = static_cast<int>(parsed.rows);
      placement.cols = static_cast<int>(parsed.cols);
    }
    if (!extent.empty()) {
      // --extent has no validator of its own, so it is parsed and checked here.
      const std::optional<Extent> parsed = parseExtent(extent);
      if (!parsed) {
        return reportUsageError("--extent: '" + extent +
                                "' is not XLO,XHI,YLO,YHI, four decimal numbers");
      }
      placement.extent = parsed;
      PictureFrame frame{1, 1, *parsed};
      try {
        // A failure is reported as the engine's message with a leading -- added.
        validatePictureFrame(frame);
      } catch (const std::invalid_argument& error) {
        return reportUsageError("--" + std::string(error.what()));
      }
    }
  }
  // A grain of 1 is allowed with --texture; any other value needs --noise. The range of the grain
  // is left to validate below.
  if (!grain.empty()) {
    const std::optional<int> parsed = wholeInt(grain);
    if (!parsed) return reportUsageError("--grain: '" + grain + "' is not a whole number");
    options.render.grain = *parsed;
    if (!options.field.noiseSeed && options.render.grain != 1) {
      return reportUsageError("--grain: a grain other than 1 needs --noise SEED, not --texture");
    }
  }
  // The engine validates the whole render options last, once every flag is in place. Its messages
  // name fields: a grain message gets a leading --, and any other passes through the tuning
  // rewrite and then the colouring rewrite.
  try {
    validate(options.render);
  } catch (const std::invalid_argument& error) {
    const std::string message = error.what();
    if (message.rfind("grain", 0) == 0) return reportUsageError("--" + message);
    // withTuningFlag runs first. A message it has prefixed then starts with a flag, which no
    // colouring name matches, so withColoringFlag leaves it as it is.
    return reportUsageError(withColoringFlag(withTuningFlag(message)));
  }
  // The options are complete and the run goes on.
  return std::nullopt;
}

}  // namespace fastlic
