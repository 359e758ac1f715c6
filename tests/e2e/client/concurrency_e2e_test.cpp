// Several client processes at once against one real server: two local and two network
// clients running jobs together each get exactly one NotifyJob per job and complete result
// files; two processes started together get instance numbers that differ by one.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/process.h"
#include "tests/e2e/client/client_e2e_support.h"

// Starts several client processes against one server and judges them by what they print. Each
// JobsClient sends its process's standard output to a file, and value() looks there for the number
// after a word, so progress is followed by polling that file through waitUntil. The test reads the
// numbers first, then writes the go file whose path each process was given, and only then waits
// for the exits.
extern char** environ;

namespace vok::client::e2e {
namespace {

// One vokmi_e2e_jobs process, its standard output in a file.
class JobsClient {
 public:
  JobsClient(const std::string& dir, const std::string& tag, int jobs, const std::string& job,
             const std::string& go, const std::vector<std::string>& network)
      : out_(dir + "/" + tag + ".txt") {
    const std::string outDir = dir + "/" + tag;
    fs::makeDirs(outDir);
    std::vector<std::string> args{
        vok::e2e::binPath("vokmi_e2e_jobs"), tag, std::to_string(jobs), job, outDir, go};
    args.insert(args.end(), network.begin(), network.end());
    // argv points into the strings of args, so args must not change from here until the spawn. The
    // list has to end with a null pointer.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The file is opened in the child as its standard output, and truncated so that nothing from
    // an earlier run can be read as this one's.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // posix_spawn returns an error number and may leave pid_ unspecified, so a failure sets it
    // back to -1 and the destructor then kills nothing. Passing environ gives the child this
    // process's environment.
    if (posix_spawn(&pid_, args[0].c_str(), &actions, nullptr, argv.data(), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~JobsClient() {
    // A process already collected by wait() has pid_ -1 and is skipped, since its number may by
    // now belong to another process.
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      proc::waitProgram(pid_, 5000);
    }
  }
  std::string output() const {
    std::string s;
    fs::readFile(out_, s);
    return s;
  }
  // The number after "word " in the output; -1 while it is not there.
  int32_t value(const std::string& word) const {
    const std::string s = output();
    // Takes the first match of the word and a space: "ended 3" gives 3 for "ended". The word must
    // not also be the tail of one printed earlier.
    const size_t at = s.find(word + " ");
    return at == std::string::npos ? -1 : std::atoi(s.c_str() + at + word.size() + 1);
  }
  int wait(int ms) {
    const int status = proc::waitProgram(pid_, ms);
    // On a negative status pid_ stays, so the destructor still ends the process.
    if (status >= 0) pid_ = -1;
    return status;
  }

 private:
  std::string out_;
  pid_t pid_ = -1;
};

bool waitUntil(const std::function<bool()>& done, uint32_t ms) {
  const uint32_t start = clock::tickCount();
  while (!done()) {
    if (clock::ticksSince(start) >= ms) return false;
    clock::sleepMs(50);
  }
  return true;
}

TEST(ConcurrencyE2E, ClientsRunJobsAtOnce) {
  Installation inst;
  ASSERT_TRUE(inst.ok());
  useLoopbackServer(inst);
  ServerProcess server(inst);
  ASSERT_TRUE(server.start()) << server.errors();
  const std::string dir = inst.root() + "/concurrency";
  fs::makeDirs(dir);
  const std::string job = dir + "/receipt.xml";
  ASSERT_TRUE(fs::writeFileAtomic(job, kReceiptJob));

  // Two processes started together.
  {
    const std::string go = dir + "/go-pair";
    JobsClient a(dir, "pair-a", 1, job, go, {});
    JobsClient b(dir, "pair-b", 1, job, go, {});
    ASSERT_TRUE(
        waitUntil([&] { return a.value("reference") > 0 && b.value("reference") > 0; }, 30000))
        << a.output() << b.output();
    // Either process may get its number first, so only the distance counts.
    EXPECT_EQ(std::abs(a.value("reference") - b.value("reference")), 1);
    ASSERT_TRUE(fs::writeFileAtomic(go, "go"));
    EXPECT_EQ(a.wait(60000), 0) << a.output();
    EXPECT_EQ(b.wait(60000), 0) << b.output();
  }

  const std::vector<std::string> network{"--network", "127.0.0.1", std::to_string(inst.port())};
  const std::string go = dir + "/go";
  // Held by pointer because copying a JobsClient while the vector grows would run the old one's
  // destructor and kill its process.
  std::vector<std::unique_ptr<JobsClient>> clients;
  clients.push_back(
      std::make_unique<JobsClient>(dir, "local-a", 3, job, go, std::vector<std::string>{}));
  clients.push_back(
      std::make_unique<JobsClient>(dir, "local-b", 3, job, go, std::vector<std::string>{}));
  clients.push_back(std::make_unique<JobsClient>(dir, "net-a", 3, job, go, network));
  clients.push_back(std::make_unique<JobsClient>(dir, "net-b", 3, job, go, network));
  ASSERT_TRUE(waitUntil(
      [&] {
        // A missing word reads as -1, so this waits for every client's "jobs" line. The counts
        // below are read once without waiting and have to be in the output by then.
        return std::all_of(clients.begin(), clients.end(),
                           [](auto& c) { return c->value("jobs") >= 0; });
      },
      180000));
  std::set<int32_t> references;
  for (auto& c : clients) {
    EXPECT_EQ(c->value("ended"), 3) << c->output();
    EXPECT_EQ(c->value("duplicates"), 0) << c->output();
    EXPECT_EQ(c->value("results"), 3) << c->output();
    references.insert(c->value("reference"));
  }
  EXPECT_EQ(references.size(), 4u);  // every process its own instance number
  ASSERT_TRUE(fs::writeFileAtomic(go, "go"));
  for (auto& c : clients) EXPECT_EQ(c->wait(60000), 0) << c->output();
  EXPECT_EQ(config::referenceNumber(), 0);  // every process gave its number back
}

}  // namespace
}  // namespace vok::client::e2e
