// fastlic._core, the compiled half of the Python package fastlic: NumPy arrays in, the engine's
// exact intensities and pixels out. The package's own functions check nothing themselves and
// carry the documentation; this module reads the arguments and runs the engine.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "coloring_arguments.h"
#include "fastlic/grid/picture_frame.h"
#include "fastlic/input/field_source.h"
#include "fastlic/input/uniform_noise.h"
#include "fastlic/lic/animation.h"
#include "fastlic/lic/compute_lic.h"
#include "fastlic/output/coloring_options.h"
#include "fastlic/output/intensity_contrast.h"
#include "fastlic/output/render.h"
#include "field_arrays.h"
#include "lic_arguments.h"

namespace py = pybind11;

namespace fastlic::python {

namespace {

double processCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

std::vector<py::ssize_t> shapeOf(const RegGrid& grid) { return {grid.rows, grid.cols}; }

std::string isaChoices() {
  std::string names = "auto";
  for (const LicKernelInfo& kernel : licKernels()) names += std::string(", ") + kernel.name;
  return names;
}

// threads= and isa= as the engine's execution options. Whether a thread count or a kernel can be
// used is the engine's to say (render's std::invalid_argument, which becomes ValueError); here
// they are only translated.
LicOptions executionOptions(const py::handle& threads, const py::handle& isa) {
  LicOptions options;
  const std::string threadsExpected = "threads must be an integer from 1 to 1024";
  const long long threadCount =
      threads.is_none() ? defaultLicThreads() : integerArgument(threads, threadsExpected);
  if (threadCount < INT_MIN || threadCount > INT_MAX) {
    throw py::value_error(threadsExpected + "; got " + std::to_string(threadCount));
  }
  options.threads = static_cast<int>(threadCount);

  const std::string isaExpected = "isa must be one of " + isaChoices();
  if (!py::isinstance<py::str>(isa)) {
    throw py::type_error(isaExpected + "; got " +
                         py::str(py::type::handle_of(isa).attr("__name__")).cast<std::string>());
  }
  const auto name = isa.cast<std::string>();
  if (name == "auto") return options;
  for (const LicKernelInfo& kernel : licKernels()) {
    if (name == kernel.name) {
      options.kernel = kernel.kernel;
      return options;
    }
  }
  throw py::value_error(isaExpected + "; got '" + name + "'");
}

// Thrown through the engine to stop a pass when a signal handler has raised.
struct PassInterrupted {};

// Python runs its signal handlers on the main thread only, so a call on another thread (a
// dask worker's) never sees a Ctrl-C that has stopped the main thread's computation and would
// render on for minutes. The interpreter's own C handler for SIGINT is wrapped with one that
// counts each delivery before handing it on, unchanged.
std::atomic<unsigned> gInterrupts{0};
struct sigaction gInterpreterAction {};
std::mutex gInterruptWatchMutex;

void countInterrupt(int signal, siginfo_t* info, void* context) {
  gInterrupts.fetch_add(1, std::memory_order_relaxed);
  if ((gInterpreterAction.sa_flags & SA_SIGINFO) != 0) {
    gInterpreterAction.sa_sigaction(signal, info, context);
  } else if (gInterpreterAction.sa_handler != SIG_DFL && gInterpreterAction.sa_handler != SIG_IGN) {
    gInterpreterAction.sa_handler(signal);
  }
}

// Wraps the SIGINT handler in place, again whenever it has been replaced (signal.signal installs
// the interpreter's anew); a default or ignored SIGINT is left alone.
void watchInterrupts() {
  const std::lock_guard lock(gInterruptWatchMutex);
  struct sigaction current {};
  if (sigaction(SIGINT, nullptr, &current) != 0) return;
  if ((current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == countInterrupt) return;
  if ((current.sa_flags & SA_SIGINFO) == 0 &&
      (current.sa_handler == SIG_DFL || current.sa_handler == SIG_IGN)) {
    return;
  }
  gInterpreterAction = current;
  struct sigaction counting = current;
  counting.sa_flags |= SA_SIGINFO;
  counting.sa_sigaction = countInterrupt;
  sigaction(SIGINT, &counting, nullptr);
}

// Needs the interpreter lock.
bool onMainThread() {
  const py::module_ threading = py::module_::import("threading");
  return threading.attr("current_thread")().is(threading.attr("main_thread")());
}

// Needs the interpreter lock: whether a SIGINT raises KeyboardInterrupt in the main thread.
bool interruptRaises() {
  const py::module_ signal = py::module_::import("signal");
  return signal.attr("getsignal")(SIGINT).is(signal.attr("default_int_handler"));
}

// Lets Ctrl-C and every other signal with a Python handler stop a long pass. The engine reports
// its progress now and then on the calling thread, without the interpreter lock; each report
// takes the lock for a moment so that the pending handlers run, and an exception from one stops
// the pass. Off the main thread, where no handler runs, a SIGINT delivered since the call began
// stops it with KeyboardInterrupt, as it stops the main thread. The exception is kept to be
// raised once the pass has unwound. Made with the interpreter lock held.
class SignalCheck {
 public:
  SignalCheck() : mainThread_(onMainThread()) {
    watchInterrupts();
    interruptsAtStart_ = gInterrupts.load(std::memory_order_relaxed);
  }

  std::function<void(double)> progress() {
    return [this](double) {
      py::gil_scoped_acquire locked;
      if (PyErr_CheckSignals() != 0) {
        raised_.emplace();
        throw PassInterrupted{};
      }
      if (!mainThread_ && gInterrupts.load(std::memory_order_relaxed) != interruptsAtStart_ &&
          interruptRaises()) {
        PyErr_SetNone(PyExc_KeyboardInterrupt);
        raised_.emplace();
        throw PassInterrupted{};
      }
    };
  }

  // Needs the interpreter lock.
  [[noreturn]] void raise() {
    py::error_already_set raised = std::move(*raised_);
    raised_.reset();
    throw raised;
  }

 private:
  std::optional<py::error_already_set> raised_;
  bool mainThread_;
  unsigned interruptsAtStart_ = 0;
};

enum class Product { kIntensity, kPicture };

// The one place where a call meets the engine: the LIC pass over the grid, then every cell's
// intensity or the coloured picture into a new array. The interpreter lock is released while the
// engine runs; the result array is reachable from nowhere else yet, so it needs no lock either.
// The one call into the engine: the grid already holds the arrays, and render does the rest
// without the interpreter lock, asking for it back only to look for a signal.
// preset= over the convolution's keywords: None leaves them as they are; "fast" takes
// fastPreset()'s centres and threshold, which must then not be given, as in the runner (even at
// the values the defaults have: the call would not mean what it says).
void applyPreset(const py::handle& preset, const py::handle& centres, const py::handle& threshold,
                 LicParameters& lic) {
  if (preset.is_none()) return;
  if (!py::isinstance<py::str>(preset) || preset.cast<std::string>() != "fast") {
    throw py::value_error("preset must be None or 'fast'; got " +
                          py::repr(preset).cast<std::string>());
  }
  for (const auto& [given, name] : {std::pair{centres, "centres"}, {threshold, "threshold"}}) {
    if (!given.is_none()) {
      throw py::value_error(std::string("preset: 'fast' sets centres and threshold: ") + name +
                            " cannot be given too");
    }
  }
  const LicParameters fast = fastPreset();
  lic.centres = fast.centres;
  lic.threshold = fast.threshold;
}

// ---- A field on its own coordinates (x=, y=, shape=, extent=) and the noise's grain (grain=).

// The engine's message about the picture with the keyword that sets it: "picture: ..." is shape=.
std::string withPlacementKeyword(const std::string& message) {
  if (message.rfind("picture:", 0) == 0) return "shape:" + message.substr(8);
  return message;
}

// The texture of a picture on its own lattice, or the seed's noise at the grain, given to the
// engine once the picture's grid is made.
class LatticeFieldSource : public FilledGridSource {
 public:
  LatticeFieldSource(std::unique_ptr<RegGrid> field, std::uint32_t seed, std::vector<int> integers,
                     std::vector<double> reals)
      : FilledGridSource(std::move(field)),
        seed_(seed),
        integers_(std::move(integers)),
        reals_(std::move(reals)) {}

  void fillTexture(RegGrid& picture, const RegGrid& field, int grain) override {
    static_cast<void>(field);
    if (!reals_.empty()) {
      picture.useRealTexture();
      std::copy(reals_.begin(), reals_.end(), picture.realTexture.data());
    } else if (!integers_.empty()) {
      std::copy(integers_.begin(), integers_.end(), picture.texture.data());
    } else {
      fillGrainedNoise(picture, seed_, grain);
    }
  }

 private:
  std::uint32_t seed_;
  std::vector<int> integers_;
  std::vector<double> reals_;
};

struct Placement {
  CoordinateOptions coordinates;
  int grain = 1;
  // The picture's texture when one is given with coordinates, row-major.
  std::vector<int> integers;
  std::vector<double> reals;
};

std::vector<double> coordinateValues(const py::handle& values, const char* name, int& dimensions) {
  const py::array array = py::module_::import("numpy").attr("asarray")(values, "float64");
  dimensions = static_cast<int>(array.ndim());
  if (dimensions != 1 && dimensions != 2) {
    throw py::value_error(std::string(name) +
                          " must be 1-D (one value per column or row) or 2-D (one per node); got " +
                          std::to_string(dimensions) + " dimensions");
  }
  const auto flat = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(array);
  return {flat.data(), flat.data() + flat.size()};
}

int wholeKeyword(const py::handle& value, const std::string& expected) {
  const long long number = integerArgument(value, expected);
  if (number < INT_MIN || number > INT_MAX) {
    throw py::value_error(expected + "; got " + std::to_string(number));
  }
  return static_cast<int>(number);
}

// x=, y=, shape=, extent= and grain=, checked against the field's rows x cols; the texture of the
// picture's shape when coordinates are given. Needs the interpreter lock.
Placement placementArguments(const py::handle& x, const py::handle& y, const py::handle& shape,
                             const py::handle& extent, const py::handle& grain,
                             const py::handle& texture, int rows, int cols) {
  Placement placement;
  placement.grain = wholeKeyword(grain, "grain must be an integer from 1 to 64");
  if (x.is_none() != y.is_none()) {
    throw py::value_error(x.is_none() ? "x must be given with y" : "y must be given with x");
  }
  if (x.is_none()) {
    for (const auto& [given, name] : {std::pair{shape, "shape"}, {extent, "extent"}}) {
      if (!given.is_none()) {
        throw py::value_error(std::string(name) +
                              " places a field on its coordinates: give x and y too");
      }
    }
    return placement;
  }
  CoordinateOptions& c = placement.coordinates;
  int xDimensions = 0;
  int yDimensions = 0;
  c.coordinates.x = coordinateValues(x, "x", xDimensions);
  c.coordinates.y = coordinateValues(y, "y", yDimensions);
  if (xDimensions != yDimensions) {
    throw py::value_error("x and y must both be 1-D or both 2-D; got x " +
                          std::to_string(xDimensions) + "-D and y " + std::to_string(yDimensions) +
                          "-D");
  }
  c.coordinates.curvilinear = xDimensions == 2;
  if (!shape.is_none()) {
    const auto pair = py::reinterpret_borrow<py::sequence>(shape);
    if (!py::isinstance<py::sequence>(shape) || py::len(pair) != 2) {
      throw py::type_error("shape must be (rows, cols) of the picture");
    }
    c.rows = wholeKeyword(pair[0], "shape must be (rows, cols), whole numbers");
    c.cols = wholeKeyword(pair[1], "shape must be (rows, cols), whole numbers");
    if (c.rows < 1 || c.cols < 1) {
      throw py::value_error("shape: the picture needs at least one row and one column");
    }
  }
  if (!extent.is_none()) {
    const auto values = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(
        py::module_::import("numpy").attr("asarray")(extent, "float64"));
    if (!values || values.ndim() != 1 || values.size() != 4) {
      throw py::value_error("extent must be (x_lo, x_hi, y_lo, y_hi)");
    }
    c.extent = Extent{values.at(0), values.at(1), values.at(2), values.at(3)};
  }
  PictureFrame frame;
  try {
    frame = pictureFrame(c, rows, cols);
  } catch (const std::invalid_argument& error) {
    throw py::value_error(withPlacementKeyword(error.what()));
  }
  if (!texture.is_none()) {
    const py::array array = py::module_::import("numpy").attr("asarray")(texture);
    if (array.ndim() != 2 || array.shape(0) != frame.rows || array.shape(1) != frame.cols) {
      throw py::value_error("texture must have the picture's shape (" + std::to_string(frame.rows) +
                            ", " + std::to_string(frame.cols) + ")");
    }
    const char kind = array.dtype().kind();
    if (kind == 'f') {
      const auto reals =
          py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(array);
      placement.reals.assign(reals.data(), reals.data() + reals.size());
      for (const double value : placement.reals) {
        if (!std::isfinite(value)) throw py::value_error("texture values must be finite");
      }
    } else if (kind == 'i' || kind == 'u') {
      const auto wide =
          py::array_t<long long, py::array::c_style | py::array::forcecast>::ensure(array);
      for (py::ssize_t k = 0; k < wide.size(); ++k) {
        const long long value = wide.data()[k];
        placement.integers.push_back(
            static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX)));
      }
    } else {
      throw py::type_error("texture must hold integers or floating-point numbers");
    }
  }
  return placement;
}

// boundary=None: periodic on the index grid, closed on coordinates (a picture of a region has
// edges); a boundary given is taken as it is.
py::object indexBoundary(const py::object& boundary) {
  return boundary.is_none() ? py::str("periodic") : boundary;
}

void placeBoundary(const py::handle& boundary, const LicParameters& lic, Placement& placement) {
  if (boundary.is_none()) return;
  placement.coordinates.rowBoundary = lic.rowBoundary;
  placement.coordinates.colBoundary = lic.colBoundary;
}

// A seed already checked by readFieldArrays.
std::uint32_t seedOf(const py::handle& seed) {
  return static_cast<std::uint32_t>(integerArgument(seed, "seed"));
}

// ---- End of the placement keywords.

py::array runEngine(std::unique_ptr<RegGrid> grid, LicParameters lic, LicOptions execution,
                    Product product, ColoringOptions coloring = {}, Placement placement = {},
                    std::optional<std::uint32_t> seed = std::nullopt) {
  std::vector<py::ssize_t> shape = shapeOf(*grid);
  RenderOptions options;
  options.lic = std::move(lic);
  options.execution = std::move(execution);
  options.coloring = std::move(coloring);
  options.placement = std::move(placement.coordinates);
  options.grain = placement.grain;
  try {
    validate(options);
  } catch (const std::invalid_argument& error) {
    throw py::value_error(withColoringKeyword(error.what()));
  }
  if (options.grain != 1 && !seed) {
    throw py::value_error("grain: a grain other than 1 needs a seed, not a texture");
  }
  if (options.placement.active()) {
    const PictureFrame frame = pictureFrame(options.placement, grid->rows, grid->cols);
    shape = {frame.rows, frame.cols};
    // The arrays hold u across and v down; on coordinates the engine takes u along x first.
    Vector3D* vectors = grid->vectors.data();
    for (std::size_t k = 0; k < grid->vectors.size(); ++k) std::swap(vectors[k].x, vectors[k].y);
  } else if (options.grain != 1) {
    fillGrainedNoise(*grid, *seed, options.grain);
  }
  const auto cells = static_cast<std::size_t>(shape[0]) * static_cast<std::size_t>(shape[1]);
  py::array result;
  RenderTargets targets;
  if (product == Product::kIntensity) {
    py::array_t<double> intensity(shape);
    targets.intensity = {intensity.mutable_data(), cells};
    result = intensity;
  } else {
    const int channels = pixelChannels(options);
    shape.push_back(channels);
    py::array_t<std::uint8_t> picture(shape);
    targets.rgb = {picture.mutable_data(), static_cast<std::size_t>(channels) * cells};
    result = picture;
  }
  SignalCheck signals;
  options.execution.progress = signals.progress();
  LatticeFieldSource source(std::move(grid), seed.value_or(0), std::move(placement.integers),
                            std::move(placement.reals));
  try {
    py::gil_scoped_release unlocked;
    render(source, options, targets);
  } catch (const PassInterrupted&) {
    signals.raise();
  } catch (const std::invalid_argument& error) {
    // What needs the field's values: a log scale over no positive value, a one-sided range.
    throw py::value_error(withPlacementKeyword(withColoringKeyword(error.what())));
  } catch (const std::bad_alloc&) {
    raiseMemoryError("not enough memory for the LIC pass");
  }
  return result;
}

// ---- The convolution's keywords: the masks of masked arrays are taken before the arrays are read,
// the other keywords once the grid's shape is known.

struct TunedField {
  std::unique_ptr<RegGrid> grid;
  LicParameters lic;
};

TunedField readTunedField(const py::object& u, const py::object& v, const py::object& texture,
                          const py::object& seed, const LicArguments& arguments) {
  const UnmaskedField unmasked = unmaskFieldArrays(u, v);
  TunedField field;
  field.grid = readFieldArrays(unmasked.u, unmasked.v, texture, seed);
  field.lic = licParameters(arguments, *field.grid, unmasked.masks);
  return field;
}

// ---- End of the convolution's keywords.

py::array lic(const py::object& u, const py::object& v, const py::object& texture,
              const py::object& seed, const py::object& threads, const py::object& isa,
              const py::object& halfLength, const py::object& centres, const py::object& threshold,
              const py::object& step, const py::object& kernel, const py::object& boundary,
              const py::object& mask, const py::object& headless, const py::object& iterations,
              const py::object& preset, const py::object& x, const py::object& y,
              const py::object& shape, const py::object& extent, const py::object& grain) {
  const bool placed = !x.is_none() || !y.is_none();
  TunedField field = readTunedField(u, v, placed ? py::none() : texture, seed,
                                    {halfLength, centres, threshold, step, kernel,
                                     indexBoundary(boundary), mask, headless, iterations});
  applyPreset(preset, centres, threshold, field.lic);
  Placement placement =
      placementArguments(x, y, shape, extent, grain, texture, field.grid->rows, field.grid->cols);
  placeBoundary(boundary, field.lic, placement);
  return runEngine(std::move(field.grid), std::move(field.lic), executionOptions(threads, isa),
                   Product::kIntensity, {}, std::move(placement),
                   texture.is_none() ? std::optional(seedOf(seed)) : std::nullopt);
}

py::array render(const py::object& u, const py::object& v, const py::object& texture,
                 const py::object& seed, const py::object& threads, const py::object& isa,
                 const py::object& halfLength, const py::object& centres,
                 const py::object& threshold, const py::object& step, const py::object& kernel,
                 const py::object& boundary, const py::object& mask, const py::object& headless,
                 const py::object& iterations, const py::object& preset, const py::dict& coloring,
                 const py::object& x, const py::object& y, const py::object& shape,
                 const py::object& extent, const py::object& grain) {
  const bool placed = !x.is_none() || !y.is_none();
  TunedField field = readTunedField(u, v, placed ? py::none() : texture, seed,
                                    {halfLength, centres, threshold, step, kernel,
                                     indexBoundary(boundary), mask, headless, iterations});
  applyPreset(preset, centres, threshold, field.lic);
  ColoringOptions options = coloringArguments(coloring, field.grid->rows, field.grid->cols);
  Placement placement =
      placementArguments(x, y, shape, extent, grain, texture, field.grid->rows, field.grid->cols);
  placeBoundary(boundary, field.lic, placement);
  return runEngine(std::move(field.grid), std::move(field.lic), executionOptions(threads, isa),
                   Product::kPicture, std::move(options), std::move(placement),
                   texture.is_none() ? std::optional(seedOf(seed)) : std::nullopt);
}

// For the benchmark script, which compares a call against the engine's LIC pass alone; so this
// one calls the pass itself.
std::pair<double, double> licPassTimes(const py::object& u, const py::object& v,
                                       const py::object& texture, const py::object& seed,
                                       const py::object& threads, const py::object& isa) {
  std::unique_ptr<RegGrid> grid = readFieldArrays(u, v, texture, seed);
  const LicOptions options = executionOptions(threads, isa);
  py::gil_scoped_release unlocked;
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = processCpuSeconds();
  computeLIC(*grid, options);
  const double cpu = processCpuSeconds() - cpuStart;
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  return {wall.count(), cpu};
}

std::vector<std::pair<std::string, bool>> kernels() {
  std::vector<std::pair<std::string, bool>> all;
  for (const LicKernelInfo& kernel : licKernels()) all.emplace_back(kernel.name, kernel.available);
  return all;
}

// A movie's colours share one range: each frame gives the limits its data sets (low, high; NaN
// for none), read as render would read the frame, without the LIC pass.
py::tuple frameLimits(const py::object& u, const py::object& v, const py::object& texture,
                      const py::object& seed, const py::object& halfLength,
                      const py::object& centres, const py::object& threshold,
                      const py::object& step, const py::object& kernel, const py::object& boundary,
                      const py::object& mask, const py::object& headless,
                      const py::object& iterations, const py::object& preset,
                      const py::dict& coloring) {
  TunedField field = readTunedField(
      u, v, texture, seed,
      {halfLength, centres, threshold, step, kernel, boundary, mask, headless, iterations});
  applyPreset(preset, centres, threshold, field.lic);
  RenderOptions options;
  options.lic = std::move(field.lic);
  options.coloring = coloringArguments(coloring, field.grid->rows, field.grid->cols);
  const DataLimits limits = fieldDataLimits(*field.grid, options);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  return py::make_tuple(limits.found ? limits.low : nan, limits.found ? limits.high : nan);
}

// The vmin and vmax every frame of a movie takes (None where each frame keeps its own), from the
// frames' joined limits.
py::tuple movieRange(double low, double high, const py::dict& coloring, long long rows,
                     long long cols) {
  const ColoringOptions options = coloringArguments(coloring, rows, cols);
  ColoringOptions joined;
  try {
    joined = withDataLimits(options, {low, high, !std::isnan(low)});
  } catch (const std::invalid_argument& error) {
    throw py::value_error(withColoringKeyword(error.what()));
  }
  const auto shown = [](const std::optional<double>& value) -> py::object {
    return value ? py::object(py::float_(*value)) : py::object(py::none());
  };
  return py::make_tuple(shown(joined.vmin), shown(joined.vmax));
}

// The intensities as render's colouring sees them after its contrast, for the matplotlib
// helper, which must darken its colours by exactly the same amounts.
py::array_t<double> contrastedIntensities(
    const py::array_t<double, py::array::c_style | py::array::forcecast>& intensity,
    const py::object& contrast) {
  const ColoringOptions options = contrastArgument(contrast);
  try {
    validateColoringOptions(options, 1, 1);
  } catch (const std::invalid_argument& error) {
    throw py::value_error(error.what());
  }
  const std::span<const double> values(intensity.data(),
                                       static_cast<std::size_t>(intensity.size()));
  const IntensityContrast fitted = fitContrast(values, options.contrast, options.stretchPercent);
  py::array_t<double> result(intensity.request().shape);
  double* out = result.mutable_data();
  for (std::size_t c = 0; c < values.size(); ++c) {
    out[c] = std::isnan(values[c]) ? values[c] : contrasted(fitted, values[c]);
  }
  return result;
}

}  // namespace

}  // namespace fastlic::python

