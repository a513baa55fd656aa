// Pictures read from files into self-sizing bitmap statics, and button fonts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <QPushButton>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/testmain/test_env.h"
#include "platform/win32/testkit/testkit.h"
#include "platform/win32/ui/font.h"
#include "platform/win32/ui/gdi.h"
#include "platform/win32/ui/image_file.h"
#include "platform/win32/ui/layer.h"
#include "platform/win32/ui/user.h"

using corvane::win32::testkit::Session;

namespace {

// Gives every message to DefWindowProc, so the host windows behave only as the layer's defaults
// make them.
LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

// Registers the PictureHost class and returns a visible top-level window of 240 by 294 at (0, 26),
// which both the picture test and the font test use as the parent of their controls.
HWND MakeParent() {
  // The default member initializers of WNDCLASS in types.h start every field not set below at zero
  // or null, so the class has no background brush and no instance.
  WNDCLASS wc;
  wc.lpfnWndProc = PlainProc;
  wc.lpszClassName = L"PictureHost";
  RegisterClass(&wc);
  return CreateWindowEx(0, L"PictureHost", L"Host", WS_VISIBLE, 0, 26, 240, 294, nullptr, nullptr, nullptr,
                        nullptr);
}

// Returns the pictures folder under the test's temporary directory, creating it first. mkdir's
// result is ignored, so a later call finds the folder already there and still returns the same
// path.
std::string Folder() {
  std::string dir = corvane::testing::TestTempDir() + "/pictures";
  ::mkdir(dir.c_str(), 0755);
  return dir;
}

// Writes a w-by-h picture of a single green colour in the given Qt format and returns its path. A
// failed save only records a test failure, and the path is returned anyway.
std::string SavePicture(const std::string& name, int w, int h, const char* format) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(QColor(10, 200, 30));
  std::string path = Folder() + "/" + name;
  EXPECT_TRUE(image.save(QString::fromStdString(path), format));
  return path;
}

TEST(PictureFiles, LoadIntoSelfSizingStatics) {
  Session s;
  HWND parent = MakeParent();
  // The static starts at 10 by 10, so the size checks below pass only if setting the image resized
  // the window to fit the picture.
  HWND picture = CreateWindowEx(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_BITMAP, 3, 2, 10, 10, parent,
                                nullptr, nullptr, nullptr);
  struct Case {
    std::string path;
    int width, height;
  } cases[] = {
      {SavePicture("logo.bmp", 200, 60, "BMP"), 200, 60},
      {SavePicture("frame.png", 48, 20, "PNG"), 48, 20},
      {SavePicture("photo.jpg", 33, 17, "JPG"), 33, 17},
  };
  for (const Case& c : cases) {
    // LR_LOADFROMFILE makes the string a file path with no instance. BMP, PNG and JPEG files are
    // all asked for as IMAGE_BITMAP.
    HANDLE image = LoadImageA(nullptr, c.path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    ASSERT_NE(image, nullptr) << c.path;
    BITMAP bm;
    // GetObject returns the number of bytes it filled, so any other count means the handle was not
    // read as a BITMAP.
    ASSERT_EQ(GetObject(image, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, c.width);
    EXPECT_EQ(bm.bmHeight, c.height);
    // STM_SETIMAGE hands back the image the static showed before. It is deleted here so each round
    // frees the one before it; on the first round the result is null.
    HGDIOBJ old = reinterpret_cast<HGDIOBJ>(
        SendMessage(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(image)));
    if (old) DeleteObject(old);
    RECT rc;
    // The window rectangle is compared, so both the static's width and height must equal the
    // bitmap's.
    GetWindowRect(picture, &rc);
    EXPECT_EQ(rc.right - rc.left, c.width) << c.path;
    EXPECT_EQ(rc.bottom - rc.top, c.height) << c.path;
  }
}

// Each of these paths must give null: a FIFO, a PNG one pixel wider than kMaxPictureSide, a BMP
// cut to 40 bytes, a whole BMP padded to one byte over kMaxPictureFileBytes, the folder itself and
// a file that does not exist.
TEST(PictureFiles, RefuseWhatCannotBeAPicture) {
  std::string dir = Folder();
  std::string pipe = dir + "/pipe.bmp", huge = dir + "/huge.bmp", broken = dir + "/broken.bmp";
  ::unlink(pipe.c_str());
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  std::string wide = SavePicture("wide.png", kMaxPictureSide + 1, 1, "PNG");
  std::string bmp = SavePicture("cut.bmp", 64, 64, "BMP");
  std::ifstream in(bmp, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::ofstream(broken, std::ios::binary) << bytes.substr(0, 40);  // the header and no pixels
  std::ofstream(huge, std::ios::binary) << bytes;
  // truncate lengthens the file with zero bytes, so its header stays readable while the file ends
  // up one byte over the size limit.
  ASSERT_EQ(::truncate(huge.c_str(), static_cast<off_t>(kMaxPictureFileBytes + 1)), 0);
  for (const std::string& path : {pipe, wide, broken, huge, dir, dir + "/missing.bmp"}) {
    EXPECT_EQ(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr) << path;
  }
  EXPECT_EQ(LoadImageA(nullptr, bmp.c_str(), IMAGE_BITMAP, 0, 0, 0), nullptr);  // only from files
}

// A button starts with no font of its own. WM_SETFONT hands the same handle back through
// WM_GETFONT and gives the Qt widget its size, weight and family, and deleting the font clears it
// again.
TEST(ButtonFonts, SetAndAsked) {
  Session s;
  HWND parent = MakeParent();
  HWND button = CreateWindowEx(0, L"BUTTON", L"Install", WS_CHILD | WS_VISIBLE, 0, 0, 100, 30, parent,
                               nullptr, nullptr, nullptr);
  // Zero means the button has no font set.
  EXPECT_EQ(SendMessage(button, WM_GETFONT, 0, 0), 0);
  LOGFONT lf;
  lf.lfHeight = -11;  // 8.25 points at 96 dots per inch
  lf.lfWeight = FW_BOLD;
  std::wcsncpy(lf.lfFaceName, L"DejaVu Sans", LF_FACESIZE - 1);
  HFONT font = CreateFontIndirect(&lf);
  SendMessage(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessage(button, WM_GETFONT, 0, 0)), font);
  auto* widget = corvane::win32::WidgetOf(button);
  ASSERT_NE(widget, nullptr);
  // A negative lfHeight gives the character height in pixels, so -11 becomes a Qt pixel size of
  // 11.
  EXPECT_EQ(widget->font().pixelSize(), 11);
  EXPECT_TRUE(widget->font().bold());
  EXPECT_EQ(widget->font().families().value(0), QString("DejaVu Sans"));
  FontInfo info;
  ASSERT_TRUE(GetFontInfo(font, &info));
  EXPECT_EQ(info.face, L"DejaVu Sans");
  EXPECT_EQ(info.pixel_height, 11);
  DeleteObject(font);
  EXPECT_EQ(SendMessage(button, WM_GETFONT, 0, 0), 0);  // a deleted font is no font
}

}  // namespace
