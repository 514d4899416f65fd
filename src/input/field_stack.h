#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fastlic/input/field_files.h"
#include "fastlic/input/field_source.h"

namespace fastlic {

/// Whether the vector input at path is a stack of frames: a regular file holding a .npy array of
/// four dimensions. Only the header is read, through an opening of its own; a file that cannot be
/// opened or read, a text file, any other array and anything but a regular file (a pipe, whose
/// bytes would be lost to a second reader) are not stacks, and are left to FileFieldSource.
bool isFieldStack(const std::string& vectorsPath);

/// A time series of fields in one .npy file of shape (frames, rows, cols, 2), float32 or
/// float64, in C order, rendered frame by frame: each frame's field is read when it is loaded,
/// by seeking to its slice, so that memory holds one frame and never the stack. The texture is
/// shared by every frame (noise from a seed, a text file or a .npy array (rows, cols), read once
/// and kept: 4 bytes per cell, 8 for real values) or given per frame (a .npy array (frames, rows,
/// cols) in C order). Every input is read as a single field's: integer or float .npy textures,
/// and a text texture as integers or, with floatTexture, as decimals.
///
/// A stack in Fortran order is refused: its frames are interleaved element by element through
/// the whole file, so a frame could only be gathered by reading the entire stack.
class FieldStack {
 public:
  /// Opens the inputs and reads the .npy headers. Throws InputError: kCannotOpen for a file that
  /// cannot be opened; kBadContent for a header that cannot be used, a Fortran-order stack, no
  /// frames, a texture whose grid or frame count differs from the vectors', data shorter than
  /// the header declares, or a --size that differs; kTooLarge when a frame's grid cannot be
  /// indexed.
  explicit FieldStack(const FieldFiles& files);
  ~FieldStack();
  FieldStack(const FieldStack&) = delete;
  FieldStack& operator=(const FieldStack&) = delete;

  /// How many frames the stack holds.
  long long frames() const { return frames_; }

  /// Every frame's grid size.
  GridShape shape() const { return shape_; }

  /// Frame k (0 to frames() - 1) as a field source, read from the files when it is loaded, in
  /// any order. The stack must outlive it, and only one frame's load may run at a time. Its
  /// InputError messages name the frame ("v.npy: frame 3: ..."). Throws std::out_of_range for a
  /// k outside the stack.
  std::unique_ptr<FieldSource> frame(long long k);

  /// One opened input (defined where it is read).
  struct Input;

 private:
  class Frame;

  void readFrame(long long k, RegGrid& grid, double& maxMagnitude, std::string& warnings);
  void readTexture(long long k, RegGrid& grid, std::string& warnings);

  FieldFiles files_;
  std::unique_ptr<Input> vectors_;
  std::unique_ptr<Input> texture_;
  long long frames_ = 0;
  GridShape shape_;
  std::string shapeWhat_;
  // A texture shared by every frame, kept once read: integers, or real values (a float .npy, or
  // text read as decimals).
  std::unique_ptr<int[]> sharedTexture_;
  std::vector<double> sharedRealTexture_;
};

}  // namespace fastlic
