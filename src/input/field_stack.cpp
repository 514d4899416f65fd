/*
 * Reads a sequence of fields from a .npy stack shaped (frames, rows, cols, 2). Its texture is
 * noise from a seed, a text file or 2-D .npy shared by every frame, or a 3-D .npy holding one
 * texture per frame. The constructor opens and checks every input, including that all the data is
 * present. frame(k) returns a FieldSource whose load seeks each file to frame k's slice and reads
 * it into a new grid. A shared texture is read by the first frame loaded and cached in
 * sharedTexture_ or sharedRealTexture_ for the rest. Frames keep a reference to the stack and use
 * its streams, so the stack must outlive them and their loads must not overlap.
 */
#include "fastlic/input/field_stack.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

#include "fastlic/input/field_reader.h"
#include "fastlic/input/input_error.h"
#include "fastlic/input/input_file.h"
#include "fastlic/input/npy_reader.h"
#include "fastlic/input/uniform_noise.h"

namespace fastlic {

using Kind = InputError::Kind;
using Role = InputError::Role;

// One opened input file together with what its header declares.
struct FieldStack::Input {
  std::string path;
  std::ifstream stream;
  bool npy = false;
  NpyHeader header;
  // What one frame's data declares, for the reader of one array: the header without the frame
  // axis.
  NpyHeader frameHeader;
  // Where the data starts, and how far apart the frames are; 0 for an array read whole.
  std::streamoff dataStart = 0;
  // For example, 256 x 256 float32 vectors make 256 * 256 * 2 * 4 = 524288 bytes per frame.
  std::uint64_t frameBytes = 0;
};

namespace {

bool isRegularFile(const std::string& path) {
  struct stat file {};
  return stat(path.c_str(), &file) == 0 && S_ISREG(file.st_mode);
}

// Opens path, telling text from .npy by its first bytes, and reads a .npy header, as the
// single-field reader does.
void openInput(FieldStack::Input& input, Role role) {
  openInputFile(input.stream, input.path, role);
  if (!startsLikeNpy(input.stream)) {
    // A bad stream after the probe means a read failure, not a text file.
    if (input.stream.bad()) throw InputError(Kind::kCannotOpen, role, input.path, "cannot read");
    // The probe may leave eof or fail set on a short text file, so they are cleared before the
    // file is read as text.
    input.stream.clear();
    refuseBinaryFile(input.stream, input.path, role);
    return;
  }
  input.npy = true;
  try {
    input.header = readNpyHeader(input.stream);
  } catch (const NpyError& error) {
    throw InputError(Kind::kBadContent, role, input.path, error.what());
  }
  // Frame offsets are taken from this position, just after the header.
  input.dataStart = input.stream.tellg();
}

// The data must be all there before the first frame is rendered, so that a short file fails at
// once rather than after some frames are written; frames are read by seeking, which needs a
// regular file.
void checkData(const FieldStack::Input& input, Role role) {
  struct stat file {};
  if (stat(input.path.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) {
    throw InputError(Kind::kBadContent, role, input.path,
                     "a stack of frames is read from a regular file, not a pipe or a device");
  }
  try {
    const std::uint64_t needed = npyDataBytes(input.header);
    // Guarded against a file no longer than its header: a 1000-byte file with dataStart 128 holds
    // 872 bytes, and a 100-byte file holds 0.
    const std::uint64_t held = file.st_size > input.dataStart
                                   ? static_cast<std::uint64_t>(file.st_size - input.dataStart)
                                   : 0;
    if (held < needed) {
      throw NpyError("truncated data: the array needs " + std::to_string(needed) +
                     " bytes after the header, the file holds " + std::to_string(held));
    }
  } catch (const NpyError& error) {
    // Both npyDataBytes' errors and the truncation check end up as kBadContent.
    throw InputError(Kind::kBadContent, role, input.path, error.what());
  }
}

std::string shapeText(const NpyHeader& header) { return npyShapeText(header.shape); }

std::string frameText(long long k) { return "frame " + std::to_string(k); }

}  // namespace

bool isFieldStack(const std::string& vectorsPath) {
  // Only a regular file is probed, so a pipe is not drained by reading its header here.
  if (!isRegularFile(vectorsPath)) return false;
  std::ifstream in(vectorsPath, std::ios::binary);
  if (!in.is_open() || !startsLikeNpy(in)) return false;
  try {
    // Only a rank-4 header makes a stack; an unreadable header counts as not a stack rather than
    // as an error.
    return readNpyHeader(in).shape.size() == 4;
  } catch (const NpyError&) {
    return false;
  }
}

FieldStack::FieldStack(const FieldFiles& files) : files_(files) {
  vectors_ = std::make_unique<Input>();
  vectors_->path = files.vectors;
  openInput(*vectors_, Role::kVectors);
  Input& vectors = *vectors_;
  const auto refuseVectors = [&](const std::string& what) {
    throw InputError(Kind::kBadContent, Role::kVectors, vectors.path, what);
  };
  // The checks below run in order, so the first failing one is the one reported.
  if (!vectors.npy) refuseVectors("a stack of frames must be a .npy array");
  const NpyHeader& header = vectors.header;
  if (header.kind != 'f') {
    refuseVectors("dtype " + quotedInput(header.descr) +
                  " cannot hold vectors: they must be float32 or float64");
  }
  if (header.shape.size() != 4 || header.shape[3] != 2) {
    refuseVectors("shape " + shapeText(header) + " is not (frames, rows, cols, 2)");
  }
  if (header.fortranOrder) {
    refuseVectors(
        "a stack in Fortran order cannot be read a frame at a time (its frames are interleaved "
        "through the whole file): save it in C order, numpy.save(path, "
        "numpy.ascontiguousarray(stack))");
  }
  if (header.shape[0] < 1) refuseVectors("shape " + shapeText(header) + " has no frames");
  if (header.shape[1] < 1 || header.shape[2] < 1) {
    refuseVectors("shape " + shapeText(header) + " has no cells");
  }
  frames_ = header.shape[0];
  shape_ = {header.shape[1], header.shape[2]};
  shapeWhat_ = "shape " + shapeText(header);
  // Called only for its throw: when fits fails, allocateGrid reports the shape as too large before
  // allocating anything.
  if (!RegGrid::fits(shape_.rows, shape_.cols)) allocateGrid(shape_, vectors.path, shapeWhat_);
  checkData(vectors, Role::kVectors);
  // The frame header drops the frame axis, so each frame is read as a single (rows, cols, 2)
  // array.
  vectors.frameHeader = header;
  vectors.frameHeader.shape = {shape_.rows, shape_.cols, 2};
  vectors.frameBytes = static_cast<std::uint64_t>(shape_.rows) *
                       static_cast<std::uint64_t>(shape_.cols) * 2 *
                       static_cast<std::uint64_t>(header.itemSize);

  // A user-given size must match the stack's grid exactly.
  if (files.size && (files.size->rows != shape_.rows || files.size->cols != shape_.cols)) {
    refuseVectors(shapeWhat_ + " differs from " + files.sizeSubject);
  }

  // With a seed, no texture file is opened and texture_ stays null.
  if (files.noiseSeed) return;
  texture_ = std::make_unique<Input>();
  texture_->path = files.texture;
  openInput(*texture_, Role::kTexture);
  Input& texture = *texture_;
  // A text texture's values are checked only when a frame first reads them.
  if (!texture.npy) return;  // text: rows x cols values shared by every frame
  const auto refuseTexture = [&](const std::string& what) {
    throw InputError(Kind::kBadContent, Role::kTexture, texture.path, what);
  };
  const NpyHeader& textureHeader = texture.header;
  const std::size_t dimensions = textureHeader.shape.size();
  if (dimensions != 2 && dimensions != 3) {
    refuseTexture("shape " + shapeText(textureHeader) +
                  " is neither (rows, cols), shared by every frame, nor (frames, rows, cols)");
  }
  // grid points at the last two dimensions: index 0 of (rows, cols), index 1 of (frames, rows,
  // cols).
  const std::int64_t* grid = textureHeader.shape.data() + (dimensions - 2);
  if (grid[0] != shape_.rows || grid[1] != shape_.cols) {
    refuseTexture("shape " + shapeText(textureHeader) + " differs from the frames' grid, " +
                  shapeText(header) + " in " + vectors.path);
  }
  if (dimensions == 3) {
    if (textureHeader.shape[0] != frames_) {
      refuseTexture("shape " + shapeText(textureHeader) + " holds " +
                    std::to_string(textureHeader.shape[0]) + " texture frames for the " +
                    std::to_string(frames_) + " frames of " + vectors.path + " " +
                    shapeText(header));
    }
    if (textureHeader.fortranOrder) {
      refuseTexture(
          "a texture stack in Fortran order cannot be read a frame at a time: save it in C "
          "order, numpy.save(path, numpy.ascontiguousarray(stack))");
    }
    texture.frameHeader = textureHeader;
    texture.frameHeader.shape = {shape_.rows, shape_.cols};
  }
  // Each frame's texture is read as a single field's would be, so the same dtypes go.
  try {
    (void)npyTextureShape(dimensions == 3 ? texture.frameHeader : textureHeader);
  } catch (const NpyError& error) {
    // A dtype refused for a single field's texture is refused here too, before any frame is
    // rendered.
    refuseTexture(error.what());
  }
  if (dimensions == 3) {
    // A 2-D texture keeps frameBytes 0, so seekFrame puts it at dataStart for every k.
    texture.frameBytes = static_cast<std::uint64_t>(shape_.rows) *
                         static_cast<std::uint64_t>(shape_.cols) *
                         static_cast<std::uint64_t>(textureHeader.itemSize);
  }
  // This check covers both 2-D and 3-D .npy textures; text returned earlier.
  checkData(texture, Role::kTexture);
}

FieldStack::~FieldStack() = default;

class FieldStack::Frame : public FieldSource {
 public:
  Frame(FieldStack& stack, long long k) : stack_(stack), k_(k) {}

