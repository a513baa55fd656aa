/*
 * Keeps a process-wide list of COM classes, each tied to a program id, a class id and a factory.
 * RegisterComClass replaces any entry with the same program id; CLSIDFromProgID finds the class id
 * by program id, and CoCreateInstance finds the first entry with a matching class id and calls its
 * factory. CoInitializeEx and CoUninitialize only keep a count of nested calls.
 */
#include "platform/win32/com/com.h"

#include <cstring>
#include <map>
#include <vector>

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

bool GUID::operator==(const GUID& o) const { return std::memcmp(this, &o, sizeof(GUID)) == 0; }

namespace corvane::win32 {
namespace {

struct ComClass {
  std::wstring prog_id;
  CLSID clsid;
  ComFactory factory;
};
// A function-local static is built on first use, so registrations made during other files' static
// initialisation find it ready.
std::vector<ComClass>& Classes() {
  static std::vector<ComClass> c;
  return c;
}
int g_init = 0;

}  // namespace

void RegisterComClass(const std::wstring& prog_id, const CLSID& clsid, ComFactory factory) {
  // Dropping the old entry first keeps each program id at most once; two program ids may still
  // share a class id, and the earlier registration then wins.
  UnregisterComClass(prog_id);
  Classes().push_back(ComClass{prog_id, clsid, std::move(factory)});
}

void UnregisterComClass(const std::wstring& prog_id) {
  auto& c = Classes();
  for (auto it = c.begin(); it != c.end(); ++it) {
    if (it->prog_id == prog_id) {
      c.erase(it);
      return;
    }
  }
}

}  // namespace corvane::win32

using namespace corvane::win32;

HRESULT CoInitializeEx(void*, DWORD) {
  ++g_init;
  // The first call gives S_OK and every nested one S_FALSE; CoUninitialize never takes the count
  // below zero.
  return g_init == 1 ? S_OK : S_FALSE;
}

void CoUninitialize() {
  if (g_init > 0) --g_init;
}

HRESULT CLSIDFromProgID(LPCWSTR prog_id, CLSID* clsid) {
  if (!prog_id || !clsid) return E_POINTER;
  for (const auto& c : Classes()) {
    if (c.prog_id == prog_id) {
      *clsid = c.clsid;
      return S_OK;
    }
  }
  return CO_E_CLASSSTRING;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // Aggregation is refused, with *object already null.
  if (outer) return static_cast<HRESULT>(0x80040110u);  // CLASS_E_NOAGGREGATION
  for (const auto& c : Classes())
    if (c.clsid == clsid) return c.factory(iid, object);
  return REGDB_E_CLASSNOTREG;
}

void VariantInit(VARIANT* v) {
  if (!v) return;
  v->vt = VT_EMPTY;
  v->lVal = 0;
}
