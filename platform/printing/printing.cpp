/*
 * Emulates two COM classes on Qt: a print engine that turns a job of calls into a PDF file in an
 * output folder or into a job on a system printer, and a text object that only records its one
 * call. Every call, every page with its lines and pictures, and every delivered file go into one
 * shared record that tests read through Printed(). Shared options can make class creation fail,
 * fail the first selections, fail a job from its Nth call, or record without drawing. A job starts
 * with SelectPrinter; any later call goes through Step, which refuses once the job has failed.
 * EndDoc renames the ".part" file into place only while the status is still ok.
 */
#include "platform/printing/printing.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QString>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>

#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/settings.h"

// Identifiers that the factories and Object::QueryInterface compare requested interfaces against.
const IID IID_IPrinterCE = {0x5642FB84, 0x113D, 0x11D3, {0x9F, 0xBA, 0x00, 0xA0, 0xCC, 0x27, 0x5E, 0x38}};
const IID IID_IAsciiCE = {0xBF03F317, 0x6033, 0x4E3E, {0x89, 0xD8, 0xD7, 0xCC, 0x62, 0xD4, 0x7D, 0x6B}};
const CLSID CLSID_PrinterCE = {0x43C0A6E1, 0x5F1B, 0x4C7A, {0x9A, 0x11, 0x52, 0x43, 0x4F, 0x52, 0x56, 0x01}};
const CLSID CLSID_AsciiCE = {0x43C0A6E1, 0x5F1B, 0x4C7A, {0x9A, 0x11, 0x52, 0x43, 0x4F, 0x52, 0x56, 0x02}};

namespace corvane::printing {
namespace {

// Read by every engine on each call, so replacing the options mid-job changes running engines too.
PrintingOptions g_options;
// Appended to by all engines and text objects; Printed hands out a reference to it.
PrintingRecord g_record;
// Counts SelectPrinter calls across all engines since the options were last set, failing ones
// included.
int g_selections = 0;
// Atomic count of live objects, kept by the Object constructor and destructor.
std::atomic<int> g_live{0};

// Six significant digits: 8.5 gives "8.5", 2 gives "2", 1234567 gives "1.23457e+06".
std::string Num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// A null pointer gives an empty string; otherwise the wide text is converted to UTF-8 through
// QString.
std::string Utf8(LPCWSTR text) {
  if (!text) return {};
  return QString::fromWCharArray(text).toStdString();
}

void Record(const std::string& call) { g_record.calls.push_back(call); }

// Only VT_R4 and VT_I4 are read; any other variant, an empty one included, counts as 0.
float FloatOf(const VARIANT& v) {
  switch (v.vt) {
    case VT_R4: return v.fltVal;
    case VT_I4: return static_cast<float>(v.lVal);
    default: return 0.0f;
  }
}

// A device path ("\Corvane\...") is below the device root; anything else is a host path.
std::string HostPath(const std::string& path) {
  // "\Corvane\Printed\" maps below the device root; "/tmp/out" and "" pass unchanged.
  if (!path.empty() && path[0] == '\\') return base::MapDevicePath(path);
  return path;
}

// The count starts at 1, so the reference a factory hands out is the one made by new. The last
// Release deletes the object, which is why the count is read into r first.
template <class Interface>
class Object : public Interface {
 public:
  explicit Object(const IID& iid) : iid_(iid) { ++g_live; }
  ~Object() override { --g_live; }
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == iid_ || iid == IID_IUnknown) {
      *object = this;
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG r = --refs_;
    if (r == 0) delete this;
    return r;
  }

 private:
  IID iid_;
  std::atomic<ULONG> refs_{1};
};

class Engine : public Object<IPrinterCE> {
 public:
  Engine() : Object<IPrinterCE>(IID_IPrinterCE) {}
  // An unfinished job removes its ".part" file rather than leaving it behind.
  ~Engine() override { Abandon(); }

  HRESULT get_Version(LONG* version) override {
    if (!version) return E_POINTER;
    *version = g_options.version;
    return S_OK;
  }

