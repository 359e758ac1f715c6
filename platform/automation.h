// The automation layer: our replacement of COM and OLE Automation.
//
//   automation_types.h    HRESULTs, GUIDs, DISPIDs, invoke flags, locales
//   automation_bstr.h     the string type (CP1252 bytes)
//   automation_date.h     the automation date and its text forms
//   automation_variant.h  VARIANT, EXCEPINFO, DISPPARAMS, conversions
//   automation_ref.h      Unknown and the owning reference Ref<T>
//   automation_dispatch.h Dispatch, connection points, class factory
//   automation_object.h   reference-counted Dispatch base, default class factory
//   automation_members.h  dispatch through constexpr member tables
//   automation_events.h   connection points that fire events to advised sinks
//   automation_create.h   creation by ProgID through HKCR and VokGetClassObject
#pragma once

#include "platform/automation_bstr.h"
#include "platform/automation_create.h"
#include "platform/automation_date.h"
#include "platform/automation_dispatch.h"
#include "platform/automation_events.h"
#include "platform/automation_members.h"
#include "platform/automation_object.h"
#include "platform/automation_ref.h"
#include "platform/automation_types.h"
#include "platform/automation_variant.h"
