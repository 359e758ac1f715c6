// The translator through its exported C functions: set-up and release, command files, the
// translation of commands and their parameters, the dictionary, and every failure code.
#include "lib/xmljob/vokxml.h"

#include "lib/cmdfile/vokcmd.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "lib/xmljob/xmljob_fixture.h"

namespace vok::xmljob::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The dictionary is loaded once per process, at the first InitVOKXML, so whatever it is built from
// must be in place before the first test. A global environment is set up ahead of all tests; gtest
// takes ownership of the pointer, so nothing here deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TranslatorEnvironment);

// The pieces are joined without escaping, so a case can put text, comments or broken markup
// straight under the root. No encoding is declared either, which leaves its detection to the
// translator.
std::string ecr(const std::string& holders) { return "<ECR>" + holders + "</ECR>"; }
// CMD is only the usual holder name; the HolderNameIsFree case shows that other names work too.
std::string cmd(const std::string& command) { return "<CMD>" + command + "</CMD>"; }

// ---------------------------------------------------------------------------------------------
// Set-up and release

using TranslatorLifecycleTest = ExchangeFoldersTest;

// A refused call returns before a session is stored. Were one left behind, the proper set-up at
// the end would give 30000 instead of 0.
TEST_F(TranslatorLifecycleTest, RefusesANullListOrACountThatIsNotPositive) {
  struct Case {
    const CommandEntry* list;
    int32_t count;
  };
  // Each case trips one half of the argument check: a null list fails even with a plausible count,
  // and a valid list fails with 0 and with a negative count.
  for (const Case& c :
       {Case{nullptr, 154}, Case{commands_.data(), 0}, Case{commands_.data(), -1}}) {
    EXPECT_EQ(InitVOKXML(c.list, c.count), VOKXML_BAD_ARGUMENTS);
    // Still uninitialised: nothing translates, and a proper set-up succeeds.
    EXPECT_EQ(translate("<CANCEL/>").first, VOKXML_PARSER_UNAVAILABLE);
  }
  EXPECT_EQ(init(), VOKXML_OK);
  EXPECT_EQ(translate("<CANCEL/>"), std::make_pair(VOKXML_OK, std::string("CANCEL")));
}

// The check for an existing session comes before the new list is looked at, so the first list, its
// index and its parsers stay in use.
TEST_F(TranslatorLifecycleTest, ASecondInitReturns30000AndKeepsTheFirstList) {
  ASSERT_EQ(init(), VOKXML_OK);
  // A local record is enough here although a lent list must outlive the library's use: the call is
  // refused, so this one is never kept.
  CommandEntry other{0, "FOO", 0};
  EXPECT_EQ(InitVOKXML(&other, 1), VOKXML_ALREADY_INITIALISED);
  // SALE has seven separators in the fixture's list, and without parameters the line is the name
  // followed by all seven.
  EXPECT_EQ(translate("<SALE/>"), std::make_pair(VOKXML_OK, std::string("SALE;;;;;;;")));
  EXPECT_EQ(translate("<FOO/>").first, VOKXML_UNKNOWN_COMMAND);
}

// Releasing clears the folders and resets the session pointer, and both steps are harmless when
// there is nothing to clear. That is why the call gives 0 before any set-up and twice in a row.
TEST_F(TranslatorLifecycleTest, ReleaseAlwaysSucceedsAndLeavesTheLibraryUninitialised) {
  EXPECT_EQ(ReleaseVOKXML(), VOKXML_OK);  // never initialised
  ASSERT_EQ(init(), VOKXML_OK);
  EXPECT_EQ(ReleaseVOKXML(), VOKXML_OK);
  EXPECT_EQ(ReleaseVOKXML(), VOKXML_OK);

  // The calls below look at two different pieces of state: ParseXML and GetFileOut stop at the
  // initialised flag kept with the folders, TranslateTagToString at the missing session. Release
  // has to clear both.
  const std::string jobFile = job("job.xml", ecr(cmd("<CANCEL/>")));
  EXPECT_EQ(ParseXML(jobFile.c_str(), commandFile().c_str()), VOKXML_PARSER_UNAVAILABLE);
  EXPECT_EQ(translate("<CANCEL/>").first, VOKXML_PARSER_UNAVAILABLE);
  char path[VOKXML_PATH_CAPACITY] = "";
  EXPECT_EQ(GetFileOut(nullptr, path), 0);

  // Set up again: the same dictionary is still there.
  ASSERT_EQ(init(), VOKXML_OK);
  // The dictionary belongs to the process and not to the session, so it survives the release:
  // CONTANTI still becomes 1, and five more separators pad PAYMENT to its six.
  EXPECT_EQ(translate("<PAYMENT><TYPE>CONTANTI</TYPE></PAYMENT>"),
            std::make_pair(VOKXML_OK, std::string("PAYMENT;1;;;;;")));
}

// A name must start with VOK and end with .tmp in any letter case, and be at least 7 characters
// long. VOK.tmp, with nothing in between, is just long enough and goes; VOK1.txt fails on the
// suffix and ABC1.tmp on the prefix.
TEST_F(TranslatorLifecycleTest, InitRemovesTheCommandFilesAnEarlierRunLeft) {
  for (const char* name : {"VOK1A2B.tmp", "vokff.TMP", "VOK.tmp", "VOK1.txt", "ABC1.tmp"}) {
    writeBytes(temp(name), "x");
  }
  // The name matches the pattern, so only the directory check keeps this entry.
  std::filesystem::create_directory(temp("VOKDIR.tmp"));
  // The folder is cleaned before the arguments are checked.
  EXPECT_EQ(InitVOKXML(nullptr, 0), VOKXML_BAD_ARGUMENTS);

  // Directory iteration has no defined order, so the names are gathered in a set before they are
  // compared.
  std::set<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(temp(""))) {
    left.insert(entry.path().filename().string());
  }
  EXPECT_EQ(left, (std::set<std::string>{"ABC1.tmp", "VOK1.txt", "VOKDIR.tmp"}));
}

