// The design-time editors of the wave sound, as plain classes against a small designer
// interface: the property editor of every TQDWaveData property (its value shows the file
// name or "(Silence)"; its ellipsis button picks a wave with the open media dialog and asks
// whether the sound is embedded) and the component editor of TQDWave (a double click does
// the same for the component's own wave).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "components/qdwave/qd_wave.h"
#include "platform/vcl/sysutils.h"

namespace corvane::components {

// What the editors need of the form designer: to be told that the form changed.
class TFormDesigner {
 public:
  virtual ~TFormDesigner() = default;
  virtual void Modified() = 0;
};

// clang-format off
enum TPropertyAttribute { paValueList, paSubProperties, paDialog, paMultiSelect, paAutoUpdate, paSortList,
                          paReadOnly, paRevertable };
// clang-format on
using TPropertyAttributes = vcl::TSet<TPropertyAttribute>;

// A property of type TQDWaveData on a component: how it is read and written.
struct TWaveDataPropertyAccess {
  std::function<TQDWaveData*(vcl::TComponent*)> get;
  std::function<void(vcl::TComponent*, const TQDWaveData*)> set;
};
// The Wave property of TQDWave.
TWaveDataPropertyAccess WavePropertyOfQDWave();

class TPropertyEditor {
 public:
  TPropertyEditor(TFormDesigner* designer, std::vector<vcl::TComponent*> selection)
      : designer_(designer), selection_(std::move(selection)) {}
  virtual ~TPropertyEditor() = default;
  virtual TPropertyAttributes GetAttributes() { return {paMultiSelect, paRevertable}; }
  virtual std::string GetValue() { return ""; }
  // Here: changes nothing.
  virtual void SetValue(const std::string& value) { (void)value; }
  virtual void Edit() {}
  TFormDesigner* Designer() const { return designer_; }
  int PropCount() const { return static_cast<int>(selection_.size()); }
  vcl::TComponent* GetComponent(int index) const { return selection_.at(static_cast<std::size_t>(index)); }

 private:
  TFormDesigner* designer_;
  std::vector<vcl::TComponent*> selection_;
};

class TComponentEditor {
 public:
  TComponentEditor(vcl::TComponent* component, TFormDesigner* designer)
      : component_(component), designer_(designer) {}
  virtual ~TComponentEditor() = default;
  virtual void Edit() {}
  vcl::TComponent* Component() const { return component_; }
  TFormDesigner* Designer() const { return designer_; }

 private:
  vcl::TComponent* component_;
  TFormDesigner* designer_;
};

class TQDWaveDataProperty : public TPropertyEditor {
 public:
  TQDWaveDataProperty(TFormDesigner* designer, std::vector<vcl::TComponent*> selection,
                      TWaveDataPropertyAccess access)
      : TPropertyEditor(designer, std::move(selection)), access_(std::move(access)) {}
  TPropertyAttributes GetAttributes() override;
  std::string GetValue() override;
  void SetValue(const std::string& value) override;
  void Edit() override;

 private:
  TWaveDataPropertyAccess access_;
};

class TQDWaveEditor : public TComponentEditor {
 public:
  using TComponentEditor::TComponentEditor;
  void Edit() override;
};

// The registrations of the designer, kept as plain data.
struct PropertyEditorRegistration {
  std::string property_type, component_class, property_name, editor_class;
};
struct ComponentEditorRegistration {
  std::string component_class, editor_class;
};
const std::vector<PropertyEditorRegistration>& RegisteredPropertyEditors();
const std::vector<ComponentEditorRegistration>& RegisteredComponentEditors();

// TQDWave on "Tessaly", the property editor for every TQDWaveData property (no component
// class, no property name) and the component editor of TQDWave.
void RegisterQDWaveEditors();

}  // namespace corvane::components
