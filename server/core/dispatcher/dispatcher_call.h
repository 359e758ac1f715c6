// Inside the dispatcher only (its four .cpp files): one message as the handlers see it, how
// they read its wParam and lParam, and the numbers of the answers and arguments they use.
//
// Thread: core only.
#pragma once

#include <cstdint>

#include "lib/codes/result_codes.h"
#include "server/base/jobs/client_record.h"
#include "server/base/log/log.h"
#include "server/core/dispatcher/dispatcher.h"

namespace vok::core {

struct Dispatcher::Call {
  win::HWND hwnd;
  win::UINT msg;
  win::WPARAM wp;
  win::LPARAM lp;
  bool posted;  // posted (not sent): a record handed over with it belongs to the core window
};

namespace dispatch {

inline constexpr int kL = log::kLevelRequest;

// --- Arguments.
// VOK_LOCK's lParam: the session timer is not started for this lock.
inline constexpr win::LPARAM kLockWithoutTimer = 1;
// VOK_SENDCOMMAND's wParam: wait for the command's result.
inline constexpr win::WPARAM kCommandWait = 1;
inline constexpr win::WPARAM kCommandNoWait = 0;
// The status-bar part of the "Nuovo lavoro in esecuzione" text.
inline constexpr win::WPARAM kStatusTextPart = 1;
// WM_CLOSE's lParam to the main window after an accepted VOK_SHUTDOWN: close without asking.
inline constexpr win::LPARAM kCloseWithoutAsking = 1;
// With SingleClient, the registrations taken; the next is refused.
inline constexpr int32_t kSingleClientRegistrations = 2;
// CoreServices::redoConnections()'s summary when every component works.
inline constexpr int32_t kAllComponentsWorking = 0;

// --- Answers.
inline constexpr win::LRESULT kRefused = 0;  // no job, no lock, not registered, not removed
// A synchronous command or a work session asked for by another client than the lock's: the
// register is busy for the asker.
inline constexpr win::LRESULT kBusyForOthers = codes::kRegisterBusy;
inline constexpr win::LRESULT kRegistered = 1;
inline constexpr int32_t kUnlocked = 0;
inline constexpr int32_t kUnlockRefused = 1;
inline constexpr win::LRESULT kShutdownAccepted = 1;
inline constexpr win::LRESULT kDirectIoMayGo = 1;
inline constexpr win::LRESULT kEndSessionAllowed = 1;  // WM_QUERYENDSESSION
// A copy-data record that stands for none of the five requests.
inline constexpr win::LRESULT kCopyDataIgnored = 1;
// VOK_TH_DIRECTIO's result when the box did not take the text: the call layer's failure.
inline constexpr int32_t kDirectIoNotSent = codes::kCallFailed;
// VOK_GETTIMEOUT: NumRetryCmd in the high half, the effective FiscalTimeout in the low half.
inline constexpr unsigned kHalfBits = 16;
inline constexpr uint32_t kHalfMask = 0xFFFFu;

// "%d" of wParam as the log shows it: a signed 16-bit value.
inline int w16(win::WPARAM w) { return static_cast<int16_t>(w); }
inline int l32(win::LPARAM l) { return static_cast<int32_t>(l); }

template <class T>
T* pointerOf(uint64_t v) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(v));
}
inline win::WPARAM wordOf(const void* p) {
  return static_cast<win::WPARAM>(reinterpret_cast<uintptr_t>(p));
}
inline win::LPARAM longOf(const void* p) {
  return static_cast<win::LPARAM>(reinterpret_cast<intptr_t>(p));
}

inline const char* textOf(win::LPARAM l) {
  const char* p = pointerOf<const char>(static_cast<uint64_t>(l));
  return p != nullptr ? p : "";
}

// The log's "Client: %x": the window of a local client, the address of a network one.
inline unsigned clientTag(const jobs::ClientRecord& c) {
  return c.mode == jobs::kModeNetwork ? c.address.sin_addr.s_addr : c.window;
}

// Why a request of a client was refused, in its log line "Client: %x <request> rifiutato: <why>".
namespace refusal {
inline constexpr const char* kNotLockHolder = "non detiene il blocco";
inline constexpr const char* kForeignWindow = "la finestra non appartiene al processo mittente";
inline constexpr const char* kNotRegistered = "client non registrato";
inline constexpr const char* kListFull = "elenco dei client pieno";
inline constexpr const char* kNotJobsClient = "il lavoro appartiene a un altro client";
}  // namespace refusal
void logRefused(const jobs::ClientRecord& client, const char* request, const char* why);

}  // namespace dispatch
}  // namespace vok::core
