#include "field_arrays.h"

#include <pybind11/numpy.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "fastlic/input/uniform_noise.h"

namespace py = pybind11;

namespace fastlic::python {

namespace {

constexpr long long kLargestSeed = 4294967295LL;
// Rows read together: enough that an array stored column by column is read whole cache lines at
// a time, few enough that the block of grid rows written stays in the cache.
constexpr int kBlockRows = 8;

// An argument as NumPy hands it over in native byte order, aligned, in the type its values are
// read as; the array itself when it already is one, so that float64 is read in place.
constexpr int kConvertFlags = static_cast<int>(py::array::forcecast) |
                              static_cast<int>(py::detail::npy_api::NPY_ARRAY_ALIGNED_);
template <typename T>
using Converted = py::array_t<T, kConvertFlags>;

// The type each dtype is read as: one that holds every value of it, so that the rules below
// (exact float64 values, whole numbers in int range) see the values as they were given.
using Source = std::variant<Converted<double>, Converted<long double>, Converted<int>,
                            Converted<std::int64_t>, Converted<std::uint64_t>>;

std::string shapeText(const py::array& a) { return py::str(a.attr("shape")).cast<std::string>(); }

std::string dtypeText(const py::array& a) { return py::str(a.dtype()).cast<std::string>(); }

std::string typeName(const py::handle& object) {
  return py::str(py::type::handle_of(object).attr("__name__")).cast<std::string>();
}

// numpy.asarray would drop the mask and hand over whatever lies under it (often a fill value
// such as 1e20). u's and v's masks join the LIC mask before they get here (unmaskFieldArrays); a
// texture's mask has no meaning, so a masked texture is refused.
void refuseMasked(const py::handle& object, const char* name) {
  const py::object masked = py::module_::import("numpy.ma").attr("MaskedArray");
  if (!py::isinstance(object, masked)) return;
  throw py::type_error(std::string(name) +
                       " is a masked array, whose mask fastlic does not take: fill the masked "
                       "cells with " +
                       name + ".filled(value), or pass " + name +
                       ".data to use the values under the mask");
}

// The argument as an ndarray; other array-likes (lists, scalars, objects with __array__) go
// through numpy.asarray, as NumPy's own functions take them.
py::array asArray(const py::handle& object, const char* name, const std::string& expected) {
  if (object.is_none()) {
    throw py::type_error(std::string(name) + " must be " + expected + ", not None");
  }
  refuseMasked(object, name);
  if (py::isinstance<py::array>(object)) return py::reinterpret_borrow<py::array>(object);
  return py::module_::import("numpy").attr("asarray")(object);
}

std::string convertedFrom(const py::handle& object) {
  return py::isinstance<py::array>(object) ? "" : " (converted from " + typeName(object) + ")";
}

bool holdsRealNumbers(const py::array& a) {
  const char kind = a.dtype().kind();
  return kind == 'f' || kind == 'i' || kind == 'u';
}

// A 2-D array of real numbers: floating point or integer; bool, complex, strings, objects and
// records are refused by their dtype before any value is looked at.
py::array realArray(const py::handle& object, const char* name) {
  py::array a = asArray(object, name, "a 2-D array of real numbers");
  if (!holdsRealNumbers(a)) {
    throw py::type_error(std::string(name) +
                         " must hold real numbers (a floating-point or integer dtype); got dtype " +
                         dtypeText(a) + convertedFrom(object));
  }
  if (a.ndim() != 2) {
    throw py::value_error(std::string(name) + " must be 2-D, indexed [row, column]; got " +
                          std::to_string(a.ndim()) + "-D shape " + shapeText(a) +
                          convertedFrom(object));
  }
  return a;
}

py::array textureArray(const py::handle& object, const py::array& like) {
  const std::string expected =
      "real numbers (integers within int range, or finite floating-point values)";
  py::array a = asArray(object, "texture", expected);
  if (!holdsRealNumbers(a)) {
    throw py::value_error("texture must hold " + expected + ", or be None; got dtype " +
                          dtypeText(a) + convertedFrom(object));
  }
  if (a.ndim() != 2 || a.shape(0) != like.shape(0) || a.shape(1) != like.shape(1)) {
    throw py::value_error("texture must have the shape of u and v, " + shapeText(like) +
                          "; got shape " + shapeText(a) + convertedFrom(object));
  }
  return a;
}

// Called once the shapes are checked, since NumPy copies the array when its dtype, byte order or
// alignment differs. Python code run since the checks (a seed's __index__, an array-like's
// __array__) could have resized the array, so its shape is checked again; from here to the end
// of the reading no Python code runs and the lock is kept.
Source sourceOf(const py::array& checked, const char* name, py::ssize_t rows, py::ssize_t cols) {
  const auto changed = [name] {
    return py::value_error(std::string(name) +
                           " changed its shape or dtype while the arguments were read");
  };
  // Assigning to .dtype changes an array's kind in place.
  if (!holdsRealNumbers(checked)) throw changed();
  const auto convert = [&checked]() -> Source {
    const py::ssize_t size = checked.dtype().itemsize();
    switch (checked.dtype().kind()) {
      case 'f':
        if (size <= 8) return Converted<double>(checked);
        return Converted<long double>(checked);
      case 'i':
        if (size <= 4) return Converted<int>(checked);
        return Converted<std::int64_t>(checked);
      default:  // 'u', the only kind left after the checks
        if (size <= 2) return Converted<int>(checked);
        return Converted<std::uint64_t>(checked);
    }
  };
  Source source = convert();
  std::visit(
      [&](const auto& a) {
        if (a.ndim() != 2 || a.shape(0) != rows || a.shape(1) != cols) throw changed();
      },
      source);
  return source;
}

// Rows i0 .. i0 + count - 1 of a, each value through store(i, j, value). The walk follows
// whichever axis lies closer together in memory, so that a Fortran-ordered or transposed array is
// read a cache line at a time as well.
template <typename T, typename Store>
void walkRows(const Converted<T>& a, int i0, int count, int cols, Store store) {
  const auto cells = a.template unchecked<2>();
  if (std::abs(a.strides(0)) < std::abs(a.strides(1))) {
    for (int j = 0; j < cols; ++j)
      for (int i = i0; i < i0 + count; ++i) store(i, j, cells(i, j));
  } else {
    for (int i = i0; i < i0 + count; ++i)
      for (int j = 0; j < cols; ++j) store(i, j, cells(i, j));
  }
}

std::string cellText(const char* name, int i, int j) {
  return std::string(name) + "[" + std::to_string(i) + ", " + std::to_string(j) + "]";
}

std::string numberText(long double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.21Lg", value);
  return text;
}

std::string numberText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

template <typename T>
std::string numberText(T value) {
  return std::to_string(value);
}

bool exactDouble(double x, double& d) {
  d = x;
  return true;
}

bool exactDouble(int x, double& d) {
  d = x;
  return true;
}

bool exactDouble(std::int64_t x, double& d) {
  d = static_cast<double>(x);
  // 2^63 is the one rounded value that does not convert back.
  return d < 9223372036854775808.0 && static_cast<std::int64_t>(d) == x;
}

bool exactDouble(std::uint64_t x, double& d) {
  d = static_cast<double>(x);
  return d < 18446744073709551616.0 && static_cast<std::uint64_t>(d) == x;
}

bool exactDouble(long double x, double& d) {
  if (std::isnan(x)) {
    d = std::copysign(std::numeric_limits<double>::quiet_NaN(), std::signbit(x) ? -1.0 : 1.0);
    return true;
  }
  if (!std::isinf(x) && !(std::fabs(x) <= std::numeric_limits<double>::max())) return false;
  d = static_cast<double>(x);
  return static_cast<long double>(d) == x;
}

// Written so that NaN fails the comparisons.
template <typename T>
bool wholeInt(T x, int& out) {
  if constexpr (std::is_same_v<T, int>) {
    // Every int is one.
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!(x >= -2147483648.0L && x <= 2147483647.0L) || x != std::trunc(x)) return false;
  } else if constexpr (std::is_signed_v<T>) {
    if (x < std::numeric_limits<int>::min() || x > std::numeric_limits<int>::max()) return false;
  } else {
    if (x > static_cast<unsigned>(std::numeric_limits<int>::max())) return false;
  }
  out = static_cast<int>(x);
  return true;
}

// Rows i0 .. i0 + count - 1 of one field component into the grid's vectors, each value its exact
// float64 value. The grid's x runs down the rows, which is v; its y across the columns, which is
// u.
void readComponentRows(const Source& source, const char* name, double Vector3D::*component,
                       RegGrid& grid, int i0, int count) {
  std::visit(
      [&](const auto& a) {
        walkRows(a, i0, count, grid.cols, [&](int i, int j, auto value) {
          double exact = 0.0;
          if (!exactDouble(value, exact)) {
            throw py::value_error(cellText(name, i, j) + " = " + numberText(value) +
                                  " has no exact float64 value; convert the array with "
                                  ".astype(numpy.float64) if rounding it is acceptable");
          }
          grid.vectors[i][j].*component = exact;
        });
      },
      source);
}

// Integer dtypes fill the texture plane as whole numbers within int, as the runner's integer files
// do; floating-point ones are sampled as they are, from the grid's realTexture.
void readTextureRows(const Source& source, RegGrid& grid, int i0, int count) {
  std::visit(
      [&](const auto& a) {
        walkRows(a, i0, count, grid.cols, [&](int i, int j, auto value) {
          if constexpr (std::is_floating_point_v<decltype(value)>) {
            double exact = 0.0;
            if (!std::isfinite(value)) {
              throw py::value_error("texture must hold finite values; " +
                                    cellText("texture", i, j) + " is " + numberText(value));
            }
            if (!exactDouble(value, exact)) {
              throw py::value_error(cellText("texture", i, j) + " = " + numberText(value) +
                                    " has no exact float64 value; convert the array with "
                                    ".astype(numpy.float64) if rounding it is acceptable");
            }
            grid.realTexture[i][j] = exact;
          } else if (!wholeInt(value, grid.texture[i][j])) {
            throw py::value_error(
                "texture must hold whole numbers within -2147483648..2147483647 when its dtype "
                "is an integer one (a floating-point texture is sampled as it is); " +
                cellText("texture", i, j) + " is " + numberText(value));
          }
        });
      },
      source);
}

bool holdsFloatingPoint(const Source& source) {
  return std::holds_alternative<Converted<double>>(source) ||
         std::holds_alternative<Converted<long double>>(source);
}

}  // namespace

