// Tests only. The real core window on its own core thread (the server's CoreThread: the
// dispatcher with the services the server composes, on the simulated register), for the tests
// of the workers. It records the lines VOK_TH_EXECUTECMD runs, lets a test answer a message in
// the core's place (a register state, a box that does not answer), and runs work on the core
// thread.
//
// Thread: start() and stop() on the test's thread; the window and the controls live on the
// core thread.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/window.h"
#include "server/app/core_thread.h"
#include "server/base/jobs/client_record.h"
#include "server/base/jobs/job_queue.h"

namespace vok::exec::testing {

class CoreWindowFixture {
 public:
  // Runs first for every message on the core thread; true when it answered the message (its
  // result in *result), so that the dispatcher does not see it.
  using Override = startup::CoreThread::MessageFilter;

  CoreWindowFixture() = default;
  ~CoreWindowFixture() { stop(); }
  CoreWindowFixture(const CoreWindowFixture&) = delete;
  CoreWindowFixture& operator=(const CoreWindowFixture&) = delete;

  // The core thread and its start-up, as the server makes them (the settings come from the
  // registry; the register properties are kept in propertiesFile). False when the core window
  // did not come up, or a component is not working.
  [[nodiscard]] bool start(const std::string& propertiesFile);
  // Waits for the workers, closes the core window and ends its thread (the controls go with
  // it); the jobs left in the queue are dropped.
  void stop();

  win::HWND window() const { return window_; }
  jobs::JobQueue& queue() { return jobs::jobQueue(); }
  void setOverride(Override o);

  // The lines VOK_TH_EXECUTECMD ran, in order.
  std::vector<std::string> executedLines();
  void clearExecutedLines();
  // The register properties' item, read on the core thread.
  std::string ecrItem(int item);

  // Runs work on the core thread and waits for it.
  void onCore(const std::function<void()>& work);

 private:
  bool filter(win::UINT msg, win::WPARAM wp, win::LPARAM lp, win::LRESULT* result);

  startup::CoreThread core_;
  win::HWND window_ = 0;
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
