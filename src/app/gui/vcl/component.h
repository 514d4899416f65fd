#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vcl {

/// The root of every object the application's events talk about.
class TObject {
 public:
  virtual ~TObject() = default;
};

/// An event that says only who sent it.
using TNotifyEvent = std::function<void(TObject* sender)>;

/// An object with a name that may own other components. An owner destroys the components it still
/// owns when it is destroyed, last created first; a component destroyed before its owner leaves
/// the owner's list, so nothing is destroyed twice.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }

 protected:
  /// Destroys the owned components now, last created first.
  void DestroyComponents();

 private:
  TComponent* owner_;
  std::string name_;
  std::vector<TComponent*> owned_;  // each one deleted by DestroyComponents or gone by itself
};

}  // namespace vcl
