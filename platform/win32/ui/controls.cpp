// The standard controls as Qt widgets: BUTTON (push, check, auto radio, group box), EDIT
// (single and multi-line; upper case, digits only, read-only, centred, length limit) and
// STATIC (text, bitmap, clickable). Each sends its parent the notifications a Win32
// parent expects; user input goes through the message queue like a real click.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>
#include <memory>

#include "platform/win32/ui/font.h"
#include "platform/win32/ui/internal.h"
#include "platform/win32/ui/user.h"

namespace corvane::win32::detail {
namespace {

// Turns Win32 line breaks (CR LF) into Qt's LF before the text reaches a Qt widget, so a
// multi-line field holds no stray CR characters.
QString ToQt(const std::wstring& text) {
  QString s = ToQ(text);
  s.replace("\r\n", "\n");
  return s;
}
// The reverse of ToQt for text read back from a multi-line field: every LF becomes CR LF, so a
// caller sees the line breaks it gave.
std::wstring FromQtMultiline(const QString& text) {
  QString s = text;
  s.replace("\n", "\r\n");
  return FromQ(s);
}

// Sends WM_COMMAND to the control's parent, with the control id in the low word, the notification
// code in the high word and the handle in lParam. The message is sent, not posted, so the parent
// handles it before this returns. Nothing happens for an unknown handle or a window without a
// parent.
void Notify(HWND control, WORD code) {
  Window* w = Find(control);
  if (!w || !w->parent) return;
  SendMessage(w->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), code),
              reinterpret_cast<LPARAM>(control));
}

// Reads the handle stored in the widget's "corvane_hwnd" property. A widget without that property
// yields a null handle, because an invalid QVariant converts to 0.
HWND HandleOf(QObject* o) {
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(o->property("corvane_hwnd").toULongLong()));
}

// A plain window: its procedure paints into a surface that the widget shows.
class SurfaceWidget : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // Paints from the window's surface image, which its procedure draws into. When the window is
  // gone or has no surface yet, the widget shows white.
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    Window* w = Find(HandleOf(this));
    if (w && !w->surface.isNull()) {
      // Only the area asked for: a small repaint (an LED) stays small.
      const QRect area = e->rect() & w->surface.rect();
      // The dirty rectangle is cut to the surface, so a repaint never reads outside the image.
      p.drawImage(area.topLeft(), w->surface, area);
    } else {
      p.fillRect(rect(), Qt::white);
    }
  }
  // Mouse input is posted to the window's queue, so its procedure sees the click in order with
  // other messages. The position is packed as two 16-bit words, x low and y high.
  void mousePressEvent(QMouseEvent* e) override {
    PostMessage(HandleOf(this), WM_LBUTTONDOWN, 1,
                MAKELPARAM(static_cast<WORD>(e->position().x()), static_cast<WORD>(e->position().y())));
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    PostMessage(HandleOf(this), WM_LBUTTONUP, 0,
                MAKELPARAM(static_cast<WORD>(e->position().x()), static_cast<WORD>(e->position().y())));
  }
};

// A label for SS_NOTIFY statics. StaticProc turns its posted message into STN_CLICKED.
class ClickLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Only a release inside the label counts, so a press dragged off the label clicks nothing.
    if (rect().contains(e->position().toPoint())) PostMessage(HandleOf(this), kMsgStaticClicked, 0, 0);
  }
};

// setText moves the cursor to the end, so the cursor position is saved and restored. setText does
// not emit textEdited, so this never calls itself again.
void ApplyUpperCase(QLineEdit* edit) {
  QString upper = edit->text().toUpper();
  if (upper != edit->text()) {
    int pos = edit->cursorPosition();
    edit->setText(upper);
    edit->setCursorPosition(pos);
  }
}

