// The window program on the offscreen platform: the form as stored, and presses of its button.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/gui/unit1.h"
#include "app/gui/vcl/application.h"
#include "app/gui/window_program.h"
#include "fastlic/input/field_reader.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using fastlic::support::runIn;
using fastlic::support::TempDir;

// Argument count and vector shared by every TApplication made here. They have static storage
// because QApplication keeps referring to argc and argv for as long as it lives, and argv ends in
// the conventional null pointer.
int gArgc = 1;
char gProgram[] = "fastlic_window_tests";
char* gArgv[] = {gProgram, nullptr};

// One application for the whole test program, as in the real one.
class WindowTest : public ::testing::Test {
 protected:
  // The platform variable is set before the application is built, since Qt picks its platform
  // then. The application is then made global, initialized and given a display that records
  // messages in shown. Last it creates Form1, which the form test expects to be the main form.
  static void SetUpTestSuite() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    application = new vcl::TApplication(gArgc, gArgv);
    vcl::Application = application;
    application->Initialize();
    application->SetExceptionDisplay([](const std::string& message) { shown.push_back(message); });
    application->CreateForm(Form1);
  }
  // The global is cleared before the application is deleted, so nothing can reach it half
  // destroyed. Form1 is reset so that no pointer to the form outlives the suite.
  static void TearDownTestSuite() {
    vcl::Application = nullptr;
    delete application;
    application = nullptr;
    Form1 = nullptr;
  }
  // The application and its display outlive each test, so messages recorded by earlier tests are
  // dropped here.
  void SetUp() override { shown.clear(); }

  static vcl::TApplication* application;
  static std::vector<std::string> shown;
};
vcl::TApplication* WindowTest::application = nullptr;
std::vector<std::string> WindowTest::shown;

// The expected name, position and size of one control as stored in the form.
struct Bounds {
  const vcl::TControl* control;
  const char* name;
  int left, top, width, height;
};

TEST_F(WindowTest, FormAndComponentsHaveTheirStoredSettings) {
  ASSERT_NE(Form1, nullptr);
  EXPECT_EQ(application->MainForm(), Form1);
  const Bounds bounds[] = {
      {Form1, "Form1", 295, 197, 870, 640},
      {Form1->Image1, "Image1", 24, 8, 265, 233},
      {Form1->Image2, "Image2", 352, 8, 265, 233},
      {Form1->BitBtn1, "BitBtn1", 32, 264, 105, 57},
  };
  // SCOPED_TRACE tags every failure in the loop with the control's name.
  for (const Bounds& b : bounds) {
    SCOPED_TRACE(b.name);
    EXPECT_EQ(b.control->Name(), b.name);
    EXPECT_EQ(b.control->Left(), b.left);
    EXPECT_EQ(b.control->Top(), b.top);
    EXPECT_EQ(b.control->Width(), b.width);
    EXPECT_EQ(b.control->Height(), b.height);
  }
  EXPECT_EQ(Form1->Caption(), "Form1");
  EXPECT_EQ(Form1->BitBtn1->Caption(), "BitBtn1");
  EXPECT_EQ(Form1->BitBtn1->TabOrder(), 0);
  EXPECT_TRUE(Form1->Image1->Empty());
  EXPECT_TRUE(Form1->Image2->Empty());
  EXPECT_EQ(Form1->Color(), vcl::TColor::clBtnFace);
  EXPECT_EQ(Form1->Font().Name, "MS Sans Serif");
  EXPECT_EQ(Form1->Font().Height, -11);
  // The stored font height of -11 is a character height in pixels, so the window's Qt font gets a
  // pixel size of 11.
  EXPECT_EQ(Form1->Widget()->font().pixelSize(), 11);
  EXPECT_FALSE(Form1->OldCreateOrder);
  EXPECT_EQ(Form1->PixelsPerInch, 96);
  EXPECT_EQ(Form1->TextHeight, 13);
  // The images and the button sit in the form's window.
  EXPECT_EQ(Form1->BitBtn1->Widget()->parentWidget(), Form1->Widget());
  EXPECT_EQ(Form1->Image2->Widget()->parentWidget(), Form1->Widget());
}

// The icon must be reachable under the resource name :/MAINICON, and the application must have set
// a window icon.
TEST_F(WindowTest, ApplicationIconIsTheEmbeddedMainIcon) {
  const QIcon icon(QStringLiteral(":/MAINICON"));
  ASSERT_FALSE(icon.isNull());
  EXPECT_FALSE(QApplication::windowIcon().isNull());
}

