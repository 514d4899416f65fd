#pragma once

#include <optional>

#include "app/fastlic/run_options.h"
#include "fastlic/input/field_source.h"
#include "fastlic/lic/lic_parameters.h"
#include "fastlic/output/coloring_options.h"

namespace fastlic {

/// The colouring's files (--color FILE, --cmap FILE) into coloring, read once the grid's shape is
/// known. Throws InputError for a file that cannot be used.
void readColoringFiles(const RunOptions& options, GridShape shape, ColoringOptions& coloring);

/// The convolution's files (--kernel FILE, --mask FILE) into lic, read once the grid's shape is
/// known. Throws InputError for a file that cannot be used; returns a usage error's status when a
/// given --half-length disagrees with the kernel file's length.
std::optional<int> readLicFiles(const RunOptions& options, GridShape shape, LicParameters& lic);

}  // namespace fastlic
