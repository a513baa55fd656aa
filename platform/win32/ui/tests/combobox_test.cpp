// The COMBOBOX control: items with their texts and data values, the selection and the
// field's text across insertions and deletions, in both kinds of combo.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/testkit/testkit.h"
#include "platform/win32/ui/combobox.h"
#include "platform/win32/ui/gdi.h"
#include "platform/win32/ui/layer.h"
#include "platform/win32/ui/scrollbar.h"
#include "platform/win32/ui/user.h"

using corvane::win32::testkit::Session;

namespace {

LRESULT HostProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

class ComboBoxTest : public ::testing::TestWithParam<DWORD> {
 protected:
  void SetUp() override {
    WNDCLASS wc = {};
    wc.lpfnWndProc = HostProc;
    wc.lpszClassName = L"ComboHost";
    RegisterClass(&wc);
    host_ = CreateWindowEx(0, L"ComboHost", L"Host", WS_VISIBLE, 0, 26, 240, 200, nullptr, nullptr,
                           GetModuleHandle(nullptr), nullptr);
    combo_ = CreateWindowEx(0, L"COMBOBOX", L"", WS_CHILD | WS_VISIBLE | GetParam(), 10, 10, 200, 120, host_,
                            reinterpret_cast<HMENU>(40), GetModuleHandle(nullptr), nullptr);
    ASSERT_NE(combo_, nullptr);
  }
  void TearDown() override { DestroyWindow(host_); }

  bool Editable() const { return GetParam() == CBS_DROPDOWN; }
  LRESULT Send(UINT message, WPARAM w = 0, LPARAM l = 0) { return SendMessage(combo_, message, w, l); }
  LRESULT Insert(int at, const wchar_t* text) {
    return Send(CB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
  }
  // Texts and data values, in order.
  std::vector<std::pair<std::wstring, LPARAM>> Items() {
    std::vector<std::pair<std::wstring, LPARAM>> items;
    const auto n = static_cast<int>(Send(CB_GETCOUNT));
    for (int i = 0; i < n; ++i) {
      wchar_t buf[128] = {};
      EXPECT_EQ(Send(CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf)),
                Send(CB_GETLBTEXTLEN, static_cast<WPARAM>(i)));
      items.push_back({buf, Send(CB_GETITEMDATA, static_cast<WPARAM>(i))});
    }
    return items;
  }
  std::wstring FieldText() {
    wchar_t buf[128] = {};
    GetWindowText(combo_, buf, 128);
    return buf;
  }

  Session session;
  HWND host_ = nullptr;
  HWND combo_ = nullptr;
};

TEST_P(ComboBoxTest, ItemsKeepTheirPlaceDataAndTheSelection) {
  using Items_ = std::vector<std::pair<std::wstring, LPARAM>>;
  EXPECT_EQ(Insert(0, L"b"), 0);
  EXPECT_EQ(Send(CB_GETCURSEL), CB_ERR) << "inserting selects nothing";
  EXPECT_EQ(Insert(0, L"a"), 0);
  EXPECT_EQ(Send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"d")), 2);
  EXPECT_EQ(Insert(2, L"c"), 2);
  EXPECT_EQ(Insert(9, L"x"), CB_ERR) << "beyond the end";
  EXPECT_EQ(Items(), (Items_{{L"a", 0}, {L"b", 0}, {L"c", 0}, {L"d", 0}}));

  // Data values stay with their items when others come before them.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Send(CB_SETITEMDATA, static_cast<WPARAM>(i), 100 + i), CB_OKAY);
  EXPECT_EQ(Send(CB_SETITEMDATA, 4, 1), CB_ERR);
  EXPECT_EQ(Send(CB_GETITEMDATA, 4), CB_ERR);
  EXPECT_EQ(Send(CB_SETCURSEL, 2), 2);
  Insert(0, L"first");
  EXPECT_EQ(Send(CB_GETCURSEL), 3) << "the selection moves with its item";
  Insert(5, L"last");
  EXPECT_EQ(Send(CB_GETCURSEL), 3);
  EXPECT_EQ(Items(),
            (Items_{{L"first", 0}, {L"a", 100}, {L"b", 101}, {L"c", 102}, {L"d", 103}, {L"last", 0}}));
  EXPECT_EQ(FieldText(), L"c");

  // The field keeps what was typed over insertions and a data value set on the current item.
  if (Editable()) {
    SetWindowText(combo_, L"typed");
    Insert(0, L"zero");
    Send(CB_SETITEMDATA, static_cast<WPARAM>(Send(CB_GETCURSEL)), 7);
    EXPECT_EQ(FieldText(), L"typed");
  }

  EXPECT_EQ(Send(CB_DELETESTRING, 0), Editable() ? 6 : 5);
  EXPECT_EQ(Send(CB_DELETESTRING, 99), CB_ERR);
  EXPECT_EQ(Send(CB_SETCURSEL, 99), CB_ERR);
  EXPECT_EQ(Send(CB_GETCURSEL), CB_ERR);
  EXPECT_EQ(Send(CB_RESETCONTENT), CB_OKAY);
  EXPECT_EQ(Send(CB_GETCOUNT), 0);
  EXPECT_EQ(FieldText(), L"");
}

