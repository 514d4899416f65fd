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

bool InputWords::refill() {
  if (!in_) return false;
  in_.read(piece_.data(), static_cast<std::streamsize>(piece_.size()));
  at_ = 0;
  end_ = static_cast<std::size_t>(in_.gcount());
  return end_ > 0;
}

bool InputWords::next(std::string& word) {
  word.clear();
  int c = get();
  while (isSpace(c)) c = get();
  if (c < 0) return false;
  while (c >= 0 && !isSpace(c)) {
    word += static_cast<char>(c);
    if (word.size() > kLongestWord) break;
    c = get();
  }
  return true;
}

std::string quotedInput(std::string_view text, std::size_t shown) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string quoted(1, '\'');
  for (const char c : text.substr(0, shown)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\\') {
      quoted += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7f) {
      quoted += c;
    } else {
      quoted += "\\x";
      quoted += kHex[byte >> 4];
      quoted += kHex[byte & 0x0f];
    }
  }
  quoted += text.size() > shown ? "...'" : "'";
  return quoted;
}

}  // namespace fastlic
