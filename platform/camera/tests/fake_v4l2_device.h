// A test double that behaves as a Video4Linux2 capture device does, on the system clock (a
// virtual clock in the tests): capabilities, the formats and sizes it lists, a format set
// as the device chooses, memory-mapped buffers that are queued, filled at the frame rate
// (a frame with no queued buffer is dropped) and dequeued, poll(), and failures on demand:
// busy, a stream that will not start, a device that vanishes mid-stream.
#pragma once

#include <linux/videodev2.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/camera/v4l2_camera.h"

namespace corvane::camera::testing {

struct FrameSize {
  int width, height;
};

class FakeV4l2Device {
 public:
  // Open returns this descriptor, and every other operation rejects any other value with EBADF.
  static constexpr int kFd = 42;
  // Buffer i is mapped at offset i * kBufferOffsetStep. Map divides the offset to find the buffer,
  // so buffer 2 is at 0x200000.
  static constexpr std::uint32_t kBufferOffsetStep = 0x100000;

  std::string path = "/dev/fake-video0";
  std::uint32_t capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
  std::vector<std::uint32_t> formats = {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_MJPEG};
  // A format with no entry makes ENUM_FRAMESIZES fail with EINVAL.
  std::map<std::uint32_t, std::vector<FrameSize>> sizes;  // none listed: any size is taken
  // Stepwise sizes are answered at index 0 only, with a step of 1 in each direction.
  bool stepwise = false;                                  // sizes[format][0..1] are min and max
  // Makes the bytes of frame number `sequence` in the format that is set.
  std::function<std::vector<std::uint8_t>(const v4l2_pix_format& format, unsigned sequence)> make_frame;
  // A format the device answers instead of the one asked for (0: as asked).
  std::map<std::uint32_t, std::uint32_t> answers_instead;
  bool busy = false;          // setting the format and taking buffers fail with EBUSY
  bool stream_fails = false;  // STREAMON fails with EIO
  int first_frame_ms = 33;    // after STREAMON
  int frame_interval_ms = 33;
  // With 2, the second successful DQBUF still returns its frame, and every later call sees the
  // device gone. -1 never vanishes.
  int vanish_after_frames = -1;      // gone once this many frames were taken
  // With an offset of 4 and four buffers, buffer 0 dequeues as index 4, which names no buffer.
  unsigned buffer_index_offset = 0;  // added to the index a dequeued buffer names
  std::size_t extra_bytes_used = 0;  // added to the bytes a dequeued buffer says it holds

  // What happened, for the checks.
  std::vector<std::string> calls;
  int opens = 0, closes = 0, maps = 0, unmaps = 0;
  unsigned frames_taken = 0, frames_dropped = 0;
  bool gone = false;

  // The lambdas capture this, so the fake must outlive every use of the returned operations. The
  // functions are listed in the order V4l2DeviceOps declares its members.
  V4l2DeviceOps Ops() {
    return V4l2DeviceOps{
        [this](const std::string& p) { return Open(p); },
        [this](int fd) { return Close(fd); },
        [this](int fd, unsigned long request, void* arg) { return Ioctl(fd, request, arg); },
        [this](int fd, std::size_t length, std::int64_t offset) { return Map(fd, length, offset); },
        [this](void* address, std::size_t length) { return Unmap(address, length); },
        [this](int fd, int timeout_ms, short* revents) { return Poll(fd, timeout_ms, revents); },
    };
  }

  bool streaming() const { return streaming_; }
  std::size_t queued() const { return queued_.size(); }
  std::size_t buffers() const { return buffers_.size(); }
  const v4l2_pix_format& format() const { return format_; }

 private:
  struct Buffer {
    std::vector<std::uint8_t> bytes;
    std::size_t used = 0;
    unsigned sequence = 0;
  };

  static int Error(int e) {
    errno = e;
    return -1;
  }

  int Open(const std::string& p) {
    if (p != path) return Error(ENOENT);
    if (gone) return Error(ENODEV);
    ++opens;
    return kFd;
  }
  int Close(int fd) {
    if (fd != kFd) return Error(EBADF);
    ++closes;
    // Closing stops the stream but keeps the buffers, as in the real device.
    streaming_ = false;
    return 0;
  }

  // Buffers are always sized at 2 bytes per pixel of the current format, whatever the pixel
  // format. MJPEG frames longer than this are cut off in Advance.
  std::size_t ImageSize() const { return static_cast<std::size_t>(format_.width) * format_.height * 2; }

