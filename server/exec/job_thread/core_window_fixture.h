// Tests only. A core window on its own thread, made with the platform's windows, that owns the
// simulated register's controls and answers the workers as the core dispatcher does: it runs
// the command executor on VOK_TH_EXECUTECMD (and signals "VOKEventPiggyCmd1.0"), the work
// session's checks on VOK_TH_CHECKFISSTATUS and VOK_TH_OPENFISCONTROL, forwards questions
// (VOK_TH_RQTOCLIENT) to the job's client and the client's answer (VOK_SENDTOSERVER) to the
// waiting job, and ends jobs (VOK_TH_ENDTHREAD, VOK_TH_ENDCOMMAND) with END or ENDCOMMAND to
// their client. It also takes VOK_STARTEXECUTE, VOK_LOCK, VOK_UNLOCK and VOK_SENDCOMMAND in
// their plain-message forms, enough to drive jobs, locks and commands.
//
// Thread: start() and stop() on the test's thread; the window and the controls live on the
// fixture's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "lib/catalogue/vokgen.h"
#include "platform/window.h"
#include "server/base/jobs/client_record.h"
#include "server/base/jobs/job_queue.h"
#include "server/exec/job_thread/worker_threads.h"

namespace vok::exec::testing {

class CoreWindowFixture {
 public:
  // Runs first for every message on the core thread; true when it handled the message (its
  // result in *result).
  using Override =
      std::function<bool(win::UINT msg, win::WPARAM wp, win::LPARAM lp, win::LRESULT* result)>;

  CoreWindowFixture() = default;
  ~CoreWindowFixture() { stop(); }
  CoreWindowFixture(const CoreWindowFixture&) = delete;
  CoreWindowFixture& operator=(const CoreWindowFixture&) = delete;

  // The thread, the window, the controls (loaded and opened), the register properties (read
  // from the register into propertiesFile) and the executor; the worker context is set to them.
  // False when any of it failed.
  [[nodiscard]] bool start(const std::string& propertiesFile);
  // Ends the thread (the controls go with it) and clears the worker context.
  void stop();

  win::HWND window() const { return window_; }
  jobs::JobQueue& queue() { return queue_; }
  const std::vector<CommandEntry>& commands() const { return commands_; }
  void setOverride(Override o);

  // The lines VOK_TH_EXECUTECMD ran, in order.
  std::vector<std::string> executedLines();
  void clearExecutedLines();
  // The register properties' item, read on the core thread.
  std::string ecrItem(int item);

  // Runs work on the core thread and waits for it.
  void onCore(const std::function<void()>& work);

 private:
  void run(const std::string& propertiesFile, std::promise<bool>* ready);
  win::LRESULT handle(win::HWND hwnd, win::UINT msg, win::WPARAM wp, win::LPARAM lp);
  win::LRESULT endJob(win::UINT msg, uint32_t id, int32_t result);
  win::LRESULT startExecute(const jobs::ClientRecord& client, const char* name);
  // Enters the job of a worker from make under an id no other job has (the queue makes another
  // worker while the id is taken) and lets it run; the job id, 0 when none was made.
  win::LRESULT enterWorkerJob(jobs::JobRecord job,
                              const std::function<std::optional<SuspendedWorker>()>& make);
  win::LRESULT sendCommand(bool wait, const char* line);

  struct Devices;
  std::thread thread_;
  uint32_t threadId_ = 0;
  win::HWND window_ = 0;
  std::vector<CommandEntry> commands_;
  jobs::JobQueue queue_;
  Devices* devices_ = nullptr;  // owned by the core thread's frame
  std::mutex lock_;
  Override override_;
  std::vector<std::string> executed_;
};

// Tests only. The client of the jobs: a window on the test's thread that records END,
// ENDCOMMAND and the extra information, and answers QRYCLIENT.
class TestClient {
 public:
  enum class Answer { Continue, Abort, None };
  struct Question {
    uint32_t jobId;
    int32_t code;
  };

  explicit TestClient(win::HWND core);
  ~TestClient();
  TestClient(const TestClient&) = delete;
  TestClient& operator=(const TestClient&) = delete;

  jobs::ClientRecord record() const { return jobs::localClient(window_); }
  // Called for each question; its answer goes to the core. Default: Continue.
  std::function<Answer(const Question&)> onQuestion;

  // Runs the window's messages until the end notice of the job came, at most timeoutMs: its
  // code (notice message in *message), or nullopt.
  std::optional<int32_t> waitForEnd(uint32_t jobId, uint32_t timeoutMs,
                                    win::UINT* message = nullptr);
  // Runs the window's messages for ms.
  void pump(uint32_t ms);

  const std::vector<Question>& questions() const { return questions_; }
  const std::vector<std::string>& extraInfos() const { return extraInfos_; }

 private:
  win::LRESULT handle(win::HWND hwnd, win::UINT msg, win::WPARAM wp, win::LPARAM lp);

  win::HWND core_;
  win::HWND window_ = 0;
  std::vector<Question> questions_;
  std::vector<std::string> extraInfos_;
  std::vector<std::pair<uint32_t, std::pair<win::UINT, int32_t>>> ends_;
};

}  // namespace vok::exec::testing
