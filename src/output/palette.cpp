/*
 * Builds the colour map that the colouring options name and looks up colours in it. paletteFor
 * makes one of three kinds of Palette: the user's control points if any are given, the classic
 * magnitude map for "classic", or a named table from colormapTables(), optionally reversed.
 * paletteColor then maps a position x to a colour according to the palette's kind: classic maps go
 * to colorAt, tables to a bin lookup, and control points to linear interpolation.
 */
#include "fastlic/output/palette.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "fastlic/output/colormap_tables.h"

namespace fastlic {

namespace {

constexpr std::string_view kReversedSuffix = "_r";

// Searches the tables in order for an exact name match and returns nullptr when none matches,
// which paletteFor turns into an error.
const ColormapTable* findTable(std::string_view name) {
  for (const ColormapTable& table : colormapTables()) {
    if (name == table.name) return &table;
  }
  return nullptr;
}

}  // namespace

Palette paletteFor(const ColoringOptions& options) {
  Palette palette;
  // Control points take precedence over any map name. They are kept on whatever scale the user
  // gave them, with w set to 1.
  if (!options.colormapPoints.empty()) {
    palette.kind = Palette::Kind::kPoints;
    for (const ColorPoint& point : options.colormapPoints) {
      palette.colors.push_back({point.red, point.green, point.blue, 1.0});
    }
    return palette;
  }
  std::string_view name = options.colormap;
  // The kind stays at its default kClassic, so paletteColor hands this palette to colorAt.
  if (name == "classic") {
    palette.classic = magnitudeColorMap();
    return palette;
  }
  // The name must be longer than the suffix, so "viridis_r" becomes "viridis" reversed, while "_r"
  // alone is looked up as written and fails.
  const bool reversed = name.size() > kReversedSuffix.size() && name.ends_with(kReversedSuffix);
  if (reversed) name.remove_suffix(kReversedSuffix.size());
  const ColormapTable* table = findTable(name);
  if (table == nullptr) {
    throw std::invalid_argument("colormap: unknown map \"" + options.colormap +
                                "\"; the maps are classic, gray, viridis, magma, inferno, "
                                "plasma, cividis, coolwarm and RdBu (each but classic also with "
                                "_r), or a file of control points");
  }
  palette.kind = Palette::Kind::kTable;
  palette.colors.reserve(kColormapTableSize);
  // Table entries are fractions from 0 to 1, so they are scaled to the 0-255 scale the other kinds
  // use.
  for (int k = 0; k < kColormapTableSize; ++k) {
    const double* rgb = table->rgb[k];
    palette.colors.push_back({255.0 * rgb[0], 255.0 * rgb[1], 255.0 * rgb[2], 1.0});
  }
  if (reversed) std::reverse(palette.colors.begin(), palette.colors.end());
  return palette;
}

Point3D paletteColor(const Palette& palette, double x) {
  if (palette.kind == Palette::Kind::kClassic) return colorAt(palette.classic, x);
  const std::vector<Point3D>& colors = palette.colors;
  const int n = static_cast<int>(colors.size());
  if (n == 0) return {};
  // Written as !(x > 0.0) so that NaN is also clamped to 0.
  if (!(x > 0.0)) x = 0.0;
  if (x > 1.0) x = 1.0;
  if (palette.kind == Palette::Kind::kTable) {
    // Splits 0..1 into n equal bins. With n = 256 and x = 0.5, k = 128. With x = 1, x * n = 256,
    // which is clamped to the last entry, 255.
    const int k = std::min(n - 1, static_cast<int>(x * n));
    const Point3D& c = colors[static_cast<std::size_t>(k)];
    return {c.x, c.y, c.z, 1.0};
  }
  const double t = x * (n - 1);
  // This also covers a single point: with n = 1, t = 0 = n - 1, so that point is returned and k +
  // 1 is never read past the end.
  if (t >= n - 1) {
    const Point3D& last = colors[static_cast<std::size_t>(n - 1)];
    return {last.x, last.y, last.z, 1.0};
  }
  // For example, 3 points and x = 0.75 give t = 1.5, k = 1 and f = 0.5, so the result is the mean
  // of points 1 and 2.
  const int k = static_cast<int>(t);
  const double f = t - k;
  return added(scaled(colors[static_cast<std::size_t>(k)], 1.0 - f),
               scaled(colors[static_cast<std::size_t>(k + 1)], f));
}

}  // namespace fastlic
