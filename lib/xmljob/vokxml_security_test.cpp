// Hostile jobs: entity expansions, external entities and definitions naming local files, pipes
// or network addresses. The translator must refuse or ignore them without reading anything but
// the job, and nothing it writes may carry another file's content.
#include "lib/xmljob/vokxml.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "lib/settings/config.h"
#include "lib/xmljob/xmljob_fixture.h"
#include "platform/registry.h"

namespace vok::xmljob::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Distinctive text that appears in none of the jobs, so a match in the translator's output can
// only come from the file that holds it.
constexpr const char* kSecret = "TOPSECRET-4242";

// The marker file lives in a TempDir of its own, apart from the exchange folders. A job can name
// its path, but its content reaches the exchange tree only if the translator opens it.
class HostileJobTest : public TranslatorTest {
 protected:
  void SetUp() override {
    TranslatorTest::SetUp();
    secretFile_ = secrets_.file("secret.txt");
    writeBytes(secretFile_, kSecret);
  }

  // Everything the translator wrote: the command file and the whole exchange tree.
  std::string everythingWritten() const {
    std::string all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(ioRoot())) {
      // Paths with /IN/ in them are left out, so that what a test supplies as input is not counted
      // as output.
      if (entry.is_regular_file() && entry.path().string().find("/IN/") == std::string::npos) {
        all += readBytes(entry.path().string());
      }
    }
    return all;
  }

  // The fixed job name makes the report's name predictable: PC01-job.xml reports to PC01-job.out,
  // which reportReason reads. Further calls in one test write over the same job and command file.
  int32_t parse(const std::string& text) {
    jobFile_ = job("PC01-job.xml", text);
    return ParseXML(jobFile_.c_str(), commandFile().c_str());
  }

  std::string reportReason() const {
    const std::vector<std::string> lines = splitCrLf(readBytes(out("PC01-job.out")));
    // A report is five heading lines and one reason line. For another line count the reason is
    // empty, which fails the callers' substring and equality checks.
    return lines.size() == 6 ? lines[5] : std::string();
  }

  std::string secretFile_;
  std::string jobFile_;

 private:
  vok::testing::TempDir secrets_;
};

// Nine levels of ten references each stand on the three letters of lol0, so lol9 expanded in full
// would be 10^9 copies, about 3 GB of text.
TEST_F(HostileJobTest, BillionLaughsIsRefusedBeforeAnyExpansion) {
  std::string doctype = "<!DOCTYPE ECR [\n<!ENTITY lol0 \"lol\">\n";
  for (int i = 1; i <= 9; ++i) {
    doctype += "<!ENTITY lol" + std::to_string(i) + " \"";
    // For i = 1 this writes ten references to lol0 as the value of lol1, and so on up to lol9.
    for (int k = 0; k < 10; ++k) doctype += "&lol" + std::to_string(i - 1) + ";";
    doctype += "\">\n";
  }
  doctype += "]>\n";
  EXPECT_EQ(parse(doctype + "<ECR><CMD><PRINT><T>&lol9;</T></PRINT></CMD></ECR>"),
            VOKXML_NOT_WELL_FORMED);
  EXPECT_THAT(reportReason(), HasSubstr("lol0"));
  EXPECT_THAT(reportReason(), ::testing::StartsWith("XML[02 , "));
  // Expanding even lol1 would put ten copies in a row, so three in a row are enough to detect it.
  EXPECT_THAT(everythingWritten(), Not(HasSubstr("lollollol")));
  // Enough for the header, with its two lines of 95 semicolons, and the configuration line, which
  // are written before the job is parsed.
  EXPECT_LT(readBytes(commandFile()).size(), 1000u);
}

