/*
 * Loads a picture file into a bitmap object in the shared GDI table, and reports a bitmap's size.
 * ReadPictureFile reads the whole file into memory under limits on file type and size. Qt's image
 * reader then decodes it from that buffer, checking the size declared in the header before
 * decoding and the real size after.
 */
#include "platform/win32/ui/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <cerrno>

#include "platform/win32/ui/internal.h"

using namespace corvane::win32::detail;

namespace {

bool ReadPictureFile(const char* path, QByteArray* data) {
  // O_NONBLOCK keeps the open of a FIFO from waiting. The file type is then checked on this same
  // descriptor.
  int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st {};
  // A 40 MiB file is above the 32 MiB limit, so it is refused with nothing read.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxPictureFileBytes;
  if (ok) {
    data->resize(static_cast<qsizetype>(st.st_size));
    qsizetype got = 0;
    while (got < data->size()) {
      ssize_t n = ::read(fd, data->data() + got, static_cast<std::size_t>(data->size() - got));
      // A read cut short by a signal is tried again; any other error or end of file stops with
      // what has been read so far.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += n;
    }
    data->resize(got);  // a file that shrank while read is taken as it was read
  }
  ::close(fd);
  return ok;
}

}  // namespace

HANDLE LoadImageA(HINSTANCE, LPCSTR name, UINT type, int, int, UINT load) {
  if (!name || type != IMAGE_BITMAP || !(load & LR_LOADFROMFILE)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  QByteArray data;
  if (!ReadPictureFile(name, &data)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // The limit is in MiB: 4 × 4096 × 4096 bytes is 64 MiB.
  reader.setAllocationLimit(static_cast<int>((4ll * kMaxPictureSide * kMaxPictureSide) >> 20));
  QSize size = reader.size();
  // A header that declares an oversized picture is refused without decoding. When the size cannot
  // be told in advance, the check after decoding applies.
  if (size.isValid() && (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  QImage image = reader.read();
  if (image.isNull() || image.width() > kMaxPictureSide || image.height() > kMaxPictureSide) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  GdiObject g;
  g.type = GdiObject::kBitmap;
  // Four bytes per pixel, so a 100-pixel-wide picture reports bmWidthBytes of 400.
  g.image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return NewGdi(std::move(g));
}

int GetObject(HGDIOBJ object, int size, LPVOID out) {
  GdiObject* g = FindGdi(object);
  // Only bitmaps are described, and only into a buffer large enough for a BITMAP.
  if (!g || g->type != GdiObject::kBitmap || !out || size < static_cast<int>(sizeof(BITMAP))) return 0;
  auto* bm = static_cast<BITMAP*>(out);
  *bm = BITMAP{};
  bm->bmWidth = g->image.width();
  bm->bmHeight = g->image.height();
  bm->bmWidthBytes = static_cast<LONG>(g->image.bytesPerLine());
  return static_cast<int>(sizeof(BITMAP));
}
