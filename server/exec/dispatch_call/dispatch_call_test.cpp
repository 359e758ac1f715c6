/*
 * Checks the call layer against a fake control that records what reaches it and answers with what
 * the test has set. The fixture tests cover lookup, argument passing, the property forms and the
 * logged commands; the report tests call invokeErrorLines directly, with no control. Where log
 * output matters, a capture object takes over the server log's monitor for the length of the test,
 * and the lines are compared in order.
 */
#include "server/exec/dispatch_call/dispatch_call.h"

#include <gtest/gtest.h>

#include <mutex>

#include "platform/text.h"
#include "server/base/log/log.h"

namespace vok::dispatch {
namespace {

using namespace vok::com;

// A control whose calls fail as the test says; it counts the calls and keeps what it got.
class FakeControl final : public DispatchObject {
 public:
  // Compares without regard to case and looks at the first name only. Ids are the position in
  // kNames plus one, so "Vendita" is 1 and "TimeOut" is 2; an unlisted name leaves DISPID_UNKNOWN
  // and fails.
  HRESULT getIDsOfNames(const Guid& iid, const std::string_view* names, uint32_t, Lcid lcid,
                        DispId* ids) override {
    lastLookupLcid = lcid;
    lastLookupIid = iid;
    ids[0] = DISPID_UNKNOWN;
    for (size_t i = 0; i < kNames.size(); ++i)
      if (vok::text::equalsNoCase(kNames[i], names[0])) ids[0] = static_cast<DispId>(i + 1);
    return ids[0] == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
  }
  HRESULT invoke(DispId id, const Guid&, Lcid lcid, uint16_t flags, const DispParams& p,
                 Variant* result, ExcepInfo* excep, uint32_t* argErr) override {
    // Counts calls that got past the lookup; a test that expects no Invoke checks that this stays
    // 0.
    ++calls;
    lastId = id;
    lastFlags = flags;
    lastInvokeLcid = lcid;
    // Copies the arguments, because putProperty's argument and the parameter block are locals that
    // are gone when the test looks at them.
    lastArgs.assign(p.args, p.args + p.argCount);
    // 0 stands for a call without exactly one named argument, such as a method call.
    lastNamed = p.namedCount == 1 ? p.namedArgs[0] : 0;
    // The outputs are filled even when answer is a failure, so one call can carry an error code
    // together with exception details or an argument index.
    if (excep) *excep = raised;
    if (argErr) *argErr = reportedArgErr;
    if (result) *result = returns;
    return answer;
  }

  // The order fixes the ids the tests expect; put new names at the end.
  static constexpr std::array<std::string_view, 3> kNames{"Vendita", "TimeOut", "Matricola"};
  HRESULT answer = S_OK;
  Variant returns = Variant::i4(0);
  ExcepInfo raised;
  uint32_t reportedArgErr = 0;
  int calls = 0;
  DispId lastId = 0;
  uint16_t lastFlags = 0;
  Lcid lastLookupLcid = 0, lastInvokeLcid = 0;
  Guid lastLookupIid{};
  std::vector<Variant> lastArgs;
  DispId lastNamed = 0;
};

// Captures the server log's lines through its monitor mirror.
class LogCapture {
 public:
  // The sink drops trailing line ends and one leading space, so tests compare the bare text. It is
  // installed before the monitor is switched on.
  LogCapture() {
    log::serverLog().SetMonitorSink([this](std::string_view line) {
      std::string s(line);
      while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
      if (!s.empty() && s.front() == ' ') s.erase(0, 1);
      std::lock_guard<std::mutex> g(lock_);
      lines_.push_back(s);
    });
    log::serverLog().SetMonitorOn(true);
  }
  // The sink holds a pointer to this object, so it must be removed before the object goes; the
  // monitor is switched off first.
  ~LogCapture() {
    log::serverLog().SetMonitorOn(false);
    log::serverLog().SetMonitorSink(nullptr);
  }
  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> g(lock_);
    return lines_;
  }

