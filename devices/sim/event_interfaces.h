// The event interfaces of the device controls, by the identifiers the server's sinks look for.
// Event DISPIDs and argument layouts (element 0 is the event's last parameter):
//   Box    300 (text: direct-I/O answer), 301 (16-bit status: 1 no answer, 2 bad request, 3 send
//   failure) Key    1 (16-bit key position) Badge  1 (texts: track 3, track 2, track 1) Piggy  1
//   (16-bit key position); 2 (16-bit state, 16-bit drawer) Rct    1 (16-bit command, text
//   description, 32-bit return code) Ccr    2 (16-bit command, text description, 32-bit return
//   code, text card data) Brc    1 (text: the code) Fiscal 1 (text); 2 (text: "EJ read end") Kbd 1
//   (text)
// Texts travel as references to strings, numbers as references to 16-bit or 32-bit integers.
#pragma once

#include "platform/automation_types.h"

namespace vok::sim {

inline constexpr com::Guid kBoxEvents = com::guidLiteral("{69C57102-9634-11D4-928C-0001021AA0EE}");
inline constexpr com::Guid kKeyEvents = com::guidLiteral("{FAD521FC-79EF-11D6-8A8A-000102A754D9}");
inline constexpr com::Guid kBadgeEvents =
    com::guidLiteral("{286F0446-2AF1-4786-8ED2-52207766F015}");
inline constexpr com::Guid kPiggyEvents =
    com::guidLiteral("{054A02D1-D5FE-4EB1-BC3E-4B0B1643F507}");
inline constexpr com::Guid kTopUpEvents =
    com::guidLiteral("{F7602F83-0A06-425A-B680-502EA03F314E}");
inline constexpr com::Guid kChipCardEvents =
    com::guidLiteral("{1CE6D411-9D8A-4246-95A2-0CE234E8432C}");
inline constexpr com::Guid kBarcodeEvents =
    com::guidLiteral("{3554047C-79EE-11D6-8A8A-000102A754D9}");
inline constexpr com::Guid kFiscalEvents =
    com::guidLiteral("{32A35F5C-239F-478F-98DE-4FEA5AEB4989}");
inline constexpr com::Guid kKeyboardEvents =
    com::guidLiteral("{DD6F5B8C-79EF-11D6-8A8A-000102A754D9}");

namespace event {
inline constexpr com::DispId kDirectIoData = 300;
inline constexpr com::DispId kDirectIoStatus = 301;
inline constexpr com::DispId kKeyPosition = 1;
inline constexpr com::DispId kBadge = 1;
inline constexpr com::DispId kPiggyKey = 1;
inline constexpr com::DispId kPiggyDrawer = 2;
inline constexpr com::DispId kTopUpDone = 1;
inline constexpr com::DispId kChipCardDone = 2;
inline constexpr com::DispId kBarcode = 1;
inline constexpr com::DispId kFiscalText = 1;
inline constexpr com::DispId kJournalReadEnd = 2;
inline constexpr com::DispId kKeyboardText = 1;
}  // namespace event

}  // namespace vok::sim
