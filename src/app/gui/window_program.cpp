/*
 * Runs the window program and shows any exception that escapes; only a missing display changes the
 * exit code.
 */
#include "app/gui/window_program.h"

#include "app/gui/unit1.h"

namespace fastlic {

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
