/*
 * Turns Qt key presses into the class library's 8-bit key-press event. An event filter installed
 * on the widget maps each press to a Windows-1252 byte and lets the handler change it. It then
 * either lets the original event through, drops it, or sends the widget a new press for the
 * replacement character. The filter is a child of the widget, and a flag stops the new press from
 * reaching the handler a second time.
 */
#include "platform/vcl/keypress.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>
#include <memory>
#include <optional>

#include "platform/text/cp1252.h"

namespace corvane::vcl {
namespace {

// The character a key press types, or none.
std::optional<char> CharOf(const QKeyEvent* e) {
  // The four control keys are matched by key code before any text is looked at, so they give 8, 9,
  // 13 and 27; keypad Enter gives 13 like Return.
  switch (e->key()) {
    case Qt::Key_Backspace: return '\b';
    case Qt::Key_Tab: return '\t';
    case Qt::Key_Return:
    case Qt::Key_Enter: return '\r';
    case Qt::Key_Escape: return '\x1b';
    default: break;
  }
  QString t = e->text();
  // A text of zero UTF-16 units, or of several (including a character outside the basic plane),
  // gives no byte.
  if (t.size() != 1) return std::nullopt;
  std::optional<std::uint8_t> b = text::CodePointToByte(t.at(0).unicode());
  // A code point outside the code page, or one that maps to 0, yields nothing, so 0 keeps its
  // meaning of "swallow" for the handler.
  if (!b || *b == 0) return std::nullopt;
  return static_cast<char>(*b);
}

// A key event that types c.
QKeyEvent* KeyFor(char c, Qt::KeyboardModifiers modifiers) {
  switch (c) {
    case '\b': return new QKeyEvent(QEvent::KeyPress, Qt::Key_Backspace, modifiers);
    case '\t': return new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, modifiers);
    case '\r': return new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, modifiers);
    case '\x1b': return new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, modifiers);
    default: break;
  }
  // Other bytes go back through the code page to a one-character text; the key code is left
  // unknown and Control is cleared, so the byte arrives as plain text.
  char32_t cp = text::ByteToCodePoint(static_cast<std::uint8_t>(c));
  QString t = QString::fromUcs4(&cp, 1);
  return new QKeyEvent(QEvent::KeyPress, Qt::Key_unknown, modifiers & ~Qt::ControlModifier, t);
}

class KeyPressFilter : public QObject {
 public:
  KeyPressFilter(QWidget* widget, std::function<void(char&)> handler)
      : QObject(widget), handler_(std::move(handler)) {}

  bool eventFilter(QObject* target, QEvent* e) override {
    // replacing_ is true only while the replacement is being sent, so that event passes straight
    // to the widget instead of reaching the handler again.
    if (e->type() != QEvent::KeyPress || replacing_) return false;
    auto* key_event = static_cast<QKeyEvent*>(e);
    std::optional<char> typed = CharOf(key_event);
    if (!typed) return false;
    char key = *typed;
    handler_(key);
    // An unchanged key lets the original event through; key 0 skips the replacement and only the
    // true below runs, so the widget never sees the press.
    if (key == *typed) return false;
    if (key != 0) {
      // The replacement goes to the widget now, past this filter.
      std::unique_ptr<QKeyEvent> replacement(KeyFor(key, key_event->modifiers()));
      replacing_ = true;
      QCoreApplication::sendEvent(target, replacement.get());
      replacing_ = false;
    }
    return true;
  }

 private:
  std::function<void(char&)> handler_;
  bool replacing_ = false;
};

}  // namespace

// A null widget is ignored; the filter is parented to the widget, so Qt deletes it along with the
// widget.
void HookKeyPress(QWidget* widget, std::function<void(char& key)> handler) {
  if (!widget) return;
  widget->installEventFilter(new KeyPressFilter(widget, std::move(handler)));
}

}  // namespace corvane::vcl
