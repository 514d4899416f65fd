#pragma once

#include "app/gui/vcl/application.h"

namespace fastlic {

/// The window program's start-up on an application object: Initialize, create Form1, run the
/// message loop until the window is closed. An Exception that escapes is shown with
/// ShowException; any other exception is shown as an Exception with an empty message. Returns
/// vcl::kExitNoDisplay when there is no display, 0 otherwise.
int runWindowProgram(vcl::TApplication& application);

}  // namespace fastlic