QWidget* MakeButton(Window* w, QWidget* parent) {
  DWORD type = w->style & BS_TYPEMASK;
  QString text = ToQ(w->text);
  // Qt reads "&" as a mnemonic marker; doubling it shows a literal ampersand, as in "Save &&
  // Exit".
  text.replace("&", "&&");
  // A group box gets the raw text, so "&" is not doubled there.
  if (type == BS_GROUPBOX) return new QGroupBox(ToQ(w->text), parent);
  QAbstractButton* b = nullptr;
  if (type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON) {
    auto* r = new QRadioButton(text, parent);
    // Qt's own exclusivity is off: BM_CLICK unchecks the other members of the WS_GROUP run found
    // by RadioGroupOf.
    r->setAutoExclusive(false);
    b = r;
  } else if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX) {
    b = new QCheckBox(text, parent);
  } else {
    auto* p = new QPushButton(text, parent);
    p->setDefault(type == BS_DEFPUSHBUTTON);
    p->setAutoDefault(false);
    b = p;
  }
  HWND h = w->handle;
  bool checkable = b->isCheckable();
  // Qt has already toggled a checkable button. The toggle is undone with signals blocked, and
  // BM_CLICK decides the state. Example: clicking an unchecked BS_AUTOCHECKBOX gives checked=true,
  // which is reverted to false; BM_CLICK then sends BM_SETCHECK BST_CHECKED. A plain BS_CHECKBOX
  // stays as it was until its parent sets it.
  QObject::connect(b, &QAbstractButton::clicked, b, [b, h, checkable](bool checked) {
    // The state changes as the Win32 control would change it, when the click is handled.
    if (checkable) {
      QSignalBlocker block(b);
      b->setChecked(!checked);
    }
    PostMessage(h, BM_CLICK, 0, 0);
  });
  return b;
}