TEST_F(HostileJobTest, ExternalEntitiesAreRefusedAndTheSecretNeverAppears) {
  const std::string url = "file://" + secretFile_;
  struct Case {
    const char* name;
    std::string job;
  };
  // The cases differ in where the entity is declared and used. The last one names no file at all:
  // it shows that the declaration itself is refused, whatever it points to.
  const std::vector<Case> cases = {
      {"GeneralEntity", "<!DOCTYPE ECR [<!ENTITY s SYSTEM \"" + url +
                            "\">]><ECR><CMD><PRINT><T>&s;</T></PRINT></CMD></ECR>"},
      {"PlainPath", "<!DOCTYPE ECR [<!ENTITY s SYSTEM \"" + secretFile_ +
                        "\">]><ECR><CMD><PRINT><T>&s;</T></PRINT></CMD></ECR>"},
      {"InAnAttributeDefault",
       "<!DOCTYPE ECR [<!ENTITY s SYSTEM \"" + url + "\"><!ATTLIST T a CDATA \"&s;\">]><ECR/>"},
      {"ParameterEntity", "<!DOCTYPE ECR [<!ENTITY % p SYSTEM \"" + url + "\"> %p;]><ECR/>"},
      {"UnparsedEntity", "<!DOCTYPE ECR [<!NOTATION n SYSTEM \"x\"><!ENTITY u SYSTEM \"" + url +
                             "\" NDATA n>]><ECR/>"},
      {"InternalEntity",
       "<!DOCTYPE ECR [<!ENTITY c \"Contati\">]>"
       "<ECR><CMD><PRINT><T>&c;</T></PRINT></CMD></ECR>"},
  };
  for (const Case& c : cases) {
    // Removes the previous case's report, so that the reason read below must come from this job.
    std::filesystem::remove(out("PC01-job.out"));
    EXPECT_EQ(parse(c.job), VOKXML_NOT_WELL_FORMED) << c.name;
    EXPECT_THAT(reportReason(), HasSubstr("Entity declarations are not accepted")) << c.name;
    EXPECT_THAT(everythingWritten(), Not(HasSubstr(kSecret))) << c.name;
  }
}

TEST_F(HostileJobTest, AnExternalDefinitionIsNeverReadAndItsEntitiesStayUnknown) {
  const std::string dtd = secretFile_ + ".dtd";
  // The definition exists and declares both entities. Had it been read, the entity c would resolve
  // to Contati, and s would lead on to the marker file.
  writeBytes(dtd, "<!ENTITY s SYSTEM \"file://" + secretFile_ + "\">\n<!ENTITY c \"Contati\">\n");
  // Without references the job is fine: the definition it names is not needed.
  EXPECT_EQ(parse("<!DOCTYPE ECR SYSTEM \"" + dtd + "\"><ECR><CMD><CANCEL/></CMD></ECR>"),
            VOKXML_OK);
  EXPECT_THAT(commandLines(commandFile()), ::testing::ElementsAre("CANCEL"));
  // An entity only the definition declares cannot be known: refused.
  for (const char* entity : {"&s;", "&c;"}) {
    // Both passes report to the same file, so the first report must go before the second job runs.
    std::filesystem::remove(out("PC01-job.out"));
    EXPECT_EQ(parse("<!DOCTYPE ECR SYSTEM \"" + dtd + "\"><ECR><CMD><PRINT><T>" + entity +
                    "</T></PRINT></CMD></ECR>"),
              VOKXML_NOT_WELL_FORMED)
        << entity;
    EXPECT_THAT(reportReason(), HasSubstr("Entity")) << entity;
  }
  // The secret itself as the definition.
  EXPECT_EQ(parse("<!DOCTYPE ECR SYSTEM \"file://" + secretFile_ + "\"><ECR/>"), VOKXML_OK);
  EXPECT_THAT(everythingWritten(), Not(HasSubstr(kSecret)));
  EXPECT_THAT(everythingWritten(), Not(HasSubstr("Contati")));
}

TEST_F(HostileJobTest, XIncludeIsNotProcessed) {
  const std::string include = "<xi:include xmlns:xi=\"http://www.w3.org/2001/XInclude\" href=\"" +
                              secretFile_ + "\" parse=\"text\"/>";
  EXPECT_EQ(parse("<ECR><CMD><PRINT><T>" + include + "</T></PRINT></CMD></ECR>"), VOKXML_OK);
  // The include element stays an ordinary element without text. The value of T is therefore empty
  // and becomes one blank, followed by the padding of PRINT's other fields.
  EXPECT_THAT(commandLines(commandFile()), ::testing::ElementsAre("PRINT; ;;"));
  // Directly under the holder the include element stands in the command's place, and its name is
  // not in the command list.
  EXPECT_EQ(parse("<ECR><CMD>" + include + "</CMD></ECR>"), VOKXML_UNKNOWN_COMMAND);
  EXPECT_THAT(everythingWritten(), Not(HasSubstr(kSecret)));
}