  GridShape shape() const override { return stack_.shape_; }

  std::unique_ptr<RegGrid> load(double& maxMagnitude) override {
    // Each load builds a new grid, so frames do not share cells.
    std::unique_ptr<RegGrid> grid =
        allocateGrid(stack_.shape_, stack_.vectors_->path, stack_.shapeWhat_);
    // Only the frame that reads a shared text texture collects its short-file warning.
    stack_.readFrame(k_, *grid, maxMagnitude, warnings_);
    return grid;
  }

  std::string warnings() const override { return warnings_; }

  void fillTexture(RegGrid& picture, const RegGrid& field, int grain) override {
    // A seed fills picture with noise at grain; without one, the base copy applies and refuses any
    // grain other than 1.
    if (stack_.files_.noiseSeed) {
      fillGrainedNoise(picture, *stack_.files_.noiseSeed, grain);
      return;
    }
    FieldSource::fillTexture(picture, field, grain);
  }

 private:
  FieldStack& stack_;
  long long k_;
  std::string warnings_;
};

std::unique_ptr<FieldSource> FieldStack::frame(long long k) {
  // k must lie in 0 to frames_ - 1.
  if (k < 0 || k >= frames_) {
    throw std::out_of_range("FieldStack::frame: " + std::to_string(k) + " is not a frame of " +
                            std::to_string(frames_));
  }
  return std::make_unique<Frame>(*this, k);
}

namespace {

// Positions input at frame k's slice (or the start of an array read whole).
void seekFrame(FieldStack::Input& input, long long k, Role role) {
  // Clears any fail state left by an earlier read, since seekg does nothing on a stream that has
  // failed.
  input.stream.clear();
  // Frame 3 of 524288-byte frames with dataStart 128 seeks to 128 + 1572864 = 1572992.
  input.stream.seekg(input.dataStart +
                     static_cast<std::streamoff>(input.frameBytes * static_cast<std::uint64_t>(k)));
  if (!input.stream) {
    throw InputError(Kind::kCannotOpen, role, input.path, frameText(k) + ": cannot seek to it");
  }
}

}  // namespace

void FieldStack::readFrame(long long k, RegGrid& grid, double& maxMagnitude,
                           std::string& warnings) {
  Input& vectors = *vectors_;
  seekFrame(vectors, k, Role::kVectors);
  try {
    readNpyVectors(vectors.stream, vectors.frameHeader, grid, maxMagnitude);
  } catch (const NpyError& error) {
    throw InputError(Kind::kBadContent, Role::kVectors, vectors.path,
                     frameText(k) + ": " + error.what());
  }
  // The components are swapped after reading, so the (u, v) order is settled before the texture is
  // read.
  if (files_.uvOrder) swapVectorComponents(grid);
  readTexture(k, grid, warnings);
}

void FieldStack::readTexture(long long k, RegGrid& grid, std::string& warnings) {
  if (files_.noiseSeed) {
    // Noise is generated into every frame's grid from the same seed, and nothing is cached.
    fillUniformNoise(grid, *files_.noiseSeed);
    return;
  }
  Input& texture = *texture_;
  const std::size_t cells = grid.texture.size();
  // A per-frame texture is read from its own slice each time, and nothing is cached.
  if (texture.npy && texture.header.shape.size() == 3) {
    seekFrame(texture, k, Role::kTexture);
    try {
      readNpyTexture(texture.stream, texture.frameHeader, grid);
    } catch (const NpyError& error) {
      throw InputError(Kind::kBadContent, Role::kTexture, texture.path,
                       frameText(k) + ": " + error.what());
    }
    return;
  }
  // Later frames copy the cached texture, whose cell count equals that of every frame of the
  // stack.
  if (sharedTexture_) {
    std::memcpy(grid.texture.data(), sharedTexture_.get(), cells * sizeof(int));
    return;
  }
  if (!sharedRealTexture_.empty()) {
    grid.useRealTexture();
    std::memcpy(grid.realTexture.data(), sharedRealTexture_.data(), cells * sizeof(double));
    return;
  }
  // A shared texture is read into the first frame loaded and kept for the others.
  seekFrame(texture, 0, Role::kTexture);
  // A 2-D .npy texture is read from the start of its data with the header as it stands.
  if (texture.npy) {
    try {
      readNpyTexture(texture.stream, texture.header, grid);
    } catch (const NpyError& error) {
      throw InputError(Kind::kBadContent, Role::kTexture, texture.path, error.what());
    }
  } else {
    const long long count =
        readTextTexture(texture.stream, grid, files_.floatTexture, texture.path);
    // bad marks a real read error; running out of values or hitting one that does not parse only
    // shortens count.
    if (texture.stream.bad()) {
      throw InputError(Kind::kCannotOpen, Role::kTexture, texture.path, "read error");
    }
    // A text texture from which not one value could be read is refused.
    if (count == 0) refuseUnreadableText(texture.path, "texture values", Role::kTexture);
    warnings +=
        shortFileWarning(texture.path, count, static_cast<long long>(cells), "texture values");
  }
  // The cache keeps whichever texture the read produced, real or integer, and its presence marks
  // the texture as read.
  if (grid.hasRealTexture()) {
    sharedRealTexture_.assign(grid.realTexture.data(), grid.realTexture.data() + cells);
  } else {
    sharedTexture_ = std::make_unique<int[]>(cells);
    std::memcpy(sharedTexture_.get(), grid.texture.data(), cells * sizeof(int));
  }
}

}  // namespace fastlic
