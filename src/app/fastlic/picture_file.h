#pragma once

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

namespace fastlic {

/// A picture file written whole or not at all. The bytes go to a new file beside the target,
/// which replaces the target only in commit(); until then an earlier file at the target is left
/// as it was, and a picture file that is never committed (an error, an exception, SIGINT, SIGTERM
/// or SIGHUP, unless ignored from the start) is removed. A new file gets the mode 0666 less the
/// umask; a replaced one keeps its mode. One at a time per process.
class PictureFile {
 public:
  /// Creates the temporary file beside target (or beside the file a symbolic link at target
  /// names, when pictureTarget follows it). Throws std::runtime_error saying why not, when
  /// target is not a regular file, is a link that is not followed, its name is too long or its
  /// folder takes no new file.
  explicit PictureFile(const std::filesystem::path& target);
  ~PictureFile();
  PictureFile(const PictureFile&) = delete;
  PictureFile& operator=(const PictureFile&) = delete;

  /// Where the picture is written; failures show in its state.
  std::ostream& stream();

  /// Writes out what is buffered, syncs the file to the disk and moves it over the target.
  /// Throws std::runtime_error saying what failed; the temporary file is then removed.
  void commit();

 private:
  class Buffer;

  void discard() noexcept;

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  int fd_ = -1;
  std::unique_ptr<Buffer> buffer_;
  std::unique_ptr<std::ostream> stream_;
};

}  // namespace fastlic