// Presses BitBtn1 presses times with the current directory at folder and standard output going
// to a file; returns what was written.
std::string pressInFolder(const fs::path& folder, int presses) {
  // The program reads its input files from the current directory, so the old directory is kept and
  // the folder made current for the presses.
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  // The capture file lives in its own temporary folder so it never lands among the inputs. It
  // lasts until the function returns, after readFile has read it.
  TempDir capture;
  const std::string file = (capture / "out").string();
  // Output still buffered by the C library is flushed first, so nothing written before the
  // redirection ends up in the capture file.
  std::fflush(stdout);
  // dup keeps a descriptor to the real standard output for dup2 to put back afterwards; the copy
  // is then closed, so no descriptor is left behind per call.
  const int saved = dup(STDOUT_FILENO);
  FILE* out = std::fopen(file.c_str(), "w");
  dup2(fileno(out), STDOUT_FILENO);
  for (int n = 0; n < presses; ++n) {
    // QTest::mouseClick sends the press and the release at once, so each click handler has run
    // before the loop goes on.
    QTest::mouseClick(Form1->BitBtn1->Widget(), Qt::LeftButton);
  }
  // The second flush comes before the descriptor is restored; without it, the tail of the picture
  // would go to the real standard output.
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  std::fclose(out);
  fs::current_path(previous);
  return fastlic::support::readFile(file);
}

// The sample program writes the saddle input files into the folder. The headless program then runs
// there, and its standard output becomes the picture that every press must reproduce byte for
// byte. Paths are wrapped in single quotes because runIn takes a whole command line.
TEST_F(WindowTest, EachPressWritesTheHeadlessRunnersPicture) {
  TempDir dir;
  ASSERT_EQ(runIn(dir.path(), std::string("'") + FASTLIC_SAMPLE_EXE + "' . saddle 5").exitStatus,
            0);
  const auto headless = runIn(dir.path(), std::string("'") + FASTLIC_EXE + "'");
  ASSERT_EQ(headless.exitStatus, 0);

  // The magnitude global is reset so the presses start from zero, as the separate headless process
  // did.
  fastlic::MaxMagnitude = 0.0;
  const std::string once = pressInFolder(dir.path(), 1);
  // EXPECT_TRUE is used in place of EXPECT_EQ so a mismatch prints a short message rather than two
  // whole pictures.
  EXPECT_TRUE(once == headless.out) << "one press differs from the headless picture";
  const std::string twice = pressInFolder(dir.path(), 2);
  // There is no reset between these presses, so the second must give the same picture as the
  // first: nothing left by one press may change the next.
  EXPECT_TRUE(twice == headless.out + headless.out) << "two presses differ from the picture twice";
  EXPECT_TRUE(shown.empty());
}

// A button with no owner is enough, since the catching is in the button's click path and the
// suite's display collects what reaches it.
TEST_F(WindowTest, ExceptionsFromAClickHandlerAreShownAndTheWindowGoesOn) {
  vcl::TBitBtn button(nullptr);
  int calls = 0;
  button.OnClick = [&calls](vcl::TObject*) {
    ++calls;
    throw vcl::Exception("cannot do that");
  };
  // The first throw comes through a real Qt mouse click and the second through Click(). Both paths
  // must catch, show the message and leave the button working, which calls reaching 2 confirms.
  QTest::mouseClick(static_cast<QPushButton*>(button.Widget()), Qt::LeftButton);
  button.OnClick = [&calls](vcl::TObject*) {
    ++calls;
    throw std::runtime_error("not a vcl exception");
  };
  button.Click();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(shown, (std::vector<std::string>{"cannot do that", "not a vcl exception"}));
}

// An application whose start-up fails in a chosen way.
class FailingApplication : public vcl::TApplication {
 public:
  FailingApplication(int& argc, char** argv, bool vclException)
      : vcl::TApplication(argc, argv), vclException_(vclException) {}
  // Throws either a vcl::Exception with a message or an int, a value that carries no message at
  // all.
  void Initialize() override {
    if (vclException_) throw vcl::Exception("no window system here");
    throw 42;
  }

 private:
  bool vclException_;
};

// Each kind of failure must end in exactly one shown message and a return of 0 from
// runWindowProgram.
TEST_F(WindowTest, StartUpShowsWhatEscapesAndStillReturnsZero) {
  for (const bool vclException : {true, false}) {
    SCOPED_TRACE(vclException ? "Exception" : "anything else");
    FailingApplication failing(gArgc, gArgv, vclException);
    std::vector<std::string> messages;
    failing.SetExceptionDisplay([&messages](const std::string& m) { messages.push_back(m); });
    EXPECT_EQ(fastlic::runWindowProgram(failing), 0);
    // Anything that is not an Exception is shown as one with an empty message.
    EXPECT_EQ(messages, std::vector<std::string>{vclException ? "no window system here" : ""});
  }
}

