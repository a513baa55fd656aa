// Forms described in C++ tables, as the handheld's dialogs are: a form class holds a field
// for each of its components, and one table per form gives the form's properties and, in
// order, each component with its class (the field's type), name, place, parent and further
// settings. LoadForm, called in the form's constructor, makes them:
//
//   class TSuperMessageDlg : public vcl::TForm {
//    public:
//     explicit TSuperMessageDlg(vcl::TComponent* owner) : TForm(owner) { vcl::LoadForm(*this, kForm); }
//     vcl::TRichEdit* Message = nullptr;
//     vcl::TBitBtn* OKBtn = nullptr;
//     void OKBtnClick(vcl::TComponent* Sender);
//   };
//   const vcl::FormDecl<TSuperMessageDlg> kForm{
//       .name = "SuperMessageDlg", .caption = "Super Message...", .client_width = 485, .client_height = 182,
//       .color = vcl::clSilver, .border_style = vcl::bsDialog, .position = vcl::poScreenCenter,
//       .components = {
//           vcl::Control(&TSuperMessageDlg::Message, "Message", vcl::Bounds(110, 14, 361, 121),
//                        [](TSuperMessageDlg&, vcl::TRichEdit& m) { m.SetReadOnly(true); }),
//           vcl::Control(&TSuperMessageDlg::OKBtn, "OKBtn", vcl::Bounds(201, 147, 83, 31),
//                        [](TSuperMessageDlg& f, vcl::TBitBtn& b) {
//                          b.SetKind(vcl::bkOK);
//                          b.OnClick = vcl::Event(f, &TSuperMessageDlg::OKBtnClick);
//                        }),
//       }};
//
// A control's parent is the form unless .In("Name") names a windowed control made before
// it. A bad table (a name that is not an identifier or is taken, a parent that does not
// exist or holds no controls) raises EComponentError.
#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/vcl/forms.h"

namespace corvane::vcl {

// A handler of the form as an event of one of its components.
template <class Form, class... Args>
std::function<void(Args...)> Event(Form& form, void (Form::*handler)(Args...)) {
  return [&form, handler](Args... args) { (form.*handler)(std::forward<Args>(args)...); };
}

template <class Form>
class ComponentDecl {
 public:
  using Make = std::function<TComponent*(Form& form, TWinControl* parent)>;
  ComponentDecl(std::string name, bool control, Make make)
      : name_(std::move(name)), control_(control), make_(std::move(make)) {}
  // Places the control on the windowed control of that name instead of the form.
  ComponentDecl& In(std::string parent) {
    parent_ = std::move(parent);
    return *this;
  }
  const std::string& name() const { return name_; }
  const std::string& parent() const { return parent_; }
  bool control() const { return control_; }
  TComponent* MakeIn(Form& form, TWinControl* parent) const { return make_(form, parent); }

 private:
  std::string name_;
  std::string parent_;
  bool control_;
  Make make_;
};

// A component without a place (a timer, a reader).
template <class Form, class C>
ComponentDecl<Form> Component(C* Form::*field, std::string name,
                              std::type_identity_t<std::function<void(Form&, C&)>> setup = {}) {
  return ComponentDecl<Form>(name, false, [field, name, setup](Form& form, TWinControl*) -> TComponent* {
    C* c = new C(&form);
    c->SetName(name);
    form.*field = c;
    if (setup) setup(form, *c);
    return c;
  });
}

// A control at bounds (left, top, width, height) on its parent.
template <class Form, class C>
ComponentDecl<Form> Control(C* Form::*field, std::string name, TRect bounds,
                            std::type_identity_t<std::function<void(Form&, C&)>> setup = {}) {
  return ComponentDecl<Form>(name, true,
                             [field, name, bounds, setup](Form& form, TWinControl* parent) -> TComponent* {
                               C* c = new C(&form);
                               c->SetName(name);
                               form.*field = c;
                               c->SetParent(parent);
                               c->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
                               if (setup) setup(form, *c);
                               return c;
                             });
}

template <class Form>
struct FormDecl {
  std::string name{};
  std::string caption{};
  int left = 0;
  int top = 0;
  int client_width = 0;
  int client_height = 0;
  TColor color = clBtnFace;
  TFormBorderStyle border_style = bsSizeable;
  TBorderIcons border_icons = {biSystemMenu, biMinimize, biMaximize};
  TPosition position = poDesigned;
  TFormStyle form_style = fsNormal;
  // Further properties of the form and its events, set after its components exist.
  std::function<void(Form&)> setup{};
  std::vector<ComponentDecl<Form>> components{};
};

// Whether a name can name a component: letters, digits and '_', not starting with a digit.
bool IsValidComponentName(const std::string& name);

template <class Form>
void LoadForm(Form& form, const FormDecl<Form>& decl) {
  if (!decl.name.empty() && !IsValidComponentName(decl.name))
    throw EComponentError("\"" + decl.name + "\" is not a valid component name");
  form.SetName(decl.name);
  form.SetCaption(decl.caption);
  form.SetColor(decl.color);
  form.SetBorderStyle(decl.border_style);
  form.SetBorderIcons(decl.border_icons);
  form.SetPosition(decl.position);
  form.SetFormStyle(decl.form_style);
  form.SetBounds(decl.left, decl.top, decl.client_width, decl.client_height);
  form.SetClientSize(decl.client_width, decl.client_height);
  for (const ComponentDecl<Form>& c : decl.components) {
    if (!IsValidComponentName(c.name()))
      throw EComponentError("\"" + c.name() + "\" is not a valid component name");
    if (form.FindComponent(c.name()) || c.name() == decl.name)
      throw EComponentError("A component named " + c.name() + " already exists");
    TWinControl* parent = &form;
    if (!c.parent().empty()) {
      parent = dynamic_cast<TWinControl*>(form.FindComponent(c.parent()));
      if (!parent) throw EComponentError(c.name() + ": there is no windowed control named " + c.parent());
    }
    c.MakeIn(form, c.control() ? parent : nullptr);
  }
  if (decl.setup) decl.setup(form);
}

}  // namespace corvane::vcl
