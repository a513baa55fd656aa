// The COMBOBOX control as a QComboBox: a drop-down list with an editable field
// (CBS_DROPDOWN) or without one (CBS_DROPDOWNLIST). Items carry a text and a data value;
// they keep the order in which they were inserted (CBS_SORT is not honoured). The height a
// drop-down combo is given includes its list: the window keeps the field's height and the
// rest sets how far the list drops. The list is a pop-up window of the display, below the
// field, or above it when the screen ends below; on the handheld that screen is the
// handheld's 240 x 320.
#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <map>
#include <vector>

#include "platform/win32/ui/combobox.h"
#include "platform/win32/ui/internal.h"
#include "platform/win32/ui/user.h"

namespace corvane::win32::detail {
namespace {

constexpr UINT kMsgComboSelected = 0x7FF2;  // posted by the widget when the user picks an item
constexpr int kDataRole = Qt::UserRole;

// The items of a combo box: texts and data values in one plain vector. Lists of many
// thousand names are filled item by item (CB_INSERTSTRING, CB_SETITEMDATA); the standard
// item model takes several times as long for each item. A data value is not shown, so
// setting it tells the views nothing, as on the system whose calls these are.
//
// Items added at the end wait there unannounced: the views learn of a whole run of them
// at once (Announce), since telling them of each item of a long list (signals, the views'
// bookkeeping and timers) costs more than the rest of the insertion. The Qt side sees only
// the announced rows; the messages see every item.
class ComboItems : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : announced_;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!Valid(index)) return QVariant();
    const Item& item = items_[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole || role == Qt::EditRole) return item.text;
    if (role == kDataRole) return QVariant::fromValue<qlonglong>(item.value);
    return QVariant();
  }
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (!Valid(index)) return false;
    Item& item = items_[static_cast<std::size_t>(index.row())];
    if (role == kDataRole) {
      item.value = value.toLongLong();
      return true;
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) return false;
    item.text = value.toString();
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return Valid(index) ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
  }
  // Qt changes announced rows only: it is given none while items wait (Announce first).
  bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override {
    if (parent.isValid() || row < 0 || row > rowCount() || count < 1 || Waiting()) return false;
    beginInsertRows(QModelIndex(), row, row + count - 1);
    items_.insert(items_.begin() + row, static_cast<std::size_t>(count), Item{});
    announced_ += count;
    endInsertRows();
    return true;
  }
  bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override {
    if (parent.isValid() || row < 0 || count < 1 || row + count > rowCount() || Waiting()) return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    items_.erase(items_.begin() + row, items_.begin() + row + count);
    announced_ -= count;
    endRemoveRows();
    return true;
  }

  // Every item, announced or waiting.
  int Count() const { return static_cast<int>(items_.size()); }
  bool Waiting() const { return announced_ < Count(); }
  qlonglong Value(int row) const { return items_[static_cast<std::size_t>(row)].value; }
  void SetValue(int row, qlonglong value) { items_[static_cast<std::size_t>(row)].value = value; }

  // One item with the data value 0 at an announced row or at the end, told at once;
  // the items waiting are announced first.
  void Insert(int row, QString text) {
    Announce();
    beginInsertRows(QModelIndex(), row, row);
    items_.insert(items_.begin() + row, Item{std::move(text), 0});
    ++announced_;
    endInsertRows();
  }
  // One item with the data value 0 at the end, told with the next Announce. Returns
  // true for the first item of a run, whose announcement the caller arranges.
  bool Append(QString text) {
    items_.push_back(Item{std::move(text), 0});
    return announced_ == Count() - 1;
  }
  // Tells the views of the items waiting, in one step.
  void Announce() {
    if (!Waiting()) return;
    beginInsertRows(QModelIndex(), announced_, Count() - 1);
    announced_ = Count();
    endInsertRows();
  }

 private:
  struct Item {
    QString text;
    qlonglong value = 0;
  };
  bool Valid(const QModelIndex& index) const {
    return index.isValid() && !index.parent().isValid() && index.row() < rowCount() && index.column() == 0;
  }
  std::vector<Item> items_;
  int announced_ = 0;  // items_[0, announced_) are the rows the views know
};

ComboItems* ItemsOf(QComboBox* c) { return c ? static_cast<ComboItems*>(c->model()) : nullptr; }

struct ComboState {
  int drop_height = 100;
  int text_limit = 0;
};
std::map<HWND, ComboState>& States() {
  static auto* m = new std::map<HWND, ComboState>;
  return *m;
}

void Notify(Window* w, WORD code) {
  if (!w || !w->parent) return;
  SendMessage(w->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), code),
              reinterpret_cast<LPARAM>(w->handle));
}

bool ValidIndex(QComboBox* c, WPARAM index) {
  auto i = static_cast<std::intptr_t>(index);
  return c && i >= 0 && i < ItemsOf(c)->Count();
}

