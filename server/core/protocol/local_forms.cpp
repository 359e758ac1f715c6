/*
 * Decides which window messages another process may send to the core and turns copy-data records
 * back into requests. Both jobs are driven by constant tables, and whatever is not listed is
 * turned down. A payload is first copied into a bounded, zero-ended buffer, and the number or the
 * command prefix is then read from that copy, not from the sender's bytes.
 */
#include "server/core/protocol/local_forms.h"

#include <cstring>

#include "lib/wire/keywords.h"
#include "lib/wire/messages.h"
#include "platform/text.h"
#include "server/base/jobs/client_record.h"

namespace vok::protocol {
namespace {

using namespace vok::core;

// Client requests that carry only integers when another process sends them.
constexpr win::UINT kIntegerRequests[] = {
    VOK_SENDTOSERVER, VOK_GETFOLDERIN,  VOK_GETFOLDEROUT, VOK_GETDTDFILE,
    VOK_OPENSESSION,  VOK_CLOSESESSION, VOK_REMOVEJOB,    VOK_GETTIMEOUT,
    VOK_SHUTDOWN,     VOK_JOBOUTCOME,   win::WM_COPYDATA,
};

// The log line views a string literal, so views handed out from the table stay valid for the whole
// run.
struct CopyDataForm {
  win::UINT request;
  std::string_view logLine;
};

constexpr CopyDataForm kCopyDataForms[] = {
    {VOK_STARTEXECUTE, "Ricevuto WM_COPYDATA - VOK_STARTEXECUTE"},
    {VOK_LOCK, "Ricevuto WM_COPYDATA - VOK_LOCK"},
    {VOK_UNLOCK, "Ricevuto WM_COPYDATA - VOK_UNLOCK"},
    {VOK_SENDCOMMAND, "Ricevuto WM_COPYDATA - VOK_SENDCOMMAND"},
    {VOK_DIRECTIO, "Ricevuto WM_COPYDATA - VOK_DIRECTIO"},
};

// The value is compared at full width, not narrowed to a message number first, so extra high bits
// match nothing.
const CopyDataForm* copyDataForm(uintptr_t dwData) {
  for (const CopyDataForm& f : kCopyDataForms) {
    if (f.request == dwData) return &f;
  }
  return nullptr;
}

}  // namespace

// Refusal is the default: a new integer request stays blocked until it is added to
// kIntegerRequests. lParam counts just for the two registration messages.
bool acceptedFromOtherProcess(win::UINT msg, win::LPARAM lParam) {
  for (const win::UINT m : kIntegerRequests) {
    if (m == msg) return true;
  }
  // Registration by window (local mode) carries the window; the network form an address.
  if (msg == VOK_REGCLIENT || msg == VOK_UNREGCLIENT) return lParam == jobs::kModeLocal;
  return false;
}

bool localPrefixIsWait(std::string_view prefix) {
  // "WAI" is compared with the first 3 bytes of "WAIT" and matches; "WAITS" is already too long.
  // An empty prefix equals an empty piece and so counts as wait.
  return prefix.size() <= kWaitPrefix.size() && kWaitPrefix.substr(0, prefix.size()) == prefix;
}

std::optional<CopyDataRequest> decodeCopyData(uintptr_t dwData, const void* bytes, uint32_t size) {
  const CopyDataForm* form = copyDataForm(dwData);
  if (form == nullptr) return std::nullopt;
  CopyDataRequest r;
  r.request = form->request;
  r.logLine = form->logLine;
  // A zeroed buffer of 513 bytes takes at most 512: the text always ends.
  char buffer[kCopyDataTextMax + 1] = {};
  if (bytes != nullptr) std::memcpy(buffer, bytes, std::min<size_t>(size, kCopyDataTextMax));
  // The assignment stops at the first NUL, so padding or leftovers behind it are dropped.
  r.text = buffer;
  if (r.request == VOK_UNLOCK) r.number = text::atoi32(r.text);
  if (r.request == VOK_SENDCOMMAND) {
    const size_t semicolon = r.text.find(';');
    r.hasSemicolon = semicolon != std::string::npos;
    if (r.hasSemicolon) {
      // The prefix is a view into r.text, so it must be judged before the erase shifts the text.
      // For "WAIT;OPENDRAWER;1" the semicolon is at 4 and 5 characters go, leaving "OPENDRAWER;1".
      r.synchronous = localPrefixIsWait(std::string_view(r.text).substr(0, semicolon));
      r.text.erase(0, semicolon + 1);
    }
  }
  return r;
}

std::string_view copyDataLogLine(uintptr_t dwData) {
  const CopyDataForm* form = copyDataForm(dwData);
  return form != nullptr ? form->logLine : std::string_view();
}

}  // namespace vok::protocol
