#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "fastlic/input/field_source.h"
#include "fastlic/input/npy_reader.h"

namespace fastlic {

/// The files (or noise) a field is read from, as a program's user names them.
struct FieldFiles {
  /// The vector field: text pairs, or a .npy array (told by its first bytes).
  std::string vectors;
  /// The texture: text integers or a .npy array; ignored when noiseSeed is set.
  std::string texture;
  /// Uniform noise from this seed instead of a texture file.
  std::optional<std::uint32_t> noiseSeed;
  /// The grid's size when given by the user; must agree with the shape of any .npy input.
  std::optional<GridShape> size;
  /// How the size was given, for messages ("--size 256x256").
  std::string sizeSubject;
  /// Read a text texture as decimal numbers, sampled as they are (the grid's realTexture), rather
  /// than as integers; each must be finite. A .npy texture's dtype says this itself.
  bool floatTexture = false;
  /// The vector file holds (u, v) rather than (x, y): its first component ([..., 0], or a text
  /// pair's first number) is across the picture, along the columns, and its second down it, the
  /// order of the Python module's lic(u, v).
  bool uvOrder = false;
  /// The texture is on the picture's own lattice, not the field's (a field on its own
  /// coordinates): its shape does not take part in the field's, and fillTexture reads it.
  bool pictureTexture = false;
  /// Read both files as text whatever they hold, and take an unreadable file as one that cannot
  /// be opened, as the fixed run does.
  bool textOnly = false;
};

/// Swaps every vector's two components: a field read in (u, v) order becomes the grid's (x, y).
void swapVectorComponents(RegGrid& grid);

/// Reads a text texture into grid as a single field's run does: "%d" integers, or with real
/// "%lf" decimals into the grid's realTexture, each of which must be finite. Returns how many
/// values were read in full. Throws InputError (kBadContent) naming path and the first value,
/// in row-major order, that is not finite.
long long readTextTexture(std::istream& in, RegGrid& grid, bool real, const std::string& path);

/// A field read from files: opens them and reads .npy headers when constructed, so that a bad
/// input is reported before anything long starts, and reads the values in load. The shape comes
/// from the .npy inputs and the given size, which must all agree.
class FileFieldSource : public FieldSource {
 public:
  /// Opens the inputs. Throws InputError: kCannotOpen for a file that cannot be opened or read
  /// (the vector file is checked first; with textOnly both are opened before either is checked),
  /// kBadContent for an unusable .npy header or shapes that differ, kIncomplete when no input
  /// and no size give the shape, kTooLarge when the shape cannot be indexed.
  explicit FileFieldSource(const FieldFiles& files);
  ~FileFieldSource() override;
  FileFieldSource(const FileFieldSource&) = delete;
  FileFieldSource& operator=(const FileFieldSource&) = delete;

  GridShape shape() const override { return shape_; }
  std::unique_ptr<RegGrid> load(double& maxMagnitude) override;
  std::string warnings() const override { return warnings_; }
  void fillTexture(RegGrid& picture, const RegGrid& field, int grain) override;

  /// Reads the inputs into grid, which must have shape(), as load does into its new grid.
  void read(RegGrid& grid, double& maxMagnitude);

  /// One opened input (defined where it is read).
  struct Input;

 private:
  void readVectors(RegGrid& grid, double& maxMagnitude);
  void readTexture(RegGrid& grid);

  FieldFiles files_;
  std::unique_ptr<Input> vectors_;
  std::unique_ptr<Input> texture_;
  GridShape shape_;
  std::string shapeSubject_;
  std::string shapeWhat_;
  std::string warnings_;
};

}  // namespace fastlic
