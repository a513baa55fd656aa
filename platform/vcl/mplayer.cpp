/*
 * Runs TMediaPlayer on a GStreamer playbin. Open builds the pipeline and routes video through a
 * converter into an appsink, whose callbacks copy each frame into Pipeline under its mutex; it
 * then waits for the paused state and reads the video size. A 40 ms timer on the GUI thread polls
 * the bus for end of stream or errors and hands the newest frame to VideoWindow, a child of the
 * display placed by PlaceVideo. Commands go through SetState, which waits for the state change
 * only when Wait is set and clears that flag afterwards. Close drops the pipeline and hides the
 * window.
 */
#include "platform/vcl/mplayer.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <QImage>

namespace corvane::vcl {
namespace {

// Read only in Open, so SetFakeSinks affects media opened afterwards.
bool g_fake_sinks = false;

bool InitGStreamer() {
  // A function-local static runs gst_init_check once per process; a failed start is remembered,
  // and every later Open throws.
  static bool ready = [] {
    GError* error = nullptr;
    bool ok = gst_init_check(nullptr, nullptr, &error) != FALSE;
    if (error) g_error_free(error);
    return ok;
  }();
  return ready;
}

// The longest Open, or a command with Wait set, blocks for a state change.
constexpr GstClockTime kStateTimeout = 5 * GST_SECOND;

}  // namespace

// The playbin and what its streaming threads hand over: the latest video frame.
struct TMediaPlayer::Pipeline {
  GstElement* playbin = nullptr;
  GstBus* bus = nullptr;
  // Guards frame and new_frame, which the streaming threads write in Take and the GUI thread reads
  // in ShowFrame and CurrentFrame.
  std::mutex mutex;
  QImage frame;
  // Set for each delivered frame and cleared by ShowFrame, so an unchanged image is not redrawn on
  // every tick.
  bool new_frame = false;

  ~Pipeline() {
    // The appsink callbacks hold a raw pointer to this Pipeline, so the streams are stopped before
    // anything is released.
    if (playbin) {
      gst_element_set_state(playbin, GST_STATE_NULL);  // joins the streaming threads
      gst_object_unref(playbin);
    }
    if (bus) gst_object_unref(bus);
  }

  // Take owns the sample and unrefs it on every path; a frame it cannot use is dropped, but OK is
  // still returned so the stream keeps running.
  static GstFlowReturn Take(GstSample* sample, Pipeline* self) {
    if (!sample) return GST_FLOW_OK;
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstVideoInfo info;
    GstMapInfo map;
    if (caps && buffer && gst_video_info_from_caps(&info, caps) && GST_VIDEO_INFO_WIDTH(&info) > 0 &&
        GST_VIDEO_INFO_HEIGHT(&info) > 0 && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
      const int w = GST_VIDEO_INFO_WIDTH(&info), h = GST_VIDEO_INFO_HEIGHT(&info);
      const int stride = GST_VIDEO_INFO_PLANE_STRIDE(&info, 0);
      // BGRx has 4 bytes per pixel, so a row needs at least w*4 bytes; for 640 x 480 with stride
      // 2560 the buffer must hold 2560*480 = 1,228,800 bytes.
      if (stride >= w * 4 && map.size >= static_cast<gsize>(stride) * static_cast<gsize>(h)) {
        // This QImage wraps the mapped memory without copying, so copy() is taken under the lock
        // before the buffer is unmapped.
        QImage image(map.data, w, h, stride, QImage::Format_RGB32);
        std::lock_guard lock(self->mutex);
        self->frame = image.copy();
        self->new_frame = true;
      }
      gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
  }
  static GstFlowReturn OnSample(GstAppSink* sink, gpointer self) {
    return Take(gst_app_sink_pull_sample(sink), static_cast<Pipeline*>(self));
  }
  // Preroll delivers the first picture while paused, so a video shows its opening frame after
  // Open, before Play.
  static GstFlowReturn OnPreroll(GstAppSink* sink, gpointer self) {
    return Take(gst_app_sink_pull_preroll(sink), static_cast<Pipeline*>(self));
  }
};

// The window inside the display that shows the video.
class TMediaPlayer::VideoWindow : public TCustomControl {
 public:
  VideoWindow(TMediaPlayer* player) : TCustomControl(nullptr), player_(player) { SetColor(clBlack); }
  // The window has no owner and the player deletes it; each side clears the other's pointer in its
  // destructor, so whichever goes first leaves the other without a pointer to a deleted object.
  ~VideoWindow() override {
    if (player_) player_->video_ = nullptr;
  }
  TMediaPlayer* player_;
  TBitmap bitmap;

