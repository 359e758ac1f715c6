// The automation form of VOKMI: the class "VOKMI.VOKMIControl" with the Dispatch interface
// IVokmi (properties DISPID 1 to 6, methods 7 to 25 and AboutBox -552), the event interface
// IVokmiEvents fired to advised sinks (DISPID 1 NotifyJob, 2 NotifyError, 3 NotifyInputEvent,
// 4 NotifyCommand), and the release object VOKMInfo (IVOKMInfo: relMajor 1, relMinor 2,
// verNumber 3, CompareRelease 4) made by GetReleaseInfo. Each object wraps one VOKMI.
//
// Thread: the control's thread (see vokmi_control.h); events reach the sinks there.
#pragma once

#include "client/control/vokmi_control.h"
#include "client/vokmi_class.h"
#include "platform/automation.h"

namespace vok::client {

inline constexpr com::Guid kVokmiClassId = com::guidLiteral(kVokmiClass.classId);
inline constexpr com::Guid IID_IVokmi = com::guidLiteral("{1339E144-0444-11D6-B69A-0002B3286B4A}");
inline constexpr com::Guid IID_IVokmiEvents =
    com::guidLiteral("{1339E145-0444-11D6-B69A-0002B3286B4A}");
inline constexpr com::Guid IID_IVOKMInfo =
    com::guidLiteral("{3567A841-CF9B-11D6-B773-0002B3286B4A}");
inline constexpr com::Guid kVokmInfoClassId =
    com::guidLiteral("{3567A843-CF9B-11D6-B773-0002B3286B4A}");

// The error a write of a read-only property gives (the control framework's "set not
// supported").
inline constexpr com::HRESULT CTL_E_SETNOTSUPPORTED = com::makeResult(0x800A017F);

// The class factory of "VOKMI.VOKMIControl" (VokGetClassObject hands it out).
com::ClassFactory* makeVokmiClassFactory();

}  // namespace vok::client
