/*
 * Exercises the automation layer from its value types up to object creation: GUID text, dates,
 * variants, table dispatch, connection points and creation by ProgID. Sample supplies a small
 * member table, and its fixture packs arguments into DispParams as a caller would. Source and
 * RecordingSink are the two ends of an event: turnKey fires it through EventSources and the sink
 * notes what came in. The creation test builds up a registration step by step and watches the
 * error code change.
 */
#include "platform/automation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "platform/registry.h"
#include "platform/testing.h"

namespace vok::com {
namespace {

// --- GUIDs ----------------------------------------------------------------------------------

TEST(AutomationGuid, ParsesAndFormatsBothWays) {
  const std::string text = "{69C57102-9634-11D4-928C-0001021AA0EE}";
  std::optional<Guid> g = parseGuid(text);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->data1, 0x69C57102u);
  EXPECT_EQ(g->data2, 0x9634);
  EXPECT_EQ(g->data4[7], 0xEE);
  EXPECT_EQ(guidText(*g), text);
  // Braces are optional and letter case is ignored on reading, while guidText writes braces and
  // capitals.
  EXPECT_EQ(parseGuid("69c57102-9634-11d4-928c-0001021aa0ee"), g);
  EXPECT_EQ(guidLiteral("{69C57102-9634-11D4-928C-0001021AA0EE}"), *g);
}

// The texts are an empty one, braces with nothing inside, a last group one digit short, a letter
// that is not hexadecimal, and a '+' in place of a dash.
TEST(AutomationGuid, RefusesMalformedText) {
  for (const char* bad :
       {"", "{}", "{69C57102-9634-11D4-928C-0001021AA0E}", "{69C57102-9634-11D4-928C-0001021AA0EG}",
        "{69C57102+9634-11D4-928C-0001021AA0EE}"})
    EXPECT_FALSE(parseGuid(bad)) << bad;
}

// --- Dates ----------------------------------------------------------------------------------

struct DateCase {
  DateParts parts;
  Date value;
  // Expected from dateToText for value, and also fed to dateFromText for the way back.
  const char* text;
};

TEST(AutomationDate, PartsValuesAndTextAgree) {
  // The fraction is the seconds since midnight over 86400: 12:30:15 is 43200 + 1800 + 15 = 45015
  // seconds, about 0.521 of a day. The value 0.0 is both midnight and day zero, and there the date
  // form wins over the time form.
  const DateCase cases[] = {
      {{1899, 12, 30, 0, 0, 0}, 0.0, "30/12/1899"},
      {{1900, 1, 1, 0, 0, 0}, 2.0, "01/01/1900"},
      {{1899, 12, 29, 6, 0, 0}, -1.25, "29/12/1899 06:00:00"},
      {{2009, 2, 1, 0, 0, 0}, 39845.0, "01/02/2009"},
      {{2009, 2, 1, 18, 0, 0}, 39845.75, "01/02/2009 18:00:00"},
      {{2024, 2, 29, 12, 30, 15},
       45351.0 + (12 * 3600 + 30 * 60 + 15) / 86400.0,
       "29/02/2024 12:30:15"},
      {{1899, 12, 30, 10, 20, 30}, (10 * 3600 + 20 * 60 + 30) / 86400.0, "10:20:30"},
  };
  for (const DateCase& c : cases) {
    std::optional<Date> d = dateFromParts(c.parts);
    // Must stop the test here, since the next line dereferences the optional.
    ASSERT_TRUE(d) << c.text;
    EXPECT_NEAR(*d, c.value, 1e-9) << c.text;
    std::optional<DateParts> back = dateToParts(c.value);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->year, c.parts.year);
    EXPECT_EQ(back->month, c.parts.month);
    EXPECT_EQ(back->day, c.parts.day);
    EXPECT_EQ(back->hour, c.parts.hour);
    EXPECT_EQ(back->second, c.parts.second);
    EXPECT_EQ(dateToText(c.value), c.text);
    std::optional<Date> parsed = dateFromText(c.text);
    ASSERT_TRUE(parsed) << c.text;
    // A looser tolerance than above, but 1e-6 of a day is under 0.1 seconds, so a result one
    // second off would still fail.
    EXPECT_NEAR(*parsed, c.value, 1e-6) << c.text;
  }
}

