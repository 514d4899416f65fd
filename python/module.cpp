// The Python module fastlic: NumPy arrays in, the engine's exact intensities and pixels out.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "field_arrays.h"
#include "lic/compute_lic.h"
#include "output/render.h"

namespace py = pybind11;

namespace fastlic::python {

namespace {

// The first lines of each docstring are the signature in the form Python's inspect module reads
// (name(arguments), then "--"), so that help() and inspect.signature show the real one.
constexpr const char* kModuleDoc = R"(Line integral convolution pictures of 2-D vector fields.

lic(u, v) gives every cell's LIC intensity and render(u, v) the coloured picture, exactly what
the fastlic runner computes and writes for the same field and texture, on the same engine.

Convention: u is the component across the picture, along the columns (toward increasing column
index, x in matplotlib's quiver and streamplot); v is the component down the picture, along the
rows (toward increasing row index, which imshow draws downward). Row 0 is the top row of the
picture. In the runner's vector file the pair for a cell is (v, u).

The interpreter lock is released while the engine runs: calls on several threads run at once and
give the same results as one after the other.)";

constexpr const char* kLicDoc = R"(lic(u, v, texture=None, *, seed=1)
--

Line integral convolution of a texture along the field (u, v).

Parameters
----------
u, v : array_like, 2-D, both of shape (rows, cols)
    The field: u across the picture (along the columns, toward increasing column
    index), v down the picture (along the rows, toward increasing row index). Any
    floating-point or integer dtype, any strides or memory order; every value is
    converted to float64 exactly (a longdouble or 64-bit integer value that float64
    cannot hold raises ValueError). NaN and infinities are taken as the runner takes
    them from its vector file.
texture : array_like, optional
    The texture convolved, of shape (rows, cols): whole numbers within the range of a
    32-bit int, as an integer array or a float array of whole numbers; the 0..255
    scale gives intensities on that scale. None (the default): uniform noise in 0..255
    from seed, the noise that `fastlic-sample FOLDER FLOW SEED` writes.
seed : int, keyword-only
    The noise seed, 0..4294967295; used only when texture is None.

Returns
-------
numpy.ndarray of float64, shape (rows, cols)
    Every cell's LIC intensity on the texture's scale: the mean of the box-filtered
    texture values recorded in the cell, bit for bit what the engine computes.

Raises
------
TypeError
    u or v not real numbers (bool, complex, strings, objects, None), seed not an integer.
ValueError
    Arrays not 2-D, shapes that differ, no rows or columns, a field too large to index,
    a texture that does not hold whole numbers within int range, a seed out of range, a
    value without an exact float64 equivalent.
MemoryError
    The grid cannot be allocated.)";

constexpr const char* kRenderDoc = R"(render(u, v, texture=None, *, seed=1)
--

The coloured LIC picture of the field (u, v): the pixels the fastlic runner writes.

Each pixel is the colour of the cell's magnitude relative to the largest magnitude of
the field (grey for none, through dark red and red, to blue from three quarters up),
darkened by the cell's LIC intensity over 255; channels are rounded (halves away from
zero) and clamped to 0..255. Cells whose relative magnitude is not finite (NaN or
infinite vectors, or an all-zero field) are coloured as magnitude 0.

Parameters
----------
u, v, texture, seed
    As for lic(): u across the picture (columns), v down the picture (rows).

Returns
-------
numpy.ndarray of uint8, shape (rows, cols, 3)
    Red, green and blue of every cell; row 0 is the top of the picture, ready for
    matplotlib's imshow or any image writer.

Raises
------
TypeError, ValueError, MemoryError
    As for lic().)";

constexpr const char* kPassTimesDoc = R"(_lic_pass_times(u, v, texture=None, *, seed=1)
--

For the benchmark script: reads the arguments as lic() does and returns how long the engine's
LIC pass alone took on them, as (seconds by the steady clock, seconds of the process's CPU
time), comparable to time.perf_counter() and time.process_time().)";

double processCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

std::vector<py::ssize_t> shapeOf(const RegGrid& grid) { return {grid.rows, grid.cols}; }

// Runs pass on the grid without the interpreter lock, then releases the grid. The arrays pass
// writes into are reachable from nowhere else yet, so they need no lock either.
template <typename Pass>
void runUnlocked(std::unique_ptr<RegGrid> grid, Pass pass) {
  try {
    py::gil_scoped_release unlocked;
    pass(*grid);
    grid.reset();
  } catch (const std::bad_alloc&) {
    raiseMemoryError("not enough memory for the LIC pass");
  }
}

py::array_t<double> lic(const py::object& u, const py::object& v, const py::object& texture,
                        const py::object& seed) {
  std::unique_ptr<RegGrid> field = readFieldArrays(u, v, texture, seed);
  py::array_t<double> intensity(shapeOf(*field));
  double* out = intensity.mutable_data();
  runUnlocked(std::move(field), [out](RegGrid& grid) {
    computeLIC(grid);
    std::copy(grid.accum.data(), grid.accum.data() + grid.accum.size(), out);
  });
  return intensity;
}

py::array_t<std::uint8_t> render(const py::object& u, const py::object& v,
                                 const py::object& texture, const py::object& seed) {
  std::unique_ptr<RegGrid> field = readFieldArrays(u, v, texture, seed);
  std::vector<py::ssize_t> shape = shapeOf(*field);
  shape.push_back(3);
  py::array_t<std::uint8_t> picture(shape);
  std::uint8_t* out = picture.mutable_data();
  runUnlocked(std::move(field), [out](RegGrid& grid) {
    computeLIC(grid);
    colorPicture(grid, out);
  });
  return picture;
}

std::pair<double, double> licPassTimes(const py::object& u, const py::object& v,
                                       const py::object& texture, const py::object& seed) {
  std::unique_ptr<RegGrid> field = readFieldArrays(u, v, texture, seed);
  std::chrono::duration<double> wall{};
  double cpu = 0.0;
  runUnlocked(std::move(field), [&wall, &cpu](RegGrid& grid) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = processCpuSeconds();
    computeLIC(grid);
    cpu = processCpuSeconds() - cpuStart;
    wall = std::chrono::steady_clock::now() - start;
  });
  return {wall.count(), cpu};
}

}  // namespace

}  // namespace fastlic::python

PYBIND11_MODULE(fastlic, m) {
  using namespace fastlic::python;
  m.doc() = kModuleDoc;
  py::options options;
  options.disable_function_signatures();
  m.def("lic", &lic, py::arg("u"), py::arg("v"), py::arg("texture") = py::none(), py::kw_only(),
        py::arg("seed") = 1, kLicDoc);
  m.def("render", &render, py::arg("u"), py::arg("v"), py::arg("texture") = py::none(),
        py::kw_only(), py::arg("seed") = 1, kRenderDoc);
  m.def("_lic_pass_times", &licPassTimes, py::arg("u"), py::arg("v"),
        py::arg("texture") = py::none(), py::kw_only(), py::arg("seed") = 1, kPassTimesDoc);
}