// Runs the translation of text while watching a pipe: a reader that opens it would block until
// a writer comes, so the watcher opens the pipe for writing whenever a reader holds it, and
// tells whether that ever happened.
bool pipeOpenedWhileParsing(const std::string& fifo, const std::function<int32_t()>& run,
                            int32_t& result) {
  // The launch policy matters: a deferred task would not start until get(), so the loop below
  // would watch a translation that is not running.
  std::future<int32_t> parsed = std::async(std::launch::async, run);
  bool opened = false;
  // Bounds the polling only; get() below still waits for the translation's result.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (parsed.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready &&
         std::chrono::steady_clock::now() < deadline) {
    // A non-blocking open for writing fails while no process has the pipe open for reading.
    // Success therefore proves that there is a reader, and the watcher itself does not block when
    // there is none.
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) {
      opened = true;
      ::close(fd);  // end of file for the reader, which then goes on
    }
  }
  result = parsed.get();
  return opened;
}

TEST_F(HostileJobTest, APipeNamedByTheJobIsNeverOpened) {
  const std::string fifo = commandFile() + ".fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Four ways to name the pipe: as the definition alone, as the definition with a reference that
  // needs it, as a general entity and as a parameter entity.
  const std::vector<std::string> jobs = {
      "<!DOCTYPE ECR SYSTEM \"" + fifo + "\"><ECR><CMD><CANCEL/></CMD></ECR>",
      "<!DOCTYPE ECR SYSTEM \"" + fifo + "\"><ECR><CMD><PRINT><T>&x;</T></PRINT></CMD></ECR>",
      "<!DOCTYPE ECR [<!ENTITY x SYSTEM \"" + fifo +
          "\">]><ECR><CMD><PRINT><T>&x;</T></PRINT></CMD></ECR>",
      "<!DOCTYPE ECR [<!ENTITY % x SYSTEM \"" + fifo + "\"> %x;]><ECR/>",
  };
  for (const std::string& text : jobs) {
    const std::string jobFile = job("pipe.xml", text);
    int32_t result = -1;
    const bool opened = pipeOpenedWhileParsing(
        fifo, [&] { return ParseXML(jobFile.c_str(), commandFile().c_str()); }, result);
    EXPECT_FALSE(opened) << text;
    // Either code is accepted because the jobs differ: one that only names a definition loads, one
    // that declares or needs an entity is refused. The pipe is what matters here.
    EXPECT_TRUE(result == VOKXML_OK || result == VOKXML_NOT_WELL_FORMED) << text << " " << result;
  }
  // A job path naming the pipe itself is not a job file, and naming it does not block.
  EXPECT_EQ(ParseXML(fifo.c_str(), commandFile().c_str()), VOKXML_JOB_UNREADABLE);
}

