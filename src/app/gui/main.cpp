// The window program: one window whose button performs a run, the picture on standard output.
#include <csignal>

#include "app/common/standard_descriptors.h"
#include "app/gui/vcl/application.h"
#include "app/gui/window_program.h"

int main(int argc, char** argv) {
  // The colour map has already been created by static initialisation at this point. The window
  // system's connection must not take a closed standard descriptor.
  if (!fastlic::reserveStandardDescriptors("fastlic-gui")) return 1;
  std::signal(SIGPIPE, SIG_IGN);
  vcl::TApplication application(argc, argv);
  vcl::Application = &application;
  const int status = fastlic::runWindowProgram(application);
  vcl::Application = nullptr;
  return status;
}
