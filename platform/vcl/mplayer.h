// TMediaPlayer: the class library's media player, on GStreamer's playbin. It opens a file,
// plays, pauses, stops and rewinds it, answers its mode and capabilities, and shows a
// video inside its Display control at DisplayRect (a child window of the display that
// paints the latest frame). Seen itself, it is a bar of buttons (play, pause, stop) that
// works the player. An Open that fails raises EMCIDeviceError and leaves it closed.
//
// Where sound and pictures go: the default sinks are the audio output and the display; with
// SetFakeSinks(true) (tests, headless runs) sound goes to a fake sink that does not wait for
// the clock, so a sound plays through in a moment; a video still plays at its own pace.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/vcl/extctrls.h"
#include "platform/vcl/timer.h"

namespace corvane::vcl {

class EMCIDeviceError : public Exception {
 public:
  using Exception::Exception;
};

enum TMPModes { mpNotReady, mpStopped, mpPlaying, mpRecording, mpSeeking, mpPaused, mpOpen };
enum TMPBtnType { btPlay, btPause, btStop, btNext, btPrev, btStep, btBack, btRecord, btEject };
using TButtonSet = TSet<TMPBtnType>;
enum TMPDevCaps { mpCanStep, mpCanEject, mpCanPlay, mpCanRecord, mpUsesWindow };
using TMPDevCapsSet = TSet<TMPDevCaps>;

class TMediaPlayer : public TCustomControl {
 public:
  explicit TMediaPlayer(TComponent* owner);
  ~TMediaPlayer() override;

  static void SetFakeSinks(bool fake);

  const std::string& FileName() const { return file_name_; }
  void SetFileName(const std::string& name) { file_name_ = name; }
  // Opens FileName (a path of this machine), paused at its start.
  void Open();
  void Close();
  void Play();
  void Stop();
  void Pause();
  void Resume();
  void Rewind();
  // The next command waits until it has taken effect.
  bool Wait() const { return wait_; }
  void SetWait(bool wait) { wait_ = wait; }
  // Play starts a medium that has played to its end from its beginning again.
  bool AutoRewind() const { return auto_rewind_; }
  void SetAutoRewind(bool v) { auto_rewind_ = v; }

  TMPModes Mode();
  TMPDevCapsSet Capabilities() const;
  // The device-capability query for video: the open medium has a picture.
  bool HasVideo() const { return open_ && video_width_ > 0 && video_height_ > 0; }

  TWinControl* Display() const { return display_; }
  void SetDisplay(TWinControl* display);
  // After Open: the video's own size at 0, 0 (0, 0, 0, 0 without video).
  TRect DisplayRect() const { return display_rect_; }
  void SetDisplayRect(const TRect& r);

  TButtonSet VisibleButtons() const { return visible_buttons_; }
  // clang-format off
  void SetVisibleButtons(TButtonSet b) { visible_buttons_ = b; Invalidate(); }
  // clang-format on

  // How many times playing has started since the player was made (for diagnostics).
  int Plays() const { return plays_; }
  // The latest frame shown (null image before the first); for tests and screenshots.
  QImage CurrentFrame() const;

 protected:
  void Paint() override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

 private:
  struct Pipeline;
  class VideoWindow;
  void Poll();
  void PlaceVideo();
  void SetState(int state);
  void ShowFrame();

  std::string file_name_;
  bool open_ = false;
  bool wait_ = false;
  bool auto_rewind_ = true;
  bool at_end_ = false;
  int plays_ = 0;
  TMPModes mode_ = mpNotReady;
  int video_width_ = 0, video_height_ = 0;
  TWinControl* display_ = nullptr;
  TRect display_rect_;
  TButtonSet visible_buttons_ = {btPlay, btPause, btStop, btNext, btPrev, btStep, btBack, btRecord, btEject};
  std::unique_ptr<Pipeline> pipeline_;
  VideoWindow* video_ = nullptr;  // owned by this player, parented to the display
  TTimer* frame_timer_ = nullptr;
};

}  // namespace corvane::vcl
