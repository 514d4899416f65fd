#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "fastlic/grid/picture_frame.h"
#include "fastlic/grid/reg_grid.h"
#include "fastlic/input/field_source.h"
#include "fastlic/lic/compute_lic.h"
#include "fastlic/lic/lic_parameters.h"
#include "fastlic/output/color_map.h"
#include "fastlic/output/coloring.h"
#include "fastlic/output/coloring_options.h"
#include "fastlic/output/coordinate_options.h"
#include "fastlic/output/picture_writer.h"

namespace fastlic {

/// Everything a call can choose. The LIC parameters and the colouring decide the picture; the
/// execution options (kernel, threads, progress) never change a bit of it.
struct RenderOptions {
  /// What the convolution computes; the defaults are the fixed picture.
  LicParameters lic;
  /// How the picture is coloured from the intensities; the defaults are the magnitude colours.
  ColoringOptions coloring;
  /// A field on its own coordinates, sampled onto the picture's own lattice before the pass; by
  /// default none, and the field is the picture's grid. With coordinates the field's vectors are
  /// (u, v), u along x and v along y; a mask of cells and a colour scalar may be on the field's
  /// nodes, and the picture's own shape is the targets'.
  CoordinateOptions placement;
  /// The noise's grain, 1 to 64: each grain x grain block of pixels takes one value of the seed's
  /// noise. A source with a texture rather than a seed takes only 1.
  int grain = 1;
  /// How the LIC pass runs.
  LicOptions execution;
  /// Receives the input's warnings (each a line ending in a newline) once the field is read.
  std::function<void(const std::string&)> warning;
};

/// Throws std::invalid_argument naming the option and its range when a value is out of range
/// ("half-length must be 1 to 1000", "threads must be 1 to 1024") or cannot run here (a kernel
/// this processor lacks). The checks that need the grid's shape (a mask's, a scalar's) or values
/// are made by render.
void validate(const RenderOptions& options);

/// The colour limits options leave to the data (dataLimits) over a loaded field's cells, those the
/// mask of options.lic keeps, without a LIC pass: what a movie's frames join to share one range.
DataLimits fieldDataLimits(const RegGrid& grid, const RenderOptions& options);

/// What render checks before its LIC pass, for a run of several pictures that must refuse its
/// options before the first is written: validate, the fit of the options to a grid of shape, and
/// the colour range where it does not depend on the field (a scalar's, none, or magnitudes on a
/// linear scale with both or neither of vmin and vmax). With sameField, a field every picture
/// shares, the range that depends on its magnitudes too, the field loaded for it. Throws
/// std::invalid_argument naming the option, as render would, and what sameField's load throws.
void validateBeforePictures(const RenderOptions& options, GridShape shape,
                            FieldSource* sameField = nullptr);

/// The picture's lattice for a fieldRows x fieldCols field with options' coordinates: the given
/// shape and extent or the field's. Throws std::invalid_argument naming x, y, picture or extent
/// when they cannot be used.
PictureFrame pictureFrame(const CoordinateOptions& placement, int fieldRows, int fieldCols);

/// Bytes per pixel of the pictures options give: 4 with alpha, 3 without.
int pixelChannels(const RenderOptions& options);

/// The process-wide state the fixed run shares across its runs: the read raises maxMagnitude,
/// the colour map is assigned before the pass, and currentGrid names the run's grid while the
/// pass runs. Such runs take the default colouring.
struct SharedRunState {
  double& maxMagnitude;
  ColorMap& colors;
  RegGrid*& currentGrid;
};

/// Where a call's results go; each one that is set is filled.
struct RenderTargets {
  /// The picture, a row at a time.
  PictureWriter* writer = nullptr;
  /// Every cell's LIC intensity, row-major: rows * cols values.
  std::span<double> intensity;
  /// Every cell's pixel, row-major: pixelChannels(options) * rows * cols bytes, red, green, blue
  /// (and alpha).
  std::span<std::uint8_t> rgb;
  /// The largest magnitude the colours are relative to.
  double* maxMagnitude = nullptr;
};

/// The one way a picture is made: validates options, loads the field from source (and, with
/// coordinates, samples it onto the picture's lattice), computes the LIC, colours every cell as
/// options.coloring says (by default by its magnitude relative to the field's largest, or shared's,
/// which the load raises) and hands the results to targets. Nothing is written before the pass is
/// done. Throws std::invalid_argument for bad options or targets of the wrong size, InputError for
/// inputs that cannot be used, WriteError when the picture cannot be written, and whatever the
/// progress callback throws (the pass then stops). Calls on different sources may run on
/// different threads at once when shared is null.
void render(FieldSource& source, const RenderOptions& options, const RenderTargets& targets,
            const SharedRunState* shared = nullptr);

/// What one call renders: everything belongs to the call, nothing is shared with other calls or
/// with the process-wide state of the fixed run.
struct Rendering {
  int rows = 0;
  int cols = 0;
  /// Every cell's LIC intensity on the 0-255 scale (the mean of the results recorded in it),
  /// row-major.
  std::vector<double> intensity;
  /// Every cell's pixel, row-major, the pixels the picture writers write: red, green, blue, and
  /// alpha when channels is 4.
  std::vector<std::uint8_t> rgb;
  int channels = 3;
  /// The largest magnitude of the field, which the colours are relative to.
  double maxMagnitude = 0.0;
};

/// render on a rows x cols field given as row-major (x, y) pairs (x along the rows, as the first
/// number of a pair in a vector file), or (u, v) pairs with coordinates, and a row-major texture
/// of the picture's shape, with both results. Throws std::invalid_argument when the spans do not
/// hold 2 * rows * cols values and a value per pixel, and what render throws.
Rendering render(int rows, int cols, std::span<const double> vectorPairs,
                 std::span<const int> texture, const RenderOptions& options = {});

/// Colours a grid whose LIC pass is done with its own field's largest magnitude and the magnitude
/// colour map: 3 * rows * cols bytes into rgb, row-major, the pixels the picture writers write.
void colorPicture(const RegGrid& grid, std::uint8_t* rgb);

}  // namespace fastlic
