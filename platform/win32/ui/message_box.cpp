// MessageBox: a modal box in front of everything, with its own message loop so that window
// timers keep firing while it waits. The box is as wide as its text needs, up to the screen;
// long paths wrap at their separators, and a text taller than the screen scrolls.
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "platform/win32/ui/internal.h"
#include "platform/win32/ui/user.h"

namespace corvane::win32::detail {
namespace {

constexpr int kMinBoxWidth = 224;
constexpr int kTitleHeight = 22;
constexpr int kMargin = 8;
constexpr int kIconSize = 32;
constexpr int kIconGap = 10;
constexpr int kButtonRowHeight = 30;
constexpr int kScreenMargin = 8;  // kept free between the box and the screen's edges
constexpr int kUnlimited = 1 << 20;

enum class BoxIcon { kNone, kStop, kQuestion, kExclamation, kInformation };

BoxIcon IconOf(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return BoxIcon::kStop;
    case MB_ICONQUESTION: return BoxIcon::kQuestion;
    case MB_ICONEXCLAMATION: return BoxIcon::kExclamation;
    case MB_ICONINFORMATION: return BoxIcon::kInformation;
    default: return BoxIcon::kNone;
  }
}

// The text as laid out: line breaks as Qt's line separator, and a break allowed after every
// path separator, so that a long path wraps instead of running out of the box.
QString Breakable(QString text) {
  text.replace("\r\n", "\n");
  text.replace('\r', '\n');
  QString out;
  out.reserve(text.size() + text.size() / 8);
  for (QChar c : text) {
    if (c == '\n') {
      out += QChar::LineSeparator;
      continue;
    }
    out += c;
    if (c == '\\' || c == '/') out += QChar(0x200B);  // zero-width space: a break opportunity
  }
  return out;
}

// Lays `text` out in lines of `width` (kUnlimited: as long as each needs); gives the height,
// and the widest line in `natural`.
int LayOut(QTextLayout& layout, int width, int* natural = nullptr) {
  QTextOption option;
  // A word longer than a line is broken inside, never cut off.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  qreal y = 0, widest = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, y));
    y += line.height();
    widest = std::max(widest, line.naturalTextWidth());
  }
  layout.endLayout();
  if (natural) *natural = static_cast<int>(std::ceil(widest));
  return static_cast<int>(std::ceil(y));
}

class BoxText : public QWidget {
 public:
  BoxText(const QString& text, QWidget* parent) : QWidget(parent), text_(Breakable(text)) {
    setObjectName("text");
  }
  int NaturalWidth() const {
    QTextLayout layout(text_, font());
    int natural = 0;
    LayOut(layout, kUnlimited, &natural);
    return natural;
  }
  int HeightFor(int width) const {
    QTextLayout layout(text_, font());
    return LayOut(layout, width);
  }
  std::vector<std::wstring> Lines() const {
    QTextLayout layout(text_, font());
    LayOut(layout, width());
    std::vector<std::wstring> lines;
    for (int i = 0; i < layout.lineCount(); ++i) {
      QTextLine line = layout.lineAt(i);
      QString part = text_.mid(line.textStart(), line.textLength());
      part.remove(QChar(0x200B));
      part.remove(QChar::LineSeparator);
      lines.push_back(part.toStdWString());
    }
    return lines;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    QTextLayout layout(text_, font());
    LayOut(layout, width());
    layout.draw(&p, QPointF(0, 0));
  }

 private:
  QString text_;
};

void DrawIcon(QPainter& p, BoxIcon icon, const QRect& r) {
  p.setRenderHint(QPainter::Antialiasing);
  QFont f = p.font();
  f.setBold(true);
  f.setPixelSize(r.height() * 2 / 3);
  p.setFont(f);
  switch (icon) {
    case BoxIcon::kStop:
      p.setPen(QPen(QColor(128, 0, 0), 1));
      p.setBrush(QColor(224, 0, 0));
      p.drawEllipse(r.adjusted(0, 0, -1, -1));
      p.setPen(QPen(Qt::white, 4));
      p.drawLine(r.topLeft() + QPoint(10, 10), r.bottomRight() - QPoint(10, 10));
      p.drawLine(r.topRight() + QPoint(-10, 10), r.bottomLeft() + QPoint(10, -10));
      break;
    case BoxIcon::kExclamation: {
      QPainterPath triangle;
      triangle.moveTo(r.center().x() + 0.5, r.top());
      triangle.lineTo(r.right(), r.bottom());
      triangle.lineTo(r.left(), r.bottom());
      triangle.closeSubpath();
      p.setPen(QPen(Qt::black, 1));
      p.setBrush(QColor(255, 224, 0));
      p.drawPath(triangle);
      p.drawText(r.adjusted(0, 6, 0, 0), Qt::AlignCenter, "!");
      break;
    }
    case BoxIcon::kQuestion:
    case BoxIcon::kInformation:
      p.setPen(QPen(QColor(0, 0, 128), 1));
      p.setBrush(QColor(0, 64, 224));
      p.drawEllipse(r.adjusted(0, 0, -1, -1));
      p.setPen(Qt::white);
      p.drawText(r, Qt::AlignCenter, icon == BoxIcon::kQuestion ? "?" : "i");
      break;
    case BoxIcon::kNone: break;
  }
  p.setRenderHint(QPainter::Antialiasing, false);
}