QWidget* MakeEdit(Window* w, QWidget* parent) {
  HWND h = w->handle;
  DWORD style = w->style;
  if (style & ES_MULTILINE) {
    auto* e = new QTextEdit(parent);
    e->setAcceptRichText(false);
    e->setReadOnly(style & ES_READONLY);
    e->setPlainText(ToQt(w->text));
    e->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (!(style & WS_BORDER) && !(w->ex_style & WS_EX_CLIENTEDGE)) e->setFrameShape(QFrame::NoFrame);
    // The alignment is merged into every block of the document as it is now. PushControlText
    // applies it again after a new text replaces those blocks.
    if (style & (ES_CENTER | ES_RIGHT)) {
      QTextCursor c(e->document());
      c.select(QTextCursor::Document);
      QTextBlockFormat f;
      f.setAlignment((style & ES_CENTER) ? Qt::AlignHCenter : Qt::AlignRight);
      c.mergeBlockFormat(f);
    }
    // Where the last change put its text: the length limit cuts what was inserted, never
    // the text that was there, as the single-line fields' limit does.
    struct Change {
      int at = 0;
      int removed = 0;
      int added = 0;
      QString before;  // the text after the previous change
    };
    // The record is shared by the contentsChange and textChanged handlers. contentsChange comes
    // first for each edit and records where the edit happened.
    auto change = std::make_shared<Change>();
    change->before = e->toPlainText();
    QObject::connect(e->document(), &QTextDocument::contentsChange, e,
                     [change](int at, int removed, int added) {
                       change->at = at;
                       change->removed = removed;
                       change->added = added;
                     });
    QObject::connect(e, &QTextEdit::textChanged, e, [e, h, style, change]() {
      Window* win = Find(h);
      if (!win) return;
      const QString text = e->toPlainText();
      auto upper = [style](const QString& s) { return (style & ES_UPPERCASE) ? s.toUpper() : s; };
      QString fixed = upper(text);
      int cursor = -1;
      // A limit of 0 means no limit. Example: limit 5, text "abc", paste "defg" at 3. The change
      // is at=3, removed=0, added=4, giving 7 = 3 - 0 + 4, so it counts as one edit. The room is 5
      // - 3 - 0 = 2, the insertion becomes "de", the text becomes "abcde" and the cursor goes to
      // 5.
      if (win->text_limit > 0 && fixed.size() > win->text_limit) {
        // One edit (a key, a paste) is one change that accounts for the new length; a text
        // set whole comes as several.
        const bool one_edit = change->at >= 0 && change->added >= 0 && change->removed >= 0 &&
                              change->at + change->added <= text.size() &&
                              change->before.size() - change->removed + change->added == text.size();
        const qsizetype at = one_edit ? change->at : 0, added = one_edit ? change->added : text.size();
        const QString head = upper(text.left(at)), tail = upper(text.mid(at + added));
        QString inserted = upper(text.mid(at, added));
        const qsizetype room = win->text_limit - head.size() - tail.size();
        if (one_edit && room >= 0) {
          inserted.truncate(room);
          // Dropping a lone high surrogate keeps a character outside the Basic Multilingual Plane
          // from being split in half by the cut.
          if (!inserted.isEmpty() && inserted.back().isHighSurrogate()) inserted.chop(1);
          fixed = head + inserted + tail;
          cursor = static_cast<int>(head.size() + inserted.size());
        } else {
          // When the change record does not explain the new length, or the untouched text alone is
          // over the limit, the text is cut at the limit from the start.
          fixed.truncate(win->text_limit);  // a text set longer than the limit
        }
      }
      if (fixed != text) {
        // Signals are blocked so that setPlainText does not run this handler again. The cursor
        // goes back to the end of the kept insertion, or to its old place, clamped to the new
        // length.
        QSignalBlocker block(e);
        QTextCursor c = e->textCursor();
        int pos = cursor >= 0 ? cursor : c.position();
        e->setPlainText(fixed);
        c = e->textCursor();
        c.setPosition(std::min<int>(pos, static_cast<int>(fixed.size())));
        e->setTextCursor(c);
      }
      // An insert refused whole changed nothing.
      const bool refused = cursor >= 0 && fixed == change->before;
      change->before = fixed;
      if (!refused) Notify(h, EN_CHANGE);
    });
    return e;
  }
  auto* e = new QLineEdit(ToQ(w->text), parent);
  e->setReadOnly(style & ES_READONLY);
  e->setAlignment((style & ES_CENTER)  ? Qt::AlignHCenter
                  : (style & ES_RIGHT) ? Qt::AlignRight
                                       : Qt::AlignLeft);
  e->setFrame((style & WS_BORDER) || (w->ex_style & WS_EX_CLIENTEDGE));
  // ES_NUMBER: the validator accepts only ASCII digits, and it accepts the empty string.
  if (style & ES_NUMBER) e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
  if (style & ES_UPPERCASE) QObject::connect(e, &QLineEdit::textEdited, e, [e]() { ApplyUpperCase(e); });
  // textChanged also fires for text set by the program, so WM_SETTEXT produces EN_CHANGE as well.
  QObject::connect(e, &QLineEdit::textChanged, e, [h]() { Notify(h, EN_CHANGE); });
  QObject::connect(e, &QLineEdit::returnPressed, e, [h]() {
    // Enter in a dialog's field is the dialog's OK.
    Window* win = Find(h);
    if (!win) return;
    Window* p = Find(win->parent);
    // The IDOK command is posted with lParam 0, like a command that comes from no control.
    if (p && p->kind == Kind::kDialog) PostMessage(p->handle, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  return e;
}

QWidget* MakeStatic(Window* w, QWidget* parent) {
  // Only SS_NOTIFY statics get the clickable label; others ignore clicks.
  QLabel* l = (w->style & SS_NOTIFY) ? new ClickLabel(parent) : new QLabel(parent);
  DWORD type = w->style & SS_TYPEMASK;
  // Bitmap and icon statics show an image set through STM_SETIMAGE, not text.
  if (type != SS_BITMAP && type != SS_ICON) l->setText(ToQt(w->text));
  Qt::Alignment a = type == SS_CENTER ? Qt::AlignHCenter : type == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
  l->setAlignment(a | ((w->style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop));
  l->setWordWrap(type != SS_BITMAP && type != SS_ICON);
  return l;
}

// Collects the BS_AUTORADIOBUTTON siblings in the control's WS_GROUP run. It walks back from the
// control to the nearest sibling with WS_GROUP (or to the first child), then forward until the
// next WS_GROUP. Example: for children A(WS_GROUP), B, C(WS_GROUP) and the control B, the group is
// A and B.
std::vector<HWND> RadioGroupOf(Window* w) {
  std::vector<HWND> group;
  Window* p = Find(w->parent);
  if (!p) return group;
  auto it = std::find(p->children.begin(), p->children.end(), w->handle);
  auto start = it;
  while (start != p->children.begin()) {
    Window* x = Find(*start);
    if (x && (x->style & WS_GROUP)) break;
    --start;
  }
  for (auto i = start; i != p->children.end(); ++i) {
    Window* x = Find(*i);
    if (!x) continue;
    if (i != start && (x->style & WS_GROUP)) break;
    if (x->kind == Kind::kButton && (x->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON) group.push_back(*i);
  }
  return group;
}

void SetControlText(Window* w, const std::wstring& text) {
  w->text = text;
  // w->text is always updated first. A multi-line field whose text DeferControlText accepts keeps
  // its widget untouched for now; ControlText and EditProc go by w->text until then.
  if (qobject_cast<QTextEdit*>(w->widget.data()) && DeferControlText(w)) return;
  PushControlText(w, text);
}

std::wstring ControlText(Window* w) {
  // Deferred text has not reached the widget yet, so the stored copy is the current text.
  if (w->text_deferred) return w->text;
  if (auto* e = qobject_cast<QLineEdit*>(w->widget.data())) return FromQ(e->text());
  if (auto* m = qobject_cast<QTextEdit*>(w->widget.data())) return FromQtMultiline(m->toPlainText());
  return w->text;
}

// Handles the text and key messages shared by the BUTTON, EDIT and STATIC procedures. *handled
// tells the caller whether to go on with its own switch.
LRESULT TextMessages(Window* w, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  // The control's own keys: its Qt widget takes them.
  if (IsKeyMessage(message)) {
    DefaultKeyMessage(w, message, wParam, lParam);
    return 0;
  }
  switch (message) {
    case WM_SETTEXT: SetControlText(w, lParam ? reinterpret_cast<LPCWSTR>(lParam) : L""); return TRUE;
    case WM_GETTEXT: {
      // Copies at most wParam - 1 characters plus a terminator and returns the number copied.
      // Example: "Hello" with wParam 4 gives "Hel" and 3. A zero-sized buffer receives nothing.
      if (wParam == 0 || !lParam) return 0;
      std::wstring text = ControlText(w);
      auto* buf = reinterpret_cast<LPWSTR>(lParam);
      std::size_t n = std::min<std::size_t>(text.size(), wParam - 1);
      std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), buf);
      buf[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(ControlText(w).size());
    default: *handled = false; return 0;
  }
}

}  // namespace

void PushControlText(Window* w, const std::wstring& text) {
  // Clears the deferred flag before the widget gets the text, so ControlText reads the widget from
  // now on.
  w->text_deferred = false;
  if (auto* b = qobject_cast<QAbstractButton*>(w->widget.data())) {
    QString t = ToQ(text);
    b->setText(t.replace("&", "&&"));
  } else if (auto* g = qobject_cast<QGroupBox*>(w->widget.data())) {
    g->setTitle(ToQ(text));
  } else if (auto* e = qobject_cast<QLineEdit*>(w->widget.data())) {
    e->setText(ToQ(text));
  } else if (auto* m = qobject_cast<QTextEdit*>(w->widget.data())) {
    // setPlainText emits textChanged here, so the length limit and EN_CHANGE apply to text pushed
    // this way too.
    m->setPlainText(ToQt(text));
    if (w->style & (ES_CENTER | ES_RIGHT)) {
      QTextCursor c(m->document());
      c.select(QTextCursor::Document);
      QTextBlockFormat f;
      f.setAlignment((w->style & ES_CENTER) ? Qt::AlignHCenter : Qt::AlignRight);
      c.mergeBlockFormat(f);
    }
  } else if (auto* l = qobject_cast<QLabel*>(w->widget.data())) {
    DWORD type = w->style & SS_TYPEMASK;
    if (type != SS_BITMAP && type != SS_ICON) l->setText(ToQt(text));
  }
}

// Keeps the surface the size of the client area, at least 1 x 1. On a resize the old pixels are
// kept at the top left and the new area is white.
QImage* SurfaceOf(Window* w) {
  QSize client = ClientSizeOf(w);
  int width = std::max<int>(1, client.width());
  int height = std::max<int>(1, client.height());
  if (w->surface.width() != width || w->surface.height() != height) {
    QImage fresh(width, height, QImage::Format_ARGB32_Premultiplied);
    fresh.fill(Qt::white);
    if (!w->surface.isNull()) {
      QPainter p(&fresh);
      p.drawImage(0, 0, w->surface);
    }
    w->surface = fresh;
  }
  return &w->surface;
}

QWidget* CreateWidgetFor(Window* w, QWidget* parent) {
  switch (w->kind) {
    case Kind::kButton: return MakeButton(w, parent);
    case Kind::kEdit: return MakeEdit(w, parent);
    case Kind::kStatic: return MakeStatic(w, parent);
    case Kind::kComboBox: return MakeComboBox(w, parent);
    case Kind::kMessageBox:  // made by MessageBox itself
    case Kind::kMenuBar:     // made by SHCreateMenuBar
      return nullptr;
    default: {
      // A top-level window lives on the handheld's screen, or is a window of its own on the
      // desktop (with Qt running).
      if (!parent && !w->parent && !(DesktopMode() && QApplication::instance())) return nullptr;
      return new SurfaceWidget(parent);
    }
  }
}

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  bool handled = false;
  LRESULT r = TextMessages(w, message, wParam, lParam, &handled);
  if (handled) return r;
  auto* b = qobject_cast<QAbstractButton*>(w->widget.data());
  DWORD type = w->style & BS_TYPEMASK;
  switch (message) {
    case WM_GETDLGCODE:
      switch (type) {
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
        default: return DLGC_BUTTON;
      }
    // A push button or group box always reports BST_UNCHECKED.
    case BM_GETCHECK: return b && b->isCheckable() && b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
      if (b && b->isCheckable()) {
        QSignalBlocker block(b);
        // Any value other than BST_CHECKED unchecks. Signals are blocked, so the change raises no
        // clicked signal.
        b->setChecked(wParam == BST_CHECKED);
      }
      return 0;
    case BM_CLICK: {
      // WS_DISABLED is checked in the stored style, so a disabled button neither changes nor
      // notifies.
      if (w->style & WS_DISABLED) return 0;
      if (b && type == BS_AUTORADIOBUTTON) {
        // Each other radio in the group is unchecked first, then this one is checked, so at most
        // one stays checked. BN_CLICKED follows for every button type.
        for (HWND other : RadioGroupOf(w))
          if (other != hwnd) SendMessage(other, BM_SETCHECK, BST_UNCHECKED, 0);
        SendMessage(hwnd, BM_SETCHECK, BST_CHECKED, 0);
      } else if (b && type == BS_AUTOCHECKBOX) {
        SendMessage(hwnd, BM_SETCHECK, b->isChecked() ? BST_UNCHECKED : BST_CHECKED, 0);
      }
      Notify(hwnd, BN_CLICKED);
      return 0;
    }
    case WM_SETFONT: SetControlFont(w, reinterpret_cast<HFONT>(wParam)); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(ControlFont(w));
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  // Whatever else the edit is asked works on the text it was last given.
  if (message != WM_SETTEXT) ApplyDeferredText(w);
  bool handled = false;
  LRESULT r = TextMessages(w, message, wParam, lParam, &handled);
  if (handled) return r;
  auto* line = qobject_cast<QLineEdit*>(w->widget.data());
  auto* multi = qobject_cast<QTextEdit*>(w->widget.data());
  switch (message) {
    case WM_GETDLGCODE: {
      // A multi-line field that takes new lines keeps Enter; Escape still cancels.
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      const auto* m = reinterpret_cast<const MSG*>(lParam);
      // lParam points at the message being tested. Escape is 0x1B in a WM_CHAR and VK_ESCAPE in a
      // key message. Without Escape the field takes all keys, including Enter.
      const bool escape = m && m->wParam == (m->message == WM_CHAR ? 0x1B : VK_ESCAPE);
      if ((w->style & ES_MULTILINE) && (w->style & ES_WANTRETURN) && !escape) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case EM_LIMITTEXT:
      // A single-line field treats 0 as 32767. A multi-line field reads text_limit in its
      // textChanged handler, where 0 means no limit.
      w->text_limit = static_cast<int>(wParam);
      if (line) line->setMaxLength(wParam ? static_cast<int>(wParam) : 32767);
      return 0;
    case EM_SETREADONLY:
      if (wParam) {
        w->style |= ES_READONLY;
      } else {
        w->style &= ~ES_READONLY;
      }
      if (line) line->setReadOnly(wParam != 0);
      if (multi) multi->setReadOnly(wParam != 0);
      return TRUE;
    case EM_SETSEL: {
      int start = static_cast<int>(static_cast<std::intptr_t>(wParam));
      int end = static_cast<int>(lParam);
      if (line) {
        int len = static_cast<int>(line->text().size());
        if (start < 0) {
          line->deselect();
        } else {
          if (end < 0 || end > len) end = len;
          line->setSelection(start, end - start);
        }
      }
      if (multi) {
        QTextCursor c = multi->textCursor();
        int len = static_cast<int>(multi->toPlainText().size());
        // An end below zero or past the text selects to the end. Example: start 2, end -1 on a
        // 5-character text selects characters 2 to 5.
        if (end < 0 || end > len) end = len;
        c.setPosition(std::clamp(start, 0, len));
        c.setPosition(end, QTextCursor::KeepAnchor);
        multi->setTextCursor(c);
      }
      return 0;
    }
    case WM_CLEAR:
      if (line && !line->isReadOnly()) line->del();
      if (multi && !multi->isReadOnly()) multi->textCursor().removeSelectedText();
      return 0;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  bool handled = false;
  LRESULT r = TextMessages(w, message, wParam, lParam, &handled);
  if (handled) return r;
  auto* l = qobject_cast<QLabel*>(w->widget.data());
  switch (message) {
    case WM_GETDLGCODE: return DLGC_STATIC;
    case STM_SETIMAGE: {
      // Returns the previous image handle. A handle that is not a known bitmap clears the label.
      HGDIOBJ old = w->image;
      w->image = reinterpret_cast<HGDIOBJ>(lParam);
      GdiObject* g = FindGdi(w->image);
      if (l && g && g->type == GdiObject::kBitmap) {
        l->setPixmap(QPixmap::fromImage(g->image));
        // A bitmap static takes the size of its bitmap.
        SetWindowPos(hwnd, nullptr, 0, 0, g->image.width(), g->image.height(),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW);
      } else if (l) {
        l->clear();
      }
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE: return reinterpret_cast<LRESULT>(w->image);
    // Posted by ClickLabel. The style is checked again because SS_NOTIFY may have changed since
    // the widget was made.
    case kMsgStaticClicked:
      if (w->style & SS_NOTIFY) Notify(hwnd, STN_CLICKED);
      return 0;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

void RegisterBuiltinClasses() {
  // Maps each class name to its window procedure. Only the procedure and the name are set in the
  // class record.
  auto reg = [](const wchar_t* name, WNDPROC proc) {
    WNDCLASS wc;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    RegisterClass(&wc);
  };
  reg(L"BUTTON", ButtonProc);
  reg(L"EDIT", EditProc);
  reg(L"STATIC", StaticProc);
  reg(L"#32770", DialogProc);
  reg(L"#MessageBox", MessageBoxProc);
  reg(L"menu_worker", MenuBarProc);
  reg(L"COMBOBOX", ComboBoxProc);
}

}  // namespace corvane::win32::detail
