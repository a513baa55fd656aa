/*
 * Drives a Video4Linux2 capture device through the injected operation table in a fixed order: Open
 * checks capabilities and records which of YUYV and Motion-JPEG the device lists, Claim negotiates
 * format and size and maps the driver's buffers, Start queues every buffer and turns streaming on,
 * and Grab waits for readiness, drains the ready buffers keeping the newest, converts it and hands
 * it back. Start claims on its own when nothing is claimed, and Close undoes the steps in reverse.
 * The descriptor, mapped buffers, streaming flag and detail_ are the state every step shares;
 * failures write detail_ through Fail, and a successful Open or Claim clears it.
 */
#include "platform/camera/v4l2_camera.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/base/clock.h"
#include "platform/camera/frame_convert.h"

namespace corvane::camera {
namespace {

// The formats this camera reads, preferred first: YUYV needs no decoding.
constexpr std::uint32_t kReadable[] = {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_MJPEG};
// Bounds on what a device may report, so that a wrong answer cannot make us allocate or
// read without limit.
constexpr int kMaxSide = 8192;
// Caps the format and frame-size enumerations and the buffer count accepted from the driver.
constexpr unsigned kMaxListed = 64;

// Non-blocking, so that VIDIOC_DQBUF answers EAGAIN on an empty queue, which is how Grab stops
// draining. A failed fstat or a file that is not a character device reports ENOTTY, which
// FailFromErrno turns into kNotVideoDevice.
int SystemOpen(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
    ::close(fd);
    errno = ENOTTY;
    return -1;
  }
  return fd;
}

// revents is written only when poll reports a ready descriptor; at time-out or error the caller's
// value stays.
int SystemPoll(int fd, int timeout_ms, short* revents) {
  pollfd p{fd, POLLIN, 0};
  const int r = ::poll(&p, 1, timeout_ms);
  if (r > 0) *revents = p.revents;
  return r;
}

// MAP_FAILED becomes nullptr to follow the table's convention, with errno left as mmap set it.
void* SystemMmap(int fd, std::size_t length, std::int64_t offset) {
  void* a = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, static_cast<off_t>(offset));
  return a == MAP_FAILED ? nullptr : a;
}

// Sum of the width and height gaps to 640 x 480: 800 x 600 scores 160 + 120 = 280 and 320 x 240
// scores 560, so 800 x 600 is nearer.
long Distance(int width, int height) {
  return std::labs(width - V4l2Camera::kWantedWidth) + std::labs(height - V4l2Camera::kWantedHeight);
}

}  // namespace

// Built once, on the first call, and shared by every caller for the life of the program.
const V4l2DeviceOps& SystemV4l2Ops() {
  static const V4l2DeviceOps ops{
      SystemOpen,
      [](int fd) { return ::close(fd); },
      [](int fd, unsigned long request, void* arg) { return ::ioctl(fd, request, arg); },
      SystemMmap,
      [](void* address, std::size_t length) { return ::munmap(address, length); },
      SystemPoll,
  };
  return ops;
}

// Every enumerator has a case; "unknown" only comes for a value outside the enumeration.
const char* CameraStatusText(CameraStatus status) {
  switch (status) {
    case CameraStatus::kOk: return "ready";
    case CameraStatus::kMissing: return "no such device";
    case CameraStatus::kNoPermission: return "no permission to open the device";
    case CameraStatus::kNotVideoDevice: return "not a video capture device";
    case CameraStatus::kNoUsableFormat: return "offers neither YUYV nor Motion-JPEG frames";
    case CameraStatus::kBusy: return "in use by another program";
    case CameraStatus::kNoFrame: return "no frame came in time";
    case CameraStatus::kBadFrame: return "a frame could not be read";
    case CameraStatus::kGone: return "the device went away";
    case CameraStatus::kFailed: return "the device refused a request";
  }
  return "unknown";
}

V4l2Camera::V4l2Camera(V4l2DeviceOps ops) : ops_(std::move(ops)) {}