TEST(AutomationDate, ReadsTheUsualWritingsAndRefusesTheRest) {
  EXPECT_NEAR(*dateFromText(" 1-2-2009 "), 39845.0, 1e-9);
  EXPECT_NEAR(*dateFromText("1.2.09"), 39845.0, 1e-9);
  EXPECT_NEAR(*dateFromText("01/02/2009 18:00"), 39845.75, 1e-9);
  EXPECT_NEAR(*dateFromText("01/02/2009 18:00", DateKeep::DateOnly), 39845.0, 1e-9);
  EXPECT_NEAR(*dateFromText("01/02/2009 18:00", DateKeep::TimeOnly), 0.75, 1e-9);
  // 30 is the first two-digit year that is read as 19xx.
  EXPECT_NEAR(*dateFromText("1/1/30"), *dateFromParts({1930, 1, 1}), 1e-9);
  // Refused are a day the month does not have, month 13, a missing year, a trailing letter, hour
  // 25, a plain word and digits without separators.
  for (const char* bad : {"", "30/02/2009", "01/13/2009", "01/02", "01/02/2009x",
                          "01/02/2009 25:00", "ieri", "01022009"})
    EXPECT_FALSE(dateFromText(bad)) << bad;
  // 1e9 days is more than two million years, far past year 9999. dateToText answers such a value
  // with empty text.
  EXPECT_FALSE(dateToParts(1e9));
  EXPECT_FALSE(dateToParts(std::nan("")));
  EXPECT_EQ(dateToText(1e9), "");
}

// 1e-7 of a day is under 0.01 seconds, so rounding to the nearest second must carry into the next
// day: 1 February at 00:00, not 31 January at 24:00.
TEST(AutomationDate, RoundsToTheSecondAcrossMidnight) {
  std::optional<DateParts> p = dateToParts(39845.0 - 1e-7);  // a hair before midnight
  ASSERT_TRUE(p);
  EXPECT_EQ(p->day, 1);
  EXPECT_EQ(p->hour, 0);
}

// --- Variants -------------------------------------------------------------------------------

struct Counted final : DispatchObject {
  // The dispatch methods are stubs, because the variant tests look at the reference count alone.
  HRESULT getIDsOfNames(const Guid&, const std::string_view*, uint32_t, Lcid, DispId*) override {
    return E_NOTIMPL;
  }
  HRESULT invoke(DispId, const Guid&, Lcid, uint16_t, const DispParams&, Variant*, ExcepInfo*,
                 uint32_t*) override {
    return E_NOTIMPL;
  }
  // Reads the count by adding a reference and returning what release() leaves: with two holders it
  // goes to 3 and back to 2. The caller must hold a reference, or the release would delete the
  // object.
  uint32_t count() {
    addRef();
    return release();
  }
};

TEST(AutomationVariant, ValuesOwnTheirStringAndObject) {
  // adopt takes over the count of 1 that a new object starts with. The Ref constructor would add a
  // second one that nobody releases.
  Ref<Counted> obj = Ref<Counted>::adopt(new Counted);
  {
    Variant a = Variant::dispatch(obj.get());
    EXPECT_EQ(obj->count(), 2u);
    Variant b = a;
    EXPECT_EQ(obj->count(), 3u);
    // A move hands over the reference, so the count stays at 3 and b is left empty.
    Variant c = std::move(b);
    EXPECT_EQ(obj->count(), 3u);
    EXPECT_TRUE(b.isEmpty());
    c.clear();
    EXPECT_EQ(obj->count(), 2u);
  }
  // Leaving the block destroyed a, the last variant with a reference; b and c were already empty.
  EXPECT_EQ(obj->count(), 1u);

  // The single ANSI byte E8 is è, which takes two bytes in UTF-8, so a copy that mixed up the two
  // encodings would show.
  Variant s = Variant::text("caff\xE8");
  Variant t = s;
  EXPECT_EQ(t.bstrValue().utf8(), "caffè");
  EXPECT_EQ(Bstr::fromUtf8("caffè").ansi(), "caff\xE8");
}

