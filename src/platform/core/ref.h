// Weak references to scene objects and components: they read as empty once the target is deleted.
#pragma once
#include <memory>

namespace sr {

// Every GameObject and Component owns a Life token; a Ref watches it. Deleting the target
// makes every Ref to it read as empty, so a stale scene reference never dangles.
struct Life {};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  template <class U>
  Ref(U* target) {
    if (target) {
      ptr_ = static_cast<T*>(target);
      life_ = target->life();
    }
  }
  template <class U>
  Ref(const Ref<U>& other) : ptr_(other.raw()), life_(other.lifeToken()) {}

  T* get() const { return life_.expired() ? nullptr : ptr_; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }
  void reset() {
    ptr_ = nullptr;
    life_.reset();
  }

  T* raw() const { return ptr_; }
  const std::weak_ptr<Life>& lifeToken() const { return life_; }

 private:
  T* ptr_ = nullptr;
  std::weak_ptr<Life> life_;
};

}  // namespace sr