 private:
  // Guards lines_ both when the sink appends and when lines() copies it out.
  std::mutex lock_;
  std::vector<std::string> lines_;
};

// GoogleTest builds a new fixture object for each test, so every test starts with a fresh control:
// no calls counted, S_OK as the answer and 0 as the return value.
class DispatchCall : public ::testing::Test {
 protected:
  Ref<FakeControl> control_ = Ref<FakeControl>::adopt(new FakeControl);
};

TEST_F(DispatchCall, MethodCallLooksTheNameUpAndPassesTheArguments) {
  Bstr out;
  // Element 0 is the last parameter, here the output string; "ARTICOLO" is the first parameter of
  // the call.
  std::vector<Variant> args{Variant::refBstr(&out), Variant::text("ARTICOLO")};
  control_->returns = Variant::i4(42);
  // The lower-case name still finds "Vendita", because the fake's lookup ignores case.
  CallResult r = callMethod(*control_, "vendita", args);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.returnValue(), 42);
  EXPECT_EQ(control_->lastId, 1);
  EXPECT_EQ(control_->lastFlags, DISPATCH_METHOD);
  EXPECT_EQ(control_->lastLookupLcid, 1024u);
  EXPECT_EQ(control_->lastInvokeLcid, 1024u);
  EXPECT_TRUE(control_->lastLookupIid == IID_NULL);
  ASSERT_EQ(control_->lastArgs.size(), 2u);
  EXPECT_EQ(control_->lastArgs[1].bstrValue(), "ARTICOLO");
  // The output argument must arrive still marked as a reference, otherwise the control could not
  // write into the caller's cell.
  EXPECT_EQ(control_->lastArgs[0].vt(), VT_BSTR | VT_BYREF);

  // Only the lookup locale follows the parameter: it changes to 2048 while Invoke keeps 1024.
  CallResult r2 = callMethod(*control_, "Vendita", args, kControlLookup);
  EXPECT_EQ(control_->lastLookupLcid, 2048u);
  EXPECT_EQ(control_->lastInvokeLcid, 1024u);
  EXPECT_TRUE(r2.ok());
}

TEST_F(DispatchCall, AMemberTheControlLacksIsAFailedCallThatIsNotMade) {
  std::vector<Variant> none;
  CallResult r = callMethod(*control_, "Bonifico", none);
  EXPECT_FALSE(r.found);
  EXPECT_FALSE(r.ok());
  // The code comes from the lookup, as Invoke was not reached.
  EXPECT_EQ(r.hr, DISP_E_UNKNOWNNAME);
  EXPECT_EQ(control_->calls, 0);
  EXPECT_FALSE(getProperty(*control_, "Tipo").found);
  EXPECT_FALSE(putProperty(*control_, "CommPort", Variant::i2(1)).found);
  // The count is still 0 after the method call, the property read and the property write: all
  // three forms stop at the failed lookup.
  EXPECT_EQ(control_->calls, 0);
}

TEST_F(DispatchCall, PropertyWriterReturnsZeroWithoutTheMemberAndOneWhateverTheWrite) {
  // "CallMethod" is not in kNames, so the writer returns 0 without an Invoke.
  EXPECT_EQ(writeProperty(*control_, "CallMethod", Variant::i4(2)), 0);
  EXPECT_EQ(control_->calls, 0);

  // The write itself now fails, yet the writer must answer 1 because the member exists.
  control_->answer = DISP_E_TYPEMISMATCH;
  EXPECT_EQ(writeProperty(*control_, "TimeOut", Variant::i4(6000)), 1);
  EXPECT_EQ(control_->calls, 1);
  EXPECT_EQ(control_->lastFlags, DISPATCH_PROPERTYPUT);
  EXPECT_EQ(control_->lastNamed, DISPID_PROPERTYPUT);
  EXPECT_EQ(control_->lastLookupLcid, 2048u);
  EXPECT_EQ(control_->lastInvokeLcid, 1024u);
  ASSERT_EQ(control_->lastArgs.size(), 1u);
  EXPECT_EQ(control_->lastArgs[0].vt(), VT_I4);
  EXPECT_EQ(control_->lastArgs[0].i4Value(), 6000);

  // Only 16-bit, 32-bit integers and booleans pass with their type; others as an empty value.
  struct Case {
    Variant value;
    uint16_t passedAs;
  };
  // The control still answers DISP_E_TYPEMISMATCH here, so these rows also show that the result
  // stays 1 for each kind of value.
  const Case cases[] = {{Variant::i2(1), VT_I2},
                        {Variant::boolean(true), VT_BOOL},
                        {Variant::text("1"), VT_EMPTY},
                        {Variant::date(1.0), VT_EMPTY},
                        {Variant::missing(), VT_EMPTY}};
  for (const Case& c : cases) {
    EXPECT_EQ(writeProperty(*control_, "TimeOut", c.value), 1);
    EXPECT_EQ(control_->lastArgs[0].vt(), c.passedAs);
  }
}

