// Jobs of the printing engine on its PDF output, read back with pdftotext.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "platform/printing/printing.h"
#include "platform/testmain/test_env.h"

namespace fs = std::filesystem;
using corvane::printing::Printed;

namespace {

// Runs a shell command and returns everything it wrote to standard output. If popen fails the pipe
// is null and the result is empty.
std::string Shell(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  char buffer[4096];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
  return out;
}

// Wraps a float as a VT_R4 VARIANT, the form DrawPicture takes for width and height.
VARIANT Real(float v) {
  VARIANT x;
  x.vt = VT_R4;
  x.fltVal = v;
  return x;
}

// Each test registers the classes afresh, which clears the seams and the record, and gets one
// engine that TearDown releases. null is the VT_NULL value passed for PrintText's optional
// arguments.
class Engine : public ::testing::Test {
 protected:
  void SetUp() override {
    corvane::printing::RegisterPrintingClasses();
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(L"PrEngineCE.PrinterCE", &clsid), S_OK);
    ASSERT_EQ(
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPrinterCE, reinterpret_cast<void**>(&p)),
        S_OK);
    null.vt = VT_NULL;
  }
  void TearDown() override {
    p->Release();
    corvane::base::ClearSettingOverrides();
    corvane::base::ClearSettingOverrides();
  }
  LONG Status() {
    // -1 stays if get_Status writes nothing.
    LONG s = -1;
    p->get_Status(&s);
    return s;
  }
  IPrinterCE* p = nullptr;
  VARIANT null;
};

TEST_F(Engine, PagesGoToAPdfInTheOutputFolder) {
  const std::string folder = corvane::testing::TestTempDir() + "/out";
  corvane::base::SetSettingOverride("printer_output", folder);
  QImage red(40, 20, QImage::Format_RGB32);
  red.fill(Qt::red);
  // The picture is written beside the output folder, not inside it.
  const std::string picture = folder + "-red.png";
  ASSERT_TRUE(red.save(QString::fromStdString(picture)));

  p->SelectPrinter(5, 14, 5);
  ASSERT_EQ(Status(), 0);
  p->put_ScaleMode(5);
  EXPECT_EQ(p->SetupPaper(1, 1, 8.5f, 11.0f, 0.5f, 0.5f, 0.5f, 0.5f), S_OK);
  p->NewPage();  // nothing drawn yet: no blank first page
  VARIANT stretch;
  stretch.vt = VT_BOOL;
  stretch.boolVal = VARIANT_TRUE;
  EXPECT_EQ(
      p->DrawPicture(QString::fromStdString(picture).toStdWString().c_str(), 0, 0, Real(2), Real(2), stretch),
      S_OK);
  EXPECT_EQ(p->DrawPicture(L"\\Corvane\\none.bmp", 0, 0, Real(1), Real(1), stretch), E_FAIL);
  p->put_FontName(L"Courier New");
  p->put_FontSize(11);
  p->put_TextX(2.5f);
  EXPECT_EQ(p->PrintText(L"FIRST PAGE", null, null, null), S_OK);
  // Page two starts here. At 11 points a line takes 1.05 × 11 = 11.55 pt, about 0.16 in. The 11 in
  // page minus its margins leaves 10 in, about 62 lines, so the 80 lines below run on into page
  // three.
  p->NewPage();
  // More lines than a page holds run on to a third page.
  for (int i = 0; i < 80; ++i) p->PrintText((L"LINE " + std::to_wstring(i)).c_str(), null, null, null);
  EXPECT_EQ(p->EndDoc(), S_OK);
  EXPECT_EQ(Status(), 0);

  ASSERT_EQ(Printed().files.size(), 1u);
  const std::string pdf = Printed().files[0];
  EXPECT_EQ(fs::path(pdf).parent_path(), fs::path(folder));
  EXPECT_EQ(Printed().pages.size(), 3u);
  const std::string text = Shell("pdftotext '" + pdf + "' -");
  EXPECT_NE(text.find("FIRST PAGE"), std::string::npos);
  EXPECT_NE(text.find("LINE 79"), std::string::npos);
  const std::string info = Shell("pdfinfo '" + pdf + "'");
  const std::size_t pages_at = info.find("Pages:");
  ASSERT_NE(pages_at, std::string::npos);
  // The offset 6 skips "Pages:", and stoi skips the spaces before the count.
  EXPECT_EQ(std::stoi(info.substr(pages_at + 6)), 3);
  // The picture fills its box at the top left corner inside the margin.
  Shell("pdftoppm -png -r 50 -f 1 -l 1 -singlefile '" + pdf + "' '" + folder + "/page'");
  QImage page(QString::fromStdString(folder + "/page.png"));
  ASSERT_FALSE(page.isNull());
  // At 50 dpi the 0.5 in margin is 25 px and the 2 in box is 100 px. The picture therefore covers
  // pixels 25 to 125, so (50, 50) is inside it and (150, 150) is past it.
  EXPECT_GT(page.pixelColor(50, 50).red(), 240);
  EXPECT_LT(page.pixelColor(50, 50).green(), 15);
  EXPECT_GT(page.pixelColor(150, 150).green(), 240);  // white below the box
}

TEST_F(Engine, FailuresOfAJob) {
  // An output folder that cannot be made; a CUPS printer that is not there.
  const std::string file = corvane::testing::TestTempDir() + "/a-file";
  std::FILE* f = std::fopen(file.c_str(), "w");
  std::fclose(f);
  // A regular file stands where the folder's parent would be, so the output folder cannot be made.
  corvane::base::SetSettingOverride("printer_output", file + "/below");
  EXPECT_EQ(p->SelectPrinter(5, 14, 5), E_FAIL);
  EXPECT_EQ(Status(), corvane::printing::kStatusNoOutput);
  corvane::base::ClearSettingOverrides();
  corvane::base::SetSettingOverride("printer_name", "no-such-printer-here");
  p->SelectPrinter(5, 14, 5);
  EXPECT_EQ(Status(), corvane::printing::kStatusNoOutput);
  corvane::base::ClearSettingOverrides();

  // A call failing half way: the job's status stays failed and no file is delivered.
  corvane::printing::PrintingOptions o;
  o.fail_from_call = 3;
  corvane::printing::SetPrintingOptions(o);
  // With fail_from_call 3, the first two calls after this selection succeed. The third call and
  // every later one fail.
  p->SelectPrinter(5, 14, 5);
  EXPECT_EQ(p->PrintText(L"ONE", null, null, null), S_OK);
  EXPECT_EQ(p->PrintText(L"TWO", null, null, null), S_OK);
  EXPECT_EQ(p->PrintText(L"THREE", null, null, null), E_FAIL);
  EXPECT_EQ(p->PrintText(L"FOUR", null, null, null), E_FAIL);
  EXPECT_EQ(p->EndDoc(), E_FAIL);
  EXPECT_EQ(Status(), corvane::printing::kStatusFailed);
  EXPECT_TRUE(Printed().files.empty());
  // The default output folder stays empty: no delivered PDF and no temporary file is left in it.
  EXPECT_TRUE(fs::is_empty(corvane::base::MapDevicePath("\\Corvane\\Printed")));
}

}  // namespace
