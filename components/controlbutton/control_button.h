// TControlButton: an owner-drawn push button that shows one of five states, each with its
// own face colour, text colour and caption. It can flash between its current state and a
// flash state on a timer, draws a raised bevel that sinks while the left button is held,
// and draws its whole face into an off-screen bitmap that the window's paint copies.
//
// Setters redraw the bitmap at once and ask the window for a paint; the paint itself only
// redraws the bitmap and copies the part of it that needs painting, so no drawing ever
// starts another. A disabled button always shows the disabled look and takes no mouse
// input.
#pragma once

#include <memory>
#include <string>

#include "platform/vcl/controls.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/timer.h"

namespace corvane::components {

// clang-format off
enum TControlButtonStates : unsigned char { bsDefault = 0, bsInhibited = 1, bsInProcess = 2, bsState1 = 3, bsState2 = 4 };
// clang-format on

class TControlButton : public vcl::TCustomControl {
 public:
  explicit TControlButton(vcl::TComponent* owner);
  ~TControlButton() override;

  // Number of bevel rings: below 1 gives 1, above 5 gives 5.
  int BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int value);

  vcl::TColor DefaultBGColor() const { return FDefaultBGColor; }
  void SetDefaultBGColor(vcl::TColor value);
  vcl::TColor DefaultTextColor() const { return FDefaultTextColor; }
  void SetDefaultTextColor(vcl::TColor value);
  // The caption of bsDefault and bsInhibited.
  const std::string& DefaultText() const { return FDefaultText; }
  void SetDefaultText(const std::string& value);

  // With Pressed, the held button shows PressedBGColor and PressedTextColor.
  bool Pressed() const { return FPressed; }
  void SetPressed(bool value) { FPressed = value; }
  vcl::TColor PressedBGColor() const { return FPressedBGColor; }
  void SetPressedBGColor(vcl::TColor value) { FPressedBGColor = value; }
  vcl::TColor PressedTextColor() const { return FPressedTextColor; }
  void SetPressedTextColor(vcl::TColor value) { FPressedTextColor = value; }

  vcl::TColor InProcessBGColor() const { return FInProcessBGColor; }
  void SetInProcessBGColor(vcl::TColor value);
  const std::string& InProcessText() const { return FInProcessText; }
  void SetInProcessText(const std::string& value);
  vcl::TColor InProcessTextColor() const { return FInProcessTextColor; }
  void SetInProcessTextColor(vcl::TColor value);

  vcl::TColor State1BGColor() const { return FState1BGColor; }
  void SetState1BGColor(vcl::TColor value);
  vcl::TColor State1TextColor() const { return FState1TextColor; }
  void SetState1TextColor(vcl::TColor value);
  const std::string& State1Text() const { return FState1Text; }
  void SetState1Text(const std::string& value);
  vcl::TColor State2BGColor() const { return FState2BGColor; }
  void SetState2BGColor(vcl::TColor value);
  vcl::TColor State2TextColor() const { return FState2TextColor; }
  void SetState2TextColor(vcl::TColor value);
  const std::string& State2Text() const { return FState2Text; }
  void SetState2Text(const std::string& value);

  // Any state but bsInhibited enables the control; bsInhibited disables it.
  TControlButtonStates ButtonState() const { return FButtonState; }
  void SetButtonState(TControlButtonStates state);

  // Flashing alternates FlashButtonState with the state current when it started, one
  // change every FlashRate ms; stopping returns to that state. A rate of 0 or below
  // never ticks.
  bool FlashButton() const { return FFlashButton; }
  void SetFlashActive(bool value);
  int FlashRate() const { return FFlashRate; }
  void SetFlashRate(int value);
  TControlButtonStates FlashButtonState() const { return FFlashButtonState; }
  void SetFlashButtonState(TControlButtonStates state) { FFlashButtonState = state; }

  // The off-screen picture of the whole client area.
  vcl::TBitmap* FaceBitmap() { return FFaceBitmap.get(); }

  // n rings inside rect, which shrinks by one pixel on every side per ring: raised (gray
  // bottom and right, white top and left) and sunken (n = 1: white bottom and right, gray
  // top and left; otherwise silver bottom and right, gray top and left).
  static void BumpRect(vcl::TCanvas* canvas, vcl::TRect& rect, int n);
  static void DimpRect(vcl::TCanvas* canvas, vcl::TRect& rect, int n);

 protected:
  void Paint() override;
  void Dispatch(vcl::TMessage& message) override;
  void WndProc(vcl::TMessage& message) override;
  void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
  void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
  void CMEnabledChanged(vcl::TMessage& message) override;
  void CMFontChanged(vcl::TMessage& message) override;
  void CMTextChanged(vcl::TMessage& message) override;

 private:
  void OnTimer(vcl::TComponent* sender);
  // Draws the face into the bitmap and asks the window for a paint.
  void PaintFace();
  void DrawFace();
  // The caption measured and centred in area (clamp: never left of or above it);
  // embossed: in white, then again one pixel up and left in gray.
  void DrawCaption(vcl::TCanvas* canvas, const vcl::TRect& area, bool clamp, bool embossed);
  void DrawFramePass(vcl::TCanvas* canvas, vcl::TRect s);

  int FBevelWidth = 3;
  bool FLeftButtonDown = false;
  vcl::TColor FDefaultBGColor = vcl::clSilver;
  vcl::TColor FDefaultTextColor = vcl::clNavy;
  std::string FDefaultText = "Button";
  bool FPressed = false;
  vcl::TColor FPressedBGColor = vcl::clYellow;
  vcl::TColor FPressedTextColor = vcl::clBlack;
  vcl::TColor FInProcessBGColor = vcl::clLime;
  vcl::TColor FInProcessTextColor = vcl::clBlack;
  std::string FInProcessText;
  vcl::TColor FState1BGColor = vcl::clGray;
  vcl::TColor FState1TextColor = vcl::clYellow;
  std::string FState1Text;
  vcl::TColor FState2BGColor = vcl::clGray;
  vcl::TColor FState2TextColor = vcl::clYellow;
  std::string FState2Text;
  vcl::TColor FCurrentBGColor = vcl::clSilver;
  vcl::TColor FCurrentTextColor = vcl::clNavy;
  std::string FCurrentText;
  TControlButtonStates FButtonState = bsDefault;
  std::unique_ptr<vcl::TBitmap> FFaceBitmap;
  int FBitmapWidth = 0;
  int FBitmapHeight = 0;
  vcl::TTimer* FFlashTimer = nullptr;  // owned by the button
  bool FFlashPhase = false;
  bool FFlashButton = false;
  int FFlashRate = 250;
  TControlButtonStates FFlashButtonState = bsInProcess;
  TControlButtonStates FSavedState = bsDefault;
};

// Puts TControlButton on the palette page "Tessaly".
void RegisterControlButton();

}  // namespace corvane::components