  HRESULT SelectPrinter(LONG port, LONG model, LONG options) override {
    Record("SelectPrinter(" + Num(port) + "," + Num(model) + "," + Num(options) + ")");
    // Paper is not reset here, so the paper of an earlier job carries over to the next.
    Abandon();
    status_ = kStatusOk;
    calls_ = 0;
    font_ = Font{};
    text_x_ = 0;
    y_ = 0;
    // With failing_selections 2, the first two selections fail and the third goes on; job_ stays
    // false after a failure, so every later Step fails.
    if (g_selections++ < g_options.failing_selections) {
      status_ = kStatusNoOutput;
      return E_FAIL;
    }
    // An empty printer name means PDF output into a folder.
    printer_name_ = base::GetSetting("printer_name", "");
    if (printer_name_.empty()) {
      const std::string folder = HostPath(base::GetSetting("printer_output", "\\Corvane\\Printed\\"));
      if (folder.empty() || !base::MakeDirs(folder)) {
        status_ = kStatusNoOutput;
        return E_FAIL;
      }
      folder_ = folder;
      // NewFileName appends the file name directly to the folder.
      if (folder_.back() != '/') folder_ += '/';
    } else {
      // A CUPS printer that is not there is known at once.
      if (!QPrinterInfo::availablePrinterNames().contains(QString::fromStdString(printer_name_))) {
        status_ = kStatusNoOutput;
        return E_FAIL;
      }
    }
    job_ = true;
    return S_OK;
  }

  HRESULT get_Status(LONG* status) override {
    if (!status) return E_POINTER;
    *status = status_;
    Record("Status=" + Num(status_));
    return S_OK;
  }

  HRESULT EndDoc() override {
    Record("EndDoc()");
    // Without an open job this returns S_OK and changes nothing, so a second EndDoc is harmless.
    if (!job_) return S_OK;
    job_ = false;
    bool written = true;
    if (painter_.isActive()) written = painter_.end();
    device_.reset();
    started_ = false;
    // Only an ok status is downgraded, so an earlier failure stays what it was.
    if (!written && status_ == kStatusOk) status_ = kStatusFailed;
    // A job that never drew a page has no ".part" file, and it ends with S_OK and no file
    // recorded.
    if (!temp_path_.empty()) {
      if (status_ == kStatusOk) {
        if (std::rename(temp_path_.c_str(), final_path_.c_str()) == 0) {
          g_record.files.push_back(final_path_);
        } else {
          status_ = kStatusFailed;
          std::remove(temp_path_.c_str());
        }
      } else {
        std::remove(temp_path_.c_str());
      }
      temp_path_.clear();
    }
    return status_ == kStatusOk ? S_OK : E_FAIL;
  }

  HRESULT put_ScaleMode(LONG mode) override {
    Record("ScaleMode(" + Num(mode) + ")");
    return Step();
  }

  HRESULT SetupPaper(LONG kind, LONG orientation, float width, float height, float left, float top,
                     float right, float bottom) override {
    Record("SetupPaper(" + Num(kind) + "," + Num(orientation) + "," + Num(width) + "," + Num(height) + "," +
           Num(left) + "," + Num(top) + "," + Num(right) + "," + Num(bottom) + ")");
    HRESULT hr = Step();
    if (FAILED(hr)) return hr;
    // The margins must leave printable area: width 8.5 with left and right 4.25 is refused. The
    // call has still counted in Step, the paper stays as it was, and the job goes on.
    if (width <= 0 || height <= 0 || left < 0 || top < 0 || right < 0 || bottom < 0 ||
        left + right >= width || top + bottom >= height)
      return E_FAIL;
    paper_ = {width, height, left, top, right, bottom};
    return S_OK;
  }

