// The inspection form's own controls behind FormFields: the fields by their ids, the list
// combos with their item data, the checklist entries of the form control table.
#include "handheld/form/form.h"
#include "handheld/program/program.h"
#include "handheld/program/resource_ids.h"
#include "platform/win32/ui/combobox.h"
#include "platform/win32/ui/gdi.h"

using corvane::handheld::State;
using corvane::tagio::kChecklistItems;
using corvane::tagio::kFormFirstChecklist;
using corvane::tagio::kFormFirstId;

namespace corvane::form {
namespace {

using corvane::tagio::FormFields;

// Maps a checklist state to its bitmap resource: 1 gives the check, 2 the star, and any other
// value the blank picture.
int BitmapIdForState(int state) {
  switch (state) {
    case 1: return IDB_CHECK;
    case 2: return IDB_STAR;
    default: return IDB_BLANK;
  }
}

// Serves FormFields from State().form.FormControls, where a control id maps to a table slot by
// subtracting kFormFirstId.
class WindowForm : public FormFields {
 public:
  ~WindowForm() override { ReleasePictures(); }

  // The buffer holds n characters plus the terminator GetWindowText writes, then is trimmed to n;
  // a missing control yields an empty string.
  std::wstring Text(int id) override {
    HWND c = Control(id);
    const int n = c ? GetWindowTextLength(c) : 0;
    std::wstring out(static_cast<std::size_t>(n) + 1, L'\0');
    if (c) GetWindowText(c, out.data(), n + 1);
    out.resize(static_cast<std::size_t>(n));
    return out;
  }
  void SetText(int id, const std::wstring& text) override {
    if (HWND c = Control(id)) SetWindowText(c, text.c_str());
  }
  // CB_ERR from a missing control becomes a count of 0.
  int ListCount(int id) override {
    const LRESULT n = Send(id, CB_GETCOUNT, 0, 0);
    return n < 0 ? 0 : static_cast<int>(n);
  }
  std::uint32_t ListItemData(int id, int index) override {
    return static_cast<std::uint32_t>(Send(id, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
  }
  std::wstring ListItemText(int id, int index) override {
    // A length of 0 or less, including CB_ERR for a bad index or missing control, returns an empty
    // string before any buffer is sent.
    const LRESULT n = Send(id, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (n <= 0) return std::wstring();
    std::wstring out(static_cast<std::size_t>(n) + 1, L'\0');
    Send(id, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(out.data()));
    out.resize(static_cast<std::size_t>(n));
    return out;
  }
  int ListSelection(int id) override {
    const LRESULT i = Send(id, CB_GETCURSEL, 0, 0);
    return i < 0 ? -1 : static_cast<int>(i);
  }
  // Every negative index is sent as -1, which clears the combo's selection.
  void SetListSelection(int id, int index) override {
    Send(id, CB_SETCURSEL, static_cast<WPARAM>(index < 0 ? -1 : index), 0);
  }
  int ChecklistState(int item) override { return Entry(item) ? Entry(item)->state : 0; }
  // The state is kept even without a window; the picture changes only when the entry has one.
  void SetChecklistState(int item, int state) override {
    FormControlEntry* e = Entry(item);
    if (!e) return;
    e->state = state;
    if (e->window)
      SendMessage(e->window, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(Picture(state)));
  }
  void Clear() override { ClearForm(); }
  void Scroll(int request) override {
    if (State().form.FormDialog)
      SendMessage(State().form.FormDialog, WM_VSCROLL, static_cast<WPARAM>(request), 0);
  }

 private:
  // For example, id kFormFirstId + 3 gives slot 3; ids outside 0 to FormControlCount - 1 give
  // null.
  static HWND Control(int id) {
    const int index = id - kFormFirstId;
    if (index < 0 || index >= State().form.FormControlCount) return nullptr;
    return State().form.FormControls[index].window;
  }
  static LRESULT Send(int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND c = Control(id);
    // CB_ERR stands in for the reply when the control is missing, so callers treat it like a
    // failed combo message.
    return c ? SendMessage(c, message, wParam, lParam) : CB_ERR;
  }
  static FormControlEntry* Entry(int item) {
    if (item < 1 || item > kChecklistItems) return nullptr;
    // Items are 1-based and sit in every second slot, so item 3 is slot kFormFirstChecklist + 4.
    const int index = kFormFirstChecklist + 2 * (item - 1);
    return index < State().form.FormControlCount ? &State().form.FormControls[index] : nullptr;
  }
  // The three pictures, loaded once for the form they were loaded for.
  HBITMAP Picture(int state) {
    // A different dialog drops the cached handles, so pictures are reloaded for the current form.
    if (pictures_form_ != State().form.FormDialog) {
      ReleasePictures();
      pictures_form_ = State().form.FormDialog;
    }
    // States outside 0 to 2 use slot 0, the blank picture.
    const int slot = state >= 0 && state <= 2 ? state : 0;
    if (!pictures_[slot])
      pictures_[slot] = LoadBitmap(State().objects.g_hInst, MAKEINTRESOURCE(BitmapIdForState(slot)));
    return pictures_[slot];
  }
  void ReleasePictures() {
    for (HBITMAP& b : pictures_) {
      // Handles are deleted only while their form window still exists, but every slot is cleared
      // either way.
      if (b && pictures_form_ && IsWindow(pictures_form_)) DeleteObject(b);
      b = nullptr;
    }
  }
  HWND pictures_form_ = nullptr;
  HBITMAP pictures_[3] = {};
};

}  // namespace

FormFields* DialogFormFields() {
  static WindowForm form;
  // One shared instance serves every caller; null means no form dialog is open.
  return State().form.FormDialog ? &form : nullptr;
}

}  // namespace corvane::form
