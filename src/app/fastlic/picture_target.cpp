/*
 * Finds the file a picture replaces, names the temporary file written beside it and asks how long
 * a name its folder takes. pictureTarget walks a chain of symbolic links with lstat, checks each
 * link against its folder's sticky and world-writable bits, reads it, and joins a relative target
 * to that link's folder before looking again.
 */
#include "app/fastlic/picture_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace fastlic {

namespace {

// As many links as the kernel follows in one path.
constexpr int kMaxLinks = 40;

std::filesystem::path folderOf(const std::filesystem::path& path) {
  return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// The kernel's rule for following a link: anywhere but in a sticky, world-writable folder; there
// only a link of the caller's or of the folder's owner.
bool mayFollow(const struct stat& link, const struct stat& folder) {
  // Both bits are needed: a sticky folder that only its group may write to is not shared, and any
  // link in it is followed.
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == geteuid() || link.st_uid == folder.st_uid;
}

std::filesystem::path linkTarget(const std::filesystem::path& link, std::size_t size) {
  std::vector<char> text(size + 2);
  // Two bytes beyond st_size, so a link whose text grew since lstat fills the buffer and is
  // refused with EOVERFLOW rather than cut short.
  const ssize_t length = readlink(link.c_str(), text.data(), text.size());
  if (length < 0 || static_cast<std::size_t>(length) >= text.size()) {
    throw std::runtime_error(std::string("cannot read the symbolic link: ") +
                             std::strerror(length < 0 ? errno : EOVERFLOW));
  }
  return std::filesystem::path(std::string(text.data(), static_cast<std::size_t>(length)));
}

}  // namespace

std::filesystem::path pictureTarget(const std::filesystem::path& path) {
  std::filesystem::path at = path;
  for (int links = 0;; ++links) {
    struct stat entry {};
    // A path that is missing or not a link ends the walk, so a target that does not exist yet is
    // returned for a new file.
    if (lstat(at.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode)) return at;
    if (links == kMaxLinks) throw std::runtime_error(std::strerror(ELOOP));
    const std::filesystem::path folder = folderOf(at);
    struct stat folderEntry {};
    // A folder that cannot be stat'd does not stop the link from being followed.
    if (stat(folder.c_str(), &folderEntry) == 0 && !mayFollow(entry, folderEntry)) {
      throw std::runtime_error(
          (at == path ? std::string("a symbolic link") : "the symbolic link " + at.string()) +
          " owned by another user in the shared folder " + folder.string() +
          ": not followed, as anyone may have planted it there");
    }
    const std::filesystem::path target = linkTarget(at, static_cast<std::size_t>(entry.st_size));
    // A relative target is taken from the link's own folder, not the current one.
    at = target.is_absolute() ? target : folder / target;
  }
}

std::string temporaryPictureName(const std::string& name, long pid, int attempt,
                                 std::size_t nameMax) {
  std::string suffix(1, '.');
  suffix += std::to_string(pid);
  suffix += '-';
  suffix += std::to_string(attempt);
  suffix += ".tmp";
  // One byte is kept for the leading dot: with nameMax 255 and suffix ".1234-0.tmp" (11 bytes),
  // 243 bytes of the name fit.
  const std::size_t room = nameMax > suffix.size() + 1 ? nameMax - suffix.size() - 1 : 0;
  std::size_t kept = name.size();
  if (kept > room) {
    kept = room;
    // Not inside a UTF-8 character: continuation bytes are 10xxxxxx.
    while (kept > 0 && (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80) --kept;
  }
  std::string temporary(1, '.');
  temporary.append(name, 0, kept);
  temporary += suffix;
  return temporary;
}

std::size_t longestNameIn(const std::filesystem::path& folder) {
  constexpr std::size_t kUsual = 255;
  // pathconf gives -1 on an error or when there is no limit, and 255 is used then.
  const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
  return longest > 0 ? static_cast<std::size_t>(longest) : kUsual;
}

}  // namespace fastlic
