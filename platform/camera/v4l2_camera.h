// A camera on a Video4Linux2 device: the format and size negotiated from what the device
// offers (YUYV or Motion-JPEG, the size nearest 640 x 480), memory-mapped streaming buffers,
// and the newest frame on demand, turned into the driver's frames (frame_convert.h).
//
// Every call to the device goes through a small table of device operations, so that a test
// double which behaves as a V4L2 device can stand in for the kernel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace corvane::camera {

// Failures return -1 (mmap: nullptr) and set errno, as the system calls do.
struct V4l2DeviceOps {
  // Opens the path read-write and non-blocking; a path that is no character device fails
  // with ENOTTY.
  std::function<int(const std::string& path)> open;
  std::function<int(int fd)> close;
  std::function<int(int fd, unsigned long request, void* arg)> ioctl;
  // Maps length bytes of the device at offset, shared, for reading and writing.
  std::function<void*(int fd, std::size_t length, std::int64_t offset)> mmap;
  std::function<int(void* address, std::size_t length)> munmap;
  // Waits up to timeout_ms for fd to be readable: > 0 with *revents set, 0 at the time-out.
  std::function<int(int fd, int timeout_ms, short* revents)> poll;
};
// The kernel's calls.
const V4l2DeviceOps& SystemV4l2Ops();

enum class CameraStatus {
  kOk,
  kMissing,         // no such device
  kNoPermission,    // the device may not be opened
  kNotVideoDevice,  // not a device that captures video by streaming
  kNoUsableFormat,  // offers neither YUYV nor Motion-JPEG
  kBusy,            // another program holds it
  kNoFrame,         // no frame came in time
  kBadFrame,        // a frame that could not be read (damaged, cut short)
  kGone,            // the device went away (unplugged)
  kFailed,          // the device refused a call it should take
};
const char* CameraStatusText(CameraStatus status);

struct V4l2Format {
  std::uint32_t pixel_format = 0;  // V4L2_PIX_FMT_YUYV or V4L2_PIX_FMT_MJPEG
  int width = 0;
  int height = 0;
  int bytes_per_line = 0;
};

class V4l2Camera {
 public:
  // The size asked for when the device offers several.
  static constexpr int kWantedWidth = 640;
  static constexpr int kWantedHeight = 480;
  static constexpr unsigned kBufferCount = 4;

  explicit V4l2Camera(V4l2DeviceOps ops);
  ~V4l2Camera();
  V4l2Camera(const V4l2Camera&) = delete;
  V4l2Camera& operator=(const V4l2Camera&) = delete;

  // Opens the device and checks that it streams video in a format this camera reads.
  CameraStatus Open(const std::string& path);
  // Sets the format and takes the streaming buffers (kBusy when another program holds
  // the device).
  CameraStatus Claim();
  // Queues the buffers and starts the stream.
  CameraStatus Start();
  void Stop();
  // The newest frame, waiting up to wait_ms for one, stretched to width x height into out
  // (width * height * 3 bytes, blue, green, red). out is untouched unless kOk.
  CameraStatus Grab(int width, int height, int wait_ms, std::uint8_t* out);
  void Close();

  bool open() const { return fd_ >= 0; }
  bool claimed() const { return !buffers_.empty(); }
  bool streaming() const { return streaming_; }
  const V4l2Format& format() const { return format_; }
  // Why the last call failed, for the log.
  const std::string& detail() const { return detail_; }

 private:
  struct Buffer {
    void* address = nullptr;
    std::size_t length = 0;
  };
  int Ioctl(unsigned long request, void* arg);
  CameraStatus Fail(CameraStatus status, const std::string& what);
  CameraStatus FailFromErrno(const std::string& what, int error);
  CameraStatus SetFormat(std::uint32_t pixel_format);
  void ReleaseBuffers();
  CameraStatus Requeue(unsigned index);
  CameraStatus Convert(const Buffer& buffer, std::size_t used, int width, int height, std::uint8_t* out);

  V4l2DeviceOps ops_;
  int fd_ = -1;
  std::string path_;
  std::vector<std::uint32_t> offered_;  // usable formats the device offers, preferred first
  V4l2Format format_;
  std::vector<Buffer> buffers_;
  bool streaming_ = false;
  std::string detail_;
};

}  // namespace corvane::camera
