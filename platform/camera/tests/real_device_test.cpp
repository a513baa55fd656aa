// The video device source through the kernel's calls: the failures a wrong setting gives,
// and a real camera streaming when this machine has one.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/camera/v4l2_camera.h"
#include "platform/testmain/test_env.h"

namespace corvane::camera {
namespace {

std::string TestDir() { return corvane::testing::TestTempDir(); }

// Opens path through the kernel's calls as a user without rights to it: as root, in a child
// that runs as nobody (root may open anything).
CameraStatus OpenWithoutRights(const std::string& path) {
  if (::geteuid() != 0) {
    V4l2Camera camera(SystemV4l2Ops());
    return camera.Open(path);
  }
  const passwd* nobody = ::getpwnam("nobody");
  if (!nobody) return CameraStatus::kOk;
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) ::_exit(100);
    V4l2Camera camera(SystemV4l2Ops());
    ::_exit(static_cast<int>(camera.Open(path)));
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) < 100 ? static_cast<CameraStatus>(WEXITSTATUS(status))
                                                        : CameraStatus::kFailed;
}

TEST(V4l2CameraOnTheKernel, WrongDevicesFailWithTheirReason) {
  const std::string file = TestDir() + "/not-a-camera";
  const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "frames?", 7), 7);
  ::close(fd);

  struct Case {
    const char* name;
    std::string path;
    CameraStatus status;
  };
  for (const Case& c :
       {Case{"missing", TestDir() + "/no-such-video0", CameraStatus::kMissing},
        Case{"a plain file", file, CameraStatus::kNotVideoDevice},
        Case{"a character device that is no camera", "/dev/null", CameraStatus::kNotVideoDevice},
        Case{"a folder", TestDir(), CameraStatus::kNotVideoDevice}}) {
    V4l2Camera camera(SystemV4l2Ops());
    EXPECT_EQ(camera.Open(c.path), c.status) << c.name << ": " << camera.detail();
    EXPECT_FALSE(camera.open()) << c.name;
  }

  // A device path that may not be opened.
  ASSERT_EQ(::chmod(file.c_str(), 0), 0);
  EXPECT_EQ(OpenWithoutRights(file), CameraStatus::kNoPermission);
}

// The first video capture device that streams in a format we read, if any.
std::string FindCamera() {
  for (int i = 0; i < 64; ++i) {
    const std::string path = "/dev/video" + std::to_string(i);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) continue;
    V4l2Camera camera(SystemV4l2Ops());
    if (camera.Open(path) == CameraStatus::kOk) return path;
  }
  return "";
}

TEST(V4l2CameraOnTheKernel, ARealCameraStreams) {
  const std::string path = FindCamera();
  if (path.empty())
    GTEST_SKIP() << "no video capture device on this machine: the real-device test did not run";
  V4l2Camera camera(SystemV4l2Ops());
  ASSERT_EQ(camera.Open(path), CameraStatus::kOk) << camera.detail();
  ASSERT_EQ(camera.Claim(), CameraStatus::kOk) << camera.detail();
  ASSERT_EQ(camera.Start(), CameraStatus::kOk) << camera.detail();
  std::vector<std::uint8_t> frame(640 * 480 * 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(camera.Grab(640, 480, 3000, frame.data()), CameraStatus::kOk) << camera.detail();
  std::printf("streamed from %s: %dx%d %s\n", path.c_str(), camera.format().width, camera.format().height,
              camera.format().pixel_format == 0x56595559 ? "YUYV" : "MJPEG");
  camera.Close();
}

}  // namespace
}  // namespace corvane::camera