// Cleaning asks for removal only if the file is unused, so an open handle decides whether the same
// file survives a set-up.
TEST_F(TranslatorLifecycleTest, InitLeavesACommandFileThatAJobHasOpen) {
  writeBytes(temp("VOKAAAA.tmp"), "CONFIG;1\r\nCANCEL\r\n");
  void* handle = nullptr;
  ASSERT_EQ(OpenCmdFile(&handle, temp("VOKAAAA.tmp").c_str(), CMDFILE_READ), 1);
  ASSERT_EQ(init(), VOKXML_OK);
  EXPECT_TRUE(std::filesystem::exists(temp("VOKAAAA.tmp"))) << "a running job's command file";
  // The release is needed before the second set-up: while a session exists InitVOKXML returns
  // 30000 before it reaches the cleaning, and the file would stay for the wrong reason.
  ASSERT_EQ(ReleaseVOKXML(), VOKXML_OK);
  EXPECT_NE(CloseCmdFile(&handle), 0);
  ASSERT_EQ(init(), VOKXML_OK);
  EXPECT_FALSE(std::filesystem::exists(temp("VOKAAAA.tmp"))) << "once closed it is a leftover";
}

// The file is created by the call itself, not just named, so the caller gets a path that already
// exists and that a later call will not hand out again while it is there.
TEST_F(TranslatorLifecycleTest, GetFileOutMakesNewEmptyFilesInTemp) {
  ASSERT_EQ(init(), VOKXML_OK);
  std::set<std::string> made;
  for (int i = 0; i < 5; ++i) {
    char path[VOKXML_PATH_CAPACITY];
    ASSERT_EQ(GetFileOut("ignored", path), 1);
    const std::filesystem::path file(path);
    // Taking parent_path on both sides drops a trailing slash, so the two spellings of the folder
    // compare equal.
    EXPECT_EQ(file.parent_path(), std::filesystem::path(temp("")).parent_path());
    // regex_match must cover the whole name: VOK, exactly four upper-case hexadecimal digits, then
    // .tmp.
    EXPECT_TRUE(std::regex_match(file.filename().string(), std::regex("VOK[0-9A-F]{4}\\.tmp")))
        << path;
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
    // A path handed out twice would be stored once and leave fewer than five entries.
    made.insert(path);
  }
  EXPECT_EQ(made.size(), 5u);
  // A null destination is refused before a file is made, so the call leaves nothing behind in
  // TEMP.
  EXPECT_EQ(GetFileOut(nullptr, nullptr), 0);
}

// Set-up does not need the folder to exist: cleaning finds nothing to list and InitVOKXML still
// gives 0. The missing folder shows only when a file has to be made in it.
TEST_F(TranslatorLifecycleTest, GetFileOutFailsWithoutATempFolder) {
  std::filesystem::remove(temp(""));
  ASSERT_EQ(init(), VOKXML_OK);
  char path[VOKXML_PATH_CAPACITY] = "";
  EXPECT_EQ(GetFileOut(nullptr, path), 0);
}

// With an empty IORoot both folder names stay empty. Cleaning and file making return at once on an
// empty name, so no path relative to the current directory is ever tried.
TEST_F(TranslatorLifecycleTest, WithoutIORootThereIsNoTempFolder) {
  ASSERT_TRUE(reg::writeText(kIoFolderKey, "IORoot", ""));
  ASSERT_EQ(init(), VOKXML_OK);
  char path[VOKXML_PATH_CAPACITY] = "";
  EXPECT_EQ(GetFileOut(nullptr, path), 0);
  // Translation works all the same; a job that does not load has nowhere for its report.
  EXPECT_EQ(translate("<CANCEL/>").first, VOKXML_OK);
  const std::string jobFile = job("job.xml", "<ECR>");
  // The command file path comes from the test and not from GetFileOut, so the job gets as far as
  // the parser. The code stays 30005 and does not turn into 30003, although no report is written.
  EXPECT_EQ(ParseXML(jobFile.c_str(), commandFile().c_str()), VOKXML_NOT_WELL_FORMED);
  EXPECT_TRUE(std::filesystem::is_empty(out("")));
}

// The last component alone has 127 characters, so the whole value is over the limit whatever the
// length of the fixture's root.
TEST_F(TranslatorLifecycleTest, AnIORootLongerThan127CharactersIsNotRead) {
  const std::string longRoot = ioRoot() + "/" + std::string(127, 'x');
  // TEMP really exists under the long root. GetFileOut can then fail only because the value was
  // read as empty, not because the folder is missing.
  ASSERT_TRUE(std::filesystem::create_directories(longRoot + "/TEMP"));
  ASSERT_TRUE(reg::writeText(kIoFolderKey, "IORoot", longRoot));
  ASSERT_EQ(init(), VOKXML_OK);
  char path[VOKXML_PATH_CAPACITY] = "";
  EXPECT_EQ(GetFileOut(nullptr, path), 0);
  EXPECT_TRUE(std::filesystem::is_empty(longRoot + "/TEMP"));
}

// ---------------------------------------------------------------------------------------------
// One command: the translation steps

struct LineCase {
  // Also becomes the suffix of the test's name, so it must be unique within the suite and use only
  // characters gtest accepts there.
  const char* name;
  // Passed on as raw bytes with no encoding stated, so a byte such as \x80 is read as CP1252.
  std::string fragment;
  // The complete line, including the separators that pad it.
  std::string line;
};

// gtest finds this by argument lookup and uses it when it prints a parameter; without it the
// struct would be shown as a dump of its bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

// TranslatorTest is not a parameterised fixture, so the parameter access is added through
// WithParamInterface. TestWithParam would bring in a second ::testing::Test base.
class CommandLineTest : public TranslatorTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(CommandLineTest, TranslatesTheFragmentIntoItsLine) {
  EXPECT_EQ(translate(GetParam().fragment), std::make_pair(VOKXML_OK, GetParam().line));
}

