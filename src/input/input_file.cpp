#include "fastlic/input/input_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fastlic {

void openInputFile(std::ifstream& stream, const std::string& path, InputError::Role role) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    throw InputError(InputError::Kind::kCannotOpen, role, path, "is a folder");
  }
  errno = 0;
  stream.open(path, std::ios::binary);
  if (!stream.is_open()) {
    throw InputError(
        InputError::Kind::kCannotOpen, role, path,
        std::string("cannot open") + (errno != 0 ? std::string(": ") + std::strerror(errno) : ""));
  }
}

}  // namespace fastlic
