#pragma once

#include <cstddef>
#include <fstream>
#include <istream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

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

/// The words of a text input, separated by white space, read a piece at a time so that memory
/// holds one piece and one word however long the input runs.
class InputWords {
 public:
  /// No decimal number a person writes comes near this many characters.
  static constexpr std::size_t kLongestWord = 1024;

  explicit InputWords(std::istream& in) : in_(in), piece_(std::size_t{1} << 16) {}

  /// Reads the next word into word; false at the end of the input. A word longer than
  /// kLongestWord stops there: word then holds its first kLongestWord + 1 bytes, and the rest is
  /// left for restOfWord.
  bool next(std::string& word);

  /// Reads on through the rest of a word next cut, calling take(c) for each byte: true when the
  /// word ends, false at the first byte take refuses. A word that may be of any length (an
  /// integer's digits) is read so in memory of one piece.
  template <typename Take>
  bool restOfWord(Take take) {
    for (int c = get(); c >= 0 && !isSpace(c); c = get()) {
      if (!take(static_cast<char>(c))) return false;
    }
    return true;
  }

  /// Whether reading failed rather than reached the end.
  bool failed() const { return in_.bad(); }

 private:
  // The next byte, or -1 at the end.
  int get() {
    if (at_ == end_ && !refill()) return -1;
    return static_cast<unsigned char>(piece_[at_++]);
  }
  bool refill();
  static bool isSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  }

  std::istream& in_;
  std::vector<char> piece_;
  std::size_t at_ = 0;
  std::size_t end_ = 0;
};

/// A text input's bytes passed on until a run of white space, or of anything else, passes
/// kLongestRun bytes: no file of numbers has one, and so an endless input of blanks, or of one
/// word, ends there. The reader then sees the end of the input, and overrun() says which run.
class RunLimitedBuffer : public std::streambuf {
 public:
  static constexpr std::size_t kLongestRun = std::size_t{1} << 20;

  explicit RunLimitedBuffer(std::streambuf* source)
      : source_(source), piece_(std::size_t{1} << 16) {}

  /// Empty while every run was within the limit, else what the message says of the input:
  /// "holds a run of more than 1048576 bytes of white space", or "... of one word".
  std::string overrun() const;

 protected:
  int_type underflow() override;

 private:
  std::streambuf* source_;
  std::vector<char> piece_;
  std::size_t run_ = 0;
  bool spaceRun_ = false;
  bool overran_ = false;
};

/// How many bytes of an input's own text a message shows at most.
inline constexpr std::size_t kShownInputBytes = 40;

/// A piece of an input's text as a message may show it: in single quotes, cut after shown bytes
/// (then "..." inside the quotes), every byte outside printable ASCII written \xNN and a backslash
/// \\, so that a message can neither carry a terminal's control sequence nor end at a NUL.
std::string quotedInput(std::string_view text, std::size_t shown = kShownInputBytes);

}  // namespace fastlic
