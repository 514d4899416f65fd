/*
 * Turns the Python keyword arguments of fastlic.lic and fastlic.render into the engine's
 * LicParameters for a grid that readFieldArrays has already filled. licParameters reads the kernel
 * first, then the integer and real arguments, the boundary, the mask (joined with the masks that
 * unmaskFieldArrays took from u's and v's masked arrays), headless and iterations. It then leaves
 * every range to validateLicParameters and puts the Python keyword's name in front of the engine's
 * message. The helpers raise TypeError for an argument of the wrong kind and ValueError for a
 * wrong value or shape, and all of them need the interpreter lock.
 */
#include "lic_arguments.h"

#include <pybind11/numpy.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "field_arrays.h"

namespace py = pybind11;

namespace fastlic::python {

namespace {

std::string typeName(const py::handle& object) {
  return py::str(py::type::handle_of(object).attr("__name__")).cast<std::string>();
}

// True and False are integers to Python, but never a length or a count here.
void refuseBool(const py::handle& object, const std::string& expected) {
  // Python's bool is a subclass of int, so integerArgument would take True as 1; numpy.bool_ is no
  // int subclass, so it is checked on its own.
  if (py::isinstance<py::bool_>(object) ||
      py::isinstance(object, py::module_::import("numpy").attr("bool_"))) {
    throw py::type_error(expected + "; got " + typeName(object));
  }
}

// An integer argument, saturated to the int range so that the engine's range check speaks
// about it.
int intArgument(const py::handle& object, const char* name) {
  const std::string expected = std::string(name) + " must be an integer";
  refuseBool(object, expected);
  const long long value = integerArgument(object, expected);
  // Saturating keeps an out-of-range value out of range, so the engine's range message covers it:
  // half_length=10**12 becomes INT_MAX and is refused there. Values beyond 64 bits were already
  // refused by integerArgument.
  return value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

double realArgument(const py::handle& object, const char* name) {
  const std::string expected = std::string(name) + " must be a real number";
  refuseBool(object, expected);
  // numbers.Real admits int, float and NumPy's real scalars; complex numbers, strings and None
  // fail here with TypeError.
  if (!py::isinstance(object, py::module_::import("numbers").attr("Real"))) {
    throw py::type_error(expected + "; got " + typeName(object));
  }
  return py::float_(py::reinterpret_borrow<py::object>(object)).cast<double>();
}

std::string shapeText(const py::array& a) { return py::str(a.attr("shape")).cast<std::string>(); }

std::string reprText(const py::handle& object) { return py::repr(object).cast<std::string>(); }

void readKernel(const py::handle& kernel, LicParameters& lic) {
  const std::string expected = "kernel must be 'box', 'tent', 'parabola' or a 1-D array of weights";
  if (py::isinstance<py::str>(kernel)) {
    const auto name = kernel.cast<std::string>();
    // 'box' leaves lic.kernel as LicParameters was constructed.
    if (name == "box") return;
    if (name == "tent") {
      lic.kernel = LicKernelShape::kTent;
    } else if (name == "parabola") {
      lic.kernel = LicKernelShape::kParabola;
    } else {
      throw py::value_error(expected + "; got " + reprText(kernel));
    }
    return;
  }
  const py::module_ np = py::module_::import("numpy");
  // Anything but a string, such as a list, tuple or array, goes through numpy.asarray; objects
  // that NumPy can only hold as dtype object are refused by the kind check below.
  const auto weights = py::reinterpret_borrow<py::array>(np.attr("asarray")(kernel));
  const char kind = weights.dtype().kind();
  if (kind != 'f' && kind != 'i' && kind != 'u') {
    throw py::type_error(expected + " of real numbers; got dtype " +
                         py::str(weights.dtype()).cast<std::string>());
  }
  if (weights.ndim() != 1) {
    throw py::value_error(expected + "; got shape " + shapeText(weights));
  }
  // The float64, C-ordered array gives one pointer over the weights in order, which the copy below
  // relies on. An empty 1-D array passes here, and its length is left to the engine's check.
  const auto values = py::array_t<double, py::array::c_style | py::array::forcecast>(
      weights.attr("astype")(np.attr("float64")));
  lic.kernel = LicKernelShape::kWeights;
  lic.weights.assign(values.data(), values.data() + values.size());
}

// Non-strings and unknown names both give nullopt, so each caller raises a single message for
// either case.
std::optional<LicBoundary> boundaryNamed(const py::handle& object) {
  if (!py::isinstance<py::str>(object)) return std::nullopt;
  const auto name = object.cast<std::string>();
  if (name == "periodic") return LicBoundary::kPeriodic;
  if (name == "closed") return LicBoundary::kClosed;
  return std::nullopt;
}

void readBoundary(const py::handle& boundary, LicParameters& lic) {
  const std::string expected =
      "boundary must be 'periodic', 'closed' or a pair (rows, cols) of them";
  if (py::isinstance<py::str>(boundary)) {
    const std::optional<LicBoundary> both = boundaryNamed(boundary);
    if (!both) throw py::value_error(expected + "; got " + reprText(boundary));
    lic.rowBoundary = lic.colBoundary = *both;
    return;
  }
  // Only a tuple or a list is taken as a pair; a NumPy array of names is refused with TypeError.
  if (!py::isinstance<py::tuple>(boundary) && !py::isinstance<py::list>(boundary)) {
    throw py::type_error(expected + "; got " + typeName(boundary));
  }
  const auto pair = py::reinterpret_borrow<py::sequence>(boundary);
  if (pair.size() != 2) throw py::value_error(expected + "; got " + reprText(boundary));
  // The first name is for rows and the second for columns: ('periodic', 'closed') wraps top to
  // bottom and closes the left and right edges.
  const std::optional<LicBoundary> rows = boundaryNamed(pair[0]);
  const std::optional<LicBoundary> cols = boundaryNamed(pair[1]);
  if (!rows || !cols) throw py::value_error(expected + "; got " + reprText(boundary));
  lic.rowBoundary = *rows;
  lic.colBoundary = *cols;
}

// The flags of a boolean or integer array of the grid's shape, row-major, OR-ed into cells.
void joinMask(const py::handle& object, const char* name, const RegGrid& grid,
              std::vector<std::uint8_t>& cells) {
  const py::module_ np = py::module_::import("numpy");
  const auto mask = py::reinterpret_borrow<py::array>(np.attr("asarray")(object));
  const char kind = mask.dtype().kind();
  if (kind != 'b' && kind != 'i' && kind != 'u') {
    throw py::type_error(std::string(name) +
                         " must be None, 'nan' or a boolean or integer array; got dtype " +
                         py::str(mask.dtype()).cast<std::string>());
  }
  if (mask.ndim() != 2 || mask.shape(0) != grid.rows || mask.shape(1) != grid.cols) {
    throw py::value_error(std::string(name) + " must have the field's shape (" +
                          std::to_string(grid.rows) + ", " + std::to_string(grid.cols) +
                          "); got shape " + shapeText(mask));
  }
  // not_equal(mask, 0) turns every nonzero integer into True. The uint8 C-ordered result holds one
  // byte per cell, at i * cols + j, the same order that readMask uses.
  const auto flags = py::array_t<std::uint8_t, py::array::c_style | py::array::forcecast>(
      np.attr("not_equal")(mask, 0));
  // The first mask sizes cells and fills it with zeros, while later masks of the same shape leave
  // it as it is; the flags are then OR-ed in, so mask [[0, 2]] joined with [[True, False]] gives
  // [1, 1].
  cells.resize(static_cast<std::size_t>(flags.size()), 0);
  const std::uint8_t* data = flags.data();
  for (std::size_t c = 0; c < cells.size(); ++c) cells[c] |= data[c] != 0 ? 1 : 0;
}

void readMask(const py::handle& mask, const RegGrid& grid, const std::vector<py::object>& joined,
              LicParameters& lic) {
  std::vector<std::uint8_t> cells;
  bool nonFinite = false;
  if (py::isinstance<py::str>(mask)) {
    if (mask.cast<std::string>() != "nan") {
      throw py::value_error("mask must be None, 'nan' or a boolean or integer array; got " +
                            reprText(mask));
    }
    nonFinite = true;
  } else if (!mask.is_none()) {
    joinMask(mask, "mask", grid, cells);
  }
  for (const py::object& arrayMask : joined)
    joinMask(arrayMask, "the masked arrays' mask", grid, cells);
  // 'nan' with no array mask is handed to the engine as its own non-finite mask, so no cells are
  // built.
  if (nonFinite && cells.empty()) {
    lic.mask = LicMask::kNonFinite;
    return;
  }
  // When cells is empty here, the mask is None and there are no masked arrays, so lic.mask keeps
  // its default.
  if (cells.empty() && mask.is_none() && joined.empty()) return;
  // cells was sized to the grid by joinMask, so the indexing below stays in range. This is why
  // licParameters reads the mask only after readFieldArrays has filled the vectors.
  if (nonFinite) {
    // The same cells the engine's own "nan" mask leaves out, beside the arrays' masks.
    for (int i = 0; i < grid.rows; ++i) {
      for (int j = 0; j < grid.cols; ++j) {
        const Vector3D& vector = grid.vectors[i][j];
        if (!std::isfinite(vector.x) || !std::isfinite(vector.y) || !std::isfinite(vector.z)) {
          cells[static_cast<std::size_t>(i) * static_cast<std::size_t>(grid.cols) +
                static_cast<std::size_t>(j)] = 1;
        }
      }
    }
  }
  lic.mask = LicMask::kCells;
  lic.maskCells = std::move(cells);
}

// The argument that sets what the engine's message is about, in front of it.
std::string withArgumentName(const std::string& message) {
  static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
      {"half-length", "half_length"},
      {"centres", "centres"},
      {"threshold", "threshold"},
      {"step", "step"},
      {"kernel", "kernel"},
      {"row boundary", "boundary"},
      {"column boundary", "boundary"},
      {"mask", "mask"},
      {"iterations", "iterations"}};
  for (const auto& [engine, name] : kNames) {
    // The space after the name keeps one word from matching the start of a longer word, so a
    // message starting "masked" does not get "mask: " in front.
    if (message.starts_with(engine) && message.size() > engine.size() &&
        message[engine.size()] == ' ') {
      return std::string(name) + ": " + message;
    }
  }
  return message;
}

}  // namespace

LicParameters licParameters(const LicArguments& arguments, const RegGrid& grid,
                            const std::vector<py::object>& joinedMasks) {
  LicParameters lic;
  // The kernel comes first because half_length=None takes its default from the weights: 21 weights
  // give 10, and 1 weight gives max(1, 0) = 1.
  readKernel(arguments.kernel, lic);
  if (!arguments.halfLength.is_none()) {
    lic.halfLength = intArgument(arguments.halfLength, "half_length");
  } else if (lic.kernel == LicKernelShape::kWeights) {
    lic.halfLength = std::max(1, static_cast<int>(lic.weights.size() / 2));
  }
  // None: the default, or the preset's.
  if (!arguments.centres.is_none()) lic.centres = intArgument(arguments.centres, "centres");
  if (!arguments.threshold.is_none()) {
    lic.threshold = intArgument(arguments.threshold, "threshold");
  }
  // step has no None case: None is not a numbers.Real and raises TypeError.
  lic.step = realArgument(arguments.step, "step");
  readBoundary(arguments.boundary, lic);
  readMask(arguments.mask, grid, joinedMasks, lic);
  const py::object numpyBool = py::module_::import("numpy").attr("bool_");
  // Unlike the integer arguments, headless must be a real bool; 1 and 0 are refused.
  if (!py::isinstance<py::bool_>(arguments.headless) &&
      !py::isinstance(arguments.headless, numpyBool)) {
    throw py::type_error("headless must be True or False; got " + typeName(arguments.headless));
  }
  lic.headless = py::bool_(arguments.headless).cast<bool>();
  lic.iterations = intArgument(arguments.iterations, "iterations");
  try {
    // Ranges are checked only here, once every field is set; the engine's std::invalid_argument
    // becomes ValueError with the keyword's name in front.
    validateLicParameters(lic, grid.rows, grid.cols);
  } catch (const std::invalid_argument& error) {
    throw py::value_error(withArgumentName(error.what()));
  }
  return lic;
}

}  // namespace fastlic::python
