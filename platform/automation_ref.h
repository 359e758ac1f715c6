// The root of every automation object, and the smart reference that owns one count of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/automation_types.h"

namespace vok::com {

// Every object starts with one reference held by its creator; release() frees it when the
// last reference goes. queryInterface answers an interface pointer with a reference added.
class Unknown {
 public:
  virtual HRESULT queryInterface(const Guid& iid, void** out) = 0;
  virtual uint32_t addRef() = 0;
  virtual uint32_t release() = 0;

 protected:
  virtual ~Unknown() = default;
};

// Owns one reference of an object (intrusive count).
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  // Shares p: adds a reference.
  explicit Ref(T* p) : p_(p) {
    if (p_) p_->addRef();
  }
  // Takes over a reference the caller already holds (a new object, an out parameter).
  static Ref adopt(T* p) {
    Ref r;
    r.p_ = p;
    return r;
  }
  Ref(const Ref& o) : p_(o.p_) {
    if (p_) p_->addRef();
  }
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U>
  Ref(const Ref<U>& o) : p_(o.get()) {
    if (p_) p_->addRef();
  }
  Ref& operator=(Ref o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~Ref() { reset(); }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }

  void reset() {
    if (T* p = std::exchange(p_, nullptr)) p->release();
  }
  // Gives the reference to the caller, who must release it.
  [[nodiscard]] T* detach() { return std::exchange(p_, nullptr); }
  // For out parameters: drops the current reference and lends the slot.
  T** put() {
    reset();
    return &p_;
  }

  friend bool operator==(const Ref& a, const Ref& b) { return a.p_ == b.p_; }

 private:
  T* p_ = nullptr;
};

// Asks obj for an interface; an empty reference when it does not have it.
template <class T>
Ref<T> queryRef(Unknown* obj, const Guid& iid) {
  if (!obj) return {};
  void* out = nullptr;
  if (failed(obj->queryInterface(iid, &out)) || !out) return {};
  return Ref<T>::adopt(static_cast<T*>(out));
}

}  // namespace vok::com
