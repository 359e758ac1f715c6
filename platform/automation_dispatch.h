// The automation interfaces: Dispatch (late-bound calls by name), the connection points that
// carry events to sinks, and the class factory a plugin hands out.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/automation_ref.h"
#include "platform/automation_types.h"
#include "platform/automation_variant.h"

namespace vok::com {

class Dispatch : public Unknown {
 public:
  // Objects here carry no type information: count 0, and every index is DISP_E_BADINDEX.
  virtual HRESULT getTypeInfoCount(uint32_t* count) = 0;
  virtual HRESULT getTypeInfo(uint32_t index, Lcid lcid, void** info) = 0;
  // Member names compare without regard to ASCII letter case. iid must be IID_NULL.
  // A name the object does not know gives DISP_E_UNKNOWNNAME and DISPID_UNKNOWN in its slot.
  virtual HRESULT getIDsOfNames(const Guid& iid, const std::string_view* names, uint32_t count,
                                Lcid lcid, DispId* ids) = 0;
  // result, excep and argErr may be null. argErr receives the index in params.args of the
  // argument that caused DISP_E_TYPEMISMATCH or DISP_E_PARAMNOTFOUND.
  virtual HRESULT invoke(DispId member, const Guid& iid, Lcid lcid, uint16_t flags,
                         const DispParams& params, Variant* result, ExcepInfo* excep,
                         uint32_t* argErr) = 0;
};

class ConnectionPointContainer;

// One outgoing event interface of an object.
class ConnectionPoint : public Unknown {
 public:
  virtual HRESULT getConnectionInterface(Guid* iid) = 0;
  virtual HRESULT getConnectionPointContainer(ConnectionPointContainer** out) = 0;
  // The sink must answer the event interface or IDispatch; the cookie is never 0.
  virtual HRESULT advise(Unknown* sink, uint32_t* cookie) = 0;
  // CONNECT_E_NOCONNECTION for a cookie that is not advised.
  virtual HRESULT unadvise(uint32_t cookie) = 0;
};

class ConnectionPointContainer : public Unknown {
 public:
  // CONNECT_E_NOCONNECTION (and a null out) when the object has no such event interface.
  virtual HRESULT findConnectionPoint(const Guid& iid, ConnectionPoint** out) = 0;
};

class ClassFactory : public Unknown {
 public:
  // No aggregation: outer must be null (CLASS_E_NOAGGREGATION).
  virtual HRESULT createInstance(Unknown* outer, const Guid& iid, void** out) = 0;
  virtual HRESULT lockServer(bool lock) = 0;
};

}  // namespace vok::com