  HRESULT SetupOptions(LONG a, float b, LONG c, LONG d, LONG e, LONG f, LONG g, LONG h) override {
    Record("SetupOptions(" + Num(a) + "," + Num(b) + "," + Num(c) + "," + Num(d) + "," + Num(e) + "," +
           Num(f) + "," + Num(g) + "," + Num(h) + ")");
    return Step();
  }

  HRESULT NewPage() override {
    Record("NewPage()");
    HRESULT hr = Step();
    if (FAILED(hr)) return hr;
    // This only closes the page; the next drawing opens one. Two NewPage calls in a row, or one
    // before any drawing, make no blank page.
    page_open_ = false;
    y_ = 0;
    return S_OK;
  }

  HRESULT DrawPicture(LPCWSTR file, float x, float y, VARIANT width, VARIANT height,
                      VARIANT stretch) override {
    const std::string name = Utf8(file);
    const float w = FloatOf(width), h = FloatOf(height);
    const bool fill = stretch.vt == VT_BOOL && stretch.boolVal != VARIANT_FALSE;
    Record("DrawPicture(" + name + "," + Num(x) + "," + Num(y) + "," + Num(w) + "," + Num(h) + "," +
           (fill ? "1" : "0") + ")");
    HRESULT hr = Step();
    if (FAILED(hr)) return hr;
    QImage image;
    // When only recording, the picture file must exist but is not loaded; a failure here leaves
    // the status ok.
    if (g_options.record_only) {
      if (!base::FileExists(HostPath(name))) return E_FAIL;
    } else if (!image.load(QString::fromStdString(HostPath(name)))) {
      return E_FAIL;
    }
    if (!OpenPage()) return E_FAIL;
    g_record.pages.back().pictures.push_back(name);
    if (g_options.record_only) return S_OK;
    // Inches become device pixels offset by the margins: at 300 dpi, left 0.5 and x 1 give 450.
    QRectF box(Px(paper_.left + x), Px(paper_.top + y), Px(w), Px(h));
    // Without stretch, the image keeps its aspect ratio inside the box, at its top-left corner.
    if (!fill && image.width() > 0 && image.height() > 0) {
      QSizeF size = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
      box.setSize(size);
    }
    painter_.drawImage(box, image);
    return S_OK;
  }

  HRESULT put_TextX(float x) override {
    Record("TextX(" + Num(x) + ")");
    HRESULT hr = Step();
    if (SUCCEEDED(hr)) text_x_ = x;
    return hr;
  }
  HRESULT put_FontName(LPCWSTR name) override {
    Record("FontName(" + Utf8(name) + ")");
    HRESULT hr = Step();
    if (SUCCEEDED(hr)) font_.name = name ? QString::fromWCharArray(name) : QString();
    return hr;
  }
  HRESULT put_FontSize(LONG points) override {
    Record("FontSize(" + Num(points) + ")");
    HRESULT hr = Step();
    // Sizes of zero or less are ignored, though the call still counts.
    if (SUCCEEDED(hr) && points > 0) font_.size = points;
    return hr;
  }
  HRESULT put_FontBold(VARIANT_BOOL bold) override {
    Record("FontBold(" + Num(bold) + ")");
    HRESULT hr = Step();
    if (SUCCEEDED(hr)) font_.bold = bold != VARIANT_FALSE;
    return hr;
  }
  HRESULT put_FontItalic(VARIANT_BOOL italic) override {
    Record("FontItalic(" + Num(italic) + ")");
    HRESULT hr = Step();
    if (SUCCEEDED(hr)) font_.italic = italic != VARIANT_FALSE;
    return hr;
  }

