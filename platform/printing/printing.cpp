#include "platform/printing/printing.h"

#include <atomic>

const IID IID_IPrinterCE = {0x5642FB84, 0x113D, 0x11D3, {0x9F, 0xBA, 0x00, 0xA0, 0xCC, 0x27, 0x5E, 0x38}};
const IID IID_IAsciiCE = {0xBF03F317, 0x6033, 0x4E3E, {0x89, 0xD8, 0xD7, 0xCC, 0x62, 0xD4, 0x7D, 0x6B}};
const CLSID CLSID_PrinterCE = {0x43C0A6E1, 0x5F1B, 0x4C7A, {0x9A, 0x11, 0x52, 0x43, 0x4F, 0x52, 0x56, 0x01}};
const CLSID CLSID_AsciiCE = {0x43C0A6E1, 0x5F1B, 0x4C7A, {0x9A, 0x11, 0x52, 0x43, 0x4F, 0x52, 0x56, 0x02}};

namespace corvane::printing {
namespace {

PrintingOptions g_options;
std::atomic<int> g_live{0};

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
  HRESULT get_Version(LONG* version) override {
    if (!version) return E_POINTER;
    *version = g_options.version;
    return S_OK;
  }
};

class Text : public Object<IAsciiCE> {
 public:
  Text() : Object<IAsciiCE>(IID_IAsciiCE) {}
};

}  // namespace

void RegisterPrintingClasses() {
  g_options = PrintingOptions{};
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

void SetPrintingOptions(const PrintingOptions& options) { g_options = options; }
int LivePrintingObjects() { return g_live; }

}  // namespace corvane::printing
