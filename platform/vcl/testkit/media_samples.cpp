/*
 * Writes sample media by running a GStreamer pipeline given as a launch string. Each maker formats
 * its pipeline and passes it, with the path, to Run. Run aims the element named out at the path,
 * plays the pipeline and waits for its end. False covers failed setup, an unparsable description,
 * a pipeline error or a timeout.
 */
#include "platform/vcl/testkit/media_samples.h"

#include <gst/gst.h>

namespace corvane::vcl::testkit {
namespace {

// Runs the pipeline (its file sink named "out") into path until its end.
bool Run(const std::string& description, const std::string& path) {
  if (!gst_init_check(nullptr, nullptr, nullptr)) return false;
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
  // gst_parse_launch can return a pipeline while also setting error, so both are released here.
  if (error) {
    g_error_free(error);
    if (pipeline) gst_object_unref(pipeline);
    return false;
  }
  GstElement* out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
  g_object_set(out, "location", path.c_str(), nullptr);
  gst_object_unref(out);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  // Waits up to 20 seconds for end of stream or an error; a timeout gives null, which counts as
  // failure.
  GstMessage* m = gst_bus_timed_pop_filtered(
      bus, 20 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  bool ok = m && GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS;
  if (m) gst_message_unref(m);
  gst_object_unref(bus);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  return ok;
}

}  // namespace

bool MakeTestVideo(const std::string& path, int width, int height, int frames) {
  return Run("videotestsrc num-buffers=" + std::to_string(frames) +
                 " ! video/x-raw,width=" + std::to_string(width) + ",height=" + std::to_string(height) +
                 ",framerate=10/1 ! jpegenc ! avimux ! filesink name=out",
             path);
}

bool MakeTestWave(const std::string& path, int buffers) {
  return Run("audiotestsrc num-buffers=" + std::to_string(buffers) + " ! wavenc ! filesink name=out", path);
}

}  // namespace corvane::vcl::testkit
