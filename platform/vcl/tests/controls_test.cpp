// Controls on windows of the layer: painting through canvases, the mouse with its
// arguments, parents and the window's life.
#include <gtest/gtest.h>

#include <QColor>
#include <string>
#include <vector>

#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/testkit/vcl_testkit.h"
#include "platform/win32/testkit/testkit.h"

namespace corvane::vcl {
namespace {

using win32::testkit::Session;

// A control that paints a red square and counts its paints.
class Face : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  int paints = 0;

 protected:
  void Paint() override {
    ++paints;
    Canvas()->Brush()->SetColor(clRed);
    Canvas()->FillRect(Rect(10, 10, 30, 30));
  }
};

// A graphic control filled with its colour, framed in black; it counts its paints.
class Spot : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
  int paints = 0;

 protected:
  void Paint() override {
    ++paints;
    Canvas()->FillRect(ClientRect());
    Canvas()->Brush()->SetColor(clBlack);
    Canvas()->FrameRect(ClientRect());
  }
};

// A graphic control that stamps a red bitmap and a blue one at its places, over its edges.
class Stamp : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
  struct Place {
    TBitmap* bitmap;
    int x, y;
  };
  std::vector<Place> places;

 protected:
  void Paint() override {
    Canvas()->FillRect(ClientRect());
    for (const Place& p : places) Canvas()->Draw(p.x, p.y, p.bitmap);
  }
};

struct Event {
  std::string what;
  TComponent* sender;
  int button;  // -1 for moves and clicks
  TShiftState shift;
  int x, y;
  bool operator==(const Event& o) const {
    return what == o.what && sender == o.sender && button == o.button && shift == o.shift && x == o.x &&
           y == o.y;
  }
};
std::ostream& operator<<(std::ostream& os, const Event& e) {
  return os << e.what << "(" << e.button << ", shift " << e.shift.Bits() << ", " << e.x << "," << e.y << ")";
}

class Controls : public ::testing::Test {
 protected:
  void SetUp() override {
    app.CreateForm(form);
    form->SetClientSize(200, 150);
    form->SetColor(clWhite);
    face = new Face(form);
    face->SetName("Face");
    face->SetParent(form);
    face->SetBounds(20, 20, 100, 80);
    face->SetColor(clLime);
    spot = new Spot(form);
    spot->SetName("Spot");
    spot->SetParent(form);
    spot->SetBounds(140, 40, 30, 20);
    spot->SetColor(clBlue);
    for (TControl* c : std::initializer_list<TControl*>{face, spot}) Watch(c);
    form->Show();
    s.Pump();
  }
  void Watch(TControl* c) {
    c->OnMouseDown = [this](TComponent* who, TMouseButton b, TShiftState sh, int x, int y) {
      events.push_back({"down", who, b, sh, x, y});
    };
    c->OnMouseUp = [this](TComponent* who, TMouseButton b, TShiftState sh, int x, int y) {
      events.push_back({"up", who, b, sh, x, y});
    };
    c->OnMouseMove = [this](TComponent* who, TShiftState sh, int x, int y) {
      events.push_back({"move", who, -1, sh, x, y});
    };
    c->OnClick = [this](TComponent* who) { events.push_back({"click", who, -1, {}, 0, 0}); };
    c->OnDblClick = [this](TComponent* who) { events.push_back({"dblclick", who, -1, {}, 0, 0}); };
    c->OnMouseEnter = [this](TComponent* who) { events.push_back({"enter", who, -1, {}, 0, 0}); };
    c->OnMouseLeave = [this](TComponent* who) { events.push_back({"leave", who, -1, {}, 0, 0}); };
  }
  Session s{win32::ScreenMode::kDesktop};
  TApplication app;
  TForm* form = nullptr;
  Face* face = nullptr;
  Spot* spot = nullptr;
  std::vector<Event> events;
};

