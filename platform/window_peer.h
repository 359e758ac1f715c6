// The other process of the window tests and benchmarks (program vok_window_peer): what it does
// with each message, shared by the program and its callers.
//
//   vok_window_peer serve CLASS     a window of CLASS answering the messages below until its
//                                   WM_CLOSE
//   vok_window_peer lock NAME       holds the ProcessMutex NAME until killed
//   vok_window_peer send-as-user UID HWND
//                                   becomes UID, sends kPeerEcho to HWND; exit 0 when refused,
//                                   1 when answered, 3 when it could not become UID
//   vok_window_peer echo-socket PATH
//                                   a bare SOCK_SEQPACKET server: answers each record with 8 bytes
//
// The program ends by itself after kPeerLifetimeSeconds and when its parent dies.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/window.h"

namespace vok::win::peer {

inline constexpr unsigned kPeerLifetimeSeconds = 120;

// Sent: answers wParam * 1000 + lParam.
inline constexpr UINT kPeerEcho = WM_USER + 1;
// Sent: sleeps lParam milliseconds, answers 1.
inline constexpr UINT kPeerBusy = WM_USER + 2;
// Sent: sends kPeerAsked (0, lParam) back to window wParam and answers its result + 1.
inline constexpr UINT kPeerCallBack = WM_USER + 3;
inline constexpr UINT kPeerAsked = WM_USER + 4;
// Posted: records wParam.
inline constexpr UINT kPeerRecord = WM_USER + 5;
// Sent: the number of records when they were 1, 2, 3, ... in order; -1 otherwise.
inline constexpr UINT kPeerReport = WM_USER + 6;
// Sent: posts kPeerAsked (0, lParam) to window wParam and answers whether the post went.
inline constexpr UINT kPeerPostBack = WM_USER + 7;
// Sent: makes one more window of the class (WM_CLOSE destroys it; the program goes on) and
// answers its handle, 0 when it could not.
inline constexpr UINT kPeerNewWindow = WM_USER + 8;
// WM_COPYDATA answers copyDataDigest of what arrived; with kPeerEchoBack in dwData it first sends
// the same bytes back to window wParam (and answers that send's result when it is not the digest).
inline constexpr uintptr_t kPeerEchoBack = 0x10000;

// FNV-1a over the bytes, mixed with the size and dwData.
inline LRESULT copyDataDigest(uintptr_t dwData, const void* data, uint32_t size) {
  uint32_t h = 2166136261u;
  const auto* p = static_cast<const unsigned char*>(data);
  for (uint32_t i = 0; i < size; ++i) h = (h ^ p[i]) * 16777619u;
  h = (h ^ size) * 16777619u;
  h = (h ^ static_cast<uint32_t>(dwData)) * 16777619u;
  return static_cast<LRESULT>(h);
}

}  // namespace vok::win::peer
