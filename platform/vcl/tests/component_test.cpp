#include "platform/vcl/component.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvane::vcl {
namespace {

std::vector<std::string> g_freed;

class Probe : public TComponent {
 public:
  Probe(TComponent* owner, const std::string& name) : TComponent(owner) { SetName(name); }
  ~Probe() override { g_freed.push_back(Name()); }
};

TEST(TComponent, OwnerFreesWhatItOwnsLastFirst) {
  g_freed.clear();
  auto* form = new Probe(nullptr, "Form");
  new Probe(form, "Reader");
  auto* timer = new Probe(form, "Timer");
  new Probe(timer, "Inner");
  EXPECT_EQ(form->ComponentCount(), 2);
  EXPECT_EQ(form->FindComponent("Timer"), timer);
  EXPECT_EQ(form->FindComponent("Nope"), nullptr);
  delete form;
  // A component's own destructor runs first, then its owned components go, last first.
  EXPECT_EQ(g_freed, (std::vector<std::string>{"Form", "Timer", "Inner", "Reader"}));
}

TEST(TComponent, FreeingAnOwnedComponentDetachesIt) {
  g_freed.clear();
  Probe form(nullptr, "Form");
  auto* a = new Probe(&form, "A");
  delete a;
  EXPECT_EQ(form.ComponentCount(), 0);
  Probe other(nullptr, "Other");
  auto* b = new Probe(&form, "B");
  other.InsertComponent(b);
  EXPECT_EQ(form.ComponentCount(), 0);
  EXPECT_EQ(b->Owner(), &other);
}

TEST(Registration, PagesAreQueryable) {
  RegisterComponents("VovIve", {"TGemplusS001", "TGemplusS011"});
  RegisterComponents("Tessaly", {"TCaseTimer"});
  EXPECT_EQ(RegisteredPage("TGemplusS001"), "VovIve");
  EXPECT_EQ(RegisteredPage("TCaseTimer"), "Tessaly");
  EXPECT_EQ(RegisteredPage("TUnknown"), "");
}

}  // namespace
}  // namespace corvane::vcl

namespace corvane::vcl {
namespace {

// Remembers the component it refers to until that one goes.
class Holder : public TComponent {
 public:
  using TComponent::TComponent;
  TComponent* held = nullptr;
  int told = 0;
  void Notification(TComponent* c, TOperation op) override {
    ++told;
    if (op == opRemove && c == held) held = nullptr;
  }
};

TEST(FreeNotification, AFreedComponentIsDroppedByWhoeverAskedAndNotTheOtherWay) {
  Holder holder;
  auto* target = new TComponent;
  holder.held = target;
  target->FreeNotification(&holder);
  target->FreeNotification(&holder);  // asked twice, told once
  delete target;
  EXPECT_EQ(holder.held, nullptr);
  EXPECT_EQ(holder.told, 1);

  // A holder that goes first is not told of anything later (no dangling notice).
  auto* gone = new Holder;
  TComponent other;
  other.FreeNotification(gone);
  delete gone;
  // other's destructor must not reach the freed holder (the sanitizer presets catch it).

  Holder h2;
  auto* t2 = new TComponent;
  t2->FreeNotification(&h2);
  t2->RemoveFreeNotification(&h2);
  delete t2;
  EXPECT_EQ(h2.told, 0);
}

}  // namespace
}  // namespace corvane::vcl
