// The picture file through libjpeg's standard compression sequence. The picture is written
// to a temporary file of its own beside its name (created exclusively, never through a
// symbolic link) and renamed into place only when complete, so a failed compression leaves
// no partial picture that the upload would send, and no other file is ever written.
#include <csetjmp>
#include <cstdio>
#include <string>

#include <jerror.h>
#include <jpeglib.h>
#include <unistd.h>

#include "handheld/camera/camera.h"
#include "handheld/program/program.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"

namespace {

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf back;
};

void OnErrorExit(j_common_ptr cinfo) {
  (*cinfo->err->output_message)(cinfo);
  std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->back, 1);
}

void OnOutputMessage(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);  // formatted and dropped
}

void OnResetErrorManager(j_common_ptr cinfo) {
  cinfo->err->num_warnings = 0;
  cinfo->err->msg_code = 0;
}

}  // namespace

namespace corvane::handheld {
void SetJpegRowHookForTests(std::function<bool(int)> hook) {
  corvane::handheld::State().camera.JpegRowHook = std::move(hook);
}
}  // namespace corvane::handheld

int WriteJpegFile(const char* path, int width, int height, int quality, const BYTE* rows) {
  if (!path || !rows) return 0;
  const std::string target = corvane::base::MapDevicePath(path);
  if (target.empty()) return 0;
  // Everything the jump back needs lives outside the protected part (volatile where it
  // changes after setjmp).
  corvane::base::TempFile temp;
  if (!corvane::base::CreateTempFile(target, &temp)) return 0;
  // stdio gets a descriptor of its own; the temporary file's stays for the commit.
  const int stdio_fd = ::dup(temp.fd);
  FILE* volatile file = stdio_fd < 0 ? nullptr : ::fdopen(stdio_fd, "wb");
  if (!file) {
    if (stdio_fd >= 0) ::close(stdio_fd);
    corvane::base::DiscardTempFile(&temp);
    return 0;
  }

  jpeg_compress_struct cinfo;
  ErrorManager err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = OnErrorExit;
  err.pub.output_message = OnOutputMessage;
  err.pub.reset_error_mgr = OnResetErrorManager;
  if (setjmp(err.back)) {
    jpeg_destroy_compress(&cinfo);
    std::fclose(file);
    corvane::base::DiscardTempFile(&temp);
    return 0;
  }

  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = static_cast<JDIMENSION>(width < 0 ? 0 : width);
  cinfo.image_height = static_cast<JDIMENSION>(height < 0 ? 0 : height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    int y = static_cast<int>(cinfo.next_scanline);
    if (const auto& hook = corvane::handheld::State().camera.JpegRowHook; hook && !hook(y))
      ERREXIT(&cinfo, JERR_FILE_WRITE);
    JSAMPROW row = const_cast<JSAMPROW>(rows + static_cast<std::size_t>(y) * width * 3);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);

  // The data must be on the disk whole before it takes the picture's name.
  const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
  if (std::fclose(file) != 0 || !flushed) {
    corvane::base::DiscardTempFile(&temp);
    return 0;
  }
  return corvane::base::CommitTempFile(&temp, target) ? 1 : 0;
}
