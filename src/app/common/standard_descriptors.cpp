#include "app/common/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace fastlic {

bool reserveStandardDescriptors(const char* program) {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower descriptors are open by now, so /dev/null takes the lowest free one: fd itself.
    if (open("/dev/null", fd == STDERR_FILENO ? O_WRONLY : O_RDONLY) == -1) {
      std::fprintf(stderr, "%s: cannot open /dev/null for closed descriptor %d: %s\n", program, fd,
                   std::strerror(errno));
      return false;
    }
  }
  return true;
}

}  // namespace fastlic
