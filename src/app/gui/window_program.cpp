#include "app/gui/window_program.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/gui/unit1.h"

namespace fastlic {

bool reserveStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower descriptors are open by now, so /dev/null takes the lowest free one: fd itself.
    if (open("/dev/null", fd == STDERR_FILENO ? O_WRONLY : O_RDONLY) == -1) {
      std::fprintf(stderr, "fastlic-gui: cannot open /dev/null for closed descriptor %d: %s\n", fd,
                   std::strerror(errno));
      return false;
    }
  }
  return true;
}

int runWindowProgram(vcl::TApplication& application) {
  try {
    application.Initialize();
    application.CreateForm(Form1);
    application.Run();
  } catch (const vcl::ENoDisplay& error) {
    application.ShowException(error);
    return vcl::kExitNoDisplay;
  } catch (const vcl::Exception& error) {
    application.ShowException(error);
  } catch (...) {
    application.ShowException(vcl::Exception(""));
  }
  return 0;
}

}  // namespace fastlic
