// Test support: a readable description of an argument, and a build context whose answers a
// test sets.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/automation.h"
#include "server/exec/builders/build_context.h"
#include "server/exec/builders/prepared_call.h"

namespace vok::builders::testing {

// "empty", "missing", "i2:5", "i4:-3", "true", "false", "date:01/02/2009",
// "text:ABC" (a string by reference), "zeros:256" (a string of NUL bytes by reference),
// "out-i2:0", "out-i4:7", "out-date:0"; anything else "vt:N".
inline std::string describe(const com::Variant& v) {
  using namespace com;
  switch (v.vt()) {
    case VT_EMPTY:
      return "empty";
    case VT_ERROR:
      return v.errorValue() == DISP_E_PARAMNOTFOUND ? "missing"
                                                    : "error:" + std::to_string(v.errorValue());
    case VT_I2:
      return "i2:" + std::to_string(v.i2Value());
    case VT_I4:
      return "i4:" + std::to_string(v.i4Value());
    case VT_BOOL:
      // VARIANT_TRUE is -1, so a boolean holding 1 matches neither constant and comes out as
      // "bool:1", which shows a builder that stored a plain C++ true.
      if (v.boolValue() == VARIANT_TRUE) return "true";
      if (v.boolValue() == VARIANT_FALSE) return "false";
      return "bool:" + std::to_string(v.boolValue());
    case VT_DATE:
      return "date:" + dateToText(v.dateValue());
    case VT_BYREF | VT_BSTR: {
      const std::string& s = v.bstrRef()->ansi();
      // The search also returns npos for an empty string, so the emptiness test is what keeps ""
      // as "text:" rather than "zeros:0".
      if (!s.empty() && s.find_first_not_of('\0') == std::string::npos)
        return "zeros:" + std::to_string(s.size());
      return "text:" + s;
    }
    case VT_BYREF | VT_I2:
      return "out-i2:" + std::to_string(*v.i2Ref());
    case VT_BYREF | VT_I4:
      return "out-i4:" + std::to_string(*v.i4Ref());
    case VT_BYREF | VT_DATE:
      return "out-date:" + std::to_string(*v.dateRef());
    default:
      return "vt:" + std::to_string(v.vt());
  }
}

// The arguments in call order (first parameter first).
inline std::vector<std::string> describeArgs(const ArgList& args) {
  std::vector<std::string> out;
  // ArgList::at counts parameters from 1, hence the loop from 1 up to and including size().
  for (size_t p = 1; p <= args.size(); ++p) out.push_back(describe(args.at(p)));
  return out;
}

// Answers the builders from public fields that a test sets beforehand, and records each question
// so the test can also check what was asked. State accumulates over the object's life; nothing
// here resets it.
class FakeContext : public BuildContext {
 public:
  std::string printerChars = "24";
  std::optional<std::string> register30 = std::string("123");
  bool piggyBackKeys = false;
  std::string integrationId = "ID1374";

  std::vector<std::pair<int, std::string>> formatCalls;
  std::vector<int16_t> registerCalls;
  // Shared by the two questions without parameters, so it cannot tell them apart.
  int otherCalls = 0;

  std::string formatEcrItem(int item, std::string_view format) override {
    // The format is copied because the view may not outlive the call, while the record is read
    // afterwards.
    formatCalls.emplace_back(item, std::string(format));
    return item == 20 ? printerChars : std::string{};
  }
  std::optional<std::string> readFiscalRegister(int16_t n) override {
    registerCalls.push_back(n);
    // A register other than 30 is still recorded but has no value, the same answer as register 30
    // gives once register30 is reset.
    return n == 30 ? register30 : std::nullopt;
  }
  bool keyPositionOnPiggyBack() override {
    ++otherCalls;
    return piggyBackKeys;
  }
  std::string integrationIdentifier() override {
    ++otherCalls;
    return integrationId;
  }
  // Zero proves that a builder never consulted the context.
  int calls() const {
    return static_cast<int>(formatCalls.size() + registerCalls.size()) + otherCalls;
  }
};

}  // namespace vok::builders::testing
