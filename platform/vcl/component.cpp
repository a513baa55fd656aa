/*
 * Keeps the ownership tree of components and the two-way free-notification links, and a registry
 * of component classes by palette page. A component joins its owner at construction. When a
 * component is destroyed, it first notifies every linked component, then deletes what it owns,
 * newest first, and finally leaves its owner. The registry is a function-local vector guarded by a
 * mutex.
 */
#include "platform/vcl/component.h"

#include <algorithm>
#include <mutex>

namespace corvane::vcl {

// The owner appends this component, so it is freed before any component the owner took earlier.
TComponent::TComponent(TComponent* owner) {
  if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Whoever holds a reference to this component drops it now.
  while (!free_notifies_.empty()) {
    // Each link is popped from this list and removed from the other list before Notification runs,
    // so that nothing calls back into this half-destroyed object. The derived destructors have
    // already run by then, so the callee sees only the base object.
    TComponent* c = free_notifies_.back();
    free_notifies_.pop_back();
    c->free_notifies_.erase(std::remove(c->free_notifies_.begin(), c->free_notifies_.end(), this),
                            c->free_notifies_.end());
    c->Notification(this, opRemove);
  }
  // Owned components go after the derived destructors have run, last created first.
  while (!components_.empty()) {
    TComponent* c = components_.back();
    components_.pop_back();
    // The owner pointer is cleared first, so the child's destructor does not call RemoveComponent
    // on this list while the loop is popping from it.
    c->owner_ = nullptr;
    c->BeforeDestruction();
    delete c;
  }
  if (owner_) owner_->RemoveComponent(this);
}

// The link is recorded on both sides and at most once each. Null and the component itself are
// ignored.
void TComponent::FreeNotification(TComponent* component) {
  if (!component || component == this) return;
  if (std::find(free_notifies_.begin(), free_notifies_.end(), component) == free_notifies_.end())
    free_notifies_.push_back(component);
  if (std::find(component->free_notifies_.begin(), component->free_notifies_.end(), this) ==
      component->free_notifies_.end())
    component->free_notifies_.push_back(this);
}

// Removes the link from both sides; a missing link is not an error.
void TComponent::RemoveFreeNotification(TComponent* component) {
  if (!component) return;
  free_notifies_.erase(std::remove(free_notifies_.begin(), free_notifies_.end(), component),
                       free_notifies_.end());
  component->free_notifies_.erase(
      std::remove(component->free_notifies_.begin(), component->free_notifies_.end(), this),
      component->free_notifies_.end());
}

void Free(TComponent* component) {
  if (!component) return;
  component->BeforeDestruction();
  delete component;
}

// Searches only the directly owned components and returns the first match. An empty name never
// matches, so unnamed components cannot be found this way.
TComponent* TComponent::FindComponent(const std::string& name) const {
  for (TComponent* c : components_)
    if (!name.empty() && c->name_ == name) return c;
  return nullptr;
}

// A component already owned here is left where it is. Otherwise it leaves its previous owner and
// is appended to this one.
void TComponent::InsertComponent(TComponent* component) {
  if (!component || component->owner_ == this) return;
  if (component->owner_) component->owner_->RemoveComponent(component);
  component->owner_ = this;
  components_.push_back(component);
}

void TComponent::RemoveComponent(TComponent* component) {
  auto it = std::find(components_.begin(), components_.end(), component);
  if (it == components_.end()) return;
  components_.erase(it);
  component->owner_ = nullptr;
}

namespace {
// Guards the registry in RegisterComponents and RegisteredPage; RegisteredComponents returns the
// vector itself without taking the lock.
std::mutex g_mutex;
std::vector<ComponentRegistration>& Registry() {
  static std::vector<ComponentRegistration> r;
  return r;
}
}  // namespace

// A class registered again moves to the new page but keeps its place in the list.
void RegisterComponents(const std::string& page, const std::vector<std::string>& class_names) {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (const auto& name : class_names) {
    auto& r = Registry();
    auto it = std::find_if(r.begin(), r.end(),
                           [&](const ComponentRegistration& e) { return e.class_name == name; });
    if (it != r.end()) it->page = page;
    else r.push_back({page, name});
  }
}

const std::vector<ComponentRegistration>& RegisteredComponents() { return Registry(); }

std::string RegisteredPage(const std::string& class_name) {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (const auto& e : Registry())
    if (e.class_name == class_name) return e.page;
  return "";
}

}  // namespace corvane::vcl
