/*
 * Wraps a push button created under the owner's parent widget, with its caption read and written
 * as the button's text. A press reaches Click through the widget's clicked signal. Click runs
 * OnClick and hands any exception to the process's Application to show, instead of letting it
 * reach the toolkit's event loop.
 */
#include "app/gui/vcl/bit_btn.h"

#include <QPushButton>

#include "app/gui/vcl/application.h"
#include "app/gui/vcl/exception.h"

namespace vcl {

TBitBtn::TBitBtn(TComponent* owner) : TControl(owner, new QPushButton(ParentWidgetOf(owner))) {
  QObject::connect(static_cast<QPushButton*>(Widget()), &QPushButton::clicked, [this] { Click(); });
}

std::string TBitBtn::Caption() const {
  return static_cast<QPushButton*>(Widget())->text().toStdString();
}

void TBitBtn::SetCaption(const std::string& caption) {
  static_cast<QPushButton*>(Widget())->setText(QString::fromStdString(caption));
}

void TBitBtn::Click() {
  // With no handler set, a press does nothing.
  if (!OnClick) return;
  // Exceptions must not unwind through the toolkit's event loop; they are shown here instead.
  try {
    OnClick(this);
  } catch (const Exception& error) {
    // With no Application set, the exception is dropped and nothing is shown.
    if (Application != nullptr) Application->ShowException(error);
  } catch (const std::exception& error) {
    if (Application != nullptr) Application->ShowException(Exception(error.what()));
  } catch (...) {
    // An exception of unknown type has no message, so an empty one is passed; without a display
    // set, ShowException then prints just "fastlic-gui: error".
    if (Application != nullptr) Application->ShowException(Exception(""));
  }
}

}  // namespace vcl