class BoxWidget : public QWidget {
 public:
  BoxWidget(QWidget* parent, const QString& caption, BoxIcon icon)
      : QWidget(parent), caption_(caption), icon_(icon) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.fillRect(QRect(0, 0, width(), kTitleHeight), QColor(0, 0, 128));
    p.setPen(Qt::white);
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(6, 0, width() - 12, kTitleHeight), Qt::AlignVCenter | Qt::AlignLeft, caption_);
    if (icon_ != BoxIcon::kNone) {
      p.save();
      DrawIcon(p, icon_, QRect(kMargin, kTitleHeight + kMargin, kIconSize, kIconSize));
      p.restore();
    }
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }

 private:
  QString caption_;
  BoxIcon icon_;
};

// Return/Enter and Escape on a message box, as the platform's boxes take them: Return presses
// the button with the focus (the default one when the box itself has the key), Escape gives
// its answer when the box has one.
class BoxKeys : public QObject {
 public:
  BoxKeys(HWND box, int escape_answer, QWidget* parent)
      : QObject(parent), box_(box), escape_answer_(escape_answer), widget_(parent) {}

  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      auto* pressed = qobject_cast<QPushButton*>(object);
      if (!pressed)
        for (QPushButton* b : widget_->findChildren<QPushButton*>())
          if (b->isDefault()) pressed = b;
      if (pressed) pressed->click();
      return true;
    }
    if (key == Qt::Key_Escape) {
      if (escape_answer_) PostMessage(box_, kMsgBoxAnswer, static_cast<WPARAM>(escape_answer_), 0);
      return true;
    }
    return false;
  }

 private:
  HWND box_;
  int escape_answer_;
  QWidget* widget_;
};

}  // namespace