TEST(AutomationVariant, ReferencesPointToTheCallersCells) {
  int16_t shortCell = 5;
  Bstr textCell("prima");
  Date dateCell = 0;
  Variant r = Variant::refI2(&shortCell);
  EXPECT_EQ(r.vt(), VT_I2 | VT_BYREF);
  EXPECT_EQ(valueOf(r).i2Value(), 5);
  // The stored value is converted to the type of the cell, here from 32 to 16 bits.
  ASSERT_EQ(storeThroughRef(r, Variant::i4(42)), S_OK);
  EXPECT_EQ(shortCell, 42);
  // 70000 is above the 16-bit limit of 32767. The cell must keep 42, so a failed store leaves the
  // caller's value alone.
  EXPECT_EQ(storeThroughRef(r, Variant::i4(70000)), DISP_E_OVERFLOW);
  EXPECT_EQ(shortCell, 42);
  ASSERT_EQ(storeThroughRef(Variant::refBstr(&textCell), Variant::i4(7)), S_OK);
  EXPECT_EQ(textCell, "7");
  ASSERT_EQ(storeThroughRef(Variant::refDate(&dateCell), Variant::text("01/02/2009")), S_OK);
  EXPECT_EQ(dateCell, 39845.0);
  // A variant that holds a plain value has no cell to write to.
  EXPECT_EQ(storeThroughRef(Variant::i4(1), Variant::i4(2)), DISP_E_TYPEMISMATCH);
  // A reference to a whole variant takes on the type of the new value as well, so inner turns from
  // VT_I4 into VT_BSTR. The typed cells above keep their type and convert the value.
  Variant inner = Variant::i4(9);
  Variant nested = Variant::refVariant(&inner);
  EXPECT_EQ(*asInt32(nested), 9);
  ASSERT_EQ(storeThroughRef(nested, Variant::text("x")), S_OK);
  EXPECT_EQ(inner.vt(), VT_BSTR);
}

// One row of the conversion table. Rows that must fail carry a null asTextResult, which is read
// only after S_OK.
struct ConversionCase {
  Variant from;
  uint16_t to;
  HRESULT hr;
  const char* asTextResult;  // the converted value read as text, when hr is S_OK
};

TEST(AutomationVariant, ConvertsAsAutomationDoes) {
  // Comma and point both work as the decimal sign, and halves go to the even neighbour: 2,5 gives
  // 2 and 3.5 gives 4. True is -1 as a number. An empty variant converts to 0, while a null or
  // missing one is refused in the rows here. A known but unreachable target type is a mismatch; an
  // unknown one is DISP_E_BADVARTYPE.
  const ConversionCase cases[] = {
      {Variant::text(" 12 "), VT_I4, S_OK, "12"},
      {Variant::text("-3"), VT_I2, S_OK, "-3"},
      {Variant::text("2,5"), VT_I4, S_OK, "2"},  // half to even
      {Variant::text("3.5"), VT_I4, S_OK, "4"},
      {Variant::text(""), VT_I4, DISP_E_TYPEMISMATCH, nullptr},
      {Variant::text("abc"), VT_I2, DISP_E_TYPEMISMATCH, nullptr},
      {Variant::i4(40000), VT_I2, DISP_E_OVERFLOW, nullptr},
      {Variant(), VT_I4, S_OK, "0"},
      {Variant(), VT_BSTR, S_OK, ""},
      {Variant::boolean(true), VT_I2, S_OK, "-1"},
      {Variant::boolean(false), VT_BSTR, S_OK, "False"},
      {Variant::text("true"), VT_BOOL, S_OK, "True"},
      {Variant::text("0"), VT_BOOL, S_OK, "False"},
      {Variant::date(39845.75), VT_BSTR, S_OK, "01/02/2009 18:00:00"},
      {Variant::text("01/02/2009"), VT_DATE, S_OK, "01/02/2009"},
      {Variant::text("32/01/2009"), VT_DATE, DISP_E_TYPEMISMATCH, nullptr},
      {Variant::missing(), VT_I4, DISP_E_TYPEMISMATCH, nullptr},
      {Variant::null(), VT_BSTR, DISP_E_TYPEMISMATCH, nullptr},
      {Variant::i4(1), VT_DISPATCH, DISP_E_TYPEMISMATCH, nullptr},
      {Variant::i4(1), 0x77, DISP_E_BADVARTYPE, nullptr},
  };
  for (const ConversionCase& c : cases) {
    Variant out;
    EXPECT_EQ(changeType(out, c.from, c.to), c.hr) << "vt " << c.from.vt() << " -> " << c.to;
    if (c.hr == S_OK) {
      EXPECT_EQ(out.vt(), c.to);
      // The substitute text makes a failed reading show up as a mismatch instead of dereferencing
      // an empty optional.
      EXPECT_EQ(asText(out).value_or("<none>"), c.asTextResult);
    }
  }
}

