#pragma once

#include <fstream>
#include <string>

#include "fastlic/input/input_error.h"

namespace fastlic {

/// Opens path for binary reading into stream. Throws InputError (kCannotOpen, for role) when it
/// is a folder ("is a folder") or cannot be opened ("cannot open: <the system's reason>").
void openInputFile(std::ifstream& stream, const std::string& path, InputError::Role role);

}  // namespace fastlic