// Item texts come back as they were given, outside plain ASCII and the 16-bit range too.
TEST_P(ComboBoxTest, ItemTextsKeepEveryCharacter) {
  const std::vector<std::wstring> texts = {
      L"FERRIS WHEEL", L"", L"Caf\u00E9 \u20AC", L"Tab\there", L"smile \U0001F600 end", L"\uFFFD\uE000",
  };
  for (const std::wstring& text : texts) Send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  Send(CB_ADDSTRING, 0, 0);  // no text at all: an empty item
  ASSERT_EQ(Send(CB_GETCOUNT), static_cast<LRESULT>(texts.size() + 1));
  const auto items = Items();
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(items[i].first, texts[i]) << "item " << i;
  EXPECT_EQ(items.back().first, L"");
}

// The dropped list shows an accent over a capital letter: in the handheld's small list font it
// rises above the font's ascent, and a row of the font's height cut it off ("BRÄUNING" read
// "BRAUNING"). The accented item's ink reaches higher in its row than the plain one's.
TEST_P(ComboBoxTest, TheDroppedListShowsTheAccentsOverCapitals) {
  auto* widget = qobject_cast<QComboBox*>(corvane::win32::WidgetOf(combo_));
  ASSERT_NE(widget, nullptr);
  QFont font(QStringLiteral("DejaVu Sans Condensed"));  // the form's list font
  font.setPixelSize(10);
  widget->setFont(font);
  Send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"\u00C4\u00D6\u00DC M\u00DCLLER \u00C9"));
  Send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"AOU MULLER E"));
  Send(CB_SHOWDROPDOWN, TRUE, 0);
  session.Pump();
  QAbstractItemView* view = widget->view();
  const QImage shown = view->viewport()->grab().toImage();
  // The first row of a row's ink, counted from the row's top; -1: none.
  auto ink_top = [&](int row) {
    const QRect r = view->visualRect(view->model()->index(row, 0));
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if (QColor(shown.pixel(x, y)).lightness() < 160) return y - r.top();
    return -1;
  };
  const int accented = ink_top(0), plain = ink_top(1);
  ASSERT_GE(plain, 0) << "the plain item shows nothing";
  EXPECT_GE(accented, 0);
  EXPECT_LE(accented, plain - 2) << "the accents are cut off: ink from " << accented << " px in the row, "
                                 << plain << " px without accents";
  Send(CB_SHOWDROPDOWN, FALSE, 0);
}