  HRESULT PrintText(LPCWSTR text, VARIANT, VARIANT, VARIANT) override {
    const std::string line = Utf8(text);
    Record("PrintText(" + line + ")");
    HRESULT hr = Step();
    if (FAILED(hr)) return hr;
    if (!OpenPage()) return E_FAIL;
    const float printable = paper_.height - paper_.top - paper_.bottom;
    // Lines are set solid with a little lead: 1.05 times the font size.
    const float height = font_.size * 1.05f / 72.0f;
    if (g_options.record_only) {
      // The break needs y_ > 0, so a line taller than the page still goes on a fresh page instead
      // of breaking again. With 10 printable inches at 10 points, 68 lines fit: after them y_ is
      // about 9.917, and the 69th would end near 10.063.
      if (y_ > 0 && y_ + height > printable) NextPage();
      g_record.pages.back().lines.push_back(line);
      y_ += height;
      return S_OK;
    }
    QFont font = MakeFont();
    // The metrics take the device so that the ascent is in its pixels.
    QFontMetricsF metrics(font, device_.get());
    if (y_ > 0 && y_ + height > printable) {
      if (!NextPage()) return E_FAIL;
    }
    g_record.pages.back().lines.push_back(line);
    painter_.setFont(font);
    painter_.setPen(Qt::black);
    // The baseline sits 0.9 of the ascent below the line's top.
    painter_.drawText(QPointF(Px(paper_.left + text_x_), Px(paper_.top + y_) + metrics.ascent() * 0.9),
                      QString::fromWCharArray(text ? text : L""));
    y_ += height;
    return S_OK;
  }

 private:
  struct Paper {
    float width = 8.5f, height = 11.0f, left = 0.5f, top = 0.5f, right = 0.5f, bottom = 0.5f;
  };
  struct Font {
    QString name = QStringLiteral("Tahoma");
    int size = 10;
    bool bold = false;
    bool italic = false;
  };

  // Every call of a job counts towards the test seam; a failed job does nothing more.
  HRESULT Step() {
    if (!job_ || status_ != kStatusOk) return E_FAIL;
    ++calls_;
    // With fail_from_call 3, calls one and two pass, and the third and every later one fail the
    // job.
    if (g_options.fail_from_call > 0 && calls_ >= g_options.fail_from_call) {
      status_ = kStatusFailed;
      return E_FAIL;
    }
    return S_OK;
  }

  qreal Px(float inches) const { return static_cast<qreal>(inches) * dpi_; }

  QFont MakeFont() const {
    QFont font(font_.name);
    // Any name containing Courier, in any case, gets a fixed-pitch typewriter font.
    if (font_.name.contains(QStringLiteral("Courier"), Qt::CaseInsensitive)) {
      font.setStyleHint(QFont::TypeWriter);
      font.setFixedPitch(true);
    } else {
      // Where the face is missing, a narrow sans keeps lines about as wide as the page
      // expects.
      font.setFamilies(
          {font_.name, QStringLiteral("Liberation Sans Narrow"), QStringLiteral("DejaVu Sans Condensed")});
      font.setStyleHint(QFont::SansSerif);
    }
    font.setPointSize(font_.size);
    font.setBold(font_.bold);
    font.setItalic(font_.italic);
    return font;
  }

  // The page that drawing goes to: the first one starts the output.
  bool OpenPage() {
    // The first page starts the output, which begins on its first page; later pages ask the device
    // for a new one. When only recording, no device is touched.
    if (page_open_) return true;
    if (!started_) {
      started_ = true;
      if (!g_options.record_only && !StartOutput()) {
        status_ = kStatusFailed;
        return false;
      }
    } else if (!g_options.record_only && !device_->newPage()) {
      status_ = kStatusFailed;
      return false;
    }
    // A page enters the record only once the device has one.
    g_record.pages.emplace_back();
    page_open_ = true;
    y_ = 0;
    return true;
  }

  bool NextPage() {
    page_open_ = false;
    return OpenPage();
  }

