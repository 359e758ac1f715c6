/*
 * Checks the gate for messages from other processes and the rebuilding of copy-data requests,
 * without opening a window: the functions under test are called directly with message numbers and
 * raw bytes. The same five requests that the first test refuses as plain messages are the ones the
 * later tests decode from copy-data.
 */
#include "server/core/protocol/local_forms.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lib/wire/messages.h"

namespace vok::protocol {
namespace {

using namespace vok::core;

TEST(LocalForms, OnlyIntegerFormsComeFromAnotherProcess) {
  struct Case {
    win::UINT msg;
    win::LPARAM lp;
    bool accepted;
  };
  // The registration messages appear twice and differ just in lParam: 2 is accepted, 1 is refused.
  // The other refusals depend on the message alone, so even a harmless looking 0 or the plain lock
  // id 5 does not get VOK_UNLOCK through.
  const Case cases[] = {
      {VOK_SENDTOSERVER, 1, true},
      {VOK_GETFOLDERIN, 0, true},
      {VOK_GETFOLDEROUT, 0, true},
      {VOK_GETDTDFILE, 0, true},
      {VOK_REGCLIENT, 2, true},
      {VOK_UNREGCLIENT, 2, true},
      {VOK_OPENSESSION, 0, true},
      {VOK_CLOSESESSION, 0, true},
      {VOK_REMOVEJOB, 0, true},
      {VOK_GETTIMEOUT, 0, true},
      {VOK_SHUTDOWN, 0, true},
      {VOK_JOBOUTCOME, 0, true},
      {win::WM_COPYDATA, 0, true},
      // Addresses of records, texts and result cells; the workers' notices; closing the core.
      {VOK_REGCLIENT, 1, false},
      {VOK_UNREGCLIENT, 1, false},
      {VOK_STARTEXECUTE, 0, false},
      {VOK_LOCK, 0, false},
      {VOK_UNLOCK, 5, false},
      {VOK_SENDCOMMAND, 0, false},
      {VOK_DIRECTIO, 0, false},
      {VOK_TH_ENDTHREAD, 0, false},
      {VOK_TH_EXECUTECMD, 0, false},
      {VOK_TH_ENDDIRECT, 0, false},
      {VOK_USER_GETECRINFO, 0, false},
      {win::WM_CLOSE, 0, false},
      {win::WM_TIMER, 0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(acceptedFromOtherProcess(c.msg, c.lp), c.accepted) << c.msg;
}

TEST(LocalForms, CopyDataRequestsAreRebuilt) {
  // This request is accepted as a plain message, yet it has no copy-data form, so the result is
  // empty.
  EXPECT_FALSE(decodeCopyData(VOK_GETFOLDERIN, "x", 1));
  EXPECT_FALSE(decodeCopyData(0, nullptr, 0));

  // The size of 15 covers "vm-job.xml" (10), the NUL and "junk" (4), which proves that the text
  // ends at the NUL and not at the given size.
  auto r = decodeCopyData(VOK_STARTEXECUTE, "vm-job.xml\0junk", 15);
  // ASSERT leaves the test on failure, so an empty optional is never dereferenced below.
  ASSERT_TRUE(r);
  EXPECT_EQ(r->request, VOK_STARTEXECUTE);
  EXPECT_EQ(r->text, "vm-job.xml");
  EXPECT_EQ(r->logLine, "Ricevuto WM_COPYDATA - VOK_STARTEXECUTE");

  std::string padded = "17";
  // Fills the record up to 32 bytes with NULs, as a sender with a fixed-size buffer would; the id
  // must still read as 17.
  padded.resize(32, '\0');
  r = decodeCopyData(VOK_UNLOCK, padded.data(), static_cast<uint32_t>(padded.size()));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->number, 17);

  // At most 512 bytes are taken.
  const std::string big(2000, 'a');
  r = decodeCopyData(VOK_DIRECTIO, big.data(), static_cast<uint32_t>(big.size()));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->text.size(), kCopyDataTextMax);
  // A null pointer with a claimed size of 100 still yields a request, with empty text, and nothing
  // is read.
  r = decodeCopyData(VOK_LOCK, nullptr, 100);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->text, "");
}

TEST(LocalForms, CommandPrefixComparedOverItsOwnLength) {
  struct Case {
    const char* text;
    bool semicolon;
    bool sync;
    const char* line;
  };
  // Case counts here, so "wait" is not synchronous, while an empty or shortened prefix is. In the
  // last row there is no semicolon and the text is kept whole.
  const Case cases[] = {
      {"WAIT;GETFISSTATUS", true, true, "GETFISSTATUS"},
      {";GETFISSTATUS", true, true, "GETFISSTATUS"},
      {"W;X", true, true, "X"},
      {"WAI;X", true, true, "X"},
      {"wait;X", true, false, "X"},
      {"WAITS;X", true, false, "X"},
      {"NOWAIT;OPENDRAWER;1", true, false, "OPENDRAWER;1"},
      {"GETFISSTATUS", false, false, "GETFISSTATUS"},
  };
  for (const Case& c : cases) {
    const auto r =
        decodeCopyData(VOK_SENDCOMMAND, c.text, static_cast<uint32_t>(std::strlen(c.text)));
    ASSERT_TRUE(r) << c.text;
    EXPECT_EQ(r->hasSemicolon, c.semicolon) << c.text;
    EXPECT_EQ(r->synchronous, c.sync) << c.text;
    EXPECT_EQ(r->text, c.line) << c.text;
  }
}

}  // namespace
}  // namespace vok::protocol