 protected:
  void Paint() override {
    if (bitmap.Empty()) return;
    Canvas()->StretchDraw(ClientRect(), &bitmap);
  }
};

void TMediaPlayer::SetFakeSinks(bool fake) { g_fake_sinks = fake; }

TMediaPlayer::TMediaPlayer(TComponent* owner) : TCustomControl(owner) {
  SetBounds(0, 0, 253, 30);
  frame_timer_ = new TTimer(this);
  frame_timer_->SetEnabled(false);
  // 40 ms gives about 25 ticks per second.
  frame_timer_->SetInterval(40);
  // Without other calls such as Mode or Play, these ticks are what notice end of stream and new
  // frames.
  frame_timer_->SetOnTimer([this](TComponent*) {
    Poll();
    ShowFrame();
  });
}

TMediaPlayer::~TMediaPlayer() {
  Close();
  if (video_) {
    video_->player_ = nullptr;
    delete video_;
  }
}

void TMediaPlayer::Open() {
  // Any earlier medium is closed first, so a failing Open leaves the player closed.
  Close();
  if (!InitGStreamer()) throw EMCIDeviceError("The media framework cannot be started");
  auto p = std::make_unique<Pipeline>();
  GError* error = nullptr;
  // An empty name, or one with an embedded NUL, gets no URI and so produces the "Cannot open"
  // error.
  gchar* uri = file_name_.empty() || file_name_.find('\0') != std::string::npos
                   ? nullptr
                   : gst_filename_to_uri(file_name_.c_str(), &error);
  if (error) g_error_free(error);
  p->playbin = gst_element_factory_make("playbin", nullptr);
  if (!uri || !p->playbin) {
    g_free(uri);
    throw EMCIDeviceError("Cannot open \"" + file_name_ + "\"");
  }
  // The new element is floating; ref_sink takes that reference, which Pipeline's destructor later
  // releases.
  gst_object_ref_sink(p->playbin);
  g_object_set(p->playbin, "uri", uri, nullptr);
  g_free(uri);

  // With TRUE the bin's unlinked pads are ghosted, so the bin can serve as a sink; if it cannot be
  // built, playbin keeps its own video sink.
  GstElement* video_bin = gst_parse_bin_from_description(
      "videoconvert ! appsink name=frames caps=video/x-raw,format=BGRx", TRUE, &error);
  if (error) {
    g_error_free(error);
    error = nullptr;
  }
  if (video_bin) {
    GstElement* sink = gst_bin_get_by_name(GST_BIN(video_bin), "frames");
    // The callbacks get p.get(); the Pipeline object stays at that address because the unique_ptr
    // is later moved, not the Pipeline itself.
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = &Pipeline::OnSample;
    callbacks.new_preroll = &Pipeline::OnPreroll;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, p.get(), nullptr);
    // At most two frames wait in the sink and older ones are dropped, so a slow GUI does not hold
    // up decoding.
    g_object_set(sink, "max-buffers", 2, "drop", TRUE, nullptr);
    gst_object_unref(sink);
    g_object_set(p->playbin, "video-sink", video_bin, nullptr);
  }
  GstElement* audio = gst_element_factory_make(g_fake_sinks ? "fakesink" : "autoaudiosink", nullptr);
  if (audio) {
    // The fake sink does not wait for the clock, so sound is consumed at once.
    if (g_fake_sinks) g_object_set(audio, "sync", FALSE, nullptr);
    g_object_set(p->playbin, "audio-sink", audio, nullptr);
  }
  p->bus = gst_element_get_bus(p->playbin);

  // Pausing prerolls the pipeline; the state is then awaited for up to five seconds, and a change
  // still ASYNC after that counts as a failure, while NO_PREROLL is accepted.
  GstStateChangeReturn r = gst_element_set_state(p->playbin, GST_STATE_PAUSED);
  if (r != GST_STATE_CHANGE_FAILURE) r = gst_element_get_state(p->playbin, nullptr, nullptr, kStateTimeout);
  bool failed = r != GST_STATE_CHANGE_SUCCESS && r != GST_STATE_CHANGE_NO_PREROLL;
  // An error posted during preroll fails the Open even when the state change reported success.
  if (GstMessage* m = gst_bus_pop_filtered(p->bus, GST_MESSAGE_ERROR)) {
    failed = true;
    gst_message_unref(m);
  }
  // Throwing destroys p, which stops its pipeline; pipeline_ is still null from Close.
  if (failed) throw EMCIDeviceError("Cannot open \"" + file_name_ + "\"");