TEST_F(Controls, PaintReachesTheCanvasOfTheWindowAndOfGraphicControls) {
  struct Probe {
    TControl* control;
    int x, y;
    QColor expected;
  } probes[] = {
      {face, 15, 15, Qt::red},    // the face's Paint
      {face, 5, 5, Qt::green},    // its background, erased in its colour
      {face, 99, 79, Qt::green},  // its last pixel
      {spot, 10, 10, Qt::blue},   // a graphic control on the form
      {spot, 0, 0, Qt::black},    // its frame
      {form, 5, 5, Qt::white},    // the form around them
      {form, 125, 50, Qt::white},
  };
  for (const auto& p : probes)
    EXPECT_EQ(testkit::ShownPixel(p.control, p.x, p.y), p.expected)
        << p.control->Name() << " " << p.x << "," << p.y;
  // The canvases read what was drawn, in their own coordinates.
  EXPECT_EQ(face->Canvas()->Pixel(15, 15), clRed);
  EXPECT_EQ(spot->Canvas()->Pixel(10, 10), clBlue);
  EXPECT_EQ(spot->Canvas()->Pixel(30, 0), -1) << "outside the graphic control";

  // A repaint happens at once; a change of colour shows after the next paint.
  int before = face->paints;
  face->Repaint();
  EXPECT_EQ(face->paints, before + 1);
  spot->SetColor(clYellow);
  s.Pump();
  EXPECT_EQ(testkit::ShownPixel(spot, 10, 10), QColor(Qt::yellow));
  // A graphic control repainted paints alone: another one elsewhere on the form is left as
  // it was drawn, and still shows.
  auto* other = new Spot(form);
  other->SetParent(form);
  other->SetBounds(140, 100, 30, 20);
  other->SetColor(clBlue);
  s.Pump();
  const int spot_paints = spot->paints, other_paints = other->paints;
  spot->Repaint();
  EXPECT_EQ(spot->paints, spot_paints + 1);
  EXPECT_EQ(other->paints, other_paints) << "a repaint of one control painted another elsewhere";
  EXPECT_EQ(testkit::ShownPixel(other, 10, 10), QColor(Qt::blue));
  spot->Hide();
  s.Pump();
  EXPECT_EQ(testkit::ShownPixel(form, 150, 50), QColor(Qt::white)) << "a hidden graphic control is not drawn";
}

TEST_F(Controls, BitmapsDrawnOnAGraphicControlStayInsideIt) {
  TBitmap red, blue;
  red.SetSize(20, 10);
  red.Canvas()->Brush()->SetColor(clRed);
  red.Canvas()->FillRect(Rect(0, 0, 20, 10));
  blue.SetSize(8, 4);
  blue.Canvas()->Brush()->SetColor(clBlue);
  blue.Canvas()->FillRect(Rect(0, 0, 8, 4));
  auto* stamp = new Stamp(form);
  stamp->SetName("Stamp");
  stamp->SetParent(form);
  stamp->SetBounds(20, 110, 30, 20);
  stamp->SetColor(clLime);
  stamp->places = {{&red, 20, 5}, {&red, -5, -5}, {&blue, 2, 12}, {&blue, 20, 0}};
  s.Pump();
  struct Probe {
    TControl* control;
    int x, y;
    QColor expected;
  } probes[] = {
      // clang-format off
      {stamp, 25, 8, Qt::red},     // the first stamp, inside
      {stamp, 29, 14, Qt::red},    // up to the control's last column
      {form, 55, 118, Qt::white},  // not beyond it
      {stamp, 0, 0, Qt::red},      // the second, from above and left
      {form, 18, 108, Qt::white},
      {stamp, 3, 13, Qt::blue},    // the third, wholly inside, at the control's place
      {stamp, 9, 15, Qt::blue},
      {stamp, 10, 16, Qt::green},
      {form, 3, 13, Qt::white},
      {stamp, 21, 1, Qt::blue},    // the fourth, placed as the third was
      // clang-format on
  };
  for (const auto& p : probes)
    EXPECT_EQ(testkit::ShownPixel(p.control, p.x, p.y), p.expected)
        << p.control->Name() << " " << p.x << "," << p.y;
}