TEST_F(DispatchCall, PropertyReadAndWriteForms) {
  control_->returns = Variant::text("99MEY001234");
  CallResult r = getProperty(*control_, "Matricola");
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(control_->lastFlags, DISPATCH_PROPERTYGET);
  EXPECT_TRUE(control_->lastArgs.empty());
  EXPECT_EQ(r.value.bstrValue(), "99MEY001234");

  // Unlike writeProperty, this form hands the text over with its own type instead of an empty
  // value.
  CallResult w = putProperty(*control_, "TimeOut", Variant::text("9600,n,8,1"));
  EXPECT_TRUE(w.ok());
  EXPECT_EQ(control_->lastArgs[0].vt(), VT_BSTR);
  // The failure of the write reaches the caller in hr, which writeProperty would hide.
  control_->answer = DISP_E_MEMBERNOTFOUND;
  EXPECT_EQ(putProperty(*control_, "TimeOut", Variant::i2(1)).hr, DISP_E_MEMBERNOTFOUND);
}

struct LineCase {
  HRESULT hr;
  const char* line;
};

TEST(DispatchCallReport, EachCallResultHasItsLine) {
  // DISP_E_EXCEPTION is left out because it gives more than one line; the next test covers it. The
  // last three codes have no entry in the table and share the fallback line.
  const LineCase cases[] = {
      {DISP_E_BADPARAMCOUNT, "Invoke() error: DISP_E_BADPARAMCOUNT"},
      {DISP_E_BADVARTYPE, "Invoke() error: DISP_E_BADVARTYPE"},
      {DISP_E_MEMBERNOTFOUND, "Invoke() error: DISP_E_MEMBERNOTFOUND"},
      {DISP_E_NONAMEDARGS, "Invoke() error: DISP_E_NONAMEDARGS"},
      {DISP_E_OVERFLOW, "Invoke() error: DISP_E_OVERFLOW"},
      {DISP_E_PARAMNOTFOUND, "Invoke() error: DISP_E_PARAMNOTFOUND"},
      {DISP_E_TYPEMISMATCH, "Invoke() error: DISP_E_TYPEMISMATCH: 2"},
      {DISP_E_UNKNOWNINTERFACE, "Invoke() error: DISP_E_UNKNOWNINTERFACE"},
      {DISP_E_UNKNOWNLCID, "Invoke() error: DISP_E_UNKNOWNLCID"},
      {DISP_E_PARAMNOTOPTIONAL, "Invoke() error: DISP_E_PARAMNOTOPTIONAL"},
      {DISP_E_UNKNOWNNAME, "Invoke() error: Unknow error code"},
      {E_FAIL, "Invoke() error: Unknow error code"},
      {E_OUTOFMEMORY, "Invoke() error: Unknow error code"},
  };
  ExcepInfo none;
  // Each case gets argument index 2, but only the type mismatch line may show it.
  for (const LineCase& c : cases)
    EXPECT_EQ(invokeErrorLines(c.hr, none, 2), std::vector<std::string>{c.line}) << c.line;
  EXPECT_TRUE(invokeErrorLines(S_OK, none, 0).empty());
}

