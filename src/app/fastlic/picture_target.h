#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace fastlic {

/// The file a picture given as path replaces: path itself, or the file that a symbolic link at
/// path names, link after link. A link is not followed where the kernel's protection against
/// planted links (fs.protected_symlinks) would refuse to follow it, whether or not that
/// protection is on: in a sticky folder that everyone may write to (/tmp, /var/tmp), a link
/// owned by neither the caller nor the folder's owner may have been planted to make the picture
/// replace another file. Throws std::runtime_error saying why such a link is not followed, or
/// that there are too many links.
std::filesystem::path pictureTarget(const std::filesystem::path& path);

/// The name of the temporary file written beside the picture file named name:
/// ".NAME.PID-ATTEMPT.tmp", hidden and named after the picture so that one left by a crash is
/// easy to place, with NAME cut short (at a character boundary) when the whole would exceed
/// nameMax bytes.
std::string temporaryPictureName(const std::string& name, long pid, int attempt,
                                 std::size_t nameMax);

/// The longest file name the folder takes (NAME_MAX, 255 on the common file systems).
std::size_t longestNameIn(const std::filesystem::path& folder);

}  // namespace fastlic