V4l2Camera::~V4l2Camera() { Close(); }

// Retries only on EINTR; any other failure returns -1 with errno still set for the caller to
// classify.
int V4l2Camera::Ioctl(unsigned long request, void* arg) {
  for (;;) {
    const int r = ops_.ioctl(fd_, request, arg);
    if (r != -1 || errno != EINTR) return r;
  }
}

// For path "/dev/video0", kBusy and what "set format" this gives "/dev/video0: in use by another
// program (set format)".
CameraStatus V4l2Camera::Fail(CameraStatus status, const std::string& what) {
  detail_ = path_ + ": " + CameraStatusText(status) + (what.empty() ? "" : " (" + what + ")");
  return status;
}

CameraStatus V4l2Camera::FailFromErrno(const std::string& what, int error) {
  switch (error) {
    case ENOENT:
    case ENXIO: return Fail(CameraStatus::kMissing, what);
    // ENODEV while the descriptor is open means the device left after being opened; during Open,
    // where fd_ is already -1, it means there is no device.
    case ENODEV: return Fail(open() ? CameraStatus::kGone : CameraStatus::kMissing, what);
    case EACCES:
    case EPERM: return Fail(CameraStatus::kNoPermission, what);
    case EBUSY: return Fail(CameraStatus::kBusy, what);
    case ENOTTY:
    case EISDIR: return Fail(CameraStatus::kNotVideoDevice, what);
    // Unlisted errors keep their system text, so the log still tells which error came.
    default: return Fail(CameraStatus::kFailed, what + ": " + std::strerror(error));
  }
}

CameraStatus V4l2Camera::Open(const std::string& path) {
  // Reopening first releases any stream, buffers and descriptor of an earlier device; path_ is set
  // before the open so even its failure message names the path.
  Close();
  path_ = path;
  fd_ = ops_.open(path);
  if (fd_ < 0) return FailFromErrno("open", errno);

  v4l2_capability cap;
  std::memset(&cap, 0, sizeof cap);
  if (Ioctl(VIDIOC_QUERYCAP, &cap) != 0) {
    // errno is saved before Close can change it; EINVAL, a node that does not answer the
    // capability query, is reported as not a video device.
    const int e = errno;
    Close();
    return FailFromErrno("query capabilities", e == EINVAL ? ENOTTY : e);
  }
  // When V4L2_CAP_DEVICE_CAPS is set, device_caps describes this node alone rather than the whole
  // device.
  const std::uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
  if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING)) {
    Close();
    return Fail(CameraStatus::kNotVideoDevice, "no streaming video capture");
  }

  std::vector<std::uint32_t> listed;
  for (unsigned i = 0; i < kMaxListed; ++i) {
    v4l2_fmtdesc d;
    std::memset(&d, 0, sizeof d);
    d.index = i;
    d.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // The driver refuses the first index past its list, which ends the enumeration.
    if (Ioctl(VIDIOC_ENUM_FMT, &d) != 0) break;
    listed.push_back(d.pixelformat);
  }
  offered_.clear();
  // offered_ follows kReadable's order, not the device's, so YUYV comes first whenever it is
  // listed.
  for (std::uint32_t f : kReadable)
    if (std::find(listed.begin(), listed.end(), f) != listed.end()) offered_.push_back(f);
  if (offered_.empty()) {
    Close();
    return Fail(CameraStatus::kNoUsableFormat, "");
  }
  detail_.clear();
  return CameraStatus::kOk;
}