// Longer than both the 512-character cut of a value and the 556-byte line, so one constant serves
// the cases for either limit.
const std::string kLong600(600, 'a');

// Padding counts parameters, not semicolons. SHOWOPERATOR has two separators: 'a;b' is one
// parameter, so one separator precedes it, one pads, and the one inside the value makes three in
// SHOWOPERATOR;A;B;. An empty value becomes one blank, except in PRESETTING. The cut to 512 comes
// before the apostrophes are looked at: an opening apostrophe and 600 letters keep the apostrophe
// and 511 letters, and with the closing one gone the first is not removed.
INSTANTIATE_TEST_SUITE_P(
    Steps, CommandLineTest,
    ::testing::Values(
        LineCase{"NameInLowerCase", "<sale><d>Pane</d><a>150</a><r>1</r></sale>",
                 "SALE;PANE;150;1;;;;"},
        LineCase{"PaddedToTheSeparators", "<PAYMENT><A>100</A><D>Contati</D></PAYMENT>",
                 "PAYMENT;100;CONTATI;;;;"},
        LineCase{"NoParameters", "<CANCEL/>", "CANCEL"},
        LineCase{"EntryZeroIsNotPadded", "<CONFIG><A>1</A></CONFIG>", "CONFIG;1"},
        LineCase{"EmptyValueIsOneBlank", "<SHOWOPERATOR><L1></L1><L2>x</L2></SHOWOPERATOR>",
                 "SHOWOPERATOR; ;X"},
        LineCase{"EmptyValueStaysEmptyInPresetting", "<presetting><A></A><B>1</B></presetting>",
                 "PRESETTING;;1;;;;;"},
        LineCase{"ApostrophesOnlyAreOneBlank", "<SHOWOPERATOR><L1>''</L1><L2>'</L2></SHOWOPERATOR>",
                 "SHOWOPERATOR; ; "},
        LineCase{"EnclosingApostrophesRemoved", "<PRINT><T>'don't'</T></PRINT>", "PRINT;DON'T;;"},
        LineCase{"SemicolonInApostrophesSplitsTheField",
                 "<SHOWOPERATOR><L1>'a;b'</L1></SHOWOPERATOR>", "SHOWOPERATOR;A;B;"},
        LineCase{"DateReportSlashesRemoved",
                 "<DATEREPORT><F>01/02/2009</F><T>28/02/2009</T></DATEREPORT>",
                 "DATEREPORT;01022009;28022009;"},
        LineCase{"DateReportInLowerCase",
                 "<datereport><f>01/02/2009</f><t>28/02/2009</t></datereport>",
                 "DATEREPORT;01022009;28022009;"},
        LineCase{"DictionaryConstant", "<PAYMENT><A>100</A><TYPE>CONTANTI</TYPE></PAYMENT>",
                 "PAYMENT;100;1;;;;"},
        LineCase{"DictionaryNamesInAnyCase", "<payment><a>100</a><type>ASSEGNO</type></payment>",
                 "PAYMENT;100;2;;;;"},
        LineCase{"DictionaryNegativeNumber", "<OPENDRAWER><DRAWER>Secondo</DRAWER></OPENDRAWER>",
                 "OPENDRAWER;-2;"},
        LineCase{"DictionaryOnlyForItsCommand", "<SALE><TYPE>contanti</TYPE></SALE>",
                 "SALE;CONTANTI;;;;;;"},
        LineCase{"CdataIsText", "<PRINT><T><![CDATA[a<b>]]></T></PRINT>", "PRINT;A<B>;;"},
        LineCase{"NestedTextConcatenated", "<PRINT><T>a<b>b</b>c</T></PRINT>", "PRINT;ABC;;"},
        LineCase{"TextNodeIsAParameter", "<PRINT>testo</PRINT>", "PRINT;TESTO;;"},
        LineCase{"CommentIsAParameter", "<SHOWOPERATOR><!--riga--><L>x</L></SHOWOPERATOR>",
                 "SHOWOPERATOR;RIGA;X"},
        LineCase{"IndentationIsNoParameter",
                 "<SHOWOPERATOR>\n  <L1>x</L1>\n  <L2>y</L2>\n</SHOWOPERATOR>", "SHOWOPERATOR;X;Y"},
        LineCase{"BlankOnlyValueIsEmpty", "<SHOWOPERATOR><L1>   </L1></SHOWOPERATOR>",
                 "SHOWOPERATOR; ;"},
        LineCase{"InnerBlanksKept", "<SHOWOPERATOR><L1> a b </L1></SHOWOPERATOR>",
                 "SHOWOPERATOR; A B ;"},
        LineCase{"LineBreaksInAValueBecomeBlanks", "<PRINT><T>a&#13;&#10;CANCEL</T></PRINT>",
                 "PRINT;A  CANCEL;;"},
        LineCase{"AdjacentCdataIsOneParameter", "<PRINT><![CDATA[a]]><![CDATA[b]]></PRINT>",
                 "PRINT;AB;;"},
        LineCase{"ReferencesJoinTheText", "<PRINT>a&amp;b&#65;c</PRINT>", "PRINT;A&BAC;;"},
        LineCase{"CommentEndsAText", "<SHOWOPERATOR>x<!--c--></SHOWOPERATOR>", "SHOWOPERATOR;X;C"},
        LineCase{"InstructionIsAParameter", "<SHOWOPERATOR><?p d?><L>x</L></SHOWOPERATOR>",
                 "SHOWOPERATOR;D;X"},
        LineCase{"AttributesAreNotRead", "<PRINT how='x'><T a='1'>t</T></PRINT>", "PRINT;T;;"},
        LineCase{"ValueCutTo512", "<PRINT><T>" + kLong600 + "</T></PRINT>",
                 "PRINT;" + std::string(512, 'A') + ";;"},
        LineCase{"CutBeforeTheApostrophesAreLooked", "<PRINT><T>'" + kLong600 + "'</T></PRINT>",
                 "PRINT;'" + std::string(511, 'A') + ";;"},
        LineCase{"EuroBecomesCp858", "<PRINT><T>\x80 5</T></PRINT>", "PRINT;\xD5 5;;"},
        LineCase{"OnlyAsciiLettersUpperCased", "<PRINT><T>citt\xE0</T></PRINT>",
                 "PRINT;CITT\xE0;;"}),
    [](const ::testing::TestParamInfo<LineCase>& param) { return std::string(param.param.name); });

