/*
 * Opens input files and screens them before a reader parses them. openInputFile turns a folder or
 * a failed open into an InputError. binaryFileKind and refuseBinaryFile look at the first bytes of
 * a regular file for a known binary format or a NUL, and refuseUnreadableText reports text that
 * held no value. For text, RunLimitedBuffer sits between the file's buffer and an istream and ends
 * the input at an overlong run, while InputWords splits that stream into words one 64 KiB piece at
 * a time. quotedInput escapes input text for messages.
 */
#include "fastlic/input/input_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace fastlic {

void openInputFile(std::ifstream& stream, const std::string& path, InputError::Role role) {
  std::error_code ignored;
  // The folder test comes before the open, so a folder is reported as one rather than by whatever
  // the open does with it. The error_code keeps a failed status query from throwing, so a missing
  // path falls through to the open.
  if (std::filesystem::is_directory(path, ignored)) {
    throw InputError(InputError::Kind::kCannotOpen, role, path, "is a folder");
  }
  // Cleared so that a stale errno from an earlier call is not reported as the reason; when the
  // open leaves it at 0, the message is just "cannot open".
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
  // A pipe, a device, or a path whose status cannot be read yields empty, so this probe consumes
  // none of its bytes.
  if (!std::filesystem::is_regular_file(path, ignored)) return {};
  char bytes[4096];
  stream.read(bytes, sizeof bytes);
  const auto count = static_cast<std::size_t>(stream.gcount());
  // clear() drops the eof and fail bits a file shorter than 4096 bytes sets; without it seekg
  // would fail and the caller would read nothing.
  stream.clear();
  stream.seekg(0);
  // Covers only the bytes actually read, so a signature longer than a short file never matches it.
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

RunLimitedBuffer::int_type RunLimitedBuffer::underflow() {
  if (overran_) return traits_type::eof();
  const std::streamsize got =
      source_->sgetn(piece_.data(), static_cast<std::streamsize>(piece_.size()));
  if (got <= 0) return traits_type::eof();
  // run_ and spaceRun_ carry across calls, so a run split between two pieces is counted whole;
  // run_ restarts at 1 at each change between space and non-space.
  std::size_t passed = 0;
  for (; passed < static_cast<std::size_t>(got); ++passed) {
    const char c = piece_[passed];
    const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    run_ = space == spaceRun_ ? run_ + 1 : 1;
    spaceRun_ = space;
    // The byte that takes the run past kLongestRun is not counted in passed, so the reader is
    // handed only the bytes before it.
    if (run_ > kLongestRun) {
      overran_ = true;
      break;
    }
  }
  // If the piece's first byte overran, nothing is handed on and the reader sees the end at once.
  if (passed == 0) return traits_type::eof();
  // underflow is called only once the get area is used up, so piece_ can be refilled by the next
  // call.
  setg(piece_.data(), piece_.data(), piece_.data() + passed);
  return traits_type::to_int_type(piece_.front());
}

std::string RunLimitedBuffer::overrun() const {
  // spaceRun_ still holds the class of the byte that overran, since the loop stopped on it.
  if (!overran_) return {};
  return "holds a run of more than " + std::to_string(kLongestRun) + " bytes of " +
         (spaceRun_ ? "white space" : "one word") + ", which no file of numbers has";
}

bool InputWords::refill() {
  if (!in_) return false;
  in_.read(piece_.data(), static_cast<std::streamsize>(piece_.size()));
  at_ = 0;
  // gcount also counts a short last read, so a final partial piece is still used; the read that
  // hit the end leaves in_ false and ends the next refill.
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
    // Cut one byte past the limit, so a caller tells a long word by size() > kLongestWord; the
    // next byte is not fetched and stays for restOfWord.
    if (word.size() > kLongestWord) break;
    c = get();
  }
  return true;
}

std::string quotedInput(std::string_view text, std::size_t shown) {
  // Each byte outside 0x20 to 0x7e becomes \x and two lower-case hex digits: a newline gives \x0a
  // and byte 0xff gives \xff. A backslash is doubled, so one in the input cannot pass for an
  // escape.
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
  // The cut is marked inside the quotes: "abcdef" shown at 3 gives 'abc...'.
  quoted += text.size() > shown ? "...'" : "'";
  return quoted;
}

}  // namespace fastlic
