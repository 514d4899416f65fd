#include "fastlic/input/input_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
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

std::string binaryFileKind(std::ifstream& stream, const std::string& path) {
  using namespace std::string_view_literals;
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(path, ignored)) return {};
  char bytes[4096];
  stream.read(bytes, sizeof bytes);
  const auto count = static_cast<std::size_t>(stream.gcount());
  stream.clear();
  stream.seekg(0);
  const std::string_view start(bytes, count);
  // The formats a field is most often kept in besides text and .npy, and pictures of it.
  static constexpr struct {
    std::string_view signature;
    const char* kind;
  } kKnown[] = {
      {"\x89PNG\r\n\x1a\n"sv, "a PNG image"},
      {"\xff\xd8\xff"sv, "a JPEG image"},
      {"GIF87a"sv, "a GIF image"},
      {"GIF89a"sv, "a GIF image"},
      {"II*\0"sv, "a TIFF image"},
      {"MM\0*"sv, "a TIFF image"},
      {"%PDF-"sv, "a PDF document"},
      {"\x89HDF\r\n\x1a\n"sv, "an HDF5 file"},
      {"CDF\x01"sv, "a NetCDF file"},
      {"CDF\x02"sv, "a NetCDF file"},
      {"\x1f\x8b"sv, "a gzip archive"},
      {"PK\x03\x04"sv, "a zip archive (such as a .npz: give one of its arrays as a .npy)"},
      {"BZh"sv, "a bzip2 archive"},
      {"\xfd"
       "7zXZ"sv,
       "an xz archive"},
      {"\x7f"
       "ELF"sv,
       "a program"},
  };
  for (const auto& known : kKnown) {
    if (start.starts_with(known.signature)) return known.kind;
  }
  const std::size_t nul = start.find('\0');
  if (nul != std::string_view::npos) {
    return "a binary file (a NUL byte at offset " + std::to_string(nul) + ")";
  }
  return {};
}

void refuseBinaryFile(std::ifstream& stream, const std::string& path, InputError::Role role) {
  const std::string kind = binaryFileKind(stream, path);
  if (kind.empty()) return;
  throw InputError(InputError::Kind::kBadContent, role, path,
                   "looks like " + kind + ", not text or a .npy array");
}

void refuseUnreadableText(const std::string& path, const std::string& what, InputError::Role role) {
  throw InputError(InputError::Kind::kBadContent, role, path,
                   "no " + what +
                       " could be read: it is empty or does not start with decimal numbers "
                       "separated by white space");
}

}  // namespace fastlic