// Holds no expected line, because the destination is written only when the code is 0.
struct FailureCase {
  const char* name;
  std::string fragment;
  int32_t code;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class CommandFailureTest : public TranslatorTest,
                           public ::testing::WithParamInterface<FailureCase> {};

// Only the code is compared; the text half of the pair means nothing after a failure.
TEST_P(CommandFailureTest, ReturnsTheFailureCode) {
  EXPECT_EQ(translate(GetParam().fragment).first, GetParam().code);
}

// Parameter names match the dictionary in any case but constants do not: CONTANTI gives 1,
// contanti gives 30008. An empty fragment is 30006 and not 30007, since it parses but leaves the
// holder without a command. In the last case each value is cut to 512, and 4 letters, 7 separators
// and 1024 characters make 1035, over the 556 bytes. CANCEL has no separators, so a single
// parameter is already too many.
INSTANTIATE_TEST_SUITE_P(
    Failures, CommandFailureTest,
    ::testing::Values(
        FailureCase{"UnknownCommand", "<NOSUCH/>", VOKXML_UNKNOWN_COMMAND},
        FailureCase{"NameWithTrailingText", "<SALEX/>", VOKXML_UNKNOWN_COMMAND},
        FailureCase{"TextInsteadOfACommand", "vendita", VOKXML_UNKNOWN_COMMAND},
        FailureCase{"PrefixedName", "<x:SALE xmlns:x='urn:x'/>", VOKXML_UNKNOWN_COMMAND},
        FailureCase{"ConstantInWrongCase", "<PAYMENT><A>1</A><TYPE>contanti</TYPE></PAYMENT>",
                    VOKXML_BAD_CONSTANT},
        FailureCase{"ConstantNotInTheDictionary", "<PAYMENT><TYPE>BONIFICO</TYPE></PAYMENT>",
                    VOKXML_BAD_CONSTANT},
        FailureCase{"EmptyConstant", "<PAYMENT><TYPE/></PAYMENT>", VOKXML_BAD_CONSTANT},
        FailureCase{"DateOfSevenDigits",
                    "<DATEREPORT><F>1/02/2009</F><T>28/02/2009</T></DATEREPORT>",
                    VOKXML_BAD_CONSTANT},
        FailureCase{"DateMissing", "<DATEREPORT><F>01022009</F></DATEREPORT>", VOKXML_BAD_CONSTANT},
        FailureCase{"MoreParametersThanSeparators", "<CANCEL><X>1</X></CANCEL>",
                    VOKXML_BAD_CONSTANT},
        FailureCase{"MoreParametersThanEntryZeroHas", "<CONFIG><A/><B/><C/></CONFIG>",
                    VOKXML_BAD_CONSTANT},
        FailureCase{"NotWellFormed", "<SALE><D>x</SALE>", VOKXML_NO_DOCUMENT_ELEMENT},
        FailureCase{"ClosesTheWrapper", "<SALE/></CMD></ECR><ECR>", VOKXML_NO_DOCUMENT_ELEMENT},
        FailureCase{"DoctypeInside", "<!DOCTYPE x [<!ENTITY a 'b'>]><SALE/>",
                    VOKXML_NO_DOCUMENT_ELEMENT},
        FailureCase{"NoCommand", "", VOKXML_TREE_FAILED},
        FailureCase{"LineLongerThanTheDestination",
                    "<SALE><D>" + kLong600 + "</D><E>" + kLong600 + "</E></SALE>",
                    VOKXML_TREE_FAILED}),
    [](const ::testing::TestParamInfo<FailureCase>& param) {
      // Replaces gtest's default numeric suffix, so a failing case can be found and filtered by
      // its name.
      return std::string(param.param.name);
    });

// Both pointers are checked before the session is looked up, the fragment first, and each has its
// own code.
TEST_F(TranslatorTest, FragmentNullArgumentsAreRefused) {
  char destination[VOKXML_LINE_CAPACITY];
  EXPECT_EQ(TranslateTagToString(nullptr, destination), VOKXML_NO_DOCUMENT_ELEMENT);
  EXPECT_EQ(TranslateTagToString("<CANCEL/>", nullptr), VOKXML_TREE_FAILED);
}

// ParseXML sets the counter to 0 and it rises as each holder is started, so the failing second
// holder leaves it at 2. A fragment is translated without the counter, whether it succeeds or
// fails, so a caller can still ask where the last job stopped.
TEST_F(TranslatorTest, FragmentDoesNotTouchTheNodeCounter) {
  const std::string jobFile = job("job.xml", ecr(cmd("<CANCEL/>") + cmd("<NOSUCH/>")));
  ASSERT_EQ(ParseXML(jobFile.c_str(), commandFile().c_str()), VOKXML_UNKNOWN_COMMAND);
  ASSERT_EQ(GetParseNodeError(), 2);
  EXPECT_EQ(translate("<SALE/>").first, VOKXML_OK);
  EXPECT_EQ(translate("<NOSUCH/>").first, VOKXML_UNKNOWN_COMMAND);
  EXPECT_EQ(GetParseNodeError(), 2);
}

// ---------------------------------------------------------------------------------------------
// Job files

// The local date as the header writes it, checked against the clock on both sides of the call.
bool isToday(const std::string& ddmmyyyy, std::time_t before, std::time_t after) {
  // Either day is accepted because midnight may pass during the call: a job started at 23:59:59
  // can carry the old date or the new one.
  for (std::time_t t : {before, after}) {
    std::tm local{};
    localtime_r(&t, &local);
    // A date such as 28-02-2009 takes 10 characters and the terminating NUL, so 16 are enough.
    char text[16];
    std::strftime(text, sizeof text, "%d-%m-%Y", &local);
    if (ddmmyyyy == text) return true;
  }
  return false;
}

// The job names a DTD that the test never creates, and it still loads because document type
// definitions are not read. The line breaks and indentation between holders must not be counted
// either, or the counter would end above 3.
TEST_F(TranslatorTest, WritesTheHeaderConfigurationAndOneLinePerHolder) {
  const std::string jobFile =
      job("PC01-job.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
          "<?xml-stylesheet type=\"text/xsl\" href=\"vok.xsl\"?>\n"
          "<!DOCTYPE ECR SYSTEM \"vok.dtd\">\n"
          "<ECR>\n"
          "  <CMD><SALE><DES>Pane</DES><AMOUNT>150</AMOUNT><DEP>1</DEP></SALE></CMD>\n"
          "  <CMD><PAYMENT><AMOUNT>150</AMOUNT><TYPE>CONTANTI</TYPE></PAYMENT></CMD>\n"
          "  <CMD><FISCALCLOSE/></CMD>\n"
          "</ECR>\n");
  // Taken on both sides of the call so that the date in the header can be checked against the two.
  const std::time_t before = std::time(nullptr);
  ASSERT_EQ(ParseXML(jobFile.c_str(), commandFile().c_str()), VOKXML_OK);
  const std::time_t after = std::time(nullptr);
  EXPECT_EQ(GetParseNodeError(), 3);

  const std::string bytes = readBytes(commandFile());
  ASSERT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  const std::vector<std::string> lines = splitCrLf(bytes);
  // Five comment lines, the configuration line and one line for each of the three holders.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], std::string(95, ';'));
  EXPECT_EQ(lines[1], ";File di scambio generato dalla procedura VEZUD - XML Parsing");
  EXPECT_EQ(lines[2], ";File di Origine: " + commandFile());
  // The label fills exactly 18 characters, so the text from offset 18 on is the date alone.
  ASSERT_EQ(lines[3].substr(0, 18), ";Creato il      : ");
  EXPECT_TRUE(isToday(lines[3].substr(18), before, after)) << lines[3];
  EXPECT_EQ(lines[4], std::string(95, ';'));
  // The name in this line is that of entry 0 of the command list, copied when the library was set
  // up.
  EXPECT_EQ(lines[5], "CONFIG;1");
  EXPECT_EQ(lines[6], "SALE;PANE;150;1;;;;");
  EXPECT_EQ(lines[7], "PAYMENT;150;1;;;;");
  EXPECT_EQ(lines[8], "FISCALCLOSE");
}

TEST_F(TranslatorTest, TruncatesAnExistingCommandFile) {
  // Far longer than the new content, so a file that was overwritten but not truncated would keep a
  // visible tail of the old bytes.
  writeBytes(commandFile(), std::string(10000, 'x'));
  const std::string jobFile = job("job.xml", ecr(cmd("<CANCEL/>")));
  ASSERT_EQ(ParseXML(jobFile.c_str(), commandFile().c_str()), VOKXML_OK);
  EXPECT_THAT(commandLines(commandFile()), ElementsAre("CANCEL"));
  // Nothing of the old bytes is left (a single 'x' may stand in the random temp path).
  EXPECT_EQ(readBytes(commandFile()).find("xxxx"), std::string::npos);
}

// The text as UTF-16LE with its byte order mark (the text holds code points below U+0100).
std::string utf16le(const std::string& latin1) {
  // FF FE is the byte order mark of little-endian UTF-16.
  std::string out = "\xFF\xFE";
  // Below U+0100 the Latin-1 byte is the low half of the code unit and the high half is zero: E
  // becomes 45 00, and the byte E0 becomes E0 00.
  for (char c : latin1) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

// The declaration the client's header opens a job with (it names no encoding).
constexpr const char* kClientHeader =
    "<?xml version=\"1.0\" standalone=\"no\"?>\r\n<?xml:stylesheet type=\"text/xsl\"?>\r\n"
    "<!DOCTYPE ECR SYSTEM \"VOKJob.dtd\">\r\n";

// A lone C8 followed by a blank is not valid UTF-8, so an undeclared job with it is read as
// CP1252. The euro is the exception in the output: it is written as D5, its CP858 place, whether
// it came as 80, as E2 82 AC or as &#8364;. The Greek omega has no place in the output and becomes
// a question mark.
TEST_F(TranslatorTest, TextIsWrittenInCp1252WhateverTheJobEncoding) {
  struct Case {
    const char* name;
    std::string job;
    std::string line;
  };
  // A job that states no encoding is UTF-8 when it is well-formed UTF-8, else CP1252; one that
  // states its encoding is read in it.
  const std::vector<Case> cases = {
      {"Cp1252WithoutDeclaration", ecr(cmd("<PRINT><T>CAFF\xC8 \x80 2</T></PRINT>")),
       "PRINT;CAFF\xC8 \xD5 2;;"},
      {"Cp1252BehindTheClientHeader",
       kClientHeader + ecr(cmd("<SALE><D>CAFF\xC8</D><A>120</A><R>1</R></SALE>")),
       "SALE;CAFF\xC8;120;1;;;;"},
      // The bytes CP1252 leaves undefined are kept as they are.
      {"Cp1252UndefinedBytes",
       ecr(cmd("<PRINT><T>a\x81"
               "b\x9D</T></PRINT>")),
       "PRINT;A\x81"
       "B\x9D;;"},
      // An overlong form is no UTF-8: "\xC0\x80" is CP1252 for an A with grave and the euro.
      {"OverlongIsCp1252", ecr(cmd("<PRINT><T>\xC0\x80</T></PRINT>")), "PRINT;\xC0\xD5;;"},
      {"Utf16WithItsMark", utf16le(ecr(cmd("<PRINT><T>citt\xE0</T></PRINT>"))), "PRINT;CITT\xE0;;"},
      {"Utf8", ecr(cmd("<PRINT><T>\xE2\x82\xAC citt\xC3\xA0 \xCE\xA9</T></PRINT>")),
       "PRINT;\xD5 CITT\xE0 ?;;"},
      {"Latin1",
       "<?xml version='1.0' encoding='ISO-8859-1'?>" + ecr(cmd("<PRINT><T>citt\xE0</T></PRINT>")),
       "PRINT;CITT\xE0;;"},
      {"Cp1252",
       "<?xml version='1.0' encoding='windows-1252'?>" + ecr(cmd("<PRINT><T>\x80 5</T></PRINT>")),
       "PRINT;\xD5 5;;"},
      {"CharacterReference", ecr(cmd("<PRINT><T>&#8364;&amp;&lt;</T></PRINT>")), "PRINT;\xD5&<;;"},
  };
  for (const Case& c : cases) {
    const std::string jobFile = job("job.xml", c.job);
    // An assertion here ends the loop at the first job that does not load, as its command lines
    // would say nothing; the streamed name tells which one it was.
    ASSERT_EQ(ParseXML(jobFile.c_str(), commandFile().c_str()), VOKXML_OK) << c.name;
    EXPECT_THAT(commandLines(commandFile()), ElementsAre(c.line)) << c.name;
  }
}

struct JobCase {
  const char* name;
  std::string job;
  int32_t code;
  int32_t holder;  // GetParseNodeError afterwards
  // The lines after the header and the configuration line, up to the failure if there is one.
  std::vector<std::string> lines;
};

void PrintTo(const JobCase& c, std::ostream* os) { *os << c.name; }

class JobTest : public TranslatorTest, public ::testing::WithParamInterface<JobCase> {};

// A failure does not undo what was written: the lines of earlier holders stay in the command file,
// and the counter names the holder that stopped the job.
TEST_P(JobTest, TranslatesUpToTheFirstFailure) {
  const JobCase& c = GetParam();
  const std::string jobFile = job("job.xml", c.job);
  EXPECT_EQ(ParseXML(jobFile.c_str(), commandFile().c_str()), c.code);
  EXPECT_EQ(GetParseNodeError(), c.holder);
  const std::vector<std::string> all = splitCrLf(readBytes(commandFile()));
  // Guards the index 5 below. The header is written before the job is parsed, so even a job with a
  // wrong root must reach six lines.
  ASSERT_GE(all.size(), 6u);
  EXPECT_EQ(all[5], "CONFIG;1");
  EXPECT_EQ(commandLines(commandFile()), c.lines);
}

// The counter includes the holder that fails: after one good CANCEL, an empty CMD gives 30006 with
// 2. Comments, instructions and text under the root count as holders without a command, while
// whitespace between holders is skipped. Only a holder's first command is used, so the SALE after
// CANCEL gives no line. In BadConstant the third holder is never reached, which leaves SUBTOTAL
// alone.
INSTANTIATE_TEST_SUITE_P(
    Jobs, JobTest,
    ::testing::Values(
        JobCase{"RootInLowerCase", "<ecr><CMD><CANCEL/></CMD></ecr>", VOKXML_OK, 1, {"CANCEL"}},
        JobCase{"HolderNameIsFree",
                "<ECR><X><CANCEL/></X><Y><SUBTOTAL/></Y></ECR>",
                VOKXML_OK,
                2,
                {"CANCEL", "SUBTOTAL"}},
        JobCase{
            "OnlyTheFirstChildOfAHolder", ecr(cmd("<CANCEL/><SALE/>")), VOKXML_OK, 1, {"CANCEL"}},
        JobCase{"EmptyRoot", "<ECR/>", VOKXML_OK, 0, {}},
        JobCase{"RootNotEcr", "<JOB><CMD><CANCEL/></CMD></JOB>", VOKXML_NOT_ECR, 0, {}},
        JobCase{"RootWithPrefix",
                "<x:ECR xmlns:x='urn:x'><CMD><CANCEL/></CMD></x:ECR>",
                VOKXML_NOT_ECR,
                0,
                {}},
        JobCase{"HolderWithoutCommand",
                ecr(cmd("<CANCEL/>") + "<CMD/>"),
                VOKXML_TREE_FAILED,
                2,
                {"CANCEL"}},
        JobCase{"HolderWithBlanksOnly", ecr(cmd("  \n ")), VOKXML_TREE_FAILED, 1, {}},
        JobCase{"CommentUnderTheRoot",
                ecr(cmd("<CANCEL/>") + "<!-- nota -->"),
                VOKXML_TREE_FAILED,
                2,
                {"CANCEL"}},
        JobCase{"ProcessingInstructionUnderTheRoot", ecr("<?nota x?>"), VOKXML_TREE_FAILED, 1, {}},
        JobCase{"TextUnderTheRoot", ecr("testo"), VOKXML_TREE_FAILED, 1, {}},
        JobCase{"IndentationIsNoHolder",
                "<ECR>\n  <CMD><CANCEL/></CMD>\n  <CMD>\n    <NOSUCH/>\n  </CMD>\n</ECR>",
                VOKXML_UNKNOWN_COMMAND,
                2,
                {"CANCEL"}},
        JobCase{"BadConstant",
                ecr(cmd("<SUBTOTAL/>") + cmd("<PAYMENT><TYPE>BONIFICO</TYPE></PAYMENT>") +
                    cmd("<CANCEL/>")),
                VOKXML_BAD_CONSTANT,
                2,
                {"SUBTOTAL"}},
        JobCase{"BadDate",
                ecr(cmd("<DATEREPORT><F>010209</F><T>28022009</T></DATEREPORT>")),
                VOKXML_BAD_CONSTANT,
                1,
                {}}),
    [](const ::testing::TestParamInfo<JobCase>& param) { return std::string(param.param.name); });

// The job is opened before the command file is created. With the steps swapped, a missing job
// would leave an empty command file or truncate an existing one.
TEST_F(TranslatorTest, JobFileThatCannotBeReadGives30002AndNoCommandFile) {
  // A directory has a valid path but is no job file, so it must give the same code as a missing
  // one.
  std::filesystem::create_directory(in("folder.xml"));
  for (const std::string& jobFile : {in("missing.xml"), in("folder.xml")}) {
    EXPECT_EQ(ParseXML(jobFile.c_str(), commandFile().c_str()), VOKXML_JOB_UNREADABLE);
    EXPECT_FALSE(std::filesystem::exists(commandFile()));
  }
  EXPECT_EQ(ParseXML(nullptr, commandFile().c_str()), VOKXML_JOB_UNREADABLE);
}

// The job itself is good, so the code can only come from the second step. The three paths fail in
// different ways: a missing parent folder, a path that is a folder, and a null pointer.
TEST_F(TranslatorTest, CommandFileThatCannotBeCreatedGives30003) {
  const std::string jobFile = job("job.xml", ecr(cmd("<CANCEL/>")));
  EXPECT_EQ(ParseXML(jobFile.c_str(), temp("missing/VOK1.tmp").c_str()),
            VOKXML_COMMAND_FILE_FAILED);
  EXPECT_EQ(ParseXML(jobFile.c_str(), temp("").c_str()), VOKXML_COMMAND_FILE_FAILED);
  EXPECT_EQ(ParseXML(jobFile.c_str(), nullptr), VOKXML_COMMAND_FILE_FAILED);
}

// The report's lines, each checked; the last one's position and reason returned.
struct ReportLine {
  std::string line;
  std::string column;
  std::string reason;
};

// Uses EXPECT and early returns because gtest's ASSERT macros work only in functions returning
// void. When the layout is wrong the result is empty, so the caller's own checks on it fail as
// well.
ReportLine checkReport(const std::string& path, const std::string& jobFile) {
  const std::string bytes = readBytes(path);
  // Below two bytes the subtraction would wrap around and substr would throw, so a short or
  // missing report is compared from its start.
  EXPECT_EQ(bytes.substr(bytes.size() < 2 ? 0 : bytes.size() - 2), "\r\n");
  const std::vector<std::string> lines = splitCrLf(bytes);
  EXPECT_EQ(lines.size(), 6u) << bytes;
  if (lines.size() != 6) return {};
  EXPECT_EQ(lines[0], std::string(73, '/'));
  EXPECT_EQ(lines[1], "//VOK Manager - Output file");
  EXPECT_EQ(lines[2], "//File Source: " + jobFile);
  EXPECT_TRUE(
      std::regex_match(lines[3], std::regex(R"(//Created    : \d\d-\d\d-\d{4} , h\. \d\d\.\d\d)")))
      << lines[3];
  EXPECT_EQ(lines[4], std::string(73, '/'));
  std::smatch m;
  // Numbers have at least two digits but may have more: 3 is 03, while 120 stays as it is.
  EXPECT_TRUE(std::regex_match(lines[5], m, std::regex(R"(XML\[(\d{2,}) , (\d{2,})\]: (.+))")))
      << lines[5];
  // A match has four parts, the whole line and three groups. Without a match the count is 0, and
  // reading m[1] to m[3] would give only empty text.
  if (m.size() != 4) return {};
  return {m[1], m[2], m[3]};
}

TEST_F(TranslatorTest, JobThatIsNotXmlGives30005AndTheReportWhereItsOutputGoes) {
  const std::string jobFile = job("PC01-job.xml", "<ECR>\n<CMD>\n  <SALE></CMD>\n</ECR>\n");
  EXPECT_EQ(ParseXML(jobFile.c_str(), commandFile().c_str()), VOKXML_NOT_WELL_FORMED);
  const ReportLine report = checkReport(out("PC01-job.out"), jobFile);
  EXPECT_EQ(report.line, "03");
  EXPECT_THAT(report.reason, ::testing::HasSubstr("SALE"));
  // Only the header and the configuration line were written.
  EXPECT_EQ(splitCrLf(readBytes(commandFile())).size(), 6u);
  // ParseXML resets the counter before parsing, and a job that does not load never starts a
  // holder.
  EXPECT_EQ(GetParseNodeError(), 0);
}

// The name is cut at its first dot, not the last: a.b.xml gives a.out. A name without a dot is
// kept whole and gets .out, and the letter case of the extension makes no difference.
TEST_F(TranslatorTest, ReportIsNamedAfterTheJobFileName) {
  struct Case {
    const char* job;
    const char* report;
  };
  for (const Case& c : {Case{"PC01-job", "PC01-job.out"}, Case{"a.b.xml", "a.out"},
                        Case{"IN-job.XML", "IN-job.out"}}) {
    const std::string jobFile = job(c.job, "not xml at all");
    EXPECT_EQ(ParseXML(jobFile.c_str(), commandFile().c_str()), VOKXML_NOT_WELL_FORMED);
    EXPECT_EQ(checkReport(out(c.report), jobFile).line, "01") << c.job;
  }
}

// Where a job states UTF-8, by declaration or by byte order mark, there is no falling back to
// CP1252, so the same E0 bytes that load undeclared are an error here. &nbsp; fails because XML
// itself predefines only five entities and this is not one of them.
TEST_F(TranslatorTest, MalformedJobsGive30005WithAReport) {
  struct Case {
    const char* name;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"Empty", ""},
      {"Truncated", "<ECR><CMD><SALE><D>Pane</D>"},
      {"TwoRoots", "<ECR/><ECR/>"},
      // Read as it says, so bytes that are no UTF-8 do not load.
      {"DeclaredUtf8ThatIsNot",
       "<?xml version='1.0' encoding='UTF-8'?>" + ecr(cmd("<PRINT><T>\xE0\xE0</T></PRINT>"))},
      {"Utf8MarkThatIsNot", "\xEF\xBB\xBF" + ecr(cmd("<PRINT><T>\xE0\xE0</T></PRINT>"))},
      {"Binary", std::string("\x00\x01\x02\xFF\xFE<ECR>", 10)},
      {"UndeclaredEntity", ecr(cmd("<PRINT><T>&nbsp;</T></PRINT>"))},
      {"TooDeep", std::string("<ECR>") +
                      [] {
                        std::string s;
                        // The levels are never closed, so the job is malformed whatever depth the
                        // parser accepts. What matters is that 20000 of them end in an ordinary
                        // report.
                        for (int i = 0; i < 20000; ++i) s += "<a>";
                        return s;
                      }()},
  };
  for (const Case& c : cases) {
    // The cases share one report name, so a report left by the previous case would otherwise pass
    // for this one's. Removing a file that is not there is no error.
    std::filesystem::remove(out("job.out"));
    const std::string jobFile = job("job.xml", c.text);
    EXPECT_EQ(ParseXML(jobFile.c_str(), commandFile().c_str()), VOKXML_NOT_WELL_FORMED) << c.name;
    EXPECT_FALSE(checkReport(out("job.out"), jobFile).reason.empty()) << c.name;
  }
}

// A session keeps one job parser for its whole life, so an error must leave no state in it.
// Alternating bad and good jobs three times also shows that a good job does not hide what a bad
// one left.
TEST_F(TranslatorTest, ParserIsReusableAfterAFailure) {
  const std::string bad = job("bad.xml", "<ECR><CMD>");
  const std::string good = job("good.xml", ecr(cmd("<CANCEL/>")));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ParseXML(bad.c_str(), commandFile().c_str()), VOKXML_NOT_WELL_FORMED);
    EXPECT_EQ(ParseXML(good.c_str(), commandFile().c_str()), VOKXML_OK);
    EXPECT_THAT(commandLines(commandFile()), ElementsAre("CANCEL"));
  }
}