// Sets an environment variable for the life of the object, and puts back what was there.
class ScopedEnv {
 public:
  // The old value is copied into a string because the pointer from getenv may be invalidated by
  // the setenv or unsetenv that follows; a null value means the variable is removed.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    if (old != nullptr) old_ = old;
    hadOld_ = old != nullptr;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // Puts back the saved value, or removes the variable if it was unset before.
  ~ScopedEnv() {
    if (hadOld_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  // Copying is deleted so that each saved value is restored exactly once.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // The name is kept as a pointer, so it must outlive the object; the tests pass string literals.
  const char* name_;
  std::string old_;
  bool hadOld_;
};

// With the platform and both display variables unset, no window system can be reached. The guards
// are declared before the application, so they are destroyed after it and the environment is
// restored only once the application is gone.
TEST_F(WindowTest, StartUpWithoutADisplaySaysSoAndFails) {
  const ScopedEnv platform("QT_QPA_PLATFORM", nullptr);
  const ScopedEnv x("DISPLAY", nullptr);
  const ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
  vcl::TApplication headless(gArgc, gArgv);
  std::vector<std::string> messages;
  headless.SetExceptionDisplay([&messages](const std::string& m) { messages.push_back(m); });
  // Neither 0 (success) nor 255 (a missing input file) nor 1 (a picture not written).
  EXPECT_EQ(fastlic::runWindowProgram(headless), 3);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("no display"), std::string::npos) << messages[0];
  // The failed start-up leaves no main form behind.
  EXPECT_EQ(headless.MainForm(), nullptr);
}

// Components built and destroyed in one order; the widgets of every control made on the way are
// watched, and each must be gone at the end. A widget deleted twice is caught by AddressSanitizer,
// one never deleted by the watch.
struct OwnershipCase {
  const char* name;
  // Fills watched with a QPointer for each widget it made; a QPointer becomes null when its object
  // is destroyed, which is what the final check reads.
  std::function<void(std::vector<QPointer<QWidget>>& watched)> buildAndDestroy;
};

TEST_F(WindowTest, EveryComponentDeletesItsWidgetOnceWhateverTheOrder) {
  const OwnershipCase cases[] = {
      {"a control with no owner",
       [](auto& watched) {
         auto* button = new vcl::TBitBtn(nullptr);
         watched = {button->Widget()};
         delete button;
       }},
      {"a form with its controls",
       [](auto& watched) {
         auto* form = new vcl::TForm(nullptr);
         auto* image = new vcl::TImage(form);
         auto* button = new vcl::TBitBtn(form);
         watched = {form->Widget(), image->Widget(), button->Widget()};
         delete form;
       }},
      {"a control before its form",
       [](auto& watched) {
         auto* form = new vcl::TForm(nullptr);
         auto* image = new vcl::TImage(form);
         auto* button = new vcl::TBitBtn(form);
         watched = {form->Widget(), image->Widget(), button->Widget()};
         // Deleting a control that its form owns must remove only that control's widget.
         delete button;
         EXPECT_TRUE(watched[2].isNull());
         // The rest of the form is untouched.
         EXPECT_FALSE(watched[0].isNull());
         EXPECT_EQ(watched[1]->parentWidget(), watched[0]);
         delete form;
       }},
      {"a control owned by a control",
       [](auto& watched) {
         auto* form = new vcl::TForm(nullptr);
         auto* button = new vcl::TBitBtn(form);
         auto* image = new vcl::TImage(button);
         watched = {form->Widget(), button->Widget(), image->Widget()};
         // An image owned by a button is placed inside the button's widget rather than the form's.
         EXPECT_EQ(watched[2]->parentWidget(), watched[1]);
         delete form;
       }},
      {"an application with its form",
       [](auto& watched) {
         auto* application = new vcl::TApplication(gArgc, gArgv);
         auto* form = new vcl::TForm(application);
         auto* button = new vcl::TBitBtn(form);
         watched = {form->Widget(), button->Widget()};
         // Deleting the application must delete the forms it owns and, through them, their
         // controls.
         delete application;
       }},
      {"a form before its application",
       [](auto& watched) {
         auto* application = new vcl::TApplication(gArgc, gArgv);
         auto* form = new vcl::TForm(application);
         auto* button = new vcl::TBitBtn(form);
         watched = {form->Widget(), button->Widget()};
         // Here the form goes first, so the application must not delete it a second time.
         delete form;
         delete application;
       }},
  };
  for (const OwnershipCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<QPointer<QWidget>> watched;
    c.buildAndDestroy(watched);
    // Guards against a case that watched nothing, which would let the loop below pass without
    // checking anything.
    ASSERT_FALSE(watched.empty());
    for (std::size_t n = 0; n < watched.size(); ++n) {
      EXPECT_TRUE(watched[n].isNull()) << "widget " << n << " outlived its component";
    }
  }
}

}  // namespace