UnmaskedField unmaskFieldArrays(const py::handle& u, const py::handle& v) {
  const py::module_ ma = py::module_::import("numpy.ma");
  const py::object maskedArray = ma.attr("MaskedArray");
  const py::object noMask = ma.attr("nomask");
  UnmaskedField field{
      py::reinterpret_borrow<py::object>(u), py::reinterpret_borrow<py::object>(v), {}};
  for (py::object* array : {&field.u, &field.v}) {
    if (!py::isinstance(*array, maskedArray)) continue;
    // Without a mask of its own (nomask) a masked array is its data.
    if (!ma.attr("getmask")(*array).is(noMask)) {
      field.masks.push_back(ma.attr("getmaskarray")(*array));
    }
    // The values under the mask are no data: zero vectors, whatever fill value lies there.
    *array = ma.attr("filled")(*array, 0);
  }
  return field;
}

long long integerArgument(const py::handle& object, const std::string& expected) {
  PyObject* index = PyNumber_Index(object.ptr());
  if (index == nullptr) {
    // Only "not an integer" is ours to explain; anything else an __index__ raised goes on.
    if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw py::error_already_set();
    PyErr_Clear();
    throw py::type_error(expected + "; got " + typeName(object));
  }
  const auto owned = py::reinterpret_steal<py::object>(index);
  int overflow = 0;
  const long long value = PyLong_AsLongLongAndOverflow(index, &overflow);
  if (value == -1 && PyErr_Occurred() != nullptr) throw py::error_already_set();
  if (overflow != 0) throw py::value_error(expected + "; got one beyond the range of 64 bits");
  return value;
}