  bool StartOutput() {
    // Always portrait with zero margins: the margins come from the offsets in Px, and the
    // orientation argument of SetupPaper is only recorded.
    const QPageLayout layout(QPageSize(QSizeF(paper_.width, paper_.height), QPageSize::Inch),
                             QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
    if (printer_name_.empty()) {
      final_path_ = NewFileName();
      // Writing under ".part" keeps the final name off a file that is not finished.
      temp_path_ = final_path_ + ".part";
      auto writer = std::make_unique<QPdfWriter>(QString::fromStdString(temp_path_));
      writer->setResolution(300);
      writer->setCreator(QStringLiteral("Corvane"));
      writer->setPageLayout(layout);
      device_ = std::move(writer);
    } else {
      auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
      printer->setPrinterName(QString::fromStdString(printer_name_));
      printer->setFullPage(true);
      printer->setPageLayout(layout);
      device_ = std::move(printer);
    }
    // Px uses the device's own resolution.
    dpi_ = static_cast<float>(device_->logicalDpiX());
    if (!painter_.begin(device_.get())) {
      device_.reset();
      if (!temp_path_.empty()) std::remove(temp_path_.c_str());
      temp_path_.clear();
      return false;
    }
    return true;
  }

  // "Print-YYYYMMDD-HHMMSS.pdf" by the wall clock, with "-2", "-3", ... when taken.
  std::string NewFileName() const {
    std::time_t now = static_cast<std::time_t>(base::WallClockMs() / 1000);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string name = folder_ + "Print-" + stamp;
    std::string path = name + ".pdf";
    // Both names are checked, so a second job in the same second gets "-2" even while the first is
    // still a ".part" file.
    for (int n = 2; base::FileExists(path) || base::FileExists(path + ".part"); ++n)
      path = name + "-" + std::to_string(n) + ".pdf";
    return path;
  }

  // A job left open when the engine goes away or a new one starts delivers nothing.
  void Abandon() {
    // Neither the status nor the record is touched here.
    if (painter_.isActive()) painter_.end();
    device_.reset();
    if (!temp_path_.empty()) std::remove(temp_path_.c_str());
    temp_path_.clear();
    job_ = false;
    started_ = false;
    page_open_ = false;
  }

  LONG status_ = kStatusOk;
  bool job_ = false;
  bool started_ = false;
  bool page_open_ = false;
  int calls_ = 0;
  Paper paper_;
  Font font_;
  float text_x_ = 0;
  float y_ = 0;
  float dpi_ = 300;
  std::string printer_name_, folder_, final_path_, temp_path_;
  std::unique_ptr<QPagedPaintDevice> device_;
  QPainter painter_;
};

class Text : public Object<IAsciiCE> {
 public:
  Text() : Object<IAsciiCE>(IID_IAsciiCE) {}
  HRESULT PrDone() override {
    Record("Text.PrDone()");
    return S_OK;
  }
};

}  // namespace

// This resets the options, the selection count and the record, but not the live count. The
// factories read the failure flags each time an object is created.
void RegisterPrintingClasses() {
  g_options = PrintingOptions{};
  g_selections = 0;
  g_record = PrintingRecord{};
  win32::RegisterComClass(L"PrEngineCE.PrinterCE", CLSID_PrinterCE, [](REFIID iid, void** object) -> HRESULT {
    if (g_options.engine_fails) return REGDB_E_CLASSNOTREG;
    if (!(iid == IID_IPrinterCE) && !(iid == IID_IUnknown)) return E_NOINTERFACE;
    *object = static_cast<IPrinterCE*>(new Engine);
    return S_OK;
  });
  win32::RegisterComClass(L"PrEngineCE.AsciiCE2", CLSID_AsciiCE, [](REFIID iid, void** object) -> HRESULT {
    if (g_options.text_fails) return REGDB_E_CLASSNOTREG;
    if (!(iid == IID_IAsciiCE) && !(iid == IID_IUnknown)) return E_NOINTERFACE;
    *object = static_cast<IAsciiCE*>(new Text);
    return S_OK;
  });
}

// The record is kept; only the selection count starts again.
void SetPrintingOptions(const PrintingOptions& options) {
  g_options = options;
  g_selections = 0;
}
int LivePrintingObjects() { return g_live; }

const PrintingRecord& Printed() { return g_record; }
void ClearPrintingRecord() { g_record = PrintingRecord{}; }

}  // namespace corvane::printing