// --- Dispatch through a member table --------------------------------------------------------

class Sample final : public TableDispatch<Sample, DispatchObject> {
 public:
  // Defined below the table, which needs the handlers of the finished class.
  static std::span<const Member<Sample>> members();

  HRESULT add(CallArgs& a, Variant& r) {
    // If this reading fails, x is 0 and the code goes on; the single hasError() test below covers
    // both parameters before the sum is used.
    const int32_t x = a.int32(0);
    const int32_t y = a.int32(1, 100);  // optional
    if (a.hasError()) return a.error();
    r = Variant::i4(x + y);
    return S_OK;
  }
  HRESULT greet(CallArgs& a, Variant& r) {
    // Without this, text(0) would quietly use its default for a missing name and record nothing.
    a.require(0);
    const std::string name = a.text(0);
    if (a.hasError()) return a.error();
    // The answer is ignored on purpose of the contract: a second argument left out or passed by
    // value simply receives no greeting.
    a.setOutText(1, "ciao " + name);
    r = Variant::i4(0);
    return S_OK;
  }
  HRESULT fail(CallArgs& a, Variant&) { return a.raise(7, "Sample", "guasto"); }
  HRESULT getLevel(Variant& v) {
    v = Variant::i2(level_);
    return S_OK;
  }
  HRESULT putLevel(const Variant& v) {
    // The level changes only after a successful conversion, so a refused put keeps the old one.
    std::optional<int16_t> n = asInt16(v);
    if (!n) return DISP_E_TYPEMISMATCH;
    level_ = *n;
    return S_OK;
  }
  HRESULT getName(Variant& v) {
    v = Variant::text("sample");
    return S_OK;
  }

 private:
  int16_t level_ = 3;
};

// Add and Greet accept one or two arguments because their second is optional. The null put handler
// makes Name read-only. The array has static storage, so the span that members() returns stays
// valid.
constexpr auto kSampleMembers = std::array{
    method<Sample>("Add", 1, &Sample::add, 1, 2),
    method<Sample>("Greet", 2, &Sample::greet, 1, 2),
    method<Sample>("Fail", 3, &Sample::fail, 0, 0),
    property<Sample>("Level", 4, &Sample::getLevel, &Sample::putLevel),
    property<Sample>("Name", 5, &Sample::getName, nullptr),
};
std::span<const Member<Sample>> Sample::members() { return kSampleMembers; }

class TableDispatchTest : public ::testing::Test {
 protected:
  // For names that must exist: an unknown one fails the test and yields DISPID_UNKNOWN.
  DispId idOf(std::string_view name) {
    DispId id = 0;
    EXPECT_EQ(obj_->getIDsOfNames(IID_NULL, &name, 1, LOCALE_SYSTEM_DEFAULT, &id), S_OK);
    return id;
  }
  // The vector is in DispParams order, so Add(a, b) is written {b, a}. It is held by value and
  // outlives the invoke call that points into it.
  HRESULT call(std::string_view name, std::vector<Variant> argsLastFirst, Variant* result,
               uint32_t* argErr = nullptr, ExcepInfo* excep = nullptr) {
    DispParams p{argsLastFirst.data(), nullptr, static_cast<uint32_t>(argsLastFirst.size()), 0};
    return obj_->invoke(idOf(name), IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, p, result,
                        excep, argErr);
  }
  // Builds the one form checkInvoke accepts for a put: a single argument, named
  // DISPID_PROPERTYPUT.
  HRESULT put(std::string_view name, Variant value) {
    DispId named = DISPID_PROPERTYPUT;
    DispParams p{&value, &named, 1, 1};
    return obj_->invoke(idOf(name), IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, p, nullptr,
                        nullptr, nullptr);
  }
  HRESULT get(std::string_view name, Variant* out) {
    DispParams p{};
    return obj_->invoke(idOf(name), IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, p, out,
                        nullptr, nullptr);
  }