// Asks for the format at the offered size nearest 640 x 480. kNoUsableFormat when the device
// answers with another format or an impossible size.
CameraStatus V4l2Camera::SetFormat(std::uint32_t pixel_format) {
  // If the device lists no frame sizes, 640 x 480 is asked as is and only the answer of
  // VIDIOC_S_FMT is checked.
  int width = kWantedWidth, height = kWantedHeight;
  long best = -1;
  for (unsigned i = 0; i < kMaxListed; ++i) {
    v4l2_frmsizeenum s;
    std::memset(&s, 0, sizeof s);
    s.index = i;
    s.pixel_format = pixel_format;
    if (Ioctl(VIDIOC_ENUM_FRAMESIZES, &s) != 0) break;
    int w = 0, h = 0;
    if (s.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
      w = static_cast<int>(s.discrete.width);
      h = static_cast<int>(s.discrete.height);
    } else {
      // A range: the wanted size, brought into it.
      const v4l2_frmsize_stepwise& r = s.stepwise;
      // For a stepwise or continuous range, which is reported at index 0 alone, 640 x 480 is
      // clamped into the bounds; a width range of 160 to 320 gives 320. The step is not applied.
      w = static_cast<int>(std::clamp<std::uint32_t>(kWantedWidth, r.min_width, r.max_width));
      h = static_cast<int>(std::clamp<std::uint32_t>(kWantedHeight, r.min_height, r.max_height));
    }
    // Also skips values so large that the cast to int made them negative.
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) continue;
    const long d = Distance(w, h);
    // The first usable size is always taken; ties go to the smaller area: 720 x 480 and 560 x 480
    // both score 80, and 560 x 480 wins.
    if (best < 0 || d < best || (d == best && w * h < width * height)) {
      best = d;
      width = w;
      height = h;
    }
    if (s.type != V4L2_FRMSIZE_TYPE_DISCRETE) break;
  }

  v4l2_format f;
  std::memset(&f, 0, sizeof f);
  f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  f.fmt.pix.pixelformat = pixel_format;
  f.fmt.pix.width = static_cast<std::uint32_t>(width);
  f.fmt.pix.height = static_cast<std::uint32_t>(height);
  f.fmt.pix.field = V4L2_FIELD_NONE;
  // EBUSY here becomes kBusy, on which Claim stops trying formats.
  if (Ioctl(VIDIOC_S_FMT, &f) != 0) return FailFromErrno("set format", errno);
  // The device may change what was asked; what it answers must still be readable.
  const int w = static_cast<int>(f.fmt.pix.width), h = static_cast<int>(f.fmt.pix.height);
  if (f.fmt.pix.pixelformat != pixel_format || w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
    return Fail(CameraStatus::kNoUsableFormat, "the device answered another format or size");
  format_.pixel_format = pixel_format;
  format_.width = w;
  format_.height = h;
  // The stride is capped at 32768 bytes, and for YUYV raised to at least two bytes a pixel, so a
  // zero stride on a 640-wide frame becomes 1280.
  format_.bytes_per_line = static_cast<int>(std::min<std::uint32_t>(f.fmt.pix.bytesperline, kMaxSide * 4));
  if (pixel_format == V4L2_PIX_FMT_YUYV && format_.bytes_per_line < w * 2) format_.bytes_per_line = w * 2;
  return CameraStatus::kOk;
}

CameraStatus V4l2Camera::Claim() {
  if (!open()) return Fail(CameraStatus::kFailed, "not open");
  // Buffers already mapped mean the earlier negotiation stands; nothing is set again.
  if (claimed()) return CameraStatus::kOk;
  // The preferred format first; a device that will not take one may take the other.
  CameraStatus set = CameraStatus::kNoUsableFormat;
  for (std::uint32_t f : offered_) {
    set = SetFormat(f);
    // kBusy and kGone end the search since another format cannot help; other failures go on to the
    // next format.
    if (set == CameraStatus::kOk || set == CameraStatus::kBusy || set == CameraStatus::kGone) break;
  }
  if (set != CameraStatus::kOk) return set;

  v4l2_requestbuffers req;
  std::memset(&req, 0, sizeof req);
  // The driver may grant a count other than four; any count from 1 to 64 is used as granted.
  req.count = kBufferCount;
  req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  req.memory = V4L2_MEMORY_MMAP;
  if (Ioctl(VIDIOC_REQBUFS, &req) != 0) return FailFromErrno("request buffers", errno);
  if (req.count == 0 || req.count > kMaxListed) return Fail(CameraStatus::kFailed, "no buffers");
  const unsigned count = req.count;
  for (unsigned i = 0; i < count; ++i) {
    v4l2_buffer b;
    std::memset(&b, 0, sizeof b);
    b.index = i;
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_MMAP;
    if (Ioctl(VIDIOC_QUERYBUF, &b) != 0) {
      const CameraStatus s = FailFromErrno("query buffer", errno);
      // Unmaps the buffers mapped so far and frees the driver's allocation, so a failed claim
      // leaves claimed() false.
      ReleaseBuffers();
      return s;
    }
    // A zero-length buffer is treated as a failed mapping and reported with EINVAL, which becomes
    // kFailed.
    void* a = b.length > 0 ? ops_.mmap(fd_, b.length, b.m.offset) : nullptr;
    if (!a) {
      const CameraStatus s = FailFromErrno("map buffer", b.length > 0 ? errno : EINVAL);
      ReleaseBuffers();
      return s;
    }
    buffers_.push_back({a, b.length});
  }
  detail_.clear();
  return CameraStatus::kOk;
}

