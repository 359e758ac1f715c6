/*
 * Pins the text rules of the network protocol with tables of input and expected result. Datagrams
 * go through parseRequest, which splits a keyword from its argument, and the payload parsers for
 * job answers and commands are then tested on their own with plain text. The last test goes the
 * other way and checks the exact bytes of outgoing replies. The tests share no state, so they can
 * run in any order.
 */
#include "server/core/protocol/datagram.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "lib/wire/keywords.h"
#include "lib/wire/tokens.h"

namespace vok::protocol {
namespace {

// Passes the string's real size, so a NUL inside the text reaches the parser instead of ending the
// input here.
Request parse(const std::string& s) { return parseRequest(s.data(), s.size()); }

TEST(KeywordTable, EveryKeywordHasItsCodeCaseSensitively) {
  struct Case {
    const char* keyword;
    Keyword code;
  };
  const Case cases[] = {
      {"EXIT", Keyword::Exit},
      {"FILE", Keyword::File},
      {"SENDSRV", Keyword::SendSrv},
      {"GETIN", Keyword::GetIn},
      {"GETOUT", Keyword::GetOut},
      {"REGCLIENT", Keyword::RegClient},
      {"UNREGCLIENT", Keyword::UnregClient},
      {"GETDTD", Keyword::GetDtd},
      {"LOCK", Keyword::Lock},
      {"UNLOCK", Keyword::Unlock},
      {"OPENWORK", Keyword::OpenWork},
      {"CLOSEWORK", Keyword::CloseWork},
      {"SENDCOMMAND", Keyword::SendCommand},
      {"DIRECTIO", Keyword::DirectIo},
      {"REMOVEJOB", Keyword::RemoveJob},
      {"CHECKCONN", Keyword::CheckConn},
      {"CHECKSTATUS", Keyword::CheckStatus},
      {"GETTIMEOUT", Keyword::GetTimeout},
      {"GETSERVERINFO", Keyword::GetServerInfo},
      {"SHUTDOWN", Keyword::Shutdown},
      {"CHECKFROMCLIENT", Keyword::CheckFromClient},
      {"exit", Keyword::None},
      {"Lock", Keyword::None},
      {"", Keyword::None},
      {"FILES", Keyword::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lookupKeyword(c.keyword), c.code) << c.keyword;
    // The rejected spellings all share None, whose text is empty, so the way back from code to
    // text holds just for real codes.
    if (c.code != Keyword::None) {
      EXPECT_EQ(keywordText(c.code), c.keyword);
    }
  }
  // The numbers are pinned because the enum jumps from 19 to 29: without its explicit value
  // Shutdown would become 20 and CheckFromClient 21.
  EXPECT_EQ(static_cast<int>(Keyword::Shutdown), 29);
  EXPECT_EQ(static_cast<int>(Keyword::CheckFromClient), 30);
}

TEST(ParseRequest, KeywordAndArgument) {
  Request r = parse("<FILE>vm-job.xml");
  EXPECT_EQ(r.code, Keyword::File);
  EXPECT_EQ(r.keyword, "FILE");
  EXPECT_EQ(r.argument, "vm-job.xml");

  r = parse("<LOCK>");
  EXPECT_EQ(r.code, Keyword::Lock);
  EXPECT_EQ(r.argument, "");

  // The first character is skipped whatever it is; the argument may hold more brackets.
  r = parse("xGETIN>a>b<c");
  EXPECT_EQ(r.code, Keyword::GetIn);
  EXPECT_EQ(r.argument, "a>b<c");
}

TEST(ParseRequest, MalformedDatagramsAreNotRequests) {
  // The last string needs its explicit length of 8 (one NUL, six bytes of "<FILE>", one x). Built
  // without it, the string would be empty and repeat the first case.
  for (const std::string& s :
       {std::string(), std::string("<"), std::string("no bracket"), std::string(">"),
        std::string("<>"), std::string("<UNKNOWN>1"), std::string("\0<FILE>x", 8)}) {
    EXPECT_EQ(parse(s).code, Keyword::None) << s;
  }
  // A null pointer gives None even when the length claims 10 bytes.
  EXPECT_EQ(parseRequest(nullptr, 10).code, Keyword::None);
}

TEST(ParseRequest, KeywordOfMoreThan24CharactersIsNotRecognised) {
  // The keyword text is kept though it is in no table; at 25 characters it comes back empty, not
  // cut to 24.
  EXPECT_EQ(parse("<" + std::string(24, 'A') + ">").keyword, std::string(24, 'A'));
  const Request r = parse("<" + std::string(25, 'A') + ">x");
  EXPECT_EQ(r.code, Keyword::None);
  EXPECT_EQ(r.keyword, "");
}

TEST(ParseRequest, TextIsCutAt256BytesAndAtItsFirstNul) {
  std::string big = "<FILE>" + std::string(1000, 'j');
  Request r = parse(big);
  EXPECT_EQ(r.code, Keyword::File);
  // "<FILE>" takes 6 of the 256 bytes kept, which leaves 250 of the 1000 for the argument.
  EXPECT_EQ(r.argument.size(), kDatagramCapacity - 6);

  // A '>' beyond the kept bytes does not count.
  r = parse("<" + std::string(300, 'A') + ">");
  EXPECT_EQ(r.code, Keyword::None);

  // The 11 bytes are "<FILE>" (6), "ab" (2), the NUL and "cd" (2), so the bytes after the NUL are
  // really handed over and must be dropped.
  r = parse(std::string("<FILE>ab\0cd", 11));
  EXPECT_EQ(r.argument, "ab");
}

TEST(ParseRequest, RandomBytesNeverBreakIt) {
  // The fixed seed gives the same inputs on each run, so a failure can be repeated.
  std::mt19937 rng(1234);
  for (int i = 0; i < 20000; ++i) {
    // Lengths run from 0 to 599, on both sides of the 256 byte cut.
    std::string s(rng() % 600, '\0');
    // At least a quarter of the bytes are forced to '>', so that many inputs close a keyword early
    // enough to get past the first checks. Evenly random bytes would hold one in 256.
    for (char& c : s) c = static_cast<char>(rng() % 4 == 0 ? '>' : rng() & 0xFF);
    const Request r = parse(s);
    EXPECT_LE(r.keyword.size(), kKeywordMax);
    EXPECT_LE(r.argument.size(), kDatagramCapacity);
  }
}

TEST(ParseJobAnswer, NumbersAroundTheFirstHyphen) {
  struct Case {
    const char* text;
    int32_t id;
    int32_t answer;
  };
  // Without a hyphen the whole text is the id and the answer is 0. Text that is no number reads as
  // 0, blanks before a number are skipped, and reading stops at the first character that is no
  // digit.
  const Case cases[] = {{"1234-0", 1234, 0}, {"1234-1", 1234, 1}, {"77", 77, 0},
                        {"", 0, 0},          {"x-y", 0, 0},       {" 12-  3junk", 12, 3}};
  for (const Case& c : cases) {
    const JobAnswer a = parseJobAnswer(c.text);
    EXPECT_EQ(a.jobId, c.id) << c.text;
    EXPECT_EQ(a.answer, c.answer) << c.text;
  }
}

TEST(ParseCommandRequest, PrefixBeforeTheFirstSemicolon) {
  struct Case {
    const char* text;
    bool semicolon;
    bool sync;
    const char* line;
  };
  // Here the prefix must be the whole word in either case: "wait" is synchronous, "WAI" and the
  // empty prefix are not. The local form decides both the other way. Without a semicolon the line
  // stays empty.
  const Case cases[] = {
      {"WAIT;GETFISSTATUS", true, true, "GETFISSTATUS"},
      {"wait;OPENDRAWER;1", true, true, "OPENDRAWER;1"},
      {"NOWAIT;BEEP", true, false, "BEEP"},
      {";BEEP", true, false, "BEEP"},
      {"WAI;BEEP", true, false, "BEEP"},
      {"GETFISSTATUS", false, false, ""},
  };
  for (const Case& c : cases) {
    const CommandRequest r = parseCommandRequest(c.text);
    EXPECT_EQ(r.hasSemicolon, c.semicolon) << c.text;
    EXPECT_EQ(r.synchronous, c.sync) << c.text;
    EXPECT_EQ(r.line, c.line) << c.text;
  }
}

TEST(Tokens, RepliesAndNotices) {
  EXPECT_EQ(tokenNumber(token::kStart, 4711), "<START>4711");
  EXPECT_EQ(tokenNumber(token::kLockSts, 0), "<LOCKSTS>0");
  // The hyphen is the separator and the second number brings its own minus sign, hence two in a
  // row.
  EXPECT_EQ(tokenPair(token::kEnd, 4711, -2), "<END>4711--2");
  EXPECT_EQ(tokenPair(token::kEndCommand, 12, 2006), "<ENDCOMMAND>12-2006");
  EXPECT_EQ(tokenText(token::kExtraInfo, "41"), "<EXTRAINFO>41");
  EXPECT_EQ(tokenText(token::kFolderIn, uncPath("vm", "VOKIN")), "<FOLDERIN>\\\\vm\\VOKIN");
}

}  // namespace
}  // namespace vok::protocol
