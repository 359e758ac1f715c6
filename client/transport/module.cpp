#include "client/transport/module.h"

#include <cstdlib>
#include <thread>

#include "client/transport/module_client.h"
#include "lib/xmljob/vokxml.h"

namespace vok::client {

namespace {
void atProcessExit() { Module::instance().processExit(); }
}  // namespace

Module& Module::instance() {
  static Module* module = new Module();  // never freed: it outlives every control
  return *module;
}

Module::Module() {
  const int32_t count = GetCommandNumber();
  if (count > 0) {
    commands_.resize(static_cast<size_t>(count));
    if (GetCommandList(commands_.data()) != 0) commands_.clear();
  }
  std::atexit(atProcessExit);
}

bool Module::translatorReady() {
  if (translatorReady_) return true;
  if (commands_.empty()) return false;
  const int32_t rc = InitVOKXML(commands_.data(), commandCount());
  translatorReady_ = rc == VOKXML_OK || rc == VOKXML_ALREADY_INITIALISED;
  translatorThread_ = win::currentThreadId();
  return translatorReady_;
}

bool Module::startConnection() {
  if (connection_.started()) return true;
  if (!notices_.openListener()) {
    notices_.closeListener(true);
    return false;
  }
  if (!connection_.start([this](const char* bytes, size_t n) {
        return notices_.onDatagram(bytes, n, connection_.socket());
      })) {
    notices_.closeListener(true);
    return false;
  }
  return true;
}

void Module::teardown() { teardown(true); }

void Module::teardown(bool destroyListener) {
  if (!connection_.started()) return;
  requests_.unregister();
  connection_.stop();  // the receive thread has ended when it returns
  notices_.closeListener(destroyListener);
  if (translatorReady_ && translatorThread_ == win::currentThreadId()) {
    (void)ReleaseVOKXML();
    translatorReady_ = false;
  }
}

void Module::forgetControl(ModuleClient* control) {
  controls_.removeLive(control);
  (void)notices_.pending().takeAllOf(control);
}

void Module::processExit() {
  // The process's own thread-local state is already gone: the last requests run on a thread
  // of their own.
  std::thread last([this] {
    for (ModuleClient* control : controls_.active()) control->closeAtProcessExit();
    // The translator is left to the end of the process: its parser belongs to the thread
    // that made it, and the XML library may already have cleaned up. The listener window
    // belongs to a thread that is ending: it is not closed from here.
    teardown(false);
  });
  last.join();
}

}  // namespace vok::client
