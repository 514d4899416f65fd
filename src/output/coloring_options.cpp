/*
 * Checks and parses the user's colouring options before any picture is coloured.
 * validateColoringOptions tests the options in a fixed order and throws std::invalid_argument
 * through refuse at the first problem, each message starting with the option's name. shown prints
 * a double at 17 significant digits so that the message quotes the exact value. colormapNames puts
 * "classic" ahead of the tabulated maps' names. parseContrast turns the contrast words into
 * contrast and stretchPercent, leaving the percentile's range to validateColoringOptions.
 */
#include "fastlic/output/coloring_options.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "fastlic/output/colormap_tables.h"
#include "fastlic/output/palette.h"

namespace fastlic {

namespace {

// Seventeen significant digits tell any two distinct doubles apart, so a refused value is printed
// as it was given; 0.1, for example, shows as 0.10000000000000001.
std::string shown(double value) {
  std::ostringstream text;
  text.precision(17);
  text << value;
  return text.str();
}

// Being [[noreturn]], it can end a branch that would otherwise need a return or fall through.
[[noreturn]] void refuse(const std::string& message) { throw std::invalid_argument(message); }

}  // namespace

std::vector<std::string> colormapNames() {
  std::vector<std::string> names{"classic"};
  for (const ColormapTable& table : colormapTables()) names.emplace_back(table.name);
  return names;
}

void validateColoringOptions(const ColoringOptions& options, int rows, int cols) {
  if (options.color == ColorSource::kScalar) {
    // A non-positive rows or cols counts as zero cells, so the size_t product is only formed from
    // positive ints; any non-empty scalar is then refused for such a picture.
    const std::size_t cells =
        rows > 0 && cols > 0 ? static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols) : 0;
    if (options.scalar.size() != cells) {
      refuse("color: the scalar holds " + std::to_string(options.scalar.size()) + " values; a " +
             std::to_string(rows) + " x " + std::to_string(cols) + " picture needs one per cell, " +
             std::to_string(cells));
    }
  }
  // A user's points replace the named map, so the name is only checked when there are no points.
  if (!options.colormapPoints.empty()) {
    if (options.colormapPoints.size() < 2) {
      refuse("colormap: a map of control points needs at least 2 points");
    }
    for (const ColorPoint& point : options.colormapPoints) {
      for (const double channel : {point.red, point.green, point.blue}) {
        // Written as a negated range test so that NaN, which fails both comparisons, is refused
        // too.
        if (!(channel >= 0.0 && channel <= 255.0)) {
          refuse("colormap: control point channel " + shown(channel) + " is outside 0 to 255");
        }
      }
    }
  } else {
    (void)paletteFor(options);  // throws for a name it does not know
  }
  if (options.color == ColorSource::kNone) {
    // Without colour values these would be silently dropped: the user meant something else.
    const char* idle = !options.colormapPoints.empty() || options.colormap != "classic" ? "colormap"
                       : options.vmin                                                   ? "vmin"
                       : options.vmax                                                   ? "vmax"
                       : options.logScale                                               ? "log"
                       : options.centered                                               ? "centered"
                                                                                        : nullptr;
    if (idle != nullptr) {
      refuse(std::string(idle) +
             ": has no effect with color none, which maps no values to colours (the picture is "
             "the intensity as grey)");
    }
  }
  if (options.vmin && !std::isfinite(*options.vmin)) {
    refuse("vmin: " + shown(*options.vmin) + " is not a finite number");
  }
  if (options.vmax && !std::isfinite(*options.vmax)) {
    refuse("vmax: " + shown(*options.vmax) + " is not a finite number");
  }
  // The negated test refuses equal ends, which would make an empty range.
  if (options.vmin && options.vmax && !(*options.vmin < *options.vmax)) {
    refuse("vmin: " + shown(*options.vmin) + " must be below vmax " + shown(*options.vmax));
  }
  // Every position would be a division by an infinite width: the whole picture one colour.
  if (options.vmin && options.vmax && !std::isfinite(*options.vmax - *options.vmin)) {
    // For example, vmin -1e308 and vmax 1e308 are each finite, but their difference overflows to
    // infinity.
    refuse("vmin: the range " + shown(*options.vmin) + " to " + shown(*options.vmax) +
           " is wider than a double holds");
  }
  if (options.centered && (options.vmin || options.vmax)) {
    // Only a set end counts; the unset one is taken as 0. For example, vmin -3 alone gives half 3
    // and the range -3 to 3; half + half is that width, which must stay finite.
    const double half =
        std::fmax(std::fabs(options.vmin.value_or(0.0)), std::fabs(options.vmax.value_or(0.0)));
    if (!std::isfinite(half + half)) {
      refuse(std::string(options.vmin ? "vmin" : "vmax") + ": centred on 0, the range -" +
             shown(half) + " to " + shown(half) + " is wider than a double holds");
    }
  }
  if (options.logScale) {
    if (options.vmin && !(*options.vmin > 0.0)) {
      refuse("vmin: " + shown(*options.vmin) + " must be above 0 on a log scale");
    }
    if (options.vmax && !(*options.vmax > 0.0)) {
      refuse("vmax: " + shown(*options.vmax) + " must be above 0 on a log scale");
    }
    if (options.centered) refuse("centered: a log scale cannot be centred on 0");
  }
  // The percentile is only checked for a stretch; any other contrast ignores it.
  if (options.contrast == Contrast::kStretch &&
      !(options.stretchPercent >= 0.0 && options.stretchPercent <= 50.0)) {
    refuse("contrast: the stretch percentile " + shown(options.stretchPercent) +
           " is outside 0 to 50");
  }
  if (!(options.floor >= 0.0 && options.floor <= 1.0)) {
    refuse("floor: " + shown(options.floor) + " is outside 0 to 1");
  }
}

void parseContrast(std::string_view text, ColoringOptions& options) {
  constexpr std::string_view kStretch = "stretch:";
  // Whole words are matched first, so a plain "stretch" keeps the stored stretchPercent; only
  // "stretch:P" sets it.
  if (text == "none") {
    options.contrast = Contrast::kNone;
  } else if (text == "equalize") {
    options.contrast = Contrast::kEqualize;
  } else if (text == "stretch") {
    options.contrast = Contrast::kStretch;
  } else if (text.starts_with(kStretch)) {
    std::string_view percent = text.substr(kStretch.size());
    // from_chars takes no leading plus sign, so one is dropped here. The size test leaves a lone
    // "+" in place, where it fails to parse. A second sign, as in "++5", still fails.
    if (percent.size() > 1 && percent.front() == '+') percent.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] =
        std::from_chars(percent.data(), percent.data() + percent.size(), value);
    // Every character must be used: "5x" parses 5 but leaves end short of the text's end, so it is
    // refused. An empty P is refused, and so is a number out of a double's range, which from_chars
    // reports as an error.
    if (percent.empty() || error != std::errc() || end != percent.data() + percent.size()) {
      refuse("contrast: '" + std::string(text) + "': P of stretch:P is not a number");
    }
    options.contrast = Contrast::kStretch;
    options.stretchPercent = value;
  } else {
    refuse("contrast: '" + std::string(text) + "' is not none, stretch, stretch:P or equalize");
  }
}

}  // namespace fastlic
