/*
 * Drives validateColoringOptions against a 3 by 4 grid. Each refused case spoils one field of
 * default ColoringOptions and expects an invalid_argument whose message begins with that option's
 * name and a colon. Each accepted case sets a value at the edge of its allowed range. Several
 * settings report under one name: the map name and its control points both report colormap, and an
 * empty or reversed range reports vmin.
 */
#include "fastlic/output/coloring_options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

namespace fastlic {
namespace {

// The scalar cases size their fields from these, with 12 values accepted and 11 or 16 refused.
constexpr int kRows = 3;
constexpr int kCols = 4;

TEST(ColoringOptionsTest, RefusesEachBadValueNamingItsOption) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Each case names itself for the trace, changes one setting through spoil, and gives the option
  // name that the error message must start with.
  const struct {
    const char* what;
    std::function<void(ColoringOptions&)> spoil;
    const char* option;
  } cases[] = {
      {"unknown map", [](ColoringOptions& o) { o.colormap = "rainbow"; }, "colormap"},
      {"one control point",
       [](ColoringOptions& o) {
         o.colormapPoints = {{1, 2, 3}};
       },
       "colormap"},
      {"control point above 255",
       [](ColoringOptions& o) {
         o.colormapPoints = {{0, 0, 0}, {0, 256, 0}};
       },
       "colormap"},
      {"control point NaN",
       [nan](ColoringOptions& o) {
         o.colormapPoints = {{0, 0, nan}, {0, 0, 0}};
       },
       "colormap"},
      {"vmin = vmax",
       [](ColoringOptions& o) {
         o.vmin = 2.0;
         o.vmax = 2.0;
       },
       "vmin"},
      {"vmin > vmax",
       [](ColoringOptions& o) {
         o.vmin = 3.0;
         o.vmax = -1.0;
       },
       "vmin"},
      {"vmin NaN", [nan](ColoringOptions& o) { o.vmin = nan; }, "vmin"},
      {"a range wider than a double",
       [](ColoringOptions& o) {
         // Both ends are finite, yet their span of 2e308 is beyond the largest double.
         o.vmin = -1e308;
         o.vmax = 1e308;
       },
       "vmin"},
      {"centred, wider than a double",
       [](ColoringOptions& o) {
         // With centred set, only vmax changes here, and the case is reported under vmax rather
         // than vmin.
         o.vmax = 1e308;
         o.centered = true;
       },
       "vmax"},
      {"vmax infinite", [inf](ColoringOptions& o) { o.vmax = inf; }, "vmax"},
      {"log with vmin 0",
       [](ColoringOptions& o) {
         o.logScale = true;
         o.vmin = 0.0;
       },
       "vmin"},
      {"log with vmax below 0",
       [](ColoringOptions& o) {
         o.logScale = true;
         o.vmax = -2.0;
       },
       "vmax"},
      {"log centred",
       [](ColoringOptions& o) {
         o.logScale = true;
         o.centered = true;
       },
       "centered"},
      {"p below 0",
       [](ColoringOptions& o) {
         // The percentage is judged only when the stretch contrast is chosen; the accepted cases
         // take 80 without it.
         o.contrast = Contrast::kStretch;
         o.stretchPercent = -0.5;
       },
       "contrast"},
      {"p above 50",
       [](ColoringOptions& o) {
         o.contrast = Contrast::kStretch;
         o.stretchPercent = 50.5;
       },
       "contrast"},
      {"p NaN",
       [nan](ColoringOptions& o) {
         o.contrast = Contrast::kStretch;
         o.stretchPercent = nan;
       },
       "contrast"},
      {"floor below 0", [](ColoringOptions& o) { o.floor = -0.01; }, "floor"},
      {"floor above 1", [](ColoringOptions& o) { o.floor = 1.5; }, "floor"},
      {"floor NaN", [nan](ColoringOptions& o) { o.floor = nan; }, "floor"},
      {"scalar too short",
       [](ColoringOptions& o) {
         o.color = ColorSource::kScalar;
         o.scalar.assign(kRows * kCols - 1, 0.0);
       },
       "color"},
      {"scalar missing", [](ColoringOptions& o) { o.color = ColorSource::kScalar; }, "color"},
      {"scalar of the transposed size plus a row",
       [](ColoringOptions& o) {
         // Sixteen values against twelve cells; a transposed 4 by 3 field would also hold twelve,
         // so a row is added to make the size wrong.
         o.color = ColorSource::kScalar;
         o.scalar.assign((kRows + 1) * kCols, 0.0);
       },
       "color"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ColoringOptions options;
    c.spoil(options);
    try {
      validateColoringOptions(options, kRows, kCols);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& error) {
      // rfind from position 0 matches only at the start, so this asks that the message begin with
      // the option name and a colon.
      EXPECT_EQ(std::string(error.what()).rfind(std::string(c.option) + ":", 0), 0u)
          << error.what();
    }
  }
}

TEST(ColoringOptionsTest, AcceptsTheEndsOfEveryRange) {
  const struct {
    const char* what;
    std::function<void(ColoringOptions&)> set;
  } cases[] = {
      {"defaults", [](ColoringOptions&) {}},
      {"p = 0",
       [](ColoringOptions& o) {
         o.contrast = Contrast::kStretch;
         o.stretchPercent = 0.0;
       }},
      {"p = 50",
       [](ColoringOptions& o) {
         o.contrast = Contrast::kStretch;
         o.stretchPercent = 50.0;
       }},
      {"p outside 0..50 without a stretch", [](ColoringOptions& o) { o.stretchPercent = 80.0; }},
      {"floor 0 and 1", [](ColoringOptions& o) { o.floor = 1.0; }},
      {"vmin just below vmax",
       [](ColoringOptions& o) {
         o.vmin = 1.0;
         // The smallest double above 1.0, so the range is as narrow as it can be and still
         // accepted.
         o.vmax = std::nextafter(1.0, 2.0);
       }},
      {"log with a positive vmin",
       [](ColoringOptions& o) {
         o.logScale = true;
         o.vmin = 1e-300;
       }},
      {"scalar of the grid's shape",
       [](ColoringOptions& o) {
         o.color = ColorSource::kScalar;
         // NaN contents are accepted; the field is judged here by its size.
         o.scalar.assign(kRows * kCols, std::numeric_limits<double>::quiet_NaN());
       }},
      {"reversed table and points 0 and 255",
       [](ColoringOptions& o) {
         // Control points at both ends of 0 to 255 are accepted, alongside a map name ending in
         // _r.
         o.colormap = "RdBu_r";
         o.colormapPoints = {{0, 0, 0}, {255, 255, 255}};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ColoringOptions options;
    c.set(options);
    EXPECT_NO_THROW(validateColoringOptions(options, kRows, kCols));
  }
}

}  // namespace
}  // namespace fastlic