// A list file's worth of items, filled as the form fills its lists.
TEST_P(ComboBoxTest, ManyItemsFilledOneByOne) {
  constexpr int kItems = 20000;
  for (int i = 0; i < kItems; ++i) {
    const std::wstring text = L"NAME " + std::to_wstring(i);
    ASSERT_EQ(Insert(i, text.c_str()), i);
    Send(CB_SETITEMDATA, static_cast<WPARAM>(i), i * 3);
  }
  Send(CB_SETCURSEL, 0);
  EXPECT_EQ(Send(CB_GETCOUNT), kItems);
  for (int i : {0, 1, kItems / 2, kItems - 1}) {
    wchar_t buf[32] = {};
    Send(CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
    EXPECT_EQ(buf, L"NAME " + std::to_wstring(i));
    EXPECT_EQ(Send(CB_GETITEMDATA, static_cast<WPARAM>(i)), i * 3);
  }
  EXPECT_EQ(FieldText(), L"NAME 0");
}

// Items added at the end reach the Qt widget in runs; every message sees them at once, and
// the widget has them all once the event loop has run, with the selection and the field
// left as they were.
TEST_P(ComboBoxTest, ItemsAddedAtTheEndAreThereForEveryMessageAndForTheWidget) {
  using Items_ = std::vector<std::pair<std::wstring, LPARAM>>;
  auto* widget = qobject_cast<QComboBox*>(corvane::win32::WidgetOf(combo_));
  ASSERT_NE(widget, nullptr);
  if (Editable()) SetWindowText(combo_, L"typed");
  const std::wstring field = Editable() ? L"typed" : L"";
  session.Pump();  // the messages of the window's making

  // An empty box filled at its end selects nothing: not on reads right after the adds,
  // not once the widget has the items.
  EXPECT_EQ(Send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"a")), 0);
  EXPECT_EQ(Insert(1, L"b"), 1);
  EXPECT_EQ(Send(CB_SETITEMDATA, 1, 11), CB_OKAY);
  EXPECT_EQ(Send(CB_GETITEMDATA, 1), 11);
  EXPECT_EQ(Send(CB_GETCOUNT), 2);
  EXPECT_EQ(Insert(3, L"beyond"), CB_ERR);
  EXPECT_EQ(Send(CB_SETITEMDATA, 2, 1), CB_ERR);
  session.Pump();  // no other message: the event loop gives the widget its items
  EXPECT_EQ(widget->count(), 2);
  EXPECT_EQ(widget->currentIndex(), -1);
  if (Editable()) {
    EXPECT_EQ(widget->lineEdit()->text(), QString("typed"));
  }
  EXPECT_EQ(Send(CB_GETCURSEL), CB_ERR);
  EXPECT_EQ(FieldText(), field);

  // Each other message sees the items just added: a text, a selection, an insertion
  // before them, a deletion among them, the drop-down list.
  Send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"c"));
  wchar_t text[8] = {};
  EXPECT_EQ(Send(CB_GETLBTEXTLEN, 2), 1);
  EXPECT_EQ(Send(CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(text)), 1);
  EXPECT_EQ(std::wstring(text), L"c");
  Send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"d"));
  EXPECT_EQ(Send(CB_SETCURSEL, 3), 3);
  EXPECT_EQ(FieldText(), L"d");
  Send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"e"));
  EXPECT_EQ(Insert(1, L"a2"), 1);
  EXPECT_EQ(Send(CB_GETCURSEL), 4) << "the selection moves with its item";
  Send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"f"));
  Send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"g"));
  EXPECT_EQ(Send(CB_DELETESTRING, 6), 7);
  EXPECT_EQ(Items(), (Items_{{L"a", 0}, {L"a2", 0}, {L"b", 11}, {L"c", 0}, {L"d", 0}, {L"e", 0}, {L"g", 0}}));
  Send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"h"));
  Send(CB_SHOWDROPDOWN, TRUE);
  EXPECT_EQ(widget->view()->model()->rowCount(), 8);
  Send(CB_SHOWDROPDOWN, FALSE);
  EXPECT_EQ(Send(CB_GETCURSEL), 4);
  EXPECT_EQ(FieldText(), L"d");

  // Emptied while items wait: nothing of them is left on either side.
  Send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"i"));
  EXPECT_EQ(Send(CB_RESETCONTENT), CB_OKAY);
  EXPECT_EQ(Send(CB_GETCOUNT), 0);
  session.Pump();
  EXPECT_EQ(widget->count(), 0);
}

