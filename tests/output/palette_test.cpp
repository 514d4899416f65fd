/*
 * Tests paletteFor, which turns ColoringOptions into a Palette, and paletteColor, which maps a
 * value meant for 0..1 to a colour. Named maps become 256-entry tables on a 0..255 scale, and an
 * "_r" suffix reverses them. User points become an interpolated kPoints palette, and "classic"
 * follows the magnitude colour map's own rule. Unknown names are refused with an invalid_argument
 * that names the option.
 */
#include "fastlic/output/palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

#include "fastlic/output/colormap_tables.h"

namespace fastlic {
namespace {

// Builds a palette from the colormap name alone, with every other option at its default.
Palette named(const std::string& name) {
  ColoringOptions options;
  options.colormap = name;
  return paletteFor(options);
}

// Entries as published: the perceptually uniform maps' tables, cividis' table, the first and last
// points of the cool-warm map's floating-point table, ColorBrewer's RdBu ends #67001F and #053061,
// and the grey ramp k / 255.
TEST(PaletteTest, TablesHoldThePublishedEntries) {
  const struct {
    const char* name;
    int entry;
    double red, green, blue;
  } cases[] = {
      {"viridis", 0, 0.267004, 0.004874, 0.329415},
      {"viridis", 255, 0.993248, 0.906157, 0.143936},
      {"magma", 0, 0.001462, 0.000466, 0.013866},
      {"magma", 255, 0.987053, 0.991438, 0.749504},
      {"inferno", 255, 0.988362, 0.998364, 0.644924},
      {"plasma", 0, 0.050383, 0.029803, 0.527975},
      {"plasma", 255, 0.940015, 0.975158, 0.131326},
      {"cividis", 0, 0.0, 0.135112, 0.304751},
      {"cividis", 255, 0.995737, 0.909344, 0.217772},
      {"coolwarm", 0, 0.2298057, 0.298717966, 0.753683153},
      {"coolwarm", 255, 0.705673158, 0.01555616, 0.150232812},
      {"RdBu", 0, 0x67 / 255.0, 0x00 / 255.0, 0x1F / 255.0},
      {"RdBu", 255, 0x05 / 255.0, 0x30 / 255.0, 0x61 / 255.0},
      {"gray", 0, 0.0, 0.0, 0.0},
      {"gray", 128, 128 / 255.0, 128 / 255.0, 128 / 255.0},
      {"gray", 255, 1.0, 1.0, 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << '[' << c.entry << ']');
    const Palette palette = named(c.name);
    // ASSERT stops this case before colors is indexed when the name did not give a 256-entry
    // table.
    ASSERT_EQ(palette.kind, Palette::Kind::kTable);
    ASSERT_EQ(palette.colors.size(), 256u);
    const Point3D& e = palette.colors[static_cast<std::size_t>(c.entry)];
    // Entries are held on a 0..255 scale, so the published fraction is multiplied by 255 before
    // comparing.
    EXPECT_NEAR(e.x, 255.0 * c.red, 1e-9);
    EXPECT_NEAR(e.y, 255.0 * c.green, 1e-9);
    EXPECT_NEAR(e.z, 255.0 * c.blue, 1e-9);
  }
}

TEST(PaletteTest, EveryNameOfTheListHasATableOfItsName) {
  const std::vector<std::string> names = colormapNames();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "classic");
  // The list holds one name per table, plus "classic", which has no table.
  EXPECT_EQ(names.size(), colormapTables().size() + 1);
  for (const char* name :
       {"gray", "viridis", "magma", "inferno", "plasma", "cividis", "coolwarm", "RdBu"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  }
  for (const std::string& name : names) {
    EXPECT_NO_THROW(named(name)) << name;
    // "classic" has no reversed form; the last test shows "classic_r" is refused.
    if (name != "classic") {
      EXPECT_NO_THROW(named(name + "_r")) << name;
    }
  }
}

TEST(PaletteTest, ATableTakesTheEntryOfTheBinXFallsIn) {
  const Palette viridis = named("viridis");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The entry is the bin x * 256 falls in, clamped to 0..255. So 0.999 / 256 stays in bin 0, 1 /
  // 256 opens bin 1, and 0.5 gives 128. 1.0 would be bin 256 and is clamped to 255. NaN and
  // negative x take entry 0, and infinity takes entry 255.
  const struct {
    double x;
    int entry;
  } cases[] = {{0.0, 0},       {0.5 / 256, 0}, {0.999 / 256, 0},
               {1.0 / 256, 1}, {0.5, 128},     {255.0 / 256, 255},
               {0.99999, 255}, {1.0, 255},     {7.0, 255},
               {-0.25, 0},     {nan, 0},       {std::numeric_limits<double>::infinity(), 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "x = " << c.x);
    const Point3D got = paletteColor(viridis, c.x);
    const Point3D& want = viridis.colors[static_cast<std::size_t>(c.entry)];
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.z, want.z);
    // Table colours are always opaque.
    EXPECT_EQ(got.w, 1.0);
  }
  const Palette reversed = named("viridis_r");
  // Reversed, x = 0 reads the last entry and x = 1 reads the first.
  EXPECT_EQ(paletteColor(reversed, 0.0).x, viridis.colors[255].x);
  EXPECT_EQ(paletteColor(reversed, 1.0).z, viridis.colors[0].z);
}

TEST(PaletteTest, UserPointsAreSpreadEvenlyAndInterpolated) {
  ColoringOptions options;
  // Three points are spread over x = 0, 0.5 and 1, so x = 0.25 lies halfway between black and red.
  options.colormapPoints = {{0, 0, 0}, {255, 0, 0}, {255, 255, 255}};
  const Palette palette = paletteFor(options);
  ASSERT_EQ(palette.kind, Palette::Kind::kPoints);
  // Between points the channels are interpolated linearly, and x outside 0..1 takes the colour of
  // the nearer end point.
  const struct {
    double x;
    double red, green, blue;
  } cases[] = {
      {0.0, 0, 0, 0},       {0.25, 127.5, 0, 0},  {0.5, 255, 0, 0}, {0.75, 255, 127.5, 127.5},
      {1.0, 255, 255, 255}, {3.0, 255, 255, 255}, {-1.0, 0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "x = " << c.x);
    const Point3D got = paletteColor(palette, c.x);
    EXPECT_DOUBLE_EQ(got.x, c.red);
    EXPECT_DOUBLE_EQ(got.y, c.green);
    EXPECT_DOUBLE_EQ(got.z, c.blue);
  }
}

TEST(PaletteTest, ClassicKeepsItsOwnRule) {
  const Palette classic = named("classic");
  const ColorMap map = magnitudeColorMap();
  // At each x, "classic" must give what colorAt gives on the magnitude colour map.
  for (const double x : {0.0, 0.125, 0.3, 0.6, 0.75, 1.0}) {
    EXPECT_EQ(paletteColor(classic, x).x, colorAt(map, x).x) << x;
    EXPECT_EQ(paletteColor(classic, x).z, colorAt(map, x).z) << x;
  }
}

TEST(PaletteTest, UnknownNamesAreRefusedNamingTheOption) {
  // Names are matched case-sensitively ("Viridis" is refused). "_r" needs a table name before it
  // and applies only once, and the empty name is refused as well.
  for (const std::string name : {"", "Viridis", "jet", "classic_r", "_r", "viridis_r_r"}) {
    try {
      named(name);
      ADD_FAILURE() << '"' << name << "\" accepted";
    } catch (const std::invalid_argument& error) {
      // Only the option's name is required in the message, not its exact wording.
      EXPECT_NE(std::string(error.what()).find("colormap"), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace fastlic