  int w = 0, h = 0;
  GstPad* pad = nullptr;
  // Asks for stream 0's video pad; an audio-only medium has none, so the size stays 0 x 0 and
  // HasVideo is false.
  g_signal_emit_by_name(p->playbin, "get-video-pad", 0, &pad);
  if (pad) {
    if (GstCaps* caps = gst_pad_get_current_caps(pad)) {
      GstVideoInfo info;
      if (gst_video_info_from_caps(&info, caps)) {
        w = GST_VIDEO_INFO_WIDTH(&info);
        h = GST_VIDEO_INFO_HEIGHT(&info);
      }
      gst_caps_unref(caps);
    }
    gst_object_unref(pad);
  }
  pipeline_ = std::move(p);
  open_ = true;
  at_end_ = false;
  mode_ = mpStopped;
  video_width_ = w;
  video_height_ = h;
  // Each Open resets the display rect to the video's own size, replacing any earlier
  // SetDisplayRect.
  display_rect_ = Rect(0, 0, w, h);
  wait_ = false;
  PlaceVideo();
  frame_timer_->SetEnabled(true);
}

void TMediaPlayer::Close() {
  // The timer stops before the pipeline is destroyed, so no tick polls a pipeline that is going
  // away.
  frame_timer_->SetEnabled(false);
  pipeline_.reset();
  open_ = false;
  at_end_ = false;
  mode_ = mpNotReady;
  video_width_ = video_height_ = 0;
  wait_ = false;
  if (video_) {
    // The old picture is cleared, so the window starts blank when it is shown again, until a new
    // frame arrives.
    video_->bitmap.SetImage(QImage());
    video_->Hide();
  }
}

void TMediaPlayer::SetState(int state) {
  if (!pipeline_) throw EMCIDeviceError("The media player is not open");
  // Without Wait this returns once the change has begun, and the change may complete later.
  gst_element_set_state(pipeline_->playbin, static_cast<GstState>(state));
  if (wait_) gst_element_get_state(pipeline_->playbin, nullptr, nullptr, kStateTimeout);
  wait_ = false;
}

void TMediaPlayer::Play() {
  Poll();
  // Poll runs first so that an end of stream the timer has not yet seen still triggers the rewind;
  // the flushing key-unit seek goes to the keyframe nearest to 0.
  if (pipeline_ && at_end_ && auto_rewind_)
    gst_element_seek_simple(pipeline_->playbin, GST_FORMAT_TIME,
                            static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT), 0);
  SetState(GST_STATE_PLAYING);
  at_end_ = false;
  mode_ = mpPlaying;
  // Counts every Play that did not throw, including a Play on a medium that is already playing.
  ++plays_;
}

void TMediaPlayer::Stop() {
  SetState(GST_STATE_PAUSED);
  mode_ = mpStopped;
}

void TMediaPlayer::Pause() {
  SetState(GST_STATE_PAUSED);
  mode_ = mpPaused;
}

void TMediaPlayer::Resume() {
  SetState(GST_STATE_PLAYING);
  mode_ = mpPlaying;
}

void TMediaPlayer::Rewind() {
  if (!pipeline_) throw EMCIDeviceError("The media player is not open");
  // Unlike Play, Rewind pauses before it seeks.
  gst_element_set_state(pipeline_->playbin, GST_STATE_PAUSED);
  gst_element_seek_simple(pipeline_->playbin, GST_FORMAT_TIME,
                          static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT), 0);
  if (wait_) gst_element_get_state(pipeline_->playbin, nullptr, nullptr, kStateTimeout);
  wait_ = false;
  at_end_ = false;
  mode_ = mpStopped;
}

void TMediaPlayer::Poll() {
  if (!pipeline_) return;
  // Drains every end-of-stream and error message; an error also counts as the end, so a later Play
  // with AutoRewind starts from the beginning. A paused mode stays as it is.
  while (GstMessage* m = gst_bus_pop_filtered(
             pipeline_->bus, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR))) {
    at_end_ = true;
    if (mode_ == mpPlaying) mode_ = mpStopped;
    gst_message_unref(m);
  }
}

TMPModes TMediaPlayer::Mode() {
  Poll();
  return mode_;
}