LRESULT MessageBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  // The answer wakes the box's loop, which need not be the loop that delivered it (a key the
  // test kit's user pressed is delivered at once).
  if (message == kMsgBoxAnswer) {
    if (!w->box_answer) w->box_answer = static_cast<int>(wParam);
    PostMessage(nullptr, WM_NULL, 0, 0);
    return 0;
  }
  if (message == WM_CLOSE) {
    UINT buttons = w->box_type & MB_TYPEMASK;
    if (buttons == MB_OK || buttons == MB_OKCANCEL) w->box_answer = buttons == MB_OK ? IDOK : IDCANCEL;
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace corvane::win32::detail

using namespace corvane::win32;
using namespace corvane::win32::detail;

int MessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  std::wstring body = text ? text : L"";
  std::wstring title = caption ? caption : L"Error";
  HWND top = owner;
  while (Window* o = Find(top)) {
    if (!o->parent) break;
    top = o->parent;
  }
  if (!Find(top)) top = nullptr;
  const int screen_width = GetSystemMetrics(SM_CXSCREEN);
  const int screen_height = GetSystemMetrics(SM_CYSCREEN);
  HWND box = CreateWindowEx(WS_EX_TOPMOST, L"#MessageBox", title.c_str(), WS_POPUP, 0, 0, kMinBoxWidth, 100,
                            top, nullptr, nullptr, nullptr);
  Window* w = Find(box);
  if (!w) return 0;
  w->box_type = type;
  w->box_text = body;
  BoxIcon icon = IconOf(type);
  auto* widget = new BoxWidget(ParentWidgetFor(w), ToQ(title), icon);
  widget->setProperty("corvane_hwnd", QVariant::fromValue<qulonglong>(reinterpret_cast<std::uintptr_t>(box)));
  auto* shown = new BoxText(ToQ(body), widget);

  // Width: what the text needs, at least the usual box, at most the screen.
  const int text_left = kMargin + (icon != BoxIcon::kNone ? kIconSize + kIconGap : 0);
  const int max_width = std::max(kMinBoxWidth / 2, screen_width - 2 * kScreenMargin);
  const int width =
      std::clamp(text_left + shown->NaturalWidth() + kMargin, std::min(kMinBoxWidth, max_width), max_width);
  int text_width = width - text_left - kMargin;
  // Height: the text's, at most the screen's; what does not fit then scrolls.
  const int chrome = kTitleHeight + kMargin + kMargin + kButtonRowHeight + kMargin;
  const int icon_height = icon != BoxIcon::kNone ? kIconSize : 0;
  const int max_height = std::max(chrome + 2 * kIconSize, screen_height - 2 * kScreenMargin);
  int text_height = shown->HeightFor(text_width);
  int height = chrome + std::max(text_height, icon_height);
  const QRect text_area(text_left, kTitleHeight + kMargin, text_width, 0);
  if (height > max_height) {
    height = max_height;
    auto* scroll = new QScrollArea(widget);
    scroll->setObjectName("scroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setBackgroundRole(QPalette::Base);
    scroll->viewport()->setAutoFillBackground(false);
    const int view_height = height - chrome;
    scroll->setGeometry(text_area.left(), text_area.top(), text_width, view_height);
    text_width -= scroll->verticalScrollBar()->sizeHint().width();
    text_height = shown->HeightFor(text_width);
    shown->resize(text_width, text_height);
    scroll->setWidget(shown);
  } else {
    shown->setGeometry(text_area.left(), text_area.top(), text_width, text_height);
  }
  auto* buttons = new QWidget(widget);
  buttons->setGeometry(0, height - kMargin - kButtonRowHeight, width, kButtonRowHeight);
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(kMargin, 0, kMargin, 0);
  row->addStretch();
  QPushButton* first = nullptr;
  auto add = [&](const char* name, int id) {
    auto* b = new QPushButton(name, buttons);
    b->setObjectName(QString("button%1").arg(id));
    QObject::connect(b, &QPushButton::clicked, b,
                     [box, id]() { PostMessage(box, kMsgBoxAnswer, static_cast<WPARAM>(id), 0); });
    row->addWidget(b);
    if (!first) first = b;
  };
  // Escape's answer: Cancel where the box has one, OK in a box with OK alone, none for Yes/No.
  int escape_answer = 0;
  switch (type & MB_TYPEMASK) {
    // clang-format off
    case MB_YESNO: add("Yes", IDYES); add("No", IDNO); break;
    case MB_OKCANCEL: add("OK", IDOK); add("Cancel", IDCANCEL); escape_answer = IDCANCEL; break;
    // clang-format on
    default:
      add("OK", IDOK);
      escape_answer = IDOK;
      break;
  }
  row->addStretch();
  // The keys of a box: the first button is the default and has the focus; Return or Enter
  // presses the button with the focus, Space too (Qt's own), Escape answers as above.
  first->setDefault(true);
  first->setFocus();
  auto* keys = new BoxKeys(box, escape_answer, widget);
  for (QPushButton* b : buttons->findChildren<QPushButton*>()) b->installEventFilter(keys);
  widget->installEventFilter(keys);
  w->widget = widget;
  AdoptTopLevel(w);  // on the desktop: a window of its own
  SetWindowPos(box, HWND_TOPMOST, (screen_width - width) / 2, (screen_height - height) / 2, width, height,
               SWP_NOREDRAW);
  ModalHold hold(top, box);
  ShowWindow(box, SW_SHOW);
  SetForegroundWindow(box);
  RunModalLoop(LoopKind::kMessageBox, box, [box]() {
    Window* x = Find(box);
    return !x || x->box_answer != 0;
  });
  w = Find(box);
  int answer = w ? w->box_answer : IDCANCEL;
  hold.Release();
  if (w) DestroyWindow(box);
  hold.Restore();
  return answer;
}

namespace corvane::win32 {

std::optional<MessageBoxInfo> TopMessageBox() {
  // Only a box whose loop is the innermost one can be answered now.
  std::vector<LoopInfo> loops = ActiveLoops();
  if (loops.empty() || loops.back().kind != LoopKind::kMessageBox) return std::nullopt;
  Window* w = Find(loops.back().window);
  if (!w || w->box_answer) return std::nullopt;
  return MessageBoxInfo{w->handle, w->box_text, w->text, w->box_type};
}

std::vector<std::wstring> MessageBoxLines(HWND box) {
  Window* w = Find(box);
  if (!w || w->kind != Kind::kMessageBox || !w->widget) return {};
  auto* text = w->widget->findChild<BoxText*>("text");
  return text ? text->Lines() : std::vector<std::wstring>{};
}

bool AnswerMessageBox(HWND box, int answer) {
  Window* w = Find(box);
  if (!w || w->kind != Kind::kMessageBox || w->box_answer) return false;
  w->box_answer = answer;
  PostMessage(nullptr, WM_NULL, 0, 0);
  return true;
}

}  // namespace corvane::win32
