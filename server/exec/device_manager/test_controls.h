// Test fixture: a plugin of scriptable device controls ("DevmgrTest.Ctrl0" .. "Ctrl15", plus
// "DevmgrTest.NoDispatch", which refuses IDispatch) for the manager's fault cases. A test
// registers the classes in its private HKCR, scripts the controls through the rig the plugin
// exports, and reads back every call they received. Tests only.
//
// Every control knows every member name except the ones its script says it lacks. DevOpen and
// BoxDevOpen answer the script's values in turn (the last one repeats; 0 by default), DirectIO
// answers -1 (taken) unless scripted, Preset_Read_ValoriNumerici writes the script's preset
// text, property writes are kept and property reads answer them, other calls answer 0.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/automation.h"

namespace vok::devices::testrig {

inline constexpr const char* kProgIdPrefix = "DevmgrTest.Ctrl";
inline constexpr const char* kNoDispatchProgId = "DevmgrTest.NoDispatch";
inline constexpr int kNoDispatchIndex = 16;

// "{0DE11000-0000-4000-8000-0000000000NN}" for class index 0..16.
inline std::string classIdText(int index) {
  const char digits[] = "0123456789ABCDEF";
  std::string id = "{0DE11000-0000-4000-8000-0000000000";
  id += digits[(index >> 4) & 0xF];
  id += digits[index & 0xF];
  id += "}";
  return id;
}

struct Call {
  std::string progId;
  std::string member;
  uint16_t flags = 0;
  std::vector<com::Variant> args;  // values, references followed; element 0 = last parameter
};

struct Script {
  std::vector<std::string> missing;      // member names the control does not have
  std::vector<std::string> failing;      // members whose calls fail with DISP_E_EXCEPTION
  std::vector<int32_t> devOpenAnswers;   // in turn, the last one repeating
  std::vector<int32_t> directIoAnswers;  // in turn, the last one repeating; -1 by default
  std::string directIoReply;             // after a taken DirectIO: a Box event 300 with it
  std::string preset;                    // the text Preset_Read_ValoriNumerici gives
  std::vector<com::Guid> events;         // the event interfaces it offers
};

class Rig {
 public:
  virtual ~Rig() = default;

  // By ProgID.
  std::map<std::string, Script> scripts;
  // Property values as written, by ProgID and property name (upper case).
  std::map<std::string, std::map<std::string, com::Variant>> properties;
  std::vector<Call> calls;
  // Runs work later on the test's thread (the test provides it, with its own timers). Without
  // it, replies are given at once.
  std::function<void(std::function<void()>)> later;

  // Fires an event of the given interface on every live control of that ProgID.
  virtual size_t fire(const std::string& progId, const com::Guid& iid, com::DispId id,
                      std::vector<com::Variant> args) = 0;
  virtual int liveControls() const = 0;

  void clear() {
    scripts.clear();
    properties.clear();
    calls.clear();
    later = nullptr;
  }
  // The calls of one member on one control, in order.
  std::vector<Call> callsOf(const std::string& progId, const std::string& member) const {
    std::vector<Call> out;
    for (const Call& c : calls)
      if (c.progId == progId && c.member == member) out.push_back(c);
    return out;
  }
};

}  // namespace vok::devices::testrig

extern "C" {
// Exported by the plugin.
vok::devices::testrig::Rig* DevmgrTestRig();
typedef vok::devices::testrig::Rig* (*DevmgrTestRigFn)();
}
