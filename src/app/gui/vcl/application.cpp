#include "app/gui/vcl/application.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QWidget>
#include <cstdint>
#include <cstdlib>
#include <iostream>

namespace vcl {

TApplication* Application = nullptr;

namespace {

bool toolkitStarting = false;

// Standard output carries the picture: every message of the toolkit goes to standard error.
void toStandardError(QtMsgType type, const QMessageLogContext&, const QString& message) {
  std::cerr << message.toStdString() << '\n';
  // A fatal message while the toolkit starts means its window system could not be opened (a
  // display that is set but not there); the toolkit would abort, which looks like a crash.
  if (type == QtFatalMsg && toolkitStarting) {
    std::cerr << "fastlic-gui: error: the display could not be opened\n";
    std::_Exit(kExitNoDisplay);
  }
}

bool hasDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform != nullptr && *platform != '\0') return true;
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x != nullptr && *x != '\0') || (wayland != nullptr && *wayland != '\0');
}

// The X protocol's DestroyNotify event as the toolkit hands X events to native event filters;
// spelled out here so that building needs no X headers.
struct XDestroyNotify {
  std::uint8_t responseType;  // the top bit marks an event sent by another client
  std::uint8_t pad;
  std::uint16_t sequence;
  std::uint32_t event;
  std::uint32_t window;
};
constexpr std::uint8_t kXDestroyNotify = 17;

// Ends the message loop when another X client destroys the main form's window (xdotool
// windowclose, a window manager that dies badly); left alone, the program would run on with no
// window to close.
class MainWindowWatch final : public QAbstractNativeEventFilter {
 public:
  explicit MainWindowWatch(const TApplication& application) : application_(application) {}

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const XDestroyNotify*>(message);
    if ((event->responseType & 0x7f) != kXDestroyNotify) return false;
    const TForm* form = application_.MainForm();
    if (form == nullptr || form->Widget()->internalWinId() != event->window) return false;
    QCoreApplication::exit(0);
    return true;
  }

 private:
  const TApplication& application_;
};

}  // namespace

TApplication::TApplication(int& argc, char** argv)
    : TComponent(nullptr), argc_(argc), argv_(argv) {}

TApplication::~TApplication() {
  // Forms are widgets, and widgets must go before the window system does.
  DestroyComponents();
  mainWindowWatch_.reset();
  toolkit_.reset();
}

void TApplication::Initialize() {
  qInstallMessageHandler(toStandardError);
  if (!hasDisplay()) {
    throw ENoDisplay(
        "no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
        "the headless runner fastlic renders without one");
  }
  toolkitStarting = true;
  toolkit_ = std::make_unique<QApplication>(argc_, argv_);
  toolkitStarting = false;
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/MAINICON")));
  mainWindowWatch_ = std::make_unique<MainWindowWatch>(*this);
  toolkit_->installNativeEventFilter(mainWindowWatch_.get());
  initialized_ = true;
}

void TApplication::Run() {
  if (mainForm_ == nullptr) return;
  mainForm_->Show();
  QApplication::exec();
}

void TApplication::SetExceptionDisplay(std::function<void(const std::string&)> display) {
  display_ = std::move(display);
}

void TApplication::ShowException(const Exception& error) {
  const std::string message = error.Message();
  if (display_) {
    display_(message);
    return;
  }
  std::cerr << "fastlic-gui: error" << (message.empty() ? "" : ": ") << message << '\n';
  if (toolkit_ != nullptr && QGuiApplication::platformName() != QStringLiteral("offscreen")) {
    QMessageBox::critical(nullptr, QStringLiteral("fastlic"), QString::fromStdString(message));
  }
}

}  // namespace vcl
