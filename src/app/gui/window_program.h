#pragma once

#include "app/gui/vcl/application.h"

namespace fastlic {

/// Makes sure descriptors 0 to 2 are open, so that the window system's connection cannot take
/// one of them: a closed one is opened on /dev/null, standard output for reading only, so that a
/// picture written to it fails (EBADF) and is reported as on the closed descriptor. Returns false,
/// having said so on standard error where it can, when /dev/null cannot be opened.
bool reserveStandardDescriptors();

/// The window program's start-up on an application object: Initialize, create Form1, run the
/// message loop until the window is closed. An Exception that escapes is shown with
/// ShowException; any other exception is shown as an Exception with an empty message. Returns
/// vcl::kExitNoDisplay when there is no display, 0 otherwise.
int runWindowProgram(vcl::TApplication& application);

}  // namespace fastlic