void V4l2Camera::ReleaseBuffers() {
  for (const Buffer& b : buffers_) ops_.munmap(b.address, b.length);
  // Emptying the list is what makes claimed() false.
  buffers_.clear();
  if (open()) {
    // Gives the buffers back to the driver, so that another program can take them.
    v4l2_requestbuffers req;
    std::memset(&req, 0, sizeof req);
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    // A request for zero buffers frees them; its result is ignored since nothing more can be done
    // here.
    Ioctl(VIDIOC_REQBUFS, &req);
  }
}

CameraStatus V4l2Camera::Requeue(unsigned index) {
  v4l2_buffer b;
  std::memset(&b, 0, sizeof b);
  b.index = index;
  b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  b.memory = V4L2_MEMORY_MMAP;
  // Hands the buffer at index back to the driver to be filled.
  if (Ioctl(VIDIOC_QBUF, &b) != 0) return FailFromErrno("queue buffer", errno);
  return CameraStatus::kOk;
}

CameraStatus V4l2Camera::Start() {
  if (!claimed()) {
    const CameraStatus s = Claim();
    if (s != CameraStatus::kOk) return s;
  }
  if (streaming_) return CameraStatus::kOk;
  // Every buffer is queued before the stream starts, so the driver has all of them to fill.
  for (unsigned i = 0; i < buffers_.size(); ++i) {
    const CameraStatus s = Requeue(i);
    if (s != CameraStatus::kOk) return s;
  }
  int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (Ioctl(VIDIOC_STREAMON, &type) != 0) return FailFromErrno("start streaming", errno);
  streaming_ = true;
  return CameraStatus::kOk;
}

void V4l2Camera::Stop() {
  if (!streaming_) return;
  // Cleared before the call, so a refused VIDIOC_STREAMOFF still leaves the camera not streaming
  // and the next Start queues every buffer again.
  streaming_ = false;
  // Stopping also takes every buffer back from the driver.
  int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  Ioctl(VIDIOC_STREAMOFF, &type);
}

CameraStatus V4l2Camera::Convert(const Buffer& buffer, std::size_t used, int width, int height,
                                 std::uint8_t* out) {
  const auto* data = static_cast<const std::uint8_t*>(buffer.address);
  BgrFrame frame;
  std::string why;
  const bool ok = format_.pixel_format == V4L2_PIX_FMT_YUYV
                      ? YuyvToBgr(data, used, format_.width, format_.height, format_.bytes_per_line, &frame)
                      : MjpegToBgr(data, used, &frame, &why);
  // The YUYV path passes no reason, so detail_ then names only the status; out is written only
  // after a successful decode.
  if (!ok) return Fail(CameraStatus::kBadFrame, why);
  ScaleBgr(frame, width, height, out);
  return CameraStatus::kOk;
}

