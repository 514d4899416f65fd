#include "field_arrays.h"

#include <pybind11/numpy.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "input/uniform_noise.h"

namespace py = pybind11;

namespace fastlic::python {

namespace {

constexpr long long kLargestSeed = 4294967295LL;
// Rows read together: enough that an array stored column by column is read whole cache lines at
// a time, few enough that the block stays in the cache.
constexpr int kBlockRows = 8;

// The element types read directly. Every other dtype accepted is first turned by NumPy into one
// of these without changing a value.
enum class Element {
  kFloat32,
  kFloat64,
  kLongDouble,
  kInt8,
  kInt16,
  kInt32,
  kInt64,
  kUInt8,
  kUInt16,
  kUInt32,
  kUInt64,
};

// One checked 2-D array and how to walk it. Strides are in bytes and may be negative or zero.
struct ArrayView {
  py::array array;  // keeps the memory alive
  const char* name;
  const char* data;
  py::ssize_t rowStride;
  py::ssize_t colStride;
  Element element;
};

std::string shapeText(const py::array& a) { return py::str(a.attr("shape")).cast<std::string>(); }

std::string dtypeText(const py::array& a) { return py::str(a.dtype()).cast<std::string>(); }

std::string typeName(const py::handle& object) {
  return py::str(py::type::handle_of(object).attr("__name__")).cast<std::string>();
}

// The argument as an ndarray; other array-likes (lists, scalars, objects with __array__) go
// through numpy.asarray, as NumPy's own functions take them.
py::array asArray(const py::handle& object, const char* name, const std::string& expected) {
  if (object.is_none()) {
    throw py::type_error(std::string(name) + " must be " + expected + ", not None");
  }
  if (py::isinstance<py::array>(object)) return py::reinterpret_borrow<py::array>(object);
  return py::module_::import("numpy").attr("asarray")(object);
}

std::string convertedFrom(const py::handle& object) {
  return py::isinstance<py::array>(object) ? "" : " (converted from " + typeName(object) + ")";
}

// A 2-D array of real numbers: floating point or integer; bool, complex, strings, objects and
// records are refused by their dtype before any value is looked at.
py::array realArray(const py::handle& object, const char* name) {
  const std::string expected = "a 2-D array of real numbers";
  py::array a = asArray(object, name, expected);
  const char kind = a.dtype().kind();
  if (kind != 'f' && kind != 'i' && kind != 'u') {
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
      "whole numbers within int range (an integer array, or a float array of whole numbers)";
  py::array a = asArray(object, "texture", expected);
  const char kind = a.dtype().kind();
  if (kind != 'f' && kind != 'i' && kind != 'u') {
    throw py::value_error("texture must hold " + expected + ", or be None; got dtype " +
                          dtypeText(a) + convertedFrom(object));
  }
  if (a.ndim() != 2 || a.shape(0) != like.shape(0) || a.shape(1) != like.shape(1)) {
    throw py::value_error("texture must have the shape of u and v, " + shapeText(like) +
                          "; got shape " + shapeText(a) + convertedFrom(object));
  }
  return a;
}

std::uint32_t seedValue(const py::handle& seed) {
  const std::string expected = "seed must be an integer in 0..4294967295";
  PyObject* index = PyNumber_Index(seed.ptr());
  if (index == nullptr) {
    // Only "not an integer" is ours to explain; anything else an __index__ raised goes on.
    if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw py::error_already_set();
    PyErr_Clear();
    throw py::type_error(expected + "; got " + typeName(seed));
  }
  const auto owned = py::reinterpret_steal<py::object>(index);
  int overflow = 0;
  const long long value = PyLong_AsLongLongAndOverflow(index, &overflow);
  if (value == -1 && PyErr_Occurred() != nullptr) throw py::error_already_set();
  if (overflow != 0) throw py::value_error(expected + "; got one beyond the range of 64 bits");
  if (value < 0 || value > kLargestSeed) {
    throw py::value_error(expected + "; got " + std::to_string(value));
  }
  return static_cast<std::uint32_t>(value);
}

// Arrays in the other byte order, and half floats, which C++ has no type for, are converted by
// NumPy to native arrays holding the same values. Called only after the shapes are checked, since
// it may copy the array.
py::array withNativeElements(py::array a) {
  const py::object converted = py::module_::import("numpy").attr("asarray");
  if (!a.dtype().attr("isnative").cast<bool>()) {
    a = converted(a, a.dtype().attr("newbyteorder")("="));
  }
  if (a.dtype().kind() == 'f' && a.dtype().itemsize() == 2) a = converted(a, "float64");
  return a;
}

Element elementOf(const py::array& a, const char* name) {
  const py::ssize_t size = a.dtype().itemsize();
  switch (a.dtype().kind()) {
    case 'f':
      if (size == 4) return Element::kFloat32;
      if (size == 8) return Element::kFloat64;
      if (size == static_cast<py::ssize_t>(sizeof(long double))) return Element::kLongDouble;
      break;
    case 'i':
      if (size == 1) return Element::kInt8;
      if (size == 2) return Element::kInt16;
      if (size == 4) return Element::kInt32;
      if (size == 8) return Element::kInt64;
      break;
    case 'u':
      if (size == 1) return Element::kUInt8;
      if (size == 2) return Element::kUInt16;
      if (size == 4) return Element::kUInt32;
      if (size == 8) return Element::kUInt64;
      break;
    default:
      break;
  }
  throw py::type_error(std::string(name) + ": dtype " + dtypeText(a) + " is not supported");
}

// The view through which the cells are read. Python code run since the checks (a seed's
// __index__, an array-like's __array__) could have resized the array, so its shape is checked
// again; from here to the end of the reading no Python code runs and the lock is kept.
ArrayView viewOf(const py::array& checked, const char* name, py::ssize_t rows, py::ssize_t cols) {
  ArrayView view{withNativeElements(checked), name, nullptr, 0, 0, Element::kFloat64};
  if (view.array.ndim() != 2 || view.array.shape(0) != rows || view.array.shape(1) != cols) {
    throw py::value_error(std::string(name) + " changed its shape while the arguments were read");
  }
  view.data = static_cast<const char*>(view.array.data());
  view.rowStride = view.array.strides(0);
  view.colStride = view.array.strides(1);
  view.element = elementOf(view.array, name);
  return view;
}

bool isPackedDoubles(const ArrayView& a) {
  return a.element == Element::kFloat64 && a.colStride == sizeof(double);
}

// memcpy, because NumPy arrays need not be aligned for their element type.
template <typename T>
T load(const char* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

std::string cellText(const ArrayView& a, int i, int j) {
  return std::string(a.name) + "[" + std::to_string(i) + ", " + std::to_string(j) + "]";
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

std::string numberText(float value) { return numberText(static_cast<double>(value)); }

template <typename T>
std::string numberText(T value) {
  return std::to_string(value);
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

// Rows i0 .. i0 + count - 1 of a into out, one after another, each value through
// convert(value, i, j). The walk follows whichever axis lies closer together in memory, so that a
// Fortran-ordered or transposed array is read a cache line at a time as well.
template <typename T, typename Out, typename Convert>
void copyRows(const ArrayView& a, int i0, int count, int cols, Out* out, Convert convert) {
  const char* first = a.data + i0 * a.rowStride;
  if (std::abs(a.rowStride) < std::abs(a.colStride)) {
    for (int j = 0; j < cols; ++j) {
      const char* column = first + j * a.colStride;
      for (int k = 0; k < count; ++k) {
        out[k * cols + j] = convert(load<T>(column + k * a.rowStride), i0 + k, j);
      }
    }
  } else {
    for (int k = 0; k < count; ++k) {
      const char* row = first + k * a.rowStride;
      for (int j = 0; j < cols; ++j) {
        out[k * cols + j] = convert(load<T>(row + j * a.colStride), i0 + k, j);
      }
    }
  }
}

template <typename T>
void copyExactRows(const ArrayView& a, int i0, int count, int cols, double* out) {
  copyRows<T>(a, i0, count, cols, out,
              [](T value, int, int) { return static_cast<double>(value); });
}

template <typename T>
void copyCheckedRows(const ArrayView& a, int i0, int count, int cols, double* out) {
  copyRows<T>(a, i0, count, cols, out, [&a](T value, int i, int j) {
    double exact = 0.0;
    if (!exactDouble(value, exact)) {
      throw py::value_error(cellText(a, i, j) + " = " + numberText(value) +
                            " has no exact float64 value; convert the array with "
                            ".astype(numpy.float64) if rounding it is acceptable");
    }
    return exact;
  });
}

// Rows i0 .. i0 + count - 1 of a real array as doubles, each the exact value of its element.
void readRealRows(const ArrayView& a, int i0, int count, int cols, double* out) {
  switch (a.element) {
    case Element::kFloat32:
      return copyExactRows<float>(a, i0, count, cols, out);
    case Element::kFloat64:
      return copyExactRows<double>(a, i0, count, cols, out);
    case Element::kLongDouble:
      return copyCheckedRows<long double>(a, i0, count, cols, out);
    case Element::kInt8:
      return copyExactRows<std::int8_t>(a, i0, count, cols, out);
    case Element::kInt16:
      return copyExactRows<std::int16_t>(a, i0, count, cols, out);
    case Element::kInt32:
      return copyExactRows<std::int32_t>(a, i0, count, cols, out);
    case Element::kInt64:
      return copyCheckedRows<std::int64_t>(a, i0, count, cols, out);
    case Element::kUInt8:
      return copyExactRows<std::uint8_t>(a, i0, count, cols, out);
    case Element::kUInt16:
      return copyExactRows<std::uint16_t>(a, i0, count, cols, out);
    case Element::kUInt32:
      return copyExactRows<std::uint32_t>(a, i0, count, cols, out);
    case Element::kUInt64:
      return copyCheckedRows<std::uint64_t>(a, i0, count, cols, out);
  }
}

// Written so that NaN fails the comparisons.
template <typename T>
bool wholeInt(T x, int& out) {
  if constexpr (std::is_floating_point_v<T>) {
    using Wide = std::conditional_t<std::is_same_v<T, long double>, long double, double>;
    const Wide wide = x;
    if (!(wide >= -2147483648.0 && wide <= 2147483647.0) || wide != std::trunc(wide)) return false;
    out = static_cast<int>(wide);
    return true;
  } else if constexpr (std::is_signed_v<T>) {
    if (x < std::numeric_limits<int>::min() || x > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(x);
    return true;
  } else {
    if (x > static_cast<unsigned>(std::numeric_limits<int>::max())) return false;
    out = static_cast<int>(x);
    return true;
  }
}

template <typename T>
void copyTextureRows(const ArrayView& a, int i0, int count, int cols, int* out) {
  copyRows<T>(a, i0, count, cols, out, [&a](T value, int i, int j) {
    int whole = 0;
    if (!wholeInt(value, whole)) {
      throw py::value_error(
          "texture must hold whole numbers within -2147483648..2147483647 (an integer array, or "
          "a float array of whole numbers); " +
          cellText(a, i, j) + " is " + numberText(value));
    }
    return whole;
  });
}

// Rows i0 .. i0 + count - 1 of a texture array as ints.
void readTextureRows(const ArrayView& a, int i0, int count, int cols, int* out) {
  switch (a.element) {
    case Element::kFloat32:
      return copyTextureRows<float>(a, i0, count, cols, out);
    case Element::kFloat64:
      return copyTextureRows<double>(a, i0, count, cols, out);
    case Element::kLongDouble:
      return copyTextureRows<long double>(a, i0, count, cols, out);
    case Element::kInt8:
      return copyTextureRows<std::int8_t>(a, i0, count, cols, out);
    case Element::kInt16:
      return copyTextureRows<std::int16_t>(a, i0, count, cols, out);
    case Element::kInt32:
      return copyTextureRows<std::int32_t>(a, i0, count, cols, out);
    case Element::kInt64:
      return copyTextureRows<std::int64_t>(a, i0, count, cols, out);
    case Element::kUInt8:
      return copyTextureRows<std::uint8_t>(a, i0, count, cols, out);
    case Element::kUInt16:
      return copyTextureRows<std::uint16_t>(a, i0, count, cols, out);
    case Element::kUInt32:
      return copyTextureRows<std::uint32_t>(a, i0, count, cols, out);
    case Element::kUInt64:
      return copyTextureRows<std::uint64_t>(a, i0, count, cols, out);
  }
}

}  // namespace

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
  const std::uint32_t seedNumber = seedValue(seed);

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

  const ArrayView uView = viewOf(uChecked, "u", rows, cols);
  const ArrayView vView = viewOf(vChecked, "v", rows, cols);
  std::optional<ArrayView> textureView;
  if (textureChecked) textureView = viewOf(*textureChecked, "texture", rows, cols);

  std::unique_ptr<RegGrid> grid;
  try {
    grid = std::make_unique<RegGrid>(static_cast<int>(rows), static_cast<int>(cols));
  } catch (const std::bad_alloc&) {
    raiseMemoryError("not enough memory for the grid of a field of shape " + shapeText(uChecked));
  }

  // A few rows of each component at a time, so that the grid's vectors are written in one pass
  // and arrays in either order are read along their memory; float64 rows stored element after
  // element, the usual case, are read in place.
  const bool packedRows = isPackedDoubles(uView) && isPackedDoubles(vView);
  const std::size_t blockCells = static_cast<std::size_t>(kBlockRows) * grid->cols;
  std::vector<double> uBlock(packedRows ? 0 : blockCells);
  std::vector<double> vBlock(packedRows ? 0 : blockCells);
  for (int i0 = 0; i0 < grid->rows; i0 += kBlockRows) {
    const int count = std::min(kBlockRows, grid->rows - i0);
    if (!packedRows) {
      readRealRows(uView, i0, count, grid->cols, uBlock.data());
      readRealRows(vView, i0, count, grid->cols, vBlock.data());
    }
    for (int k = 0; k < count; ++k) {
      const int i = i0 + k;
      Vector3D* vectors = grid->vectors[i];
      // The grid's x runs down the rows, which is v; its y across the columns, which is u.
      if (packedRows) {
        const char* uAt = uView.data + i * uView.rowStride;
        const char* vAt = vView.data + i * vView.rowStride;
        for (int j = 0; j < grid->cols; ++j) {
          vectors[j] = Vector3D{load<double>(vAt + j * sizeof(double)),
                                load<double>(uAt + j * sizeof(double)), 0.0};
        }
      } else {
        const double* u = uBlock.data() + static_cast<std::size_t>(k) * grid->cols;
        const double* v = vBlock.data() + static_cast<std::size_t>(k) * grid->cols;
        for (int j = 0; j < grid->cols; ++j) vectors[j] = Vector3D{v[j], u[j], 0.0};
      }
    }
    // The grid's rows lie one after another, so the block's rows are one run of memory.
    if (textureView) readTextureRows(*textureView, i0, count, grid->cols, grid->texture[i0]);
  }
  if (!textureView) {
    // After the arrays are read, since other threads may resize them once the lock is released.
    py::gil_scoped_release unlocked;
    fillUniformNoise(*grid, seedNumber);
  }
  return grid;
}

void raiseMemoryError(const std::string& message) {
  PyErr_SetString(PyExc_MemoryError, message.c_str());
  throw py::error_already_set();
}

}  // namespace fastlic::python
