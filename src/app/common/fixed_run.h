#pragma once

#include <iostream>
#include <string>

#include "fastlic/grid/reg_grid.h"

namespace fastlic {

/// The grid size of a run.
inline constexpr int kRunRows = 256;
inline constexpr int kRunCols = 256;
/// The input files of a run, relative to the current directory.
inline constexpr const char* kVectorFileName = "ps.vec.256.256.3";
inline constexpr const char* kTextureFileName = "noise.256.256";

/// Fills grid from the two text files, in lockstep, raising MaxMagnitude. A path that cannot be
/// opened and read as a file ends the process with "Bad Vector Filename: <path>" (checked first)
/// or "Bad Texture Filename: <path>" on standard output and exit status 255. A short or malformed
/// file is read on (its last values repeat) and reported by one warning line on standard error.
void readField(const std::string& vectorPath, const std::string& texturePath, RegGrid& grid);

/// One whole run: builds a 256 x 256 grid, reads both input files into it, assigns the colour
/// map, computes the LIC and writes the picture to out, through the process-wide MaxMagnitude,
/// MagnitudeColors and CurrentGrid. A missing input file ends the process as readField does.
/// The grid is released, and CurrentGrid emptied, before it returns; a picture that could not be
/// written shows in out's state (and errno), for finishPictureOutput.
void runPipeline(std::ostream& out = std::cout);

/// Flushes standard output after a picture. When the picture could not be written completely
/// (closed output, full disk, reader gone), says so on standard error, prefixed with program,
/// and returns false.
bool finishPictureOutput(const char* program);

}  // namespace fastlic
