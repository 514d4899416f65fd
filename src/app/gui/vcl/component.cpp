/*
 * A component joins its owner's list when constructed and leaves it when destroyed; an owner
 * deletes the components still on its list.
 */
#include "app/gui/vcl/component.h"

namespace vcl {

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner_ != nullptr) owner_->owned_.push_back(this);
}

TComponent::~TComponent() {
  DestroyComponents();
  if (owner_ != nullptr) std::erase(owner_->owned_, this);
}

void TComponent::DestroyComponents() {
  while (!owned_.empty()) {
    TComponent* last = owned_.back();
    owned_.pop_back();
    // This is cleared so that the deleted child's destructor does not try to erase itself from a
    // list it has already left.
    last->owner_ = nullptr;
    delete last;
  }
}

}  // namespace vcl