// On the desktop a dropped list is a pop-up window of the display, as wide as its field and
// right below it, or right above it where the screen (800 x 800 here) ends below.
TEST(ComboBoxDropDown, OpensAsAPopUpBelowItsFieldOrAboveAtTheScreensEnd) {
  Session session(corvane::win32::ScreenMode::kDesktop);
  WNDCLASS wc = {};
  wc.lpfnWndProc = HostProc;
  wc.lpszClassName = L"DropHost";
  RegisterClass(&wc);
  struct Case {
    const char* what;
    int host_top;  // the field is 10 px lower, 20 px high
    int items;
    bool above;
  };
  const Case cases[] = {
      {"near the top", 40, 30, false},      {"in the middle", 380, 30, false},
      {"near the bottom", 730, 30, true},   {"near the bottom, a list that fits below", 730, 1, false},
      {"at the bottom edge", 770, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND host = CreateWindowEx(0, L"DropHost", L"", WS_POPUP | WS_VISIBLE, 100, c.host_top, 300, 30, nullptr,
                               nullptr, GetModuleHandle(nullptr), nullptr);
    HWND combo = CreateWindowEx(0, L"COMBOBOX", L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 10, 10, 200,
                                170, host, reinterpret_cast<HMENU>(40), GetModuleHandle(nullptr), nullptr);
    ASSERT_NE(combo, nullptr);
    for (int i = 0; i < c.items; ++i)
      SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_wstring(i).c_str()));
    SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), TRUE);
    RECT field;
    GetWindowRect(combo, &field);
    ASSERT_EQ(field.bottom - field.top, 20);
    auto* widget = qobject_cast<QComboBox*>(corvane::win32::WidgetOf(combo));
    ASSERT_NE(widget, nullptr);
    QWidget* list = widget->view()->window();
    ASSERT_NE(list, widget->window());
    EXPECT_EQ(list->windowType(), Qt::Popup) << "not a pop-up window of the display";
    const QRect at = list->geometry();
    EXPECT_EQ(at.left(), field.left);
    EXPECT_EQ(at.width(), field.right - field.left);
    if (c.above) {
      EXPECT_EQ(at.bottom() + 1, field.top)
          << "not right above the field: " << at.top() << ".." << at.bottom();
    } else {
      EXPECT_EQ(at.top(), field.bottom) << "not right below the field: " << at.top() << ".." << at.bottom();
    }
    EXPECT_GE(at.top(), 0);
    EXPECT_LE(at.bottom(), 799);
    SendMessage(combo, CB_SHOWDROPDOWN, FALSE, 0);
    DestroyWindow(host);
  }
}