// Adds items with the field's text and the selection kept, as the list box below it keeps
// them (Qt would select the first item of an empty box): add gets the selected index and
// returns where the selection moved. Both are touched only when the adding moved them.
template <class Add>
void AddKeepingChoice(QComboBox* c, Add add) {
  QLineEdit* edit = c->lineEdit();
  const QString kept = edit ? edit->text() : QString();
  const int selected = c->currentIndex();
  QSignalBlocker block(c);
  const int keep = add(selected);
  if (c->currentIndex() != keep) c->setCurrentIndex(keep);
  if (edit && edit->text() != kept) edit->setText(kept);
}

// Announces the items waiting at the end of the box.
void AnnounceItems(QComboBox* c) {
  ComboItems* items = ItemsOf(c);
  if (!items || !items->Waiting()) return;
  AddKeepingChoice(c, [items](int selected) {
    items->Announce();
    return selected;
  });
}

// The messages that leave the items waiting: adding at the end, the count and the data
// values. Every other message sees the box with all its items announced.
bool LeavesItemsWaiting(UINT message) {
  return message == CB_ADDSTRING || message == CB_INSERTSTRING || message == CB_GETCOUNT ||
         message == CB_SETITEMDATA || message == CB_GETITEMDATA;
}

std::wstring ItemText(QComboBox* c, int index) { return FromQ(c->itemText(index)); }

// The text of an item to insert, from the caller's string. A list of many thousand names
// is inserted item by item, and Qt's general conversion of a wide string costs more than
// the rest of the insertion: a text wholly in the Basic Multilingual Plane (surrogate
// values aside) is copied unit by unit, any other goes through that conversion.
QString NewItemText(LPARAM lParam) {
  static_assert(sizeof(wchar_t) == 4);
  const wchar_t* text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
  const std::size_t length = std::wcslen(text);
  QString out(static_cast<qsizetype>(length), Qt::Uninitialized);
  QChar* units = out.data();
  for (std::size_t i = 0; i < length; ++i) {
    // wchar_t is 32 bits (asserted above): the cast keeps every bit, whatever the sign.
    // NOLINTNEXTLINE(bugprone-signed-char-misuse): a 32-bit unit, not a char
    const auto code = static_cast<std::uint32_t>(text[i]);
    if (code >= 0xD800 && (code < 0xE000 || code > 0xFFFF))
      return QString::fromWCharArray(text, static_cast<qsizetype>(length));
    units[i] = QChar(static_cast<char16_t>(code));
  }
  return out;
}

// The style of every combo box: the application's, but the list drops below the field (or
// above it) instead of over it with the chosen item on the field, and its rows are list
// rows, not menu items.
class ComboStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    if (hint == SH_ComboBox_Popup) return 0;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

QStyle* TheComboStyle() {
  static QPointer<QStyle> style;
  if (!style) {
    style = new ComboStyle;
    style->setParent(QCoreApplication::instance());  // goes with the application
  }
  return style;
}

// Where a dropped list of the given size goes on the handheld's screen, as the platform
// places it: below its field where it fits, else above where it fits there, else on the
// side with more room, cut to that room; moved left (or right) to stay on the screen, no
// wider than the screen.
QRect ListPlaceOnScreen(const QRect& field, QSize size, const QRect& screen) {
  size.setWidth(std::min(size.width(), screen.width()));
  const int x = std::clamp(field.left(), screen.left(), screen.right() + 1 - size.width());
  const int below = screen.bottom() - field.bottom();
  const int above = field.top() - screen.top();
  QRect at(QPoint(x, 0), size);
  if (size.height() <= below) {
    at.moveTop(field.bottom() + 1);
  } else if (size.height() <= above) {
    at.moveBottom(field.top() - 1);
  } else if (below >= above) {
    at.setHeight(std::max(below, 0));
    at.moveTop(field.bottom() + 1);
  } else {
    at.setHeight(above);
    at.moveBottom(field.top() - 1);
  }
  return at;
}

