// Forms: the program's windows. A form is a top-level window of the window layer that
// holds controls; it is shown non-modally (Show) or modally (ShowModal, which runs a
// message loop until its ModalResult is set), hidden and closed, and it fires its events
// around that: OnCreate when made (through TApplication::CreateForm or AfterConstruction),
// OnShow before it appears, OnHide after it went, OnClose when closed (the action decides
// what closing does), OnActivate / OnDeactivate as it becomes or stops being the active
// window, OnPaint when its face is drawn, OnDestroy before it is destroyed.
#pragma once

#include <functional>
#include <memory>

#include "platform/vcl/controls.h"

namespace corvane::vcl {

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderStyle = TFormBorderStyle;  // of controls: bsNone or bsSingle
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon>;
enum TPosition { poDesigned, poScreenCenter, poDesktopCenter };
enum TFormStyle { fsNormal, fsStayOnTop };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TComponent* Sender, TCloseAction& Action)>;

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;

class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* owner);
  ~TForm() override;

  // Fires OnCreate (an exception from it is shown, and the form stays).
  void AfterConstruction();
  // Fires OnDestroy.
  void BeforeDestruction() override;

  // Shown and brought to the front (OnShow first).
  void Show();
  // Shown without taking the activation: the active window keeps the keyboard and the
  // mouse's clicks stay where the user made them (a window that only tells what runs).
  void ShowInactive();
  void SetVisible(bool visible) override;
  bool Showing() const override { return Visible(); }
  // Shows the form modally: the program's other forms take no input until its
  // ModalResult is set (a button's modal result, Close, hiding it (mrCancel) or the
  // program's end), then OnClose runs (caNone keeps it open), it is hidden and ShowModal
  // returns the result. Raises EInvalidOperation for a visible form.
  int ShowModal();
  // A modal form ends with mrCancel. Otherwise OnClose decides (caHide by default): caNone
  // keeps it, caHide hides it, caMinimize minimises it, caFree hides it and frees it once
  // the messages of the moment are done; closing the main form ends the program.
  void Close();
  // Frees the form once the messages of the moment are done.
  void Release();
  TModalResult ModalResult() const { return modal_result_; }
  // Set while the form is modal, it ends the modal showing (from any code, also outside a
  // message of the loop).
  void SetModalResult(TModalResult result);
  bool Modal() const { return modal_; }
  // The active window (the one that takes the user's input).
  bool Active() const;

  TFormBorderStyle BorderStyle() const { return border_style_; }
  void SetBorderStyle(TFormBorderStyle style) { border_style_ = style; }
  TBorderIcons BorderIcons() const { return border_icons_; }
  void SetBorderIcons(TBorderIcons icons) { border_icons_ = icons; }
  TPosition Position() const { return position_; }
  void SetPosition(TPosition position) { position_ = position; }
  TFormStyle FormStyle() const { return form_style_; }
  void SetFormStyle(TFormStyle style);
  // The client area's size; the window is as much bigger as its frame.
  TRect ClientRect() const override;
  void SetClientWidth(int width);
  void SetClientHeight(int height);
  void SetClientSize(int width, int height);

  TCanvas* Canvas() { return canvas_.get(); }

  // The form's key events come before those of its controls.
  bool KeyPreview() const { return key_preview_; }
  void SetKeyPreview(bool value) { key_preview_ = value; }
  // Gives the focus to the control after (or before) current in tab order, going round the
  // form (into panels and group boxes), among those that can take it and, if
  // check_tab_stop, are tab stops.
  void SelectNext(TWinControl* current, bool forward, bool check_tab_stop);

  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TCloseEvent OnClose;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TNotifyEvent OnPaint;
  TNotifyEvent OnDestroy;

  // Every form that exists, in the order they were made.
  static std::vector<TForm*> Forms();

 protected:
  // Draws the form's face (the background is already erased in Color); fires OnPaint.
  virtual void Paint();
  void PaintWindow(HDC dc) override;
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void WndProc(TMessage& message) override;

 private:
  void Place();
  void Activated(bool active);
  void ChangeVisible(bool visible, int show_command);

  bool key_preview_ = false;
  TFormBorderStyle border_style_ = bsSizeable;
  TBorderIcons border_icons_ = {biSystemMenu, biMinimize, biMaximize};
  TPosition position_ = poDesigned;
  TFormStyle form_style_ = fsNormal;
  TModalResult modal_result_ = mrNone;
  bool modal_ = false;
  bool showing_change_ = false;  // OnShow or OnHide runs
  bool active_ = false;
  bool destroyed_event_ = false;
  int client_width_ = -1, client_height_ = -1;  // asked for before the window existed
  std::unique_ptr<TControlCanvas> canvas_;
};

}  // namespace corvane::vcl