  // Fills queued buffers with the frames that have fallen due.
  void Advance() {
    const std::uint64_t now = base::SystemClock().Now();
    // Frames are due every frame_interval_ms from next_due_. Every due frame advances the sequence
    // number, whether it fills a buffer or is dropped, so gaps in the sequence show dropped
    // frames.
    while (streaming_ && !gone && next_due_ <= now) {
      if (!queued_.empty()) {
        const unsigned i = queued_.front();
        queued_.pop_front();
        Buffer& b = buffers_[i];
        std::vector<std::uint8_t> frame =
            make_frame ? make_frame(format_, sequence_) : std::vector<std::uint8_t>();
        // The copy is limited to the buffer's size, and used records how many bytes were actually
        // copied.
        const std::size_t n = std::min(frame.size(), b.bytes.size());
        std::copy_n(frame.begin(), n, b.bytes.begin());
        b.used = n;
        b.sequence = sequence_;
        done_.push_back(i);
      } else {
        ++frames_dropped;
      }
      ++sequence_;
      next_due_ += static_cast<std::uint64_t>(frame_interval_ms);
    }
  }

  int Poll(int fd, int timeout_ms, short* revents) {
    if (fd != kFd) return Error(EBADF);
    base::Clock& clock = base::SystemClock();
    const std::uint64_t deadline = clock.Now() + static_cast<std::uint64_t>(std::max(timeout_ms, 0));
    for (;;) {
      // A stopped or vanished stream answers at once with an error event rather than waiting out
      // the time-out.
      if (gone || !streaming_) {
        *revents = POLLERR | (gone ? POLLHUP : 0);
        return 1;
      }
      Advance();
      if (!done_.empty()) {
        *revents = POLLIN | POLLRDNORM;
        return 1;
      }
      const std::uint64_t now = clock.Now();
      if (now >= deadline) return 0;
      // Sleeps until the next frame could come, or the time-out.
      const std::uint64_t until = queued_.empty() ? deadline : std::min<std::uint64_t>(deadline, next_due_);
      // At least 1 ms is idled so that the clock moves on each turn of the loop.
      clock.Idle(until > now ? until - now : 1);
    }
  }

  void* Map(int fd, std::size_t length, std::int64_t offset) {
    if (fd != kFd || gone) {
      errno = gone ? ENODEV : EBADF;
      return nullptr;
    }
    const std::size_t i = static_cast<std::size_t>(offset / kBufferOffsetStep);
    // The offset must name an existing buffer exactly, and the mapped length may not exceed that
    // buffer.
    if (offset % kBufferOffsetStep != 0 || i >= buffers_.size() || length > buffers_[i].bytes.size()) {
      errno = EINVAL;
      return nullptr;
    }
    ++maps;
    return buffers_[i].bytes.data();
  }
  int Unmap(void*, std::size_t) {
    ++unmaps;
    return 0;
  }