// Opens its list right below the field, or right above it (Qt's list would cover the
// field's last or first row). Qt places the list on the display's screen; on the handheld it
// goes on the handheld's screen instead.
class ComboWidget : public QComboBox {
 public:
  using QComboBox::QComboBox;
  void showPopup() override {
    QComboBox::showPopup();
    QWidget* list = view() ? view()->window() : nullptr;
    if (!list || list == window() || !list->isVisible()) return;
    // The list is a pop-up of its window: it closes when that window loses the activation.
    HWND h = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(property("corvane_hwnd").toULongLong()));
    QPointer<ComboWidget> self(this);
    PopUpOpened(h, [self] {
      if (self) self->hidePopup();
    });
    const QRect field(mapToGlobal(QPoint(0, 0)), size());
    if (!DesktopMode()) {
      const QRect screen(window()->mapToGlobal(QPoint(0, 0)), window()->size());
      // Qt's size of the list is kept: where Qt cut it to the display's screen, the
      // handheld's screen inside that has less room still.
      const QRect at = ListPlaceOnScreen(field, list->size(), screen);
      if (at != list->geometry()) list->setGeometry(at);
      // A list cut shorter still shows the chosen item.
      if (currentIndex() >= 0) view()->scrollTo(model()->index(currentIndex(), modelColumn()));
      return;
    }
    QRect at = list->geometry();
    if (at.top() >= field.top()) {
      at.moveTop(field.bottom() + 1);
    } else {
      at.moveBottom(field.top() - 1);
    }
    if (at != list->geometry()) list->setGeometry(at);
  }
  void hidePopup() override {
    PopUpClosed(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(property("corvane_hwnd").toULongLong())));
    QComboBox::hidePopup();
  }
};

// The height of a row of the dropped list. An item's text is clipped at its row, and at the
// handheld's small sizes the accent over a capital letter (Ä, Ö, Ü, É) rises above the font's
// ascent: a row of the font's height cut it off. The row leaves that much room above the
// line and below it (the line is centred), and a pixel more each way.
int ListRowHeight(const QFont& font) {
  const QFontMetrics m(font);
  const int top = -m.tightBoundingRect(QStringLiteral("\u00C4\u00C5\u00C9\u00D6\u00DC\u00C2\u00D1")).top();
  const int over = std::max(0, top - m.ascent());
  return m.height() + 2 * over + 2;
}

// The rows of the dropped list: as high as ListRowHeight, or as the style asks if higher.
class ListRows : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(std::max(size.height(), ListRowHeight(option.font)));
    return size;
  }
};

void ApplyDropHeight(QComboBox* c, const ComboState& s) {
  int row = std::max(1, ListRowHeight(c->font()));
  c->setMaxVisibleItems(std::max(1, (s.drop_height - kComboFieldHeight) / row));
}

}  // namespace

QWidget* MakeComboBox(Window* w, QWidget* parent) {
  auto* c = new ComboWidget(parent);
  c->setStyle(TheComboStyle());
  c->setModel(new ComboItems(c));
  c->setItemDelegate(new ListRows(c));
  DWORD type = w->style & 0x3;
  bool editable = type == CBS_DROPDOWN || type == CBS_SIMPLE;
  c->setEditable(editable);
  c->setInsertPolicy(QComboBox::NoInsert);
  c->setFrame(true);
  HWND h = w->handle;
  States()[h] = ComboState{};
  if (editable) {
    c->setCompleter(nullptr);
    QObject::connect(c->lineEdit(), &QLineEdit::textEdited, c, [h]() {
      if (Window* win = Find(h)) Notify(win, CBN_EDITCHANGE);
    });
  }
  QObject::connect(c, QOverload<int>::of(&QComboBox::activated), c,
                   [h](int) { PostMessage(h, kMsgComboSelected, 0, 0); });
  return c;
}