// A loopback listener that counts the connections made to it.
class Listener {
 public:
  // The port in the zeroed address is 0, so the system picks a free one and getsockname reads it
  // back. If a step fails, port() stays 0, which the test checks before using it.
  Listener() {
    // Non-blocking, so that accept in connected() returns at once when nobody has connected.
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
  }
  ~Listener() {
    if (fd_ >= 0) ::close(fd_);
  }
  int port() const { return port_; }
  // Takes one waiting connection off the queue. The system completes connections without an
  // accept, so one made earlier is still found here.
  bool connected() const {
    const int client = ::accept(fd_, nullptr, nullptr);
    if (client < 0) return false;
    ::close(client);
    return true;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST_F(HostileJobTest, NothingIsFetchedFromTheNetwork) {
  Listener listener;
  ASSERT_NE(listener.port(), 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(listener.port()) + "/vok.dtd";
  EXPECT_EQ(parse("<!DOCTYPE ECR SYSTEM \"" + url + "\"><ECR><CMD><CANCEL/></CMD></ECR>"),
            VOKXML_OK);
  EXPECT_EQ(parse("<!DOCTYPE ECR [<!ENTITY x SYSTEM \"" + url +
                  "\">]><ECR><CMD><PRINT><T>&x;</T></PRINT></CMD></ECR>"),
            VOKXML_NOT_WELL_FORMED);
  EXPECT_EQ(parse("<!DOCTYPE ECR PUBLIC \"-//x//y\" \"" + url + "\"><ECR/>"), VOKXML_OK);
  // Asked once after the three jobs: a connection made by one of them would be waiting in the
  // listen queue.
  EXPECT_FALSE(listener.connected());
}

TEST_F(HostileJobTest, AJobOverTheSizeLimitIsRefusedBeforeItIsParsed) {
  // A job of unknown commands beyond MaxJobSize, which is missing: 4 MB.
  const std::string unknown = "<CMD><NOSUCH/></CMD>";
  std::string big = "<ECR>";
  while (big.size() <= 4u * 1024 * 1024) big += unknown;
  big += "</ECR>";
  // Had the job been parsed, its first command would have given VOKXML_UNKNOWN_COMMAND and a node
  // counter of 1. This code and the counter of 0 show that the size was checked first.
  EXPECT_EQ(parse(big), VOKXML_NOT_WELL_FORMED);
  EXPECT_EQ(reportReason(), "XML[00 , 00]: The job file is larger than 4194304 bytes");
  EXPECT_EQ(GetParseNodeError(), 0);  // no command was looked at
  EXPECT_THAT(commandLines(commandFile()), ::testing::IsEmpty());

  // The limit is a setting in KB; a job of exactly the limit is taken.
  ASSERT_TRUE(reg::createKey(reg::Hive::LocalMachine, config::key::kMessageServer));
  ASSERT_TRUE(config::setMaxJobSizeKb(1));
  const std::string print = "<CMD><PRINT><T>x</T></PRINT></CMD>";
  std::string job = "<ECR>";
  while (job.size() + print.size() + 6 <= 1024) job += print;
  // Six is the length of the closing ECR tag. Twenty-nine commands of 34 characters bring the text
  // to 991, so 27 blanks fill it up to 1024. Blanks under the root are not a holder.
  job += std::string(1024 - job.size() - 6, ' ') + "</ECR>";
  ASSERT_EQ(job.size(), 1024u);
  EXPECT_EQ(parse(job), VOKXML_OK);
  // A blank after the root is still well-formed XML, so the 1025th byte alone causes the refusal.
  EXPECT_EQ(parse(job + " "), VOKXML_NOT_WELL_FORMED);
  EXPECT_EQ(reportReason(), "XML[00 , 00]: The job file is larger than 1024 bytes");
  // Makes the setting missing again, as the first half of the test expects it.
  ASSERT_TRUE(reg::deleteValue(reg::Hive::LocalMachine, config::key::kMessageServer,
                               config::name::kMaxJobSize));
}

TEST_F(HostileJobTest, AReportThatCannotBeWrittenIsAFailedOutput) {
  // rmdir removes only an empty folder, so its success also shows that no report was there yet.
  ASSERT_EQ(::rmdir(out("").c_str()), 0);  // no OUT folder: nowhere to write the report
  // The failure to write the report takes the place of the parse failure; with the folder back,
  // the same job gives VOKXML_NOT_WELL_FORMED.
  EXPECT_EQ(parse("<ECR><CMD>"), VOKXML_COMMAND_FILE_FAILED);
  ASSERT_EQ(::mkdir(out("").c_str(), 0750), 0);
  EXPECT_EQ(parse("<ECR><CMD>"), VOKXML_NOT_WELL_FORMED);
}

// One parser serves all the jobs of a session, so nothing of a refused document may stay in it.
TEST_F(HostileJobTest, AfterARefusalTheNextJobTranslates) {
  EXPECT_EQ(parse("<!DOCTYPE ECR [<!ENTITY a \"b\">]><ECR/>"), VOKXML_NOT_WELL_FORMED);
  EXPECT_EQ(parse("<ECR><CMD><PRINT><T>x</T></PRINT></CMD></ECR>"), VOKXML_OK);
  EXPECT_THAT(commandLines(commandFile()), ::testing::ElementsAre("PRINT;X;;"));
}

}  // namespace
}  // namespace vok::xmljob::testing