TEST_F(Controls, MouseEventsCarryTheirButtonKeysAndPlace) {
  using testkit::MouseMove;
  using testkit::MousePress;
  using testkit::MouseRelease;
  // clang-format off
  struct Step {
    std::function<void()> act;
    std::vector<Event> expected;
  } steps[] = {
      {[&] { MouseMove(face, 5, 6); }, {{"enter", face, -1, {}, 0, 0}, {"move", face, -1, {}, 5, 6}}},
      {[&] { MousePress(face, Qt::RightButton, 7, 8, Qt::ShiftModifier); },
       {{"down", face, mbRight, {ssShift, ssRight}, 7, 8}}},
      {[&] { MouseRelease(face, Qt::RightButton, 7, 8, Qt::ShiftModifier); }, {{"up", face, mbRight, {ssShift}, 7, 8}}},
      {[&] {
         MousePress(face, Qt::LeftButton, 50, 40, Qt::ControlModifier);
         // clang-format on
         MouseRelease(face, Qt::LeftButton, 51, 41);
         // clang-format off
       },
       {{"down", face, mbLeft, {ssCtrl, ssLeft}, 50, 40}, {"click", face, -1, {}, 0, 0}, {"up", face, mbLeft, {}, 51, 41}}},
      // A press, then the release outside: no click.
      {[&] {
         MousePress(face, Qt::LeftButton, 50, 40);
         // clang-format on
         MouseRelease(face, Qt::LeftButton, 150, 40);
       },
       {{"down", face, mbLeft, {ssLeft}, 50, 40}, {"up", face, mbLeft, {}, 150, 40}}},
      // Onto the graphic control: it is left and entered; its places are its own.
      // clang-format off
      {[&] { MouseMove(spot, 3, 4); }, {{"leave", face, -1, {}, 0, 0}, {"enter", spot, -1, {}, 0, 0}, {"move", spot, -1, {}, 3, 4}}},
      // Held on the graphic control, the mouse stays its own outside it.
      {[&] {
         MousePress(spot, Qt::LeftButton, 3, 4);
         // clang-format on
         MouseMove(spot, -60, 30);
         MouseRelease(spot, Qt::LeftButton, -60, 30);
         // clang-format off
       },
       {{"down", spot, mbLeft, {ssLeft}, 3, 4}, {"move", spot, -1, {ssLeft}, -60, 30}, {"up", spot, mbLeft, {}, -60, 30}}},
      {[&] {
         MousePress(spot, Qt::LeftButton, 2, 2);
         // clang-format on
         MouseRelease(spot, Qt::LeftButton, 2, 2);
         // clang-format off
       },
       {{"down", spot, mbLeft, {ssLeft}, 2, 2}, {"click", spot, -1, {}, 0, 0}, {"up", spot, mbLeft, {}, 2, 2}}},
      {[&] { testkit::MouseLeave(form); }, {{"leave", spot, -1, {}, 0, 0}}},
  };
  // clang-format on
  int n = 0;
  for (auto& step : steps) {
    SCOPED_TRACE(++n);
    events.clear();
    step.act();
    s.Pump();
    EXPECT_EQ(events, step.expected);
  }
  // A disabled graphic control lets the mouse through to its parent.
  spot->SetEnabled(false);
  events.clear();
  MousePress(spot, Qt::LeftButton, 2, 2);
  MouseRelease(spot, Qt::LeftButton, 2, 2);
  s.Pump();
  EXPECT_TRUE(events.empty());
}

TEST_F(Controls, ParentsPassOnColourAndFontAndTakeTheirChildrenAlong) {
  auto* holder = new TCustomControl(form);
  holder->SetParent(form);
  auto* inner = new Spot(holder);
  inner->SetParentColor(true);
  inner->SetParent(holder);
  holder->SetColor(clAqua);
  EXPECT_EQ(inner->Color(), clAqua);
  holder->Font()->SetHeight(-20);
  EXPECT_EQ(inner->Font()->Height(), -20) << "ParentFont is on by default";
  inner->Font()->SetHeight(-9);
  EXPECT_FALSE(inner->ParentFont());
  holder->Font()->SetHeight(-30);
  EXPECT_EQ(inner->Font()->Height(), -9);
  EXPECT_THROW(holder->SetParent(holder), EInvalidOperation);
  auto* deeper = new TCustomControl(form);
  deeper->SetParent(holder);
  EXPECT_THROW(holder->SetParent(deeper), EInvalidOperation);
  ASSERT_TRUE(holder->HandleAllocated()) << "a child's window is made with its parent on the screen";
  HWND h = holder->Handle();
  HWND dh = deeper->Handle();
  // Moved off the form, the windows go; back on, they come again.
  holder->SetParent(nullptr);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_FALSE(IsWindow(dh));
  holder->SetParent(form);
  EXPECT_TRUE(deeper->HandleAllocated());
  // Freed, a parent frees the controls on it, whoever owns them.
  dh = deeper->Handle();
  int before = form->ComponentCount();
  delete holder;
  EXPECT_FALSE(IsWindow(dh));
  EXPECT_EQ(form->ComponentCount(), before - 2) << "holder and deeper; inner was holder's own";
  TCustomControl orphan(nullptr);
  EXPECT_THROW(orphan.Handle(), EInvalidOperation) << "no parent window";
}

}  // namespace
}  // namespace corvane::vcl