LRESULT ComboBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  if (IsKeyMessage(message)) {
    DefaultKeyMessage(w, message, wParam, lParam);
    return 0;
  }
  if (message == WM_GETDLGCODE) return DLGC_WANTCHARS | DLGC_WANTARROWS;
  auto* c = qobject_cast<QComboBox*>(w->widget.data());
  QLineEdit* edit = c ? c->lineEdit() : nullptr;
  if (c && !LeavesItemsWaiting(message)) AnnounceItems(c);
  switch (message) {
    case WM_SIZE: {
      int height = HIWORD(static_cast<std::uintptr_t>(lParam));
      if (height != kComboFieldHeight) {
        ComboState& state = States()[hwnd];
        state.drop_height = height;
        w->rect.bottom = w->rect.top + kComboFieldHeight;
        if (w->widget) w->widget->resize(w->rect.right - w->rect.left, kComboFieldHeight);
        if (c) ApplyDropHeight(c, state);
      }
      return 0;
    }
    case WM_NCDESTROY: States().erase(hwnd); return 0;
    case WM_SETTEXT:
      if (edit) edit->setText(ToQ(lParam ? reinterpret_cast<LPCWSTR>(lParam) : L""));
      return TRUE;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
      std::wstring text =
          edit ? FromQ(edit->text()) : (c && c->currentIndex() >= 0 ? ItemText(c, c->currentIndex()) : L"");
      if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(text.size());
      if (wParam == 0 || !lParam) return 0;
      auto* buf = reinterpret_cast<LPWSTR>(lParam);
      std::size_t n = std::min<std::size_t>(text.size(), wParam - 1);
      std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), buf);
      buf[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case CB_RESETCONTENT:
      if (c) {
        c->clear();
        if (edit) edit->clear();
      }
      return CB_OKAY;
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
      if (!c) return CB_ERR;
      ComboItems* items = ItemsOf(c);
      auto index = message == CB_ADDSTRING ? -1 : static_cast<std::intptr_t>(wParam);
      if (index < 0) index = items->Count();
      if (index > items->Count()) return CB_ERR;
      if (index == items->Count()) {
        // At the end: the item waits with any added before it, and is announced by the
        // next other message to the box or, failing that, from the event loop.
        if (items->Append(NewItemText(lParam)))
          QMetaObject::invokeMethod(
              c, [c]() { AnnounceItems(c); }, Qt::QueuedConnection);
        return static_cast<LRESULT>(index);
      }
      // Among the items: those waiting are announced first, then the item goes in.
      AnnounceItems(c);
      AddKeepingChoice(c, [&](int selected) {
        items->Insert(static_cast<int>(index), NewItemText(lParam));
        return selected < 0 ? -1 : (selected >= index ? selected + 1 : selected);
      });
      return static_cast<LRESULT>(index);
    }
    case CB_DELETESTRING:
      if (!ValidIndex(c, wParam)) return CB_ERR;
      c->removeItem(static_cast<int>(wParam));
      return c->count();
    case CB_GETCOUNT: return c ? ItemsOf(c)->Count() : 0;
    case CB_SETCURSEL: {
      if (!c) return CB_ERR;
      QSignalBlocker block(c);
      if (!ValidIndex(c, wParam)) {
        c->setCurrentIndex(-1);
        if (edit) edit->clear();
        return CB_ERR;
      }
      c->setCurrentIndex(static_cast<int>(wParam));
      if (edit) edit->setText(c->itemText(static_cast<int>(wParam)));
      return static_cast<LRESULT>(wParam);
    }
    case CB_GETCURSEL: return c ? c->currentIndex() : CB_ERR;
    case CB_GETLBTEXTLEN:
      if (!ValidIndex(c, wParam)) return CB_ERR;
      return static_cast<LRESULT>(ItemText(c, static_cast<int>(wParam)).size());
    case CB_GETLBTEXT: {
      if (!ValidIndex(c, wParam) || !lParam) return CB_ERR;
      std::wstring text = ItemText(c, static_cast<int>(wParam));
      auto* buf = reinterpret_cast<LPWSTR>(lParam);
      std::copy(text.begin(), text.end(), buf);
      buf[text.size()] = 0;
      return static_cast<LRESULT>(text.size());
    }
    case CB_SETITEMDATA:
      if (!ValidIndex(c, wParam)) return CB_ERR;
      ItemsOf(c)->SetValue(static_cast<int>(wParam), static_cast<qlonglong>(lParam));
      return CB_OKAY;
    case CB_GETITEMDATA:
      if (!ValidIndex(c, wParam)) return CB_ERR;
      return static_cast<LRESULT>(ItemsOf(c)->Value(static_cast<int>(wParam)));
    case CB_LIMITTEXT:
      States()[hwnd].text_limit = static_cast<int>(wParam);
      if (edit) edit->setMaxLength(wParam ? static_cast<int>(wParam) : 32767);
      return TRUE;
    case CB_SETEDITSEL:
    case EM_SETSEL: {
      if (!edit) return CB_ERR;
      // CB_SETEDITSEL: start and end in lParam; EM_SETSEL: start in wParam, end in lParam.
      int start = message == CB_SETEDITSEL ? static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lParam)))
                                           : static_cast<int>(static_cast<std::intptr_t>(wParam));
      int end = message == CB_SETEDITSEL ? static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lParam)))
                                         : static_cast<int>(lParam);
      int len = static_cast<int>(edit->text().size());
      if (start < 0) {
        edit->deselect();
      } else {
        if (end < 0 || end > len) end = len;
        start = std::min(start, len);
        edit->setSelection(start, end - start);
      }
      return TRUE;
    }
    case CB_GETEDITSEL: {
      if (!edit) return CB_ERR;
      int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
      int end = start + static_cast<int>(edit->selectedText().size());
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
      return MAKELPARAM(static_cast<WORD>(start), static_cast<WORD>(end));
    }
    case WM_CLEAR:
      // Deletes the field's selected text; the list's selection stays.
      if (edit) edit->del();
      return 0;
    case CB_SHOWDROPDOWN:
      if (c) {
        if (wParam) {
          c->showPopup();
        } else {
          c->hidePopup();
        }
      }
      return TRUE;
    case CB_GETDROPPEDSTATE: return c && c->view() && c->view()->isVisible() ? TRUE : FALSE;
    case kMsgComboSelected:
      if (c && edit && c->currentIndex() >= 0) edit->setText(c->currentText());
      Notify(w, CBN_SELCHANGE);
      return 0;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace corvane::win32::detail
