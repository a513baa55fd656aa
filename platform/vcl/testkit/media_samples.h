// Media files for tests, made on the spot with GStreamer's test sources: never fetched.
#pragma once

#include <string>

namespace corvane::vcl::testkit {

// An AVI (motion JPEG) video of the test pattern: width x height, frames at 10 per second.
bool MakeTestVideo(const std::string& path, int width, int height, int frames);
// A wave file of a test tone, buffers of 1024 samples at 44.1 kHz.
bool MakeTestWave(const std::string& path, int buffers);

}  // namespace corvane::vcl::testkit
