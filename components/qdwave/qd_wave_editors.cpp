/*
 * Implements both wave editors on top of one helper that runs the open media dialog and the embed
 * question. Each editor copies a freshly loaded TQDWaveData into its targets with Assign, directly
 * or through the property setter, and then tells the designer. A cancelled dialog changes nothing
 * and reports nothing. Registrations live in function-local static lists.
 */
#include "components/qdwave/qd_wave_editors.h"

#include <memory>

#include "components/qdmediadialogs/qd_media_dialogs.h"
#include "platform/vcl/application.h"
#include "platform/win32/ui/user.h"

namespace corvane::components {
namespace {

std::vector<PropertyEditorRegistration>& PropertyEditors() {
  static std::vector<PropertyEditorRegistration> list;
  return list;
}
std::vector<ComponentEditorRegistration>& ComponentEditors() {
  static std::vector<ComponentEditorRegistration> list;
  return list;
}

struct DialogDeleter {
  // The dialog is released through vcl::Free, including on the early return when the user cancels.
  void operator()(TQDOpenMediaDialog* d) const { vcl::Free(d); }
};

// Steps 1 to 3.2 of both editors: picks a wave file starting from current's, loads it and
// asks whether it is embedded. Null when the dialog is not confirmed.
std::unique_ptr<TQDWaveData> PickWave(const TQDWaveData* current) {
  std::unique_ptr<TQDOpenMediaDialog, DialogDeleter> dialog(new TQDOpenMediaDialog(vcl::Application));
  dialog->SetFilter("Wave files (*.wav)|*.wav|All files (*.*)|*.*");
  dialog->SetOptions(dialog->Options() << ofFileMustExist);
  if (current && !current->FileName().empty()) {
    const std::string& name = current->FileName();
    // Splits the current name at its last slash: /w/horn.wav gives the folder /w/ and the name
    // horn.wav. A name with no slash gives an empty folder.
    std::size_t slash = name.find_last_of('/');
    dialog->SetInitialDir(slash == std::string::npos ? "" : name.substr(0, slash + 1));
    dialog->SetFileName(slash == std::string::npos ? name : name.substr(slash + 1));
  }
  if (!dialog->Execute()) return nullptr;
  auto wave = std::make_unique<TQDWaveData>();
  wave->LoadFromFile(dialog->FileName());
  // Without an application object no question is asked and the answer counts as No, so the wave
  // comes out linked.
  int answer = vcl::Application
                   ? vcl::Application->MessageBox("Do you wand the sond data to be part of the executable ?",
                                                  "Option", MB_YESNO)
                   : IDNO;
  // The flag is set after loading, since LoadFromFile takes the bytes either way. Only the later
  // Assign, through SetData, drops them when No was chosen.
  wave->SetEmbedded(answer == IDYES);
  return wave;
}

}  // namespace

TWaveDataPropertyAccess WavePropertyOfQDWave() {
  return {[](vcl::TComponent* c) { return static_cast<TQDWave*>(c)->Wave(); },
          [](vcl::TComponent* c, const TQDWaveData* w) { static_cast<TQDWave*>(c)->SetWave(w); }};
}

TPropertyAttributes TQDWaveDataProperty::GetAttributes() {
  return TPropertyEditor::GetAttributes() << paDialog;
}

std::string TQDWaveDataProperty::GetValue() {
  const TQDWaveData* wave = PropCount() > 0 ? access_.get(GetComponent(0)) : nullptr;
  // Only the first selected component is shown; a missing or empty wave shows "(Silence)".
  return !wave || wave->IsEmpty() ? "(Silence)" : wave->FileName();
}

void TQDWaveDataProperty::SetValue(const std::string& value) {
  if (!value.empty()) {
    TPropertyEditor::SetValue(value);
    return;
  }
  // An empty text sets each selected component's wave to null. This clears the bytes but keeps the
  // name and flag, so a linked wave keeps showing its file.
  for (int i = 0; i < PropCount(); ++i) access_.set(GetComponent(i), nullptr);
  if (Designer()) Designer()->Modified();
}

void TQDWaveDataProperty::Edit() {
  auto wave = PickWave(PropCount() > 0 ? access_.get(GetComponent(0)) : nullptr);
  if (!wave) return;
  for (int i = 0; i < PropCount(); ++i) access_.set(GetComponent(i), wave.get());
  if (Designer()) Designer()->Modified();
}

void TQDWaveEditor::Edit() {
  auto* component = static_cast<TQDWave*>(Component());
  auto wave = PickWave(component->Wave());
  if (!wave) return;
  component->Wave()->Assign(wave.get());
  if (Designer()) Designer()->Modified();
}

const std::vector<PropertyEditorRegistration>& RegisteredPropertyEditors() { return PropertyEditors(); }
const std::vector<ComponentEditorRegistration>& RegisteredComponentEditors() { return ComponentEditors(); }

void RegisterQDWaveEditors() {
  RegisterQDWave();
  PropertyEditors().push_back({"TQDWaveData", "", "", "TQDWaveDataProperty"});
  ComponentEditors().push_back({"TQDWave", "TQDWaveEditor"});
}

}  // namespace corvane::components