  int Ioctl(int fd, unsigned long request, void* arg) {
    if (fd != kFd) return Error(EBADF);
    if (gone) return Error(ENODEV);
    switch (request) {
      case VIDIOC_QUERYCAP: {
        auto* c = static_cast<v4l2_capability*>(arg);
        std::memset(c, 0, sizeof *c);
        std::strcpy(reinterpret_cast<char*>(c->driver), "fake");
        // The device-caps flag is set so the caller reads device_caps, which holds the configured
        // capabilities.
        c->capabilities = capabilities | V4L2_CAP_DEVICE_CAPS;
        c->device_caps = capabilities;
        return 0;
      }
      case VIDIOC_ENUM_FMT: {
        auto* d = static_cast<v4l2_fmtdesc*>(arg);
        // Only the capture buffer type is listed. An index past the end ends the listing with
        // EINVAL, as a real driver does.
        if (d->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || d->index >= formats.size()) return Error(EINVAL);
        d->pixelformat = formats[d->index];
        return 0;
      }
      case VIDIOC_ENUM_FRAMESIZES: {
        auto* s = static_cast<v4l2_frmsizeenum*>(arg);
        auto it = sizes.find(s->pixel_format);
        if (it == sizes.end()) return Error(EINVAL);
        if (stepwise) {
          if (s->index != 0 || it->second.size() < 2) return Error(EINVAL);
          s->type = V4L2_FRMSIZE_TYPE_STEPWISE;
          // clang-format off
          s->stepwise = {static_cast<std::uint32_t>(it->second[0].width), static_cast<std::uint32_t>(it->second[1].width), 1,
                         static_cast<std::uint32_t>(it->second[0].height), static_cast<std::uint32_t>(it->second[1].height), 1};
          // clang-format on
          return 0;
        }
        if (s->index >= it->second.size()) return Error(EINVAL);
        s->type = V4L2_FRMSIZE_TYPE_DISCRETE;
        s->discrete.width = static_cast<std::uint32_t>(it->second[s->index].width);
        s->discrete.height = static_cast<std::uint32_t>(it->second[s->index].height);
        return 0;
      }
      case VIDIOC_S_FMT: {
        auto* f = static_cast<v4l2_format*>(arg);
        // The format cannot change while buffers exist, so REQBUFS with a count of 0 must come
        // first.
        if (busy || !buffers_.empty()) return Error(EBUSY);
        v4l2_pix_format& p = f->fmt.pix;
        // An unknown format falls back to the first listed one, and answers_instead may then
        // replace it.
        if (std::find(formats.begin(), formats.end(), p.pixelformat) == formats.end())
          p.pixelformat = formats[0];
        if (auto it = answers_instead.find(p.pixelformat); it != answers_instead.end())
          p.pixelformat = it->second;
        // Only YUYV gets a line length (2 bytes a pixel). The image size is always width * height
        // * 2.
        p.bytesperline = p.pixelformat == V4L2_PIX_FMT_YUYV ? p.width * 2 : 0;
        p.sizeimage = p.width * p.height * 2;
        format_ = p;
        calls.push_back("S_FMT " + FourCc(p.pixelformat) + " " + std::to_string(p.width) + "x" +
                        std::to_string(p.height));
        return 0;
      }
      case VIDIOC_REQBUFS: {
        auto* r = static_cast<v4l2_requestbuffers*>(arg);
        if (r->memory != V4L2_MEMORY_MMAP) return Error(EINVAL);
        if (streaming_) return Error(EBUSY);
        calls.push_back("REQBUFS " + std::to_string(r->count));
        // A count of 0 frees the buffers and empties both queues. This is allowed even when the
        // device is busy.
        if (r->count == 0) {
          buffers_.clear();
          queued_.clear();
          done_.clear();
          return 0;
        }
        if (busy) return Error(EBUSY);
        // At most 4 buffers are given, and count reports the number actually given. They are sized
        // from the format set last, so S_FMT must come before REQBUFS.
        r->count = std::min<std::uint32_t>(r->count, 4);
        buffers_.assign(r->count, Buffer{std::vector<std::uint8_t>(ImageSize()), 0, 0});
        return 0;
      }
      case VIDIOC_QUERYBUF: {
        auto* b = static_cast<v4l2_buffer*>(arg);
        if (b->index >= buffers_.size()) return Error(EINVAL);
        b->length = static_cast<std::uint32_t>(buffers_[b->index].bytes.size());
        b->m.offset = b->index * kBufferOffsetStep;
        return 0;
      }
      case VIDIOC_QBUF: {
        auto* b = static_cast<v4l2_buffer*>(arg);
        // A buffer that is already queued or already filled cannot be queued again until it has
        // been dequeued.
        if (b->index >= buffers_.size() || Held(b->index)) return Error(EINVAL);
        queued_.push_back(b->index);
        return 0;
      }
      case VIDIOC_DQBUF: {
        auto* b = static_cast<v4l2_buffer*>(arg);
        if (!streaming_) return Error(EINVAL);
        // Frames that fell due since the last call are delivered first. With none ready, the call
        // fails with EAGAIN, as in non-blocking mode.
        Advance();
        if (done_.empty()) return Error(EAGAIN);
        const unsigned i = done_.front();
        done_.pop_front();
        b->index = i + buffer_index_offset;
        // extra_bytes_used is added on top of the bytes actually filled.
        b->bytesused = static_cast<std::uint32_t>(buffers_[i].used + extra_bytes_used);
        b->sequence = buffers_[i].sequence;
        b->flags = 0;
        ++frames_taken;
        if (vanish_after_frames >= 0 && frames_taken >= static_cast<unsigned>(vanish_after_frames))
          gone = true;
        return 0;
      }
      case VIDIOC_STREAMON:
        calls.push_back("STREAMON");
        if (stream_fails) return Error(EIO);
        // Streaming needs buffers to exist. The stream_fails check comes first, so EIO wins even
        // when there are no buffers.
        if (buffers_.empty()) return Error(EINVAL);
        streaming_ = true;
        sequence_ = 0;
        // The first frame falls due first_frame_ms after the stream starts, and the sequence
        // starts again from 0.
        next_due_ = base::SystemClock().Now() + static_cast<std::uint64_t>(first_frame_ms);
        return 0;
      case VIDIOC_STREAMOFF:
        calls.push_back("STREAMOFF");
        streaming_ = false;
        // Queued and filled buffers both return to the caller, so they may be queued again.
        queued_.clear();
        done_.clear();
        return 0;
      default: return Error(ENOTTY);
    }
  }

  // True while the buffer is with the device, either waiting to be filled or filled and not yet
  // dequeued.
  bool Held(unsigned index) const {
    return std::find(queued_.begin(), queued_.end(), index) != queued_.end() ||
           std::find(done_.begin(), done_.end(), index) != done_.end();
  }

  static std::string FourCc(std::uint32_t f) {
    std::string s(4, ' ');
    // The lowest byte becomes the first character, so the YUYV code reads "YUYV".
    for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((f >> (8 * i)) & 0xFF);
    return s;
  }

  v4l2_pix_format format_{};
  std::vector<Buffer> buffers_;
  // queued_ holds buffers waiting to be filled, in queue order. done_ holds filled buffers in the
  // order they were filled.
  std::deque<unsigned> queued_, done_;
  bool streaming_ = false;
  // The clock time in ms at which the next frame falls due. It is set by STREAMON and advanced by
  // Advance.
  std::uint64_t next_due_ = 0;
  unsigned sequence_ = 0;
};

}  // namespace corvane::camera::testing