TEST(DispatchCallReport, ExceptionsAddCodeSourceAndReason) {
  ExcepInfo e;
  e.code = 1005;
  e.source = Bstr("VokSim.FiscalPrinter");
  e.description = Bstr("Comando non compatibile");
  EXPECT_EQ(invokeErrorLines(DISP_E_EXCEPTION, e, 0),
            (std::vector<std::string>{"Invoke() error: DISP_E_EXCEPTION", "Exception code: 1005",
                                      "Exception source: VokSim.FiscalPrinter",
                                      "Exception reason: Comando non compatibile"}));
  // Only the first line differs between the styles: Connection adds the full stop.
  EXPECT_EQ(invokeErrorLines(DISP_E_EXCEPTION, e, 0, ReportStyle::Connection)[0],
            "Invoke() error: DISP_E_EXCEPTION.");

  // With neither source nor description set, their lines are left out rather than written empty.
  ExcepInfo bare;
  bare.code = 3;
  EXPECT_EQ(invokeErrorLines(DISP_E_EXCEPTION, bare, 0),
            (std::vector<std::string>{"Invoke() error: DISP_E_EXCEPTION", "Exception code: 3"}));

  ExcepInfo longText;
  longText.description = Bstr(std::string(400, 'x'));
  // Index 2 is the reason line, since no source is set: error, code, reason. Its size is the
  // 18-byte label plus 255 of the 400 bytes.
  EXPECT_EQ(invokeErrorLines(DISP_E_EXCEPTION, longText, 0)[2].size(),
            std::string("Exception reason: ").size() + 255);
}

TEST_F(DispatchCall, FailedCallsAreWrittenToTheServerLog) {
  LogCapture capture;
  control_->answer = DISP_E_EXCEPTION;
  control_->raised.code = 7;
  control_->raised.description = Bstr("Fine carta");
  std::vector<Variant> args{Variant::text("x")};
  CallResult r = callMethod(*control_, "Vendita", args);
  reportCallError(r);
  // The exception details set above stay in the fake, but a type mismatch must report its single
  // line without them.
  control_->answer = DISP_E_TYPEMISMATCH;
  control_->reportedArgErr = 4;
  reportCallError(callMethod(*control_, "Vendita", args));
  // Connection style leaves this line unchanged, as the full stop belongs to the exception line
  // alone.
  reportCallError(callMethod(*control_, "Vendita", args), ReportStyle::Connection);
  EXPECT_EQ(
      capture.lines(),
      (std::vector<std::string>{
          "Invoke() error: DISP_E_EXCEPTION", "Exception code: 7", "Exception reason: Fine carta",
          "Invoke() error: DISP_E_TYPEMISMATCH: 4", "Invoke() error: DISP_E_TYPEMISMATCH: 4"}));
}

TEST_F(DispatchCall, LoggedCommandsOfTheTopUpAndChipCardControls) {
  LogCapture capture;
  std::vector<Variant> none;
  control_->returns = Variant::i4(0);
  EXPECT_TRUE(callLoggedCommand(*control_, "Vendita", none, kControlLookup));
  // Invoke succeeds but the return value is not 0, so the command fails with an "Errore" line and
  // no "Invoke() error" line.
  control_->returns = Variant::i4(12);
  EXPECT_FALSE(callLoggedCommand(*control_, "Vendita", none, kControlLookup));
  control_->answer = DISP_E_BADPARAMCOUNT;
  // An empty return value reads as 0, so this failure logs the Invoke error and no "Errore" line.
  control_->returns = Variant();
  EXPECT_FALSE(callLoggedCommand(*control_, "Vendita", none, kControlLookup));
  EXPECT_EQ(capture.lines(),
            (std::vector<std::string>{"Esecuzione comando: Vendita", "Esecuzione comando: Vendita",
                                      "Errore: 12", "Esecuzione comando: Vendita",
                                      "Invoke() error: DISP_E_BADPARAMCOUNT"}));
}

}  // namespace
}  // namespace vok::dispatch