std::unique_ptr<RegGrid> readFieldArrays(const py::handle& u, const py::handle& v,
                                         const py::handle& texture, const py::handle& seed) {
  const py::array uChecked = realArray(u, "u");
  const py::array vChecked = realArray(v, "v");
  if (uChecked.shape(0) != vChecked.shape(0) || uChecked.shape(1) != vChecked.shape(1)) {
    throw py::value_error("u and v must have the same shape; got u " + shapeText(uChecked) +
                          " and v " + shapeText(vChecked));
  }
  const py::ssize_t rows = uChecked.shape(0);
  const py::ssize_t cols = uChecked.shape(1);
  std::optional<py::array> textureChecked;
  if (!texture.is_none()) textureChecked = textureArray(texture, uChecked);
  const std::string seedExpected = "seed must be an integer in 0..4294967295";
  const long long seedNumber = integerArgument(seed, seedExpected);
  if (seedNumber < 0 || seedNumber > kLargestSeed) {
    throw py::value_error(seedExpected + "; got " + std::to_string(seedNumber));
  }

  if (rows < 1 || cols < 1) {
    throw py::value_error("u and v must have at least one row and one column; got shape " +
                          shapeText(uChecked));
  }
  if (!RegGrid::fits(rows, cols)) {
    throw py::value_error("a field of shape " + shapeText(uChecked) +
                          " is too large: with a margin of " +
                          std::to_string(RegGrid::kIndexMargin) +
                          " cells on every side, the engine indexes at most 2147483647 cells");
  }

  std::unique_ptr<RegGrid> grid;
  try {
    grid = std::make_unique<RegGrid>(static_cast<int>(rows), static_cast<int>(cols));
  } catch (const std::bad_alloc&) {
    raiseMemoryError("not enough memory for the grid of a field of shape " + shapeText(uChecked));
  }

  const Source uSource = sourceOf(uChecked, "u", rows, cols);
  const Source vSource = sourceOf(vChecked, "v", rows, cols);
  std::optional<Source> textureSource;
  if (textureChecked) textureSource = sourceOf(*textureChecked, "texture", rows, cols);
  if (textureSource && holdsFloatingPoint(*textureSource)) {
    try {
      grid->useRealTexture();
    } catch (const std::bad_alloc&) {
      raiseMemoryError("not enough memory for the texture of a field of shape " +
                       shapeText(uChecked));
    }
  }

  // A few rows of every argument at a time, so that the grid's rows are written while they are in
  // the cache, whichever order the arrays are stored in.
  for (int i0 = 0; i0 < grid->rows; i0 += kBlockRows) {
    const int count = std::min(kBlockRows, grid->rows - i0);
    readComponentRows(uSource, "u", &Vector3D::y, *grid, i0, count);
    readComponentRows(vSource, "v", &Vector3D::x, *grid, i0, count);
    if (textureSource) readTextureRows(*textureSource, *grid, i0, count);
  }
  if (!textureSource) {
    // After the arrays are read, since other threads may resize them once the lock is released.
    py::gil_scoped_release unlocked;
    fillUniformNoise(*grid, static_cast<std::uint32_t>(seedNumber));
  }
  return grid;
}

void raiseMemoryError(const std::string& message) {
  PyErr_SetString(PyExc_MemoryError, message.c_str());
  throw py::error_already_set();
}

}  // namespace fastlic::python
