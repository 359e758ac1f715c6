/*
 * Gives automation objects their shared identity, lifetime and empty type information.
 * queryInterface hands out the Dispatch base for the two standard interfaces, asks the derived
 * class's answerInterface for others, and counts the new reference in one place.
 */
#include "platform/automation_object.h"

namespace vok::com {

HRESULT DispatchObject::queryInterface(const Guid& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == IID_IUnknown || iid == IID_IDispatch) {
    *out = static_cast<Dispatch*>(this);
  } else if (void* other = answerInterface(iid)) {
    *out = other;
  } else {
    return E_NOINTERFACE;
  }
  addRef();
  return S_OK;
}

uint32_t DispatchObject::addRef() { return ++refs_; }

uint32_t DispatchObject::release() {
  const uint32_t n = --refs_;
  // Tests the decrement's own result, so one thread alone sees 0 and deletes.
  if (n == 0) delete this;
  return n;
}

HRESULT DispatchObject::getTypeInfoCount(uint32_t* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT DispatchObject::getTypeInfo(uint32_t, Lcid, void** info) {
  if (info) *info = nullptr;
  return DISP_E_BADINDEX;
}

void* DispatchObject::answerInterface(const Guid&) { return nullptr; }

}  // namespace vok::com
