#pragma once

#include <fstream>
#include <string>

#include "fastlic/input/input_error.h"

namespace fastlic {

/// Opens path for binary reading into stream. Throws InputError (kCannotOpen, for role) when it
/// is a folder ("is a folder") or cannot be opened ("cannot open: <the system's reason>").
void openInputFile(std::ifstream& stream, const std::string& path, InputError::Role role);

/// What stream's file looks like when it is neither text nor .npy: "a PNG image", "a NetCDF
/// file", ..., or "a binary file (a NUL byte at offset N)"; empty for anything else. Only a
/// regular file is examined (its first 4 KiB, read and then sought back to the start), since the
/// bytes of a pipe could not be read twice. stream must be at its start.
std::string binaryFileKind(std::ifstream& stream, const std::string& path);

/// Throws InputError (kBadContent, for role) naming what path looks like when binaryFileKind finds
/// it neither text nor .npy: "looks like a PNG image, not text or a .npy array".
void refuseBinaryFile(std::ifstream& stream, const std::string& path, InputError::Role role);

/// Throws InputError (kBadContent, for role) for a text input of which no value at all could be
/// read: "no <what> could be read: ...".
[[noreturn]] void refuseUnreadableText(const std::string& path, const std::string& what,
                                       InputError::Role role);

}  // namespace fastlic
