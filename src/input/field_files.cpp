#include "fastlic/input/field_files.h"

#include <cmath>
#include <istream>
#include <stdexcept>
#include <string>
#include <utility>

#include "fastlic/input/field_reader.h"
#include "fastlic/input/input_error.h"
#include "fastlic/input/input_file.h"
#include "fastlic/input/uniform_noise.h"

namespace fastlic {

using Kind = InputError::Kind;
using Role = InputError::Role;

struct FileFieldSource::Input {
  std::string path;
  std::ifstream stream;
  bool npy = false;
  NpyHeader header;
  NpyGridShape shape;
  // A .npy array's data, made sure of before the grid is allocated.
  std::unique_ptr<std::istream> data;
};

namespace {

using Input = std::unique_ptr<FileFieldSource::Input>;

// Opens path as the fixed run does: a file that opens but cannot be read (a folder) counts as one
// that does not open. The probe reads one character and puts it back.
bool openText(FileFieldSource::Input& input) {
  input.stream.open(input.path, std::ios::binary);
  if (!input.stream.is_open()) return false;
  input.stream.peek();
  if (input.stream.bad()) return false;
  input.stream.clear(input.stream.rdstate() & ~std::ios::eofbit & ~std::ios::failbit);
  return true;
}

// Opens path, telling text from .npy by its first bytes, and reads a .npy header.
void openSniffed(FileFieldSource::Input& input, Role role) {
  openInputFile(input.stream, input.path, role);
  if (startsLikeNpy(input.stream)) {
    input.npy = true;
    try {
      input.header = readNpyHeader(input.stream);
      input.shape =
          role == Role::kVectors ? npyVectorShape(input.header) : npyTextureShape(input.header);
    } catch (const NpyError& error) {
      // Stacks are read by seeking to each frame, so only from regular files, told apart before.
      const bool stack = role == Role::kVectors && input.header.shape.size() == 4;
      throw InputError(Kind::kBadContent, role, input.path,
                       std::string(error.what()) +
                           (stack ? "; a stack of frames (frames, rows, cols, 2) is read from a "
                                    "regular file, not a pipe or a device"
                                  : ""));
    }
  } else if (input.stream.bad()) {
    throw InputError(Kind::kCannotOpen, role, input.path, "cannot read");
  } else {
    input.stream.clear();
    refuseBinaryFile(input.stream, input.path, role);
  }
}

bool sameShape(const NpyGridShape& a, const GridShape& b) {
  return a.rows == b.rows && a.cols == b.cols;
}

// Reads a text input's values with read, which returns how many it read in full; a file with
// fewer values than cells adds its warning.
// The fixed run reads on through a failing stream, repeating the last values.
template <typename Read>
void readText(FileFieldSource::Input& input, long long cells, const char* what, bool textOnly,
              std::string& warnings, Role role, Read read) {
  const long long count = read(input.stream);
  if (input.stream.bad() && !textOnly) {
    throw InputError(Kind::kCannotOpen, role, input.path, "read error");
  }
  // The fixed run renders whatever it read; with options an input of which nothing at all could
  // be read is a mistake, not a short file.
  if (count == 0 && !textOnly) refuseUnreadableText(input.path, what, role);
  warnings += shortFileWarning(input.path, count, cells, what);
}

}  // namespace

FileFieldSource::FileFieldSource(const FieldFiles& files) : files_(files) {
  vectors_ = std::make_unique<Input>();
  vectors_->path = files.vectors;
  if (!files.noiseSeed) {
    texture_ = std::make_unique<Input>();
    texture_->path = files.texture;
  }

  if (files.textOnly) {
    // Both files are opened before either is examined; the vector file is reported first.
    const bool vectorsOpen = openText(*vectors_);
    const bool textureOpen = !texture_ || openText(*texture_);
    if (!vectorsOpen) throw InputError(Kind::kCannotOpen, Role::kVectors, files.vectors, "");
    if (!textureOpen) throw InputError(Kind::kCannotOpen, Role::kTexture, files.texture, "");
  } else {
    openSniffed(*vectors_, Role::kVectors);
    if (texture_) openSniffed(*texture_, Role::kTexture);
  }

  // The shape comes from whichever inputs carry one, and the given size, which must all agree.
  bool known = false;
  const Input* shapeOf = nullptr;  // the .npy input the shape comes from, if any
  if (vectors_->npy) {
    shape_ = {vectors_->shape.rows, vectors_->shape.cols};
    shapeSubject_ = vectors_->path;
    shapeOf = vectors_.get();
    known = true;
  }
  if (texture_ && texture_->npy && !files.pictureTexture) {
    if (known && !sameShape(texture_->shape, shape_)) {
      throw InputError(Kind::kBadContent, Role::kTexture, texture_->path,
                       "shape " + npyShapeText(texture_->header.shape) +
                           " differs from the vector field's " +
                           npyShapeText(vectors_->header.shape) + " in " + vectors_->path);
    }
    shape_ = {texture_->shape.rows, texture_->shape.cols};
    shapeSubject_ = texture_->path;
    shapeOf = texture_.get();
    known = true;
  }
  if (files.size) {
    if (known && !sameShape({shape_.rows, shape_.cols}, *files.size)) {
      throw InputError(
          Kind::kBadContent, shapeOf == vectors_.get() ? Role::kVectors : Role::kTexture,
          shapeSubject_,
          "shape " + npyShapeText(shapeOf->header.shape) + " differs from " + files.sizeSubject);
    }
    shape_ = *files.size;
    shapeSubject_ = files.sizeSubject;
    shapeOf = nullptr;
    known = true;
  }
  if (!known) {
    throw InputError(Kind::kIncomplete, Role::kOther, "",
                     "--size ROWSxCOLS is required: a text input does not carry its shape");
  }
  shapeWhat_ = shapeOf ? "shape " + npyShapeText(shapeOf->header.shape) : "the grid";
  if (!RegGrid::fits(shape_.rows, shape_.cols)) {
    // Said before anything is read, with the same words the grid's allocation would use.
    allocateGrid(shape_, shapeSubject_, shapeWhat_);
  }
}

FileFieldSource::~FileFieldSource() = default;

namespace {

// A small .npy input that claims a huge array fails here, before the grid's memory is taken.
void takeNpyData(FileFieldSource::Input* input, Role role) {
  if (input == nullptr || !input->npy || input->data) return;
  try {
    input->data = npyDataStream(input->stream, input->path, input->header);
  } catch (const NpyError& error) {
    throw InputError(Kind::kBadContent, role, input->path, error.what());
  }
}

}  // namespace

std::unique_ptr<RegGrid> FileFieldSource::load(double& maxMagnitude) {
  takeNpyData(vectors_.get(), Role::kVectors);
  takeNpyData(texture_.get(), Role::kTexture);
  std::unique_ptr<RegGrid> grid = allocateGrid(shape_, shapeSubject_, shapeWhat_);
  read(*grid, maxMagnitude);
  return grid;
}

void FileFieldSource::read(RegGrid& grid, double& maxMagnitude) {
  if (grid.rows != shape_.rows || grid.cols != shape_.cols) {
    throw std::invalid_argument("FileFieldSource::read: the grid's shape differs from the inputs'");
  }
  takeNpyData(vectors_.get(), Role::kVectors);
  takeNpyData(texture_.get(), Role::kTexture);
  warnings_.clear();
  readVectors(grid, maxMagnitude);
  if (!files_.pictureTexture) readTexture(grid);
}

void FileFieldSource::readVectors(RegGrid& grid, double& maxMagnitude) {
  Input& input = *vectors_;
  if (input.npy) {
    try {
      readNpyVectors(*input.data, input.header, grid, maxMagnitude);
    } catch (const NpyError& error) {
      throw InputError(Kind::kBadContent, Role::kVectors, input.path, error.what());
    }
  } else {
    readText(input, static_cast<long long>(grid.rows) * grid.cols, "vector pairs", files_.textOnly,
             warnings_, Role::kVectors,
             [&](std::istream& in) { return readVectorStream(in, grid, maxMagnitude); });
  }
  if (files_.uvOrder) swapVectorComponents(grid);
}

void swapVectorComponents(RegGrid& grid) {
  Vector3D* vectors = grid.vectors.data();
  const std::size_t cells = grid.vectors.size();
  for (std::size_t c = 0; c < cells; ++c) std::swap(vectors[c].x, vectors[c].y);
}

void FileFieldSource::fillTexture(RegGrid& picture, const RegGrid& field, int grain) {
  if (files_.noiseSeed) {
    fillGrainedNoise(picture, *files_.noiseSeed, grain);
    return;
  }
  if (!files_.pictureTexture) {
    FieldSource::fillTexture(picture, field, grain);
    return;
  }
  if (grain != 1) {
    throw std::invalid_argument("grain: a grain other than 1 needs a noise seed, not a texture");
  }
  Input& input = *texture_;
  if (input.npy && !sameShape(input.shape, {picture.rows, picture.cols})) {
    throw InputError(Kind::kBadContent, Role::kTexture, input.path,
                     "the texture's shape " + npyShapeText(input.header.shape) +
                         " is not the picture's (" + std::to_string(picture.rows) + ", " +
                         std::to_string(picture.cols) + ")");
  }
  readTexture(picture);
}

void FileFieldSource::readTexture(RegGrid& grid) {
  if (files_.noiseSeed) {
    fillUniformNoise(grid, *files_.noiseSeed);
    return;
  }
  Input& input = *texture_;
  if (input.npy) {
    try {
      readNpyTexture(*input.data, input.header, grid);
    } catch (const NpyError& error) {
      throw InputError(Kind::kBadContent, Role::kTexture, input.path, error.what());
    }
    return;
  }
  readText(input, static_cast<long long>(grid.rows) * grid.cols, "texture values", files_.textOnly,
           warnings_, Role::kTexture, [&](std::istream& in) {
             return readTextTexture(in, grid, files_.floatTexture, input.path);
           });
}

long long readTextTexture(std::istream& in, RegGrid& grid, bool real, const std::string& path) {
  if (!real) return readTextureStream(in, grid);
  const long long count = readRealTextureStream(in, grid);
  // Read as they are, so one value that is not finite would spread through every mean it enters.
  for (int i = 0; i < grid.rows; ++i) {
    for (int j = 0; j < grid.cols; ++j) {
      const double value = grid.realTexture[i][j];
      if (std::isfinite(value)) continue;
      throw InputError(Kind::kBadContent, Role::kTexture, path,
                       "texture value [" + std::to_string(i) + ", " + std::to_string(j) + "] is " +
                           (std::isnan(value) ? "nan"
                            : value > 0       ? "inf"
                                              : "-inf") +
                           ": a texture's values must be finite");
    }
  }
  return count;
}

}  // namespace fastlic
