/*
 * Drives controls as a user would and reads back what they show, through the Qt widget of a
 * control's nearest windowed ancestor. Host finds that widget and the control's offset in it, and
 * the mouse and pixel helpers add that offset to the control's own coordinates. When no such
 * widget exists they do nothing, and ShownPixel returns an invalid colour. ScopedLocale and
 * UserRegistry set an environment variable for their lifetime and restore or unset it when
 * destroyed.
 */
#include "platform/vcl/testkit/vcl_testkit.h"
#include "platform/testmain/test_env.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <cstdlib>

#include "platform/base/files.h"
#include "platform/text/cp1252.h"
#include "platform/win32/testkit/testkit.h"
#include "platform/win32/ui/layer.h"

namespace corvane::vcl::testkit {
namespace {

// The window that takes the mouse for the control, and the control's place in it.
QWidget* Host(TControl* control, int* dx, int* dy) {
  *dx = *dy = 0;
  TControl* c = control;
  // A graphic control has no window, so Left and Top are summed up the parent chain: a graphic
  // control at 140, 40 on a form gets an offset of 140, 40, a windowed control none.
  while (c && !dynamic_cast<TWinControl*>(c)) {
    *dx += c->Left();
    *dy += c->Top();
    c = c->Parent();
  }
  auto* w = dynamic_cast<TWinControl*>(c);
  return w ? win32::WidgetOf(w->Handle()) : nullptr;
}

}  // namespace

void MousePress(TControl* control, Qt::MouseButton button, int x, int y, Qt::KeyboardModifiers keys) {
  int dx, dy;
  if (QWidget* w = Host(control, &dx, &dy)) QTest::mousePress(w, button, keys, QPoint(x + dx, y + dy));
}

void MouseRelease(TControl* control, Qt::MouseButton button, int x, int y, Qt::KeyboardModifiers keys) {
  int dx, dy;
  if (QWidget* w = Host(control, &dx, &dy)) QTest::mouseRelease(w, button, keys, QPoint(x + dx, y + dy));
}

void MouseMove(TControl* control, int x, int y) {
  int dx, dy;
  if (QWidget* w = Host(control, &dx, &dy)) QTest::mouseMove(w, QPoint(x + dx, y + dy));
}

void Click(TControl* control) {
  int dx, dy;
  QWidget* w = Host(control, &dx, &dy);
  if (!w) return;
  // A check box or radio button takes a click on its box, which sits at its left.
  auto* b = qobject_cast<QAbstractButton*>(w);
  // Six pixels from the left lands on a checkable button's box; any other control is hit at its
  // centre.
  int x = b && b->isCheckable() ? 6 : control->Width() / 2;
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(dx + x, dy + control->Height() / 2));
}

void MouseLeave(TControl* control) {
  int dx, dy;
  if (QWidget* w = Host(control, &dx, &dy)) {
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(w, &leave);
  }
}

void Type(TWinControl* control, const std::string& text) {
  win32::testkit::TypeText(text::ToWide(text), control->Handle());
}

void Activate(TWinControl* control) {
  if (QWidget* w = win32::WidgetOf(control->Handle())) QApplication::setActiveWindow(w->window());
}

QColor ShownPixel(TControl* control, int x, int y) {
  int dx, dy;
  QWidget* w = Host(control, &dx, &dy);
  if (!w) return QColor();
  QImage shot = w->grab().toImage();
  return shot.pixelColor(x + dx, y + dy);
}

ScopedLocale::ScopedLocale(const char* name) {
  if (const char* was = std::getenv("LC_ALL")) was_ = was;
  ::setenv("LC_ALL", name, 1);
}

ScopedLocale::~ScopedLocale() {
  if (was_) {
    ::setenv("LC_ALL", was_->c_str(), 1);
  } else {
    ::unsetenv("LC_ALL");
  }
}

UserRegistry::UserRegistry() {
  // The counter gives each instance its own folder, user-1, user-2 and so on, so registries made
  // one after another never share settings.
  static int n = 0;
  folder_ = corvane::testing::TestTempDir() + "/user-" + std::to_string(++n);
  base::MakeDirs(folder_);
  if (const char* p = std::getenv("CORVANE_SETTINGS")) {
    previous_ = p;
    // The flag, rather than an empty string, tells an unset variable from one set to empty, so the
    // destructor can restore or unset exactly.
    had_previous_ = true;
  }
  ::setenv("CORVANE_SETTINGS", (folder_ + "/settings.conf").c_str(), 1);
}

UserRegistry::~UserRegistry() {
  if (had_previous_) {
    ::setenv("CORVANE_SETTINGS", previous_.c_str(), 1);
  } else {
    ::unsetenv("CORVANE_SETTINGS");
  }
}

}  // namespace corvane::vcl::testkit
