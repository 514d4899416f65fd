/*
 * A form is a parentless toolkit window whose title, background colour and font come from
 * stored-form values. The constructor applies the default colour and font, so the widget matches
 * color_ and font_ from the start.
 */
#include "app/gui/vcl/form.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QWidget>

namespace vcl {

TForm::TForm(TComponent* owner) : TControl(owner, new QWidget(nullptr)) {
  SetColor(color_);
  SetFont(font_);
}

std::string TForm::Caption() const { return Widget()->windowTitle().toStdString(); }

void TForm::SetCaption(const std::string& caption) {
  Widget()->setWindowTitle(QString::fromStdString(caption));
}

void TForm::SetColor(TColor color) {
  color_ = color;
  QPalette palette = Widget()->palette();
  const QPalette system = QApplication::palette();
  // clBtnFace takes the system button colour, and any other value (here only clWindowText) takes
  // the system text colour.
  palette.setColor(QPalette::Window, color == TColor::clBtnFace
                                         ? system.color(QPalette::Button)
                                         : system.color(QPalette::WindowText));
  Widget()->setPalette(palette);
  Widget()->setAutoFillBackground(true);
}

void TForm::SetFont(const TFont& font) {
  font_ = font;
  QFont qfont;
  // Where the named family is missing, the platform's sans serif stands in.
  qfont.setFamilies({QString::fromStdString(font.Name), QStringLiteral("Sans Serif")});
  qfont.setStyleHint(QFont::SansSerif);
  // A height of zero or more leaves the toolkit's default size, and -11 gives an 11-pixel font.
  if (font.Height < 0) qfont.setPixelSize(-font.Height);
  Widget()->setFont(qfont);
}

void TForm::Show() { Widget()->show(); }

}  // namespace vcl