// On the handheld a dropped list stays on the 240 x 320 screen, as the platform places it:
// below its field where it fits, else above it where it fits there, else on the side with
// more room, cut to that room; moved left to stay on the screen, cut to its width. (Qt alone
// placed it by the display's screen, past the handheld's foot over the menu bar.)
TEST(ComboBoxDropDown, OnTheHandheldTheListStaysOnTheHandheldScreen) {
  Session session;
  WNDCLASS wc = {};
  wc.lpfnWndProc = HostProc;
  wc.lpszClassName = L"DropHost";
  RegisterClass(&wc);
  enum Place { kBelow, kAbove, kBelowCut, kAboveCut };
  struct Case {
    const char* what;
    int field_left, field_top, field_width;  // on the screen
    int items;
    int height;  // the combo's, its list included
    Place place;
    int chosen = -1;  // the item chosen before the list drops
  };
  const Case cases[] = {
      {"near the top", 5, 60, 200, 10, 200, kBelow},
      {"near the bottom", 5, 270, 200, 10, 200, kAbove},
      {"near the bottom, a list that fits below", 5, 270, 200, 1, 200, kBelow},
      {"at the screen's foot", 5, 300, 200, 1, 200, kAbove},
      {"longer than the screen, from a field high up", 5, 60, 200, 40, 600, kBelowCut, 30},
      {"longer than the screen, from a field low down", 5, 200, 200, 40, 600, kAboveCut, 30},
      {"running past the right edge", 100, 60, 200, 10, 200, kBelow},
      {"wider than the screen", 0, 60, 300, 10, 200, kBelow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND host = CreateWindowEx(0, L"DropHost", L"", WS_VISIBLE, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, nullptr,
                               nullptr, GetModuleHandle(nullptr), nullptr);
    HWND combo = CreateWindowEx(0, L"COMBOBOX", L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, c.field_left,
                                c.field_top - 26, c.field_width, c.height, host, reinterpret_cast<HMENU>(40),
                                GetModuleHandle(nullptr), nullptr);
    ASSERT_NE(combo, nullptr);
    for (int i = 0; i < c.items; ++i)
      SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>((L"NAME " + std::to_wstring(i)).c_str()));
    if (c.chosen >= 0) SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(c.chosen), 0);
    SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
    session.Pump();
    ASSERT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), TRUE);
    auto* widget = qobject_cast<QComboBox*>(corvane::win32::WidgetOf(combo));
    ASSERT_NE(widget, nullptr);
    QWidget* list = widget->view()->window();
    ASSERT_NE(list, widget->window());
    // Screen coordinates of the handheld, from here on.
    const QPoint origin = corvane::win32::ScreenWidget()->mapToGlobal(QPoint(0, 0));
    const QRect at = list->geometry().translated(-origin);
    const QRect field(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
    ASSERT_EQ(field, QRect(c.field_left, c.field_top, c.field_width, 20));
    std::ostringstream where;
    where << "the list at " << at.x() << "," << at.y() << " " << at.width() << "x" << at.height();
    EXPECT_TRUE(QRect(0, 0, 240, 320).contains(at)) << where.str() << " leaves the screen";
    EXPECT_EQ(at.width(), std::min(c.field_width, 240)) << where.str();
    EXPECT_EQ(at.left(), std::min(c.field_left, 240 - at.width())) << where.str();
    switch (c.place) {
      case kBelow:
      case kBelowCut: EXPECT_EQ(at.top(), field.bottom() + 1) << where.str() << ": not right below"; break;
      case kAbove:
      case kAboveCut: EXPECT_EQ(at.bottom() + 1, field.top()) << where.str() << ": not right above"; break;
    }
    // A list that fits shows its rows, up to the most it shows at once; one that does not is
    // cut to the screen's edge.
    int rows = 0;
    for (int i = 0; i < std::min(c.items, widget->maxVisibleItems()); ++i)
      rows += widget->view()->sizeHintForRow(i);
    switch (c.place) {
      case kBelow:
      case kAbove:
        EXPECT_GE(widget->view()->viewport()->height(), rows) << where.str() << ": rows cut off";
        break;
      case kBelowCut: EXPECT_EQ(at.bottom(), 319) << where.str(); break;
      case kAboveCut: EXPECT_EQ(at.top(), 0) << where.str(); break;
    }
    if (c.chosen >= 0) {
      const QRect row = widget->view()->visualRect(widget->model()->index(c.chosen, 0));
      EXPECT_TRUE(widget->view()->viewport()->rect().contains(row)) << "the chosen item is out of sight";
    }
    SendMessage(combo, CB_SHOWDROPDOWN, FALSE, 0);
    DestroyWindow(host);
  }
}

INSTANTIATE_TEST_SUITE_P(BothKinds, ComboBoxTest, ::testing::Values(CBS_DROPDOWN, CBS_DROPDOWNLIST),
                         [](const ::testing::TestParamInfo<DWORD>& p) {
                           return p.param == CBS_DROPDOWN ? std::string("DropDown")
                                                          : std::string("DropDownList");
                         });

}  // namespace
