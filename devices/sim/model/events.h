// How the register reaches the controls: events (each control fires the ones its event
// interface carries) and work to be done later on the controls' thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vok::sim {

struct RegisterEvent {
  enum class Kind {
    KeyTurned,        // a: position
    DrawerChanged,    // a: drawer (1-based), b: 1 open, 0 closed
    BadgeSwiped,      // text: track 1, text2: track 2, text3: track 3
    BarcodeScanned,   // text: the code
    KeyboardText,     // text
    FiscalText,       // text: a message of the fiscal printer, or a journal line being read
    JournalReadEnd,   // text: "EJ read end"
    DirectIoAnswer,   // text: the box's answer
    DirectIoFailure,  // a: 1 no answer, 2 bad request, 3 send failure
    TopUpDone,        // a: operation, code: return code, text: description
    ChipCardDone,     // a: operation, code: return code, text: description, text2: card data
  };
  RegisterEvent(Kind k, int a_ = 0, int b_ = 0, int32_t code_ = 0, std::string text_ = {},
                std::string text2_ = {}, std::string text3_ = {})
      : kind(k),
        a(a_),
        b(b_),
        code(code_),
        text(std::move(text_)),
        text2(std::move(text2_)),
        text3(std::move(text3_)) {}

  Kind kind;
  int a = 0;
  int b = 0;
  int32_t code = 0;
  std::string text;
  std::string text2;
  std::string text3;
};

class EventListener {
 public:
  virtual void onRegisterEvent(const RegisterEvent& e) = 0;

 protected:
  ~EventListener() = default;
};

// Runs work on the controls' thread after a delay. Work scheduled and not yet run is dropped
// when the scheduler goes.
class Scheduler {
 public:
  virtual void after(uint32_t ms, std::function<void()> work) = 0;

 protected:
  ~Scheduler() = default;
};

}  // namespace vok::sim