TMPDevCapsSet TMediaPlayer::Capabilities() const {
  // A closed player has no capabilities; an open one can always play and step, and also reports
  // the window capability when it has video.
  if (!open_) return {};
  TMPDevCapsSet caps{mpCanPlay, mpCanStep};
  if (HasVideo()) caps << mpUsesWindow;
  return caps;
}

void TMediaPlayer::SetDisplay(TWinControl* display) {
  display_ = display;
  PlaceVideo();
}

void TMediaPlayer::SetDisplayRect(const TRect& r) {
  display_rect_ = r;
  PlaceVideo();
}

void TMediaPlayer::PlaceVideo() {
  if (!HasVideo() || !display_) {
    if (video_) video_->Hide();
    return;
  }
  // The window is made only once there is both video and a display; when either goes, it is hidden
  // rather than deleted.
  if (!video_) video_ = new VideoWindow(this);
  if (video_->Parent() != display_) video_->SetParent(display_);
  const TRect& r = display_rect_;
  // Bounds and visibility are changed only when they differ, so repeated calls do not move or show
  // the window again.
  if (video_->BoundsRect() != r) video_->SetBounds(r.Left, r.Top, r.Width(), r.Height());
  if (!video_->Visible()) video_->Show();
}

void TMediaPlayer::ShowFrame() {
  // Without a window, frames stay in Pipeline; CurrentFrame can still read them.
  if (!pipeline_ || !video_) return;
  QImage frame;
  {
    std::lock_guard lock(pipeline_->mutex);
    if (!pipeline_->new_frame) return;
    pipeline_->new_frame = false;
    frame = pipeline_->frame;
  }
  // The conversion runs on the copy, after the lock is released.
  video_->bitmap.SetImage(frame.convertToFormat(QImage::Format_RGB32));
  video_->Invalidate();
}

QImage TMediaPlayer::CurrentFrame() const {
  if (!pipeline_) return {};
  std::lock_guard lock(pipeline_->mutex);
  return pipeline_->frame;
}

// The bar: one button for each of play, pause and stop that is visible.
void TMediaPlayer::Paint() {
  const TMPBtnType buttons[] = {btPlay, btPause, btStop};
  // The bar is split into three parts of Width()/3; at width 253 each part is 84 pixels, and
  // column 252 belongs to no button.
  const int w = Width() / 3;
  for (int i = 0; i < 3; ++i) {
    TRect r = Rect(i * w, 0, (i + 1) * w, Height());
    if (!visible_buttons_.Contains(buttons[i])) continue;
    Frame3D(Canvas(), r, clBtnHighlight, clBtnShadow, 1);
    Canvas()->Brush()->SetColor(open_ ? clBlack : clGray);
    Canvas()->Pen()->SetColor(open_ ? clBlack : clGray);
    const int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
    if (buttons[i] == btPlay) {
      // The play triangle is made of 8 one-pixel columns that shrink by 3/4 pixel per column;
      // column 0 spans cy-6 to cy+6, and column 7 spans cy-1 to cy+1 (7*3/4 = 5).
      for (int x = 0; x < 8; ++x)
        Canvas()->FillRect(Rect(cx - 4 + x, cy - 6 + x * 3 / 4, cx - 3 + x, cy + 6 - x * 3 / 4));
    } else if (buttons[i] == btPause) {
      Canvas()->FillRect(Rect(cx - 5, cy - 6, cx - 2, cy + 6));
      Canvas()->FillRect(Rect(cx + 2, cy - 6, cx + 5, cy + 6));
    } else {
      Canvas()->FillRect(Rect(cx - 5, cy - 5, cx + 5, cy + 5));
    }
  }
}

void TMediaPlayer::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseUp(button, shift, x, y);
  // A width under 3 would make each part 0 pixels wide, and the division below would divide by
  // zero.
  if (button != mbLeft || !open_ || Width() < 3) return;
  // At width 253, x from 0 to 83 plays, 84 to 167 pauses, 168 to 251 stops, and 252 falls to
  // default.
  switch (x / (Width() / 3)) {
    // clang-format off
    case 0: if (visible_buttons_.Contains(btPlay)) Play(); break;
    case 1: if (visible_buttons_.Contains(btPause)) Pause(); break;
    case 2: if (visible_buttons_.Contains(btStop)) Stop(); break;
    // clang-format on
    default: break;
  }
}

}  // namespace corvane::vcl
