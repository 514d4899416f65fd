/*
 * Turns the Python colouring keywords into ColoringOptions, one reader per keyword, each writing
 * only its own fields of the options it is handed and raising TypeError for a wrong kind of object
 * or ValueError for a wrong spelling, shape or range. coloringArguments starts from default
 * options and runs the readers one keyword after another, so the first bad keyword stops the call;
 * contrastArgument runs the contrast reader alone. Numbers and arrays pass through shared helpers
 * that refuse bools and non-real dtypes. withColoringKeyword rewrites engine messages so that they
 * name the Python keyword.
 */
#include "coloring_arguments.h"

#include <pybind11/numpy.h>

#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>

namespace py = pybind11;

namespace fastlic::python {

namespace {

std::string typeName(const py::handle& object) {
  return py::str(py::type::handle_of(object).attr("__name__")).cast<std::string>();
}

std::string shown(const py::handle& object) { return py::repr(object).cast<std::string>(); }

// Bool is refused first because Python's bool subclasses int and so counts as numbers.Real;
// without this, True would pass as 1.0.
bool isRealNumber(const py::handle& object) {
  if (py::isinstance<py::bool_>(object)) return false;
  const py::module_ numbers = py::module_::import("numbers");
  return py::isinstance(object, numbers.attr("Real")) ||
         py::isinstance(object, py::module_::import("numpy").attr("floating")) ||
         py::isinstance(object, py::module_::import("numpy").attr("integer"));
}

double realNumber(const py::handle& object, const char* name, const char* expected) {
  if (!isRealNumber(object)) {
    throw py::type_error(std::string(name) + " must be " + expected + "; got " + typeName(object));
  }
  // The value goes through Python's float(), so a NumPy integer 3 becomes 3.0.
  return py::float_(py::reinterpret_borrow<py::object>(object)).cast<double>();
}

// Only Python or NumPy bools pass; 0 and 1 are refused rather than read as truth values.
bool truthValue(const py::handle& object, const char* name) {
  if (py::isinstance<py::bool_>(object) ||
      py::isinstance(object, py::module_::import("numpy").attr("bool_"))) {
    return object.cast<bool>();
  }
  throw py::type_error(std::string(name) + " must be True or False; got " + typeName(object));
}

// A real array as float64 in C order, with a masked array's masked cells as NaN.
py::array_t<double, py::array::c_style> realValues(const py::handle& object, const char* name,
                                                   const char* expected) {
  const py::module_ numpy = py::module_::import("numpy");
  py::object values = py::reinterpret_borrow<py::object>(object);
  // The array is cast to float64 before filling, so an integer masked array can hold NaN in its
  // masked cells.
  if (py::isinstance(object, numpy.attr("ma").attr("MaskedArray"))) {
    values = numpy.attr("ma").attr("filled")(object.attr("astype")("float64"), NAN);
  }
  const py::array given = numpy.attr("asarray")(values);
  const char kind = given.dtype().kind();
  // Kinds f, i and u are float, signed and unsigned integer; bool ('b') and complex ('c') arrays
  // are refused.
  if (kind != 'f' && kind != 'i' && kind != 'u') {
    throw py::type_error(std::string(name) + " must be " + expected +
                         " of real numbers; got dtype " +
                         py::str(given.dtype()).cast<std::string>());
  }
  // The result is float64 in C order, so callers can read data() as flat rows, three values per
  // row for an (n, 3) array.
  return numpy.attr("ascontiguousarray")(given, "float64");
}

std::string shapeText(const py::array& a) { return py::str(a.attr("shape")).cast<std::string>(); }

void readColor(const py::handle& color, long long rows, long long cols, ColoringOptions& options) {
  const char* expected = "\"magnitude\", \"none\" or an array of the field's shape";
  if (py::isinstance<py::str>(color)) {
    const auto name = color.cast<std::string>();
    // "magnitude" leaves options.color as the options already had it.
    if (name == "magnitude") return;
    if (name == "none") {
      options.color = ColorSource::kNone;
      return;
    }
    throw py::value_error(std::string("color must be ") + expected + "; got '" + name + "'");
  }
  if (color.is_none())
    throw py::type_error(std::string("color must be ") + expected + ", not None");
  const auto values = realValues(color, "color", "an array");
  // A transposed array fails here unless the field is square, e.g. shape (3, 2) against a 2 x 3
  // field.
  if (values.ndim() != 2 || values.shape(0) != rows || values.shape(1) != cols) {
    throw py::value_error("color: shape " + shapeText(values) + " differs from the field's (" +
                          std::to_string(rows) + ", " + std::to_string(cols) + ")");
  }
  options.color = ColorSource::kScalar;
  // The rows x cols values are copied row by row into options.scalar.
  options.scalar.assign(values.data(), values.data() + values.size());
}

void readColormap(const py::handle& cmap, ColoringOptions& options) {
  if (py::isinstance<py::str>(cmap)) {
    options.colormap = cmap.cast<std::string>();
    return;
  }
  if (cmap.is_none()) {
    throw py::type_error(
        "cmap must be a colour map's name or an (n, 3) array of RGB points, not None");
  }
  const auto points = realValues(cmap, "cmap", "a colour map's name or an (n, 3) array");
  if (points.ndim() != 2 || points.shape(1) != 3) {
    throw py::value_error(
        "cmap: an array of control points has shape (n, 3), red, green and blue "
        "on 0 to 255; got shape " +
        shapeText(points));
  }
  if (points.shape(0) < 2) {
    // Left empty, the points would fall back to the classic map without a word.
    throw py::value_error("cmap: a colour map of control points needs at least 2 points; got " +
                          std::to_string(points.shape(0)));
  }
  // Row k's red, green and blue sit at value[0..2] after k steps of three, which holds because
  // realValues made the array contiguous.
  const double* value = points.data();
  for (py::ssize_t k = 0; k < points.shape(0); ++k, value += 3) {
    options.colormapPoints.push_back({value[0], value[1], value[2]});
  }
}

void readContrast(const py::handle& contrast, ColoringOptions& options) {
  const char* expected =
      "contrast must be \"none\", \"stretch\", \"stretch:P\", (\"stretch\", P) or \"equalize\"";
  // The tuple form ("stretch", P) is read here without parseContrast; a list is not a tuple and
  // falls to the TypeError below.
  if (py::isinstance<py::tuple>(contrast)) {
    const auto pair = contrast.cast<py::tuple>();
    if (pair.size() != 2 || !py::isinstance<py::str>(pair[0]) ||
        pair[0].cast<std::string>() != "stretch") {
      throw py::value_error(std::string(expected) + "; got " + shown(contrast));
    }
    options.contrast = Contrast::kStretch;
    options.stretchPercent = realNumber(pair[1], "contrast", "(\"stretch\", P) with P a number");
    return;
  }
  if (!py::isinstance<py::str>(contrast)) {
    throw py::type_error(std::string(expected) + "; got " + typeName(contrast));
  }
  try {
    // The parser's invalid_argument becomes a ValueError, with the accepted spellings appended.
    parseContrast(contrast.cast<std::string>(), options);
  } catch (const std::invalid_argument& error) {
    throw py::value_error(std::string(error.what()) + "; " + expected);
  }
}

void readAlpha(const py::handle& alpha, ColoringOptions& options) {
  if (py::isinstance<py::str>(alpha)) {
    const auto mode = alpha.cast<std::string>();
    if (mode == "intensity") {
      options.alpha = AlphaMode::kIntensity;
      return;
    }
    throw py::value_error("alpha must be False, True or \"intensity\"; got '" + mode + "'");
  }
  // Strings were dealt with above, so only bools remain; False leaves alpha as it was.
  if (!py::isinstance<py::bool_>(alpha)) {
    throw py::type_error("alpha must be False, True or \"intensity\"; got " + typeName(alpha));
  }
  if (alpha.cast<bool>()) options.alpha = AlphaMode::kBackground;
}

void readBackground(const py::handle& background, ColoringOptions& options) {
  const std::string expected = "background must be (r, g, b), three integers 0 to 255";
  // A string is itself a sequence and is refused first; "abc" would otherwise pass as three
  // channels.
  if (py::isinstance<py::str>(background) || !py::isinstance<py::sequence>(background)) {
    throw py::type_error(expected + "; got " + typeName(background));
  }
  const auto channels = background.cast<py::sequence>();
  if (channels.size() != 3) throw py::value_error(expected + "; got " + shown(background));
  for (std::size_t k = 0; k < 3; ++k) {
    const py::object channel = channels[k];
    const py::module_ numpy = py::module_::import("numpy");
    // Bools are refused because they are ints; NumPy integer scalars are accepted alongside Python
    // ints.
    if (py::isinstance<py::bool_>(channel) ||
        !(py::isinstance<py::int_>(channel) || py::isinstance(channel, numpy.attr("integer")))) {
      throw py::type_error(expected + "; got " + shown(background));
    }
    const auto value = py::int_(py::reinterpret_borrow<py::object>(channel)).cast<long long>();
    // E.g. 256 or -1 raises ValueError, so the cast below never wraps.
    if (value < 0 || value > 255) throw py::value_error(expected + "; got " + shown(background));
    options.background[k] = static_cast<std::uint8_t>(value);
  }
}

}  // namespace

ColoringOptions contrastArgument(const py::handle& contrast) {
  ColoringOptions options;
  readContrast(contrast, options);
  return options;
}

ColoringOptions coloringArguments(const py::dict& arguments, long long rows, long long cols) {
  ColoringOptions options;
  readColor(arguments["color"], rows, cols, options);
  readColormap(arguments["cmap"], options);
  // vmin and vmax share one loop through pointers to their fields; None leaves that bound as it
  // was.
  for (const auto& [key, bound] : {std::pair{"vmin", &options.vmin}, {"vmax", &options.vmax}}) {
    const py::object value = arguments[key];
    if (!value.is_none()) *bound = realNumber(value, key, "a number or None");
  }
  options.logScale = truthValue(arguments["log"], "log");
  options.centered = truthValue(arguments["centered"], "centered");
  readContrast(arguments["contrast"], options);
  // Only the type of floor is checked; whether it lies from 0 to 1 is left to the engine.
  options.floor = realNumber(arguments["floor"], "floor", "a number from 0 to 1");
  readAlpha(arguments["alpha"], options);
  readBackground(arguments["background"], options);
  return options;
}

// E.g. "colormap: cannot read a file of control points" becomes "cmap: cannot read an (n, 3) array
// of RGB points"; only the first match is replaced, and any message without the prefix comes back
// unchanged.
std::string withColoringKeyword(const std::string& message) {
  constexpr std::string_view kEngineName = "colormap:";
  if (!message.starts_with(kEngineName)) return message;
  std::string text = "cmap:" + message.substr(kEngineName.size());
  constexpr std::string_view kFile = "a file of control points";
  if (const std::size_t at = text.find(kFile); at != std::string::npos) {
    text.replace(at, kFile.size(), "an (n, 3) array of RGB points");
  }
  return text;
}

}  // namespace fastlic::python