CameraStatus V4l2Camera::Grab(int width, int height, int wait_ms, std::uint8_t* out) {
  if (!streaming_) return Fail(CameraStatus::kFailed, "not streaming");
  // out must hold width * height * 3 bytes; a null pointer or a size below one fails before the
  // device is touched.
  if (width <= 0 || height <= 0 || !out) return Fail(CameraStatus::kFailed, "no frame size");
  // Wait for a frame; the wait is bounded whatever the device does.
  base::Clock& clock = base::SystemClock();
  // wait_ms is added to Now() directly, so the two share a unit; a negative wait counts as zero,
  // one poll that does not block.
  const std::uint64_t deadline = clock.Now() + static_cast<std::uint64_t>(std::max(wait_ms, 0));
  for (;;) {
    const std::uint64_t now = clock.Now();
    // Recomputed on each pass, so EINTR and wakeups without POLLIN cannot stretch the wait past
    // the deadline.
    const int left = now < deadline ? static_cast<int>(deadline - now) : 0;
    short revents = 0;
    const int r = ops_.poll(fd_, left, &revents);
    if (r < 0 && errno != EINTR) return FailFromErrno("wait for a frame", errno);
    if (r > 0) {
      // Error flags are checked before POLLIN, so a descriptor both readable and hung up counts as
      // gone.
      if (revents & (POLLERR | POLLHUP | POLLNVAL))
        return Fail(CameraStatus::kGone, "the device stopped answering");
      if (revents & POLLIN) break;
    }
    // The pass that polled with no time left ends the wait; with wait_ms 0 exactly one poll runs.
    if (left == 0) return Fail(CameraStatus::kNoFrame, "");
  }

  // Take every frame that is ready and keep the newest: the older ones are stale.
  int newest = -1;
  std::size_t newest_used = 0;
  // Drains until the non-blocking VIDIOC_DQBUF reports an empty queue.
  for (;;) {
    v4l2_buffer b;
    std::memset(&b, 0, sizeof b);
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_MMAP;
    if (Ioctl(VIDIOC_DQBUF, &b) != 0) {
      // A frame already taken is still good; a failure of the device shows at the next call.
      if (errno == EAGAIN || newest >= 0) break;
      // ENODEV and EIO are reported as kGone whether or not the descriptor is open.
      return errno == ENODEV || errno == EIO ? Fail(CameraStatus::kGone, "take a frame")
                                             : FailFromErrno("take a frame", errno);
    }
    if (b.index >= buffers_.size()) {
      // The frame held so far goes back to the driver before failing, and out is left untouched.
      if (newest >= 0) Requeue(static_cast<unsigned>(newest));
      return Fail(CameraStatus::kFailed, "the device named a buffer it does not have");
    }
    if (b.flags & V4L2_BUF_FLAG_ERROR) {
      // A damaged buffer is handed back at once and skipped; if only such buffers came, newest
      // stays -1.
      Requeue(b.index);
      continue;
    }
    // The older frame goes back to the driver, so at most one buffer is held out at a time.
    if (newest >= 0) Requeue(static_cast<unsigned>(newest));
    newest = static_cast<int>(b.index);
    // Clamped to the mapped length so the conversion never reads past the mapping.
    newest_used = std::min<std::size_t>(b.bytesused, buffers_[b.index].length);
  }
  if (newest < 0) return Fail(CameraStatus::kNoFrame, "only damaged frames came");
  // Converted before the buffer is queued again, since a queued buffer may be filled by the
  // driver.
  const CameraStatus s = Convert(buffers_[static_cast<std::size_t>(newest)], newest_used, width, height, out);
  // A buffer the device will not take back shows at the next call (a device with no queued
  // buffer reports an error when it is waited on).
  Requeue(static_cast<unsigned>(newest));
  return s;
}

void V4l2Camera::Close() {
  // Each step checks its own state, so Close runs again without effect and the destructor may call
  // it after an explicit Close.
  Stop();
  ReleaseBuffers();
  if (fd_ >= 0) ops_.close(fd_);
  fd_ = -1;
}

}  // namespace corvane::camera
