// The component base of the desktop's class library: a component has a name and an
// owner; an owner frees the components it owns when it is freed. Components register
// their classes on a palette page, kept as plain data that tests can query.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace corvane::vcl {

class TComponent;

enum TOperation { opInsert, opRemove };

// The event of a control or component: the sender is the object whose event it is.
using TNotifyEvent = std::function<void(TComponent* Sender)>;

class TComponent {
 public:
  explicit TComponent(TComponent* owner = nullptr);
  virtual ~TComponent();
  // Runs before the object is destroyed, while it is still whole (a form fires its
  // OnDestroy here). Owners and Free call it; a plain delete does not.
  virtual void BeforeDestruction() {}
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }

  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const { return components_.at(static_cast<size_t>(index)); }
  TComponent* FindComponent(const std::string& name) const;

  // Asks for Notification(this, opRemove) on component when this one is destroyed (and
  // the other way round), so that a reference to it can be dropped. Null is ignored.
  void FreeNotification(TComponent* component);
  void RemoveFreeNotification(TComponent* component);
  // Told that component goes (opRemove) when it was named with FreeNotification.
  virtual void Notification(TComponent* component, TOperation operation) {
    (void)component;
    (void)operation;
  }

  // Moves a component under this owner (removing it from its previous owner).
  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);

 private:
  TComponent* owner_ = nullptr;
  std::string name_;
  std::vector<TComponent*> components_;
  std::vector<TComponent*> free_notifies_;
};

// One registered component class and the palette page it appears on.
struct ComponentRegistration {
  std::string page;        // e.g. "VovIve" for the reader components
  std::string class_name;  // e.g. "TGemplusS001"
};

// Destroys a component as its owner would: BeforeDestruction, then delete. Null is fine.
void Free(TComponent* component);

void RegisterComponents(const std::string& page, const std::vector<std::string>& class_names);
const std::vector<ComponentRegistration>& RegisteredComponents();
// The page a class is registered on, or "" when it is not registered.
std::string RegisteredPage(const std::string& class_name);

}  // namespace corvane::vcl
