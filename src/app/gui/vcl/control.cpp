/*
 * Wraps a toolkit widget that the control owns, and uses the widget's geometry as the control's
 * bounds.
 */
#include "app/gui/vcl/control.h"

#include <QWidget>

namespace vcl {

TControl::TControl(TComponent* owner, QWidget* widget) : TComponent(owner), widget_(widget) {}

TControl::~TControl() {
  // This must run before widget_ is deleted, because the toolkit would otherwise delete the child
  // controls' widgets with it, and the children would then delete them again.
  DestroyComponents();
  delete widget_;
}

int TControl::Left() const { return widget_->x(); }
int TControl::Top() const { return widget_->y(); }
int TControl::Width() const { return widget_->width(); }
int TControl::Height() const { return widget_->height(); }

void TControl::SetBounds(int left, int top, int width, int height) {
  widget_->setGeometry(left, top, width, height);
}

QWidget* ParentWidgetOf(TComponent* owner) {
  auto* control = dynamic_cast<TControl*>(owner);
  return control != nullptr ? control->Widget() : nullptr;
}

}  // namespace vcl