  // GoogleTest builds a new fixture for each test, so the level starts at 3 every time.
  Ref<Sample> obj_ = Ref<Sample>::adopt(new Sample);
};

TEST_F(TableDispatchTest, NamesAreFoundWithoutRegardToCase) {
  EXPECT_EQ(idOf("add"), 1);
  EXPECT_EQ(idOf("LEVEL"), 4);
  std::string_view unknown = "Subtract";
  DispId id = 0;
  EXPECT_EQ(obj_->getIDsOfNames(IID_NULL, &unknown, 1, 0, &id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, DISPID_UNKNOWN);
  // The interface id is checked before the names, hence a different code for the same unknown
  // name.
  EXPECT_EQ(obj_->getIDsOfNames(IID_IDispatch, &unknown, 1, 0, &id), DISP_E_UNKNOWNINTERFACE);
}

TEST_F(TableDispatchTest, MethodsTakeArgumentsInAutomationOrder) {
  Variant r;
  // Parameter 0 is the text in element 1; int32 converts it, and 40 + 2 is 42.
  ASSERT_EQ(call("Add", {Variant::i4(2), Variant::text("40")}, &r), S_OK);  // Add("40", 2)
  EXPECT_EQ(r.i4Value(), 42);
  // The second parameter is present but marked missing, so its default of 100 applies: 1 + 100 =
  // 101. Leaving it out altogether must give the same sum.
  ASSERT_EQ(call("Add", {Variant::missing(), Variant::i2(1)}, &r), S_OK);  // optional missing
  EXPECT_EQ(r.i4Value(), 101);
  ASSERT_EQ(call("Add", {Variant::i2(1)}, &r), S_OK);  // trailing argument left out
  EXPECT_EQ(r.i4Value(), 101);
}

TEST_F(TableDispatchTest, OutputsGoThroughReferences) {
  Bstr out;
  Variant r;
  ASSERT_EQ(call("Greet", {Variant::refBstr(&out), Variant::text("Anna")}, &r), S_OK);
  EXPECT_EQ(out, "ciao Anna");
  // setOut finds no reference here and records no error, so the call still succeeds.
  ASSERT_EQ(call("Greet", {Variant::text("by value"), Variant::text("Anna")}, &r), S_OK);
}

TEST_F(TableDispatchTest, CallErrorsCarryTheirWindowsCodes) {
  Variant r;
  uint32_t argErr = 99;
  // The text is parameter 0 of two, so the reported element is 2 - 1 - 0 = 1. The starting value
  // 99 shows that argErr was really written.
  EXPECT_EQ(call("Add", {Variant::i4(1), Variant::text("uno")}, &r, &argErr), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argErr, 1u);  // element 1 is the first parameter
  EXPECT_EQ(call("Add", {}, &r), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(call("Add", {Variant::i4(1), Variant::i4(1), Variant::i4(1)}, &r),
            DISP_E_BADPARAMCOUNT);
  // One argument passes the count check, so this refusal comes from require() inside the handler.
  EXPECT_EQ(call("Greet", {Variant::missing()}, &r), DISP_E_PARAMNOTOPTIONAL);
  // Three arguments again: the count is refused before the handler sees any value.
  EXPECT_EQ(call("Add", {Variant::i4(1), Variant::i4(1 << 30), Variant::i4(0)}, &r),
            DISP_E_BADPARAMCOUNT);

  DispParams none{};
  EXPECT_EQ(obj_->invoke(77, IID_NULL, 0, DISPATCH_METHOD, none, &r, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
  // Member 3 exists, so the interface id alone is the reason for the refusal.
  EXPECT_EQ(obj_->invoke(3, IID_IDispatch, 0, DISPATCH_METHOD, none, &r, nullptr, nullptr),
            DISP_E_UNKNOWNINTERFACE);
  Variant one = Variant::i4(1);
  DispId named = 5;
  // Methods take arguments by position only, whatever id the named one carries.
  DispParams withNamed{&one, &named, 1, 1};
  EXPECT_EQ(obj_->invoke(1, IID_NULL, 0, DISPATCH_METHOD, withNamed, &r, nullptr, nullptr),
            DISP_E_NONAMEDARGS);

  ExcepInfo excep;
  // The handler's code passes through invokeMember unchanged, and raise fills the record lent by
  // the caller.
  EXPECT_EQ(call("Fail", {}, &r, nullptr, &excep), DISP_E_EXCEPTION);
  EXPECT_EQ(excep.code, 7);
  EXPECT_EQ(excep.source, "Sample");
  EXPECT_EQ(excep.description, "guasto");
}

TEST_F(TableDispatchTest, PropertiesFollowThePutAndGetForms) {
  Variant v;
  ASSERT_EQ(get("Level", &v), S_OK);
  EXPECT_EQ(v.i2Value(), 3);
  ASSERT_EQ(put("Level", Variant::i4(9)), S_OK);
  ASSERT_EQ(get("level", &v), S_OK);
  EXPECT_EQ(v.i2Value(), 9);
  int16_t cell = 11;
  // invokeMember follows the reference before it calls putLevel, so the property takes the value
  // 11 and keeps no link to cell.
  ASSERT_EQ(put("Level", Variant::refI2(&cell)), S_OK);  // a value by reference is read
  ASSERT_EQ(get("Level", &v), S_OK);
  EXPECT_EQ(v.i2Value(), 11);
  // This refusal comes from the conversion in putLevel; the next one comes from checkInvoke,
  // because Name has no put handler.
  EXPECT_EQ(put("Level", Variant::text("alto")), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(put("Name", Variant::text("x")), DISP_E_MEMBERNOTFOUND);

  Variant value = Variant::i4(1);
  // The flag alone does not make a put: the value must also carry the DISPID_PROPERTYPUT name.
  DispParams unnamed{&value, nullptr, 1, 0};
  EXPECT_EQ(obj_->invoke(4, IID_NULL, 0, DISPATCH_PROPERTYPUT, unnamed, nullptr, nullptr, nullptr),
            DISP_E_PARAMNOTFOUND);
  DispParams none{};
  // The flag must match the kind of member: 4 is a property called as a method, and 1 below is a
  // method read as a property.
  EXPECT_EQ(obj_->invoke(4, IID_NULL, 0, DISPATCH_METHOD, none, &v, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(obj_->invoke(1, IID_NULL, 0, DISPATCH_PROPERTYGET, none, &v, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
}

TEST_F(TableDispatchTest, AnswersItsInterfacesAndNoTypeInformation) {
  void* out = nullptr;
  ASSERT_EQ(obj_->queryInterface(IID_IDispatch, &out), S_OK);
  // queryInterface added a reference that no Ref owns, so it is given back by hand.
  static_cast<Dispatch*>(out)->release();
  EXPECT_EQ(obj_->queryInterface(IID_IConnectionPoint, &out), E_NOINTERFACE);
  // out still held the earlier pointer, so this shows that a refused query clears it.
  EXPECT_EQ(out, nullptr);
  uint32_t count = 9;
  EXPECT_EQ(obj_->getTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(obj_->getTypeInfo(0, 0, &out), DISP_E_BADINDEX);
}

// --- Connection points ----------------------------------------------------------------------

constexpr Guid kEvents = guidLiteral("{FAD521FC-79EF-11D6-8A8A-000102A754D9}");

// An event sink that records what it receives.
class RecordingSink final : public DispatchObject {
 public:
  HRESULT getIDsOfNames(const Guid&, const std::string_view*, uint32_t, Lcid, DispId*) override {
    return E_NOTIMPL;
  }
  HRESULT invoke(DispId id, const Guid&, Lcid, uint16_t flags, const DispParams& p, Variant*,
                 ExcepInfo*, uint32_t*) override {
    ids.push_back(id);
    lastFlags = flags;
    // The value is copied during the call, since the reference points to a cell of the firing code
    // that may be gone afterwards.
    if (p.argCount == 1 && p.args[0].vt() == (VT_I2 | VT_BYREF)) lastShort = *p.args[0].i2Ref();
    return S_OK;
  }
  std::vector<DispId> ids;
  uint16_t lastFlags = 0;
  int16_t lastShort = 0;
};

// An event source with one connection point. It inherits Unknown twice, through Dispatch and
// through ConnectionPointContainer, so the three Unknown methods are overridden here and forwarded
// to give both bases one reference count.
class Source final : public DispatchObject, public ConnectionPointContainer {
 public:
  Source() { keyPoint_ = events_.add(kEvents); }
  HRESULT queryInterface(const Guid& iid, void** out) override {
    return DispatchObject::queryInterface(iid, out);
  }
  uint32_t addRef() override { return DispatchObject::addRef(); }
  uint32_t release() override { return DispatchObject::release(); }
  HRESULT getIDsOfNames(const Guid&, const std::string_view*, uint32_t, Lcid, DispId*) override {
    return E_NOTIMPL;
  }
  HRESULT invoke(DispId, const Guid&, Lcid, uint16_t, const DispParams&, Variant*, ExcepInfo*,
                 uint32_t*) override {
    return E_NOTIMPL;
  }
  HRESULT findConnectionPoint(const Guid& iid, ConnectionPoint** out) override {
    return events_.find(iid, out);
  }
  size_t turnKey(int16_t position) {
    // Passed by reference to the local parameter, so a sink may write to it, but the change ends
    // with this call.
    Variant arg = Variant::refI2(&position);
    return events_.fire(keyPoint_, 1, &arg, 1);
  }

 protected:
  void* answerInterface(const Guid& iid) override {
    // The cast is needed because the second base lies at another address than the object's
    // Dispatch part, and a void pointer cannot be adjusted later.
    return iid == IID_IConnectionPointContainer ? static_cast<ConnectionPointContainer*>(this)
                                                : nullptr;
  }

 private:
  // The object is still under construction here, which is fine as EventSources and its points only
  // store the pointer until a client calls.
  EventSources events_{this};
  size_t keyPoint_ = 0;
};

TEST(AutomationEvents, AdvisedSinksReceiveEventsUntilUnadvised) {
  Ref<Source> source = Ref<Source>::adopt(new Source);
  Ref<RecordingSink> sink = Ref<RecordingSink>::adopt(new RecordingSink);
  // Source has two Unknown bases, so the cast to Dispatch picks one; a direct conversion would be
  // ambiguous.
  Ref<ConnectionPointContainer> container = queryRef<ConnectionPointContainer>(
      static_cast<Dispatch*>(source.get()), IID_IConnectionPointContainer);
  ASSERT_TRUE(container);
  Ref<ConnectionPoint> point;
  // put() lends the empty slot, and the reference that find() adds then belongs to point.
  ASSERT_EQ(container->findConnectionPoint(kEvents, point.put()), S_OK);
  Ref<ConnectionPoint> none;
  EXPECT_EQ(container->findConnectionPoint(IID_IDispatch, none.put()), CONNECT_E_NOCONNECTION);
  EXPECT_FALSE(none);

  uint32_t cookie = 0;
  ASSERT_EQ(point->advise(sink.get(), &cookie), S_OK);
  EXPECT_NE(cookie, 0u);
  EXPECT_EQ(source->turnKey(3), 1u);
  EXPECT_EQ(sink->ids, std::vector<DispId>{1});
  EXPECT_EQ(sink->lastShort, 3);
  EXPECT_EQ(sink->lastFlags, DISPATCH_METHOD);
  // This cookie was never handed out. The refusal must leave the real sink advised, so that the
  // next call can still remove it.
  EXPECT_EQ(point->unadvise(cookie + 1), CONNECT_E_NOCONNECTION);
  ASSERT_EQ(point->unadvise(cookie), S_OK);
  // The count of 0 and the unchanged list of ids both show that the sink is no longer called.
  EXPECT_EQ(source->turnKey(4), 0u);
  EXPECT_EQ(sink->ids.size(), 1u);
  EXPECT_EQ(point->advise(nullptr, &cookie), CONNECT_E_CANNOTCONNECT);
}

TEST(AutomationEvents, APointKeptAfterItsObjectRefusesSinks) {
  Ref<ConnectionPoint> point;
  {
    Ref<Source> source = Ref<Source>::adopt(new Source);
    // The point outlives the block through this reference. The source goes at the closing brace,
    // and its EventSources detaches the point on the way.
    ASSERT_EQ(source->findConnectionPoint(kEvents, point.put()), S_OK);
  }
  Ref<RecordingSink> sink = Ref<RecordingSink>::adopt(new RecordingSink);
  uint32_t cookie = 0;
  EXPECT_EQ(point->advise(sink.get(), &cookie), CONNECT_E_CANNOTCONNECT);
  Ref<ConnectionPointContainer> owner;
  // advise and this call both depend on the owner pointer, which detach() has set to null.
  EXPECT_EQ(point->getConnectionPointContainer(owner.put()), E_UNEXPECTED);
}

// --- Creation by ProgID ---------------------------------------------------------------------

TEST(AutomationCreate, FailuresFollowTheRegistrationThatIsMissing) {
  // Each step adds one piece of the registration, and the expected error moves on to the next
  // piece that is missing.
  testing::ScopedRegistry registry;
  using reg::Hive;
  const std::string clsid = "{0A1B2C3D-0000-4000-8000-000000000001}";
  Guid g;
  EXPECT_EQ(clsidFromProgId("Vok.Missing", &g), CO_E_CLASSSTRING);

  ASSERT_TRUE(reg::createKey(Hive::ClassesRoot, "Vok.Broken\\CLSID"));
  // A CLSID value that does not parse as a GUID gives the same code as a ProgID that is not
  // registered.
  ASSERT_TRUE(reg::setValue(Hive::ClassesRoot, "Vok.Broken\\CLSID", reg::textValue("", "{nope}")));
  EXPECT_EQ(clsidFromProgId("Vok.Broken", &g), CO_E_CLASSSTRING);

  ASSERT_TRUE(reg::createKey(Hive::ClassesRoot, "Vok.Test\\CLSID"));
  ASSERT_TRUE(reg::setValue(Hive::ClassesRoot, "Vok.Test\\CLSID", reg::textValue("", clsid)));
  // The key was created as "Vok.Test", so this also shows that ProgIDs are found without regard to
  // case.
  ASSERT_EQ(clsidFromProgId("vok.test", &g), S_OK);
  EXPECT_EQ(guidText(g), clsid);
  Ref<Dispatch> obj;
  // The ProgID now resolves, but the class has no InprocServer32 key yet.
  EXPECT_EQ(createObject("Vok.Test", &obj), REGDB_E_CLASSNOTREG);

  const std::string server = "CLSID\\" + clsid + "\\InprocServer32";
  ASSERT_TRUE(reg::createKey(Hive::ClassesRoot, server));
  ASSERT_TRUE(reg::setValue(Hive::ClassesRoot, server,
                            reg::textValue("", registry.dir() + "/no-such-library.so")));
  // The server is registered, but its path names a file that does not exist, so loading fails and
  // leaves a message in lastLoadError.
  EXPECT_EQ(createObject("Vok.Test", &obj), CO_E_DLLNOTFOUND);
  EXPECT_NE(lastLoadError(), "");

  // A library that loads but exports no class objects.
  ASSERT_TRUE(reg::setValue(Hive::ClassesRoot, server, reg::textValue("", "libm.so.6")));
  EXPECT_EQ(createObject("Vok.Test", &obj), CO_E_ERRORINDLL);
  // None of the failed attempts may leave an object behind.
  EXPECT_FALSE(obj);
}

TEST(AutomationCreate, ThreadInitialisationIsCountedOnce) {
  // Runs on a thread of its own, so the first check starts from an uninitialised state whatever
  // other tests did on theirs.
  std::thread([] {
    EXPECT_FALSE(threadInitialized());
    EXPECT_EQ(initializeThread(), S_OK);
    // S_FALSE is still a success code; it tells the caller that this thread was already
    // initialised.
    EXPECT_EQ(initializeThread(), S_FALSE);
    EXPECT_TRUE(threadInitialized());
    uninitializeThread();
  }).join();
}

}  // namespace
}  // namespace vok::com
