// MessageBox: a modal box in front of everything, with its own message loop so that window
// timers keep firing while it waits.
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/win32/ui/internal.h"
#include "platform/win32/ui/user.h"

namespace corvane::win32::detail {
namespace {

constexpr int kBoxWidth = 224;
constexpr int kTitleHeight = 22;

class BoxWidget : public QWidget {
 public:
  BoxWidget(QWidget* parent, const QString& caption) : QWidget(parent), caption_(caption) {}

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
    p.setPen(Qt::black);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }

 private:
  QString caption_;
};

}  // namespace

LRESULT MessageBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  if (message == kMsgBoxAnswer) {
    if (!w->box_answer) w->box_answer = static_cast<int>(wParam);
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
  HWND box = CreateWindowEx(WS_EX_TOPMOST, L"#MessageBox", title.c_str(), WS_POPUP, 0, 0, kBoxWidth, 100, top,
                            nullptr, nullptr, nullptr);
  Window* w = Find(box);
  if (!w) return 0;
  w->box_type = type;
  w->box_text = body;
  auto* widget = new BoxWidget(ParentWidgetFor(w), ToQ(title));
  widget->setProperty("corvane_hwnd", QVariant::fromValue<qulonglong>(reinterpret_cast<std::uintptr_t>(box)));
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(8, kTitleHeight + 8, 8, 8);
  QString shown = ToQ(body);
  shown.replace("\r\n", "\n");
  auto* label = new QLabel(shown, widget);
  label->setWordWrap(true);
  label->setObjectName("text");
  layout->addWidget(label);
  auto* row = new QHBoxLayout;
  row->addStretch();
  auto add = [&](const char* name, int id) {
    auto* b = new QPushButton(name, widget);
    b->setObjectName(QString("button%1").arg(id));
    QObject::connect(b, &QPushButton::clicked, b,
                     [box, id]() { PostMessage(box, kMsgBoxAnswer, static_cast<WPARAM>(id), 0); });
    row->addWidget(b);
  };
  switch (type & MB_TYPEMASK) {
    // clang-format off
    case MB_YESNO: add("Yes", IDYES); add("No", IDNO); break;
    case MB_OKCANCEL: add("OK", IDOK); add("Cancel", IDCANCEL); break;
    // clang-format on
    default: add("OK", IDOK); break;
  }
  row->addStretch();
  layout->addLayout(row);
  int text_height = QFontMetrics(label->font())
                        .boundingRect(QRect(0, 0, kBoxWidth - 16, 1000), Qt::TextWordWrap, shown)
                        .height();
  int height = std::min(300, kTitleHeight + 8 + text_height + 8 + 30 + 8);
  w->widget = widget;
  AdoptTopLevel(w);  // on the desktop: a window of its own
  SetWindowPos(box, HWND_TOPMOST, (GetSystemMetrics(SM_CXSCREEN) - kBoxWidth) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - height) / 2, kBoxWidth, height, SWP_NOREDRAW);
  bool disabled = false;
  if (top && IsWindowEnabled(top)) {
    EnableWindow(top, FALSE);
    disabled = true;
  }
  ShowWindow(box, SW_SHOW);
  SetForegroundWindow(box);
  RunModalLoop(LoopKind::kMessageBox, box, [box]() {
    Window* x = Find(box);
    return !x || x->box_answer != 0;
  });
  w = Find(box);
  int answer = w ? w->box_answer : IDCANCEL;
  if (disabled) EnableWindow(top, TRUE);
  if (w) DestroyWindow(box);
  if (top && IsWindow(top)) SetForegroundWindow(top);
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

bool AnswerMessageBox(HWND box, int answer) {
  Window* w = Find(box);
  if (!w || w->kind != Kind::kMessageBox || w->box_answer) return false;
  w->box_answer = answer;
  PostMessage(nullptr, WM_NULL, 0, 0);
  return true;
}

}  // namespace corvane::win32