PYBIND11_MODULE(_core, m) {
  using namespace fastlic::python;
  m.doc() = "The compiled half of fastlic; use the functions of the package fastlic.";
  m.attr("__version__") = FASTLIC_VERSION;
  m.def("lic", &lic, py::arg("u"), py::arg("v"), py::arg("texture"), py::kw_only(), py::arg("seed"),
        py::arg("threads"), py::arg("isa"), py::arg("half_length").none(true), py::arg("centres"),
        py::arg("threshold"), py::arg("step"), py::arg("kernel"), py::arg("boundary").none(true),
        py::arg("mask").none(true), py::arg("headless"), py::arg("iterations"),
        py::arg("preset").none(true), py::arg("x").none(true), py::arg("y").none(true),
        py::arg("shape").none(true), py::arg("extent").none(true), py::arg("grain"),
        "fastlic.lic, without defaults");
  m.def("render", &render, py::arg("u"), py::arg("v"), py::arg("texture"), py::kw_only(),
        py::arg("seed"), py::arg("threads"), py::arg("isa"), py::arg("half_length").none(true),
        py::arg("centres"), py::arg("threshold"), py::arg("step"), py::arg("kernel"),
        py::arg("boundary").none(true), py::arg("mask").none(true), py::arg("headless"),
        py::arg("iterations"), py::arg("preset").none(true), py::arg("coloring"),
        py::arg("x").none(true), py::arg("y").none(true), py::arg("shape").none(true),
        py::arg("extent").none(true), py::arg("grain"),
        "fastlic.render, without defaults; coloring holds its colouring keywords");
  m.def("frame_limits", &frameLimits, py::arg("u"), py::arg("v"), py::arg("texture"), py::kw_only(),
        py::arg("seed"), py::arg("half_length").none(true), py::arg("centres"),
        py::arg("threshold"), py::arg("step"), py::arg("kernel"), py::arg("boundary"),
        py::arg("mask").none(true), py::arg("headless"), py::arg("iterations"),
        py::arg("preset").none(true), py::arg("coloring"),
        "The colour limits (low, high) one frame's data sets, NaN for none; no LIC pass.");
  m.def("movie_range", &movieRange, py::arg("low"), py::arg("high"), py::arg("coloring"),
        py::arg("rows"), py::arg("cols"),
        "The (vmin, vmax) every frame of a movie takes from its joined limits, None where each "
        "frame keeps its own.");
  m.def("contrasted", &contrastedIntensities, py::arg("intensity"), py::arg("contrast"),
        "The intensities after render's contrast= (NaN stays NaN), for fastlic.plot.");
  m.def("colormaps", &fastlic::colormapNames,
        "The names of the colour maps, \"classic\" first; each but classic also with \"_r\".");
  m.def("lic_pass_times", &licPassTimes, py::arg("u"), py::arg("v"), py::arg("texture"),
        py::kw_only(), py::arg("seed"), py::arg("threads"), py::arg("isa"),
        "Reads the arguments as lic() does and returns how long the engine's LIC pass alone took "
        "on them, as (seconds by the steady clock, seconds of the process's CPU time), "
        "comparable to time.perf_counter() and time.process_time().");
  // Moving streaks: fastlic.animate convolves frame t with these weights.
  m.def("animation_weights", &fastlic::animationWeights, py::arg("frame"), py::arg("frames"),
        py::arg("half_length"), py::arg("ripple_period"),
        "The weights w_t(-K) .. w_t(K) of frame t of a loop of moving streaks, as a list.");
  m.def("kernels", &kernels,
        "Every kernel of the build as (name, whether this processor can run it), fastest first.");
}