// Each thread's job differs in both text and number of holders: thread 2 expects three lines
// PRINT;T2;;. Lines mixed between jobs, lost or doubled would therefore show in the comparison.
TEST_F(TranslatorTest, JobsFromSeveralThreadsAreEachTranslatedWhole) {
  constexpr int kThreads = 6;
  constexpr int kJobsEach = 15;
  std::vector<std::string> jobs;
  for (int t = 0; t < kThreads; ++t) {
    std::string holders;
    for (int i = 0; i <= t; ++i) holders += cmd("<PRINT><T>t" + std::to_string(t) + "</T></PRINT>");
    jobs.push_back(job("job" + std::to_string(t) + ".xml", ecr(holders)));
  }
  // One element per thread, so the threads write to separate integers and need no lock.
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The index is captured by value because the loop changes it while the threads run. The rest
    // is shared by reference and stays alive until the joins below; the jobs are only read from
    // here on.
    threads.emplace_back([&, t] {
      const std::string file = temp("VOKT" + std::to_string(t) + ".tmp");
      const std::vector<std::string> expected(t + 1, "PRINT;T" + std::to_string(t) + ";;");
      for (int i = 0; i < kJobsEach; ++i) {
        if (ParseXML(jobs[t].c_str(), file.c_str()) != VOKXML_OK ||
            commandLines(file) != expected) {
          ++failures[t];
        }
      }
    });
  }
  // The counts may be read only after the joins, which make each thread's writes visible here.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
}

