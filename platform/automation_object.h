// Building blocks for implementing automation objects: the reference count with
// queryInterface, and a class factory for a default-constructible class.
#pragma once

#include <atomic>
#include <cstdint>
#include <new>

#include "platform/automation_dispatch.h"

namespace vok::com {

// A Dispatch with an atomic reference count (starting at 1, freed at 0) that answers
// IUnknown and IDispatch, plus whatever answerInterface() adds. It carries no type information.
class DispatchObject : public Dispatch {
 public:
  HRESULT queryInterface(const Guid& iid, void** out) override;
  uint32_t addRef() override;
  uint32_t release() override;
  HRESULT getTypeInfoCount(uint32_t* count) override;
  HRESULT getTypeInfo(uint32_t index, Lcid lcid, void** info) override;

 protected:
  DispatchObject() = default;
  ~DispatchObject() override = default;
  // Another interface of this object (already cast), or null. No reference is added here.
  virtual void* answerInterface(const Guid& iid);

 private:
  std::atomic<uint32_t> refs_{1};
};

// Creates T (constructed with no arguments) and answers the interface asked for.
template <class T>
class DefaultClassFactory final : public ClassFactory {
 public:
  HRESULT queryInterface(const Guid& iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = static_cast<ClassFactory*>(this);
      addRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t addRef() override { return ++refs_; }
  uint32_t release() override {
    uint32_t n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  HRESULT createInstance(Unknown* outer, const Guid& iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    T* obj = new (std::nothrow) T();
    if (!obj) return E_OUTOFMEMORY;
    HRESULT hr = obj->queryInterface(iid, out);
    obj->release();  // the creator's reference; the answered interface keeps it alive
    return hr;
  }
  HRESULT lockServer(bool) override { return S_OK; }

 private:
  std::atomic<uint32_t> refs_{1};
};

}  // namespace vok::com
