// Time and size of one 480 x 640 picture of the synthetic camera pattern.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "handheld/camera/camera.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/camera/flycam.h"
#include "platform/testmain/benchmark.h"

int main() {
  const char kProgram[] = "bench_jpeg_write";
  corvane::bench::StartWatchdog(kProgram, 60);
  const std::string root = corvane::bench::PrepareScratch(kProgram) + "/device";
  corvane::base::SetDeviceRoot(root);
  corvane::base::MakeDirs(corvane::base::MapDevicePath("\\Corvane"));
  // Packed RGB rows of 480 columns by 640 rows, three bytes per pixel, top row first, which is the
  // layout WriteJpegFile takes.
  std::vector<BYTE> rows(480 * 640 * 3);
  for (int y = 0; y < 640; ++y)
    for (int x = 0; x < 480; ++x) {
      // Stored (x, y) takes the synthetic pixel at column y, row 478 - x. The camera test compares
      // a stored picture against this same layout.
      auto p = corvane::camera::SyntheticPixel(y, 478 - x, 640, 480);
      BYTE* q = &rows[(static_cast<std::size_t>(y) * 480 + x) * 3];
      q[0] = p.r, q[1] = p.g, q[2] = p.b;
    }
  const int runs = 20;
  auto start = std::chrono::steady_clock::now();
  // Every run rewrites the same file, so the average time covers the whole write, including the
  // commit into place. A failed write is reported through CannotRun.
  for (int i = 0; i < runs; ++i)
    if (!WriteJpegFile("\\Corvane\\1.jpg", 480, 640, 80, rows.data()))
      corvane::bench::CannotRun(kProgram, "the picture could not be written below " + root);
  double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / runs;
  std::string data;
  // The reported size is that of the last run's file; 40960 bytes, for example, is reported as
  // 40.0 KiB.
  corvane::base::ReadFile(corvane::base::MapDevicePath("\\Corvane\\1.jpg"), &data);
  std::printf("bench_jpeg_write: one 480 x 640 picture at quality 80: %.2f ms, %zu bytes\n", ms, data.size());
  corvane::bench::Report("jpeg_write_time", ms, "none", "ms");
  corvane::bench::Report("jpeg_write_size", static_cast<double>(data.size()) / 1024.0, "none", "KiB");
  return 0;
}
