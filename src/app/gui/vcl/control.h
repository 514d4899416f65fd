#pragma once

#include <string>

#include "app/gui/vcl/component.h"

class QWidget;

namespace vcl {

/// The font settings of a form: the height in pixels is negative for a character height, as the
/// stored forms give it; the name falls back to the platform's sans serif where it is missing.
struct TFont {
  std::string Name = "MS Sans Serif";
  int Height = -11;
};

/// A component that occupies a rectangle of its parent form. The control owns its widget: when
/// it is destroyed, its owned components go first (their widgets with them), then its widget, so
/// the toolkit never deletes a control's widget as the child of another.
class TControl : public TComponent {
 public:
  ~TControl() override;

  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetBounds(int left, int top, int width, int height);

  /// The toolkit widget behind the control; for the layer itself and for tests.
  QWidget* Widget() const { return widget_; }

 protected:
  /// Takes ownership of widget.
  TControl(TComponent* owner, QWidget* widget);

 private:
  QWidget* widget_;
};

/// The widget that a new control's widget is placed in: its owner's widget when the owner is a
/// control, otherwise none (the widget is then a window of its own).
QWidget* ParentWidgetOf(TComponent* owner);

}  // namespace vcl