// ---------------------------------------------------------------------------------------------
// The compiled dictionary, built from the source by the first set-up of the process

std::string le32(uint32_t n) {
  // The lowest byte comes first: 2 is 02 00 00 00. The braces build the string from four
  // characters, so zero bytes are kept and do not end it.
  return {static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF),
          static_cast<char>((n >> 16) & 0xFF), static_cast<char>((n >> 24) & 0xFF)};
}

std::string entryRecord(const std::string& command, const std::string& parameter, uint32_t n) {
  // The padding length is unsigned, so a name over 20 characters would wrap around and make the
  // string constructor throw.
  std::string r = command + std::string(20 - command.size(), ' ') + '\0';
  r += parameter + std::string(512 - parameter.size(), ' ');
  // The record is 21 + 512 + 3 + 4 = 540 bytes, with the number at offset 536.
  r += std::string(3, '\0') + le32(n);
  return r;
}

std::string constantRecord(const std::string& text, int32_t number) {
  // The record is 512 + 4 + 4 = 520 bytes. A negative number is stored in two's complement: -2
  // becomes FE FF FF FF.
  return text + std::string(512 - text.size(), ' ') + std::string(4, '\0') +
         le32(static_cast<uint32_t>(number));
}

TEST_F(TranslatorTest, CompiledDictionaryIsBuiltFromTheSourceByteForByte) {
  // The length 8 is given because the literal contains zero bytes and would otherwise end after
  // 1.1.0. The 2 that follows matches the two entry records, and the number in each entry matches
  // the constants placed right after it.
  const std::string expected = std::string("1.1.0\0\0\0", 8) + le32(2) +
                               entryRecord("PAYMENT", "TYPE", 2) + constantRecord("CONTANTI", 1) +
                               constantRecord("ASSEGNO", 2) +
                               entryRecord("OPENDRAWER", "Drawer", 2) + constantRecord("Primo", 1) +
                               constantRecord("Secondo", -2);
  // 12 + 1080 + 2080 = 3172 bytes. Checking the expected bytes first separates a mistake in the
  // helpers above from a difference in the file.
  ASSERT_EQ(expected.size(), 12u + 2 * 540 + 4 * 520);
  EXPECT_EQ(readBytes(TranslatorEnvironment::rootPath() + "/Dictionary.dic"), expected);
}

}  // namespace
}  // namespace vok::xmljob::testing
