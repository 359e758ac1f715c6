// The catalogue through its exported C functions: the command list, name lookups, error texts
// and line templates.
#include "lib/catalogue/vokgen.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

// Declared by hand, as the C source that defines it has no header. Without extern "C" the C++ name
// would be mangled and the program would not link.
extern "C" int32_t vokgenCommandNumberFromC(void);

namespace {

// Returns a new copy on each call, so a test may rename or damage records without touching another
// test. It uses EXPECT_EQ because the ASSERT macros return without a value and so cannot stand in
// a function that returns one.
std::vector<CommandEntry> fetchList() {
  std::vector<CommandEntry> list(GetCommandNumber());
  EXPECT_EQ(GetCommandList(list.data()), 0);
  return list;
}

// The buffer of 300 holds the longest text, 242 characters, with its NUL. It starts zeroed, so if
// nothing were copied the result would be an empty string and not stray memory.
std::string errorTextOf(int32_t code) {
  std::array<char, 300> buffer{};
  int32_t length = static_cast<int32_t>(buffer.size());
  const int32_t result = GetDescriptionError(code, buffer.data(), &length);
  EXPECT_EQ(result, length);
  return std::string(buffer.data());
}

// Callers exchange these records as raw memory, so the offsets are fixed: 4 bytes of separators,
// 36 of name and 4 of type make 44. A reordered or widened field would break a caller that was not
// rebuilt.
TEST(CatalogueCommandList, RecordLayoutIsTheBinaryInterface) {
  EXPECT_EQ(sizeof(CommandEntry), 44u);
  EXPECT_EQ(offsetof(CommandEntry, separators), 0u);
  EXPECT_EQ(offsetof(CommandEntry, name), 4u);
  EXPECT_EQ(offsetof(CommandEntry, type), 40u);
}

TEST(CatalogueCommandList, CopiesExactly154RecordsAndRefusesANullDestination) {
  EXPECT_EQ(GetCommandNumber(), 154);
  // The C function looks up the last command, index 153, and adds 1. A result of 154 shows that
  // the C compiler sees the same record layout as the library.
  EXPECT_EQ(vokgenCommandNumberFromC(), 154);
  EXPECT_EQ(GetCommandList(nullptr), 1);

  // One record more than the list needs, filled with a pattern. A copy that runs past 154 records
  // would overwrite it, and the byte loop tells where.
  std::vector<CommandEntry> list(155);
  std::memset(&list[154], 0x5A, sizeof(CommandEntry));
  ASSERT_EQ(GetCommandList(list.data()), 0);
  const auto* guard = reinterpret_cast<const unsigned char*>(&list[154]);
  for (size_t i = 0; i < sizeof(CommandEntry); ++i) EXPECT_EQ(guard[i], 0x5A) << "byte " << i;
}

// The position of a record is the command's index for callers, so inserting or moving a command
// has to fail here. The rows are a sample; the next test covers the table as a whole.
TEST(CatalogueCommandList, RecordsStandAtTheirFixedIndexes) {
  struct Expected {
    int index;
    const char* name;
    uint32_t separators;
    int32_t type;
  };
  constexpr Expected kExpected[] = {
      {0, "CONFIG", 2, CT_GENERAL},
      {1, "SALE", 7, CT_FISCAL},
      {3, "PAYMENT", 6, CT_FISCAL},
      {4, "CANCEL", 0, CT_FISCAL},
      {8, "NOPAYMENT", 5, CT_FISCAL},
      {11, "GETINFO", 1, CT_QUERY},
      {16, "PRESETTING", 7, CT_PRESET},
      {21, "FISCALREPORT", 0, CT_REPORT},
      {22, "FZREPORT", 2, CT_REPORT},
      {23, "DATEREPORT", 3, CT_REPORT},
      {41, "GETDRWSTATUS", 2, CT_QUERY},
      {47, "GETPIGINFO", 1, CT_QUERY},
      {51, "TECNICALREPORT", 0, CT_REPORT},
      {53, "PHONECHARGE", 4, CT_GENERAL},
      {64, "EJPRINT", 7, CT_REPORT},
      {66, "PRINTRECOVERY", 0, CT_FISCAL},
      {75, "SALESPEC", 8, CT_FISCAL},
      {79, "EJREADABORT", 0, CT_FISCAL},
      {85, "SETKBDBUZZER", 4, CT_GENERAL},
      {93, "E_PRINT_X_REPORT", 1, CT_E_REPORT},
      {94, "E_PRINT_Z_REPORT", 1, CT_E_REPORT},
      {96, "E_SALE", 13, CT_E_COMMAND},
      {107, "E_PAYMENT", 4, CT_E_COMMAND},
      {111, "E_PRINTRECOVERY", 0, CT_E_COMMAND},
      {113, "GETECRINFO", 1, CT_QUERY},
      {115, "PRESETLOGO", 27, CT_FISCAL},
      {119, "GETBRCDATA", 0, CT_GENERAL},
      {127, "FISPRINTABORT", 0, CT_FISCAL},
      {131, "SLIPCLOSE", 1, CT_FISCAL},
      {134, "SLIPSETVATVALUES", 21, CT_FISCAL},
      {138, "E_MULTIPLETICKET", 1, CT_FISCAL},
      {140, "PRESETOPERATORID", 1, CT_PRESET},
      {142, "E_PAYMENTCLIENTACCOUNT_CANCEL", 5, CT_E_COMMAND},
      {144, "KEYROTATION", 1, CT_GENERAL},
      {147, "PRINTBARCODE", 4, CT_OUTPUT},
      {149, "E_TICKETOPEN_A", 12, CT_E_COMMAND},
      {150, "E_SALE_A", 17, CT_E_COMMAND},
      {153, "E_RETGOODS_CANCEL_A", 17, CT_E_COMMAND},
  };
  const auto list = fetchList();
  for (const Expected& e : kExpected) {
    SCOPED_TRACE(e.index);
    EXPECT_STREQ(list[e.index].name, e.name);
    EXPECT_EQ(list[e.index].separators, e.separators);
    EXPECT_EQ(list[e.index].type, e.type);
  }
}

// Aggregates over the whole table catch a record typed wrongly anywhere in it.
TEST(CatalogueCommandList, TypeCountsSeparatorTotalAndUniqueNames) {
  const auto list = fetchList();
  std::array<int, 8> perType{};
  uint32_t separatorTotal = 0;
  std::set<std::string> names;
  for (const CommandEntry& entry : list) {
    // Both bounds are asserted, not just expected, because the type is used as an index into the
    // eight counters right after.
    ASSERT_GE(entry.type, CT_GENERAL);
    ASSERT_LE(entry.type, CT_E_COMMAND);
    ++perType[entry.type];
    separatorTotal += entry.separators;
    // A length below the field size proves that there is a NUL inside the field. It must be
    // checked before the name is used as a C string, which would otherwise run on into the type.
    ASSERT_LT(strnlen(entry.name, sizeof(entry.name)), sizeof(entry.name));
    names.insert(entry.name);
    // The E_ prefix and the two E types must go together in both directions, with E_MULTIPLETICKET
    // as the one exception. An E_ command typed as fiscal would fail here, and so would a plain
    // command given an E type.
    const bool isECommand = std::strncmp(entry.name, "E_", 2) == 0;
    const bool eTyped = entry.type == CT_E_REPORT || entry.type == CT_E_COMMAND;
    EXPECT_EQ(isECommand && std::strcmp(entry.name, "E_MULTIPLETICKET") != 0, eTyped) << entry.name;
  }
  // Counts in the order of the type values, CT_GENERAL first; they add up to 154. Changing a type
  // moves one unit between two counters, so adding or retyping a command means updating this line.
  EXPECT_EQ(perType, (std::array<int, 8>{21, 57, 5, 27, 6, 8, 2, 28}));
  EXPECT_EQ(separatorTotal, 424u);
  // Lookups stop at the first match, so a second record with the same name could not be reached by
  // name.
  EXPECT_EQ(names.size(), 154u);
}

TEST(CatalogueCommandLookup, FindsWholeNamesWithoutRegardToCase) {
  struct Case {
    const char* name;
    int32_t index;
  };
  // A name field holds at most 35 characters and the NUL, so 36 is the shortest length that cannot
  // be in the list. The string must outlive kCases, which keeps a pointer into it.
  const std::string tooLong(36, 'A');
  const Case kCases[] = {
      {"sale", 1},   {"SALE", 1},           {"getpiginfo", 47},    {"E_Retgoods_Cancel_A", 153},
      {"config", 0}, {"SALE ", -1},         {" SALE", -1},         {"SAL", -1},
      {"", -1},      {"NOSUCHCOMMAND", -1}, {tooLong.c_str(), -1},
  };
  const auto list = fetchList();
  for (const Case& c : kCases) {
    EXPECT_EQ(GetIndexOfCommand(list.data(), c.name), c.index) << '"' << c.name << '"';
  }
  // Either null argument is an ordinary miss and gives -1, the same as an unknown name.
  EXPECT_EQ(GetIndexOfCommand(list.data(), nullptr), -1);
  EXPECT_EQ(GetIndexOfCommand(nullptr, "SALE"), -1);
}

TEST(CatalogueCommandLookup, SearchesTheCallersListAndStopsAtTheFirstMatch) {
  auto list = fetchList();
  // Record 10 now has the same name as record 1. The expected index is still 1, since the search
  // goes upwards and ends at the first hit.
  std::strcpy(list[10].name, "SALE");
  EXPECT_EQ(GetIndexOfCommand(list.data(), "sale"), 1);

  // A record without its NUL ends at the end of its name field.
  std::memset(list[20].name, 'A', sizeof(list[20].name));
  // The damaged name counts as 36 letters, so 35 of them do not match it. If the comparison
  // stopped at the length of the searched name, this would return 20.
  EXPECT_EQ(GetIndexOfCommand(list.data(), std::string(35, 'A').c_str()), -1);
  // The search gets past the damaged record and still reaches the last one.
  EXPECT_EQ(GetIndexOfCommand(list.data(), "E_RETGOODS_CANCEL_A"), 153);
}

TEST(CatalogueCommandType, ComesFromTheCataloguesOwnTableAtTheFoundIndex) {
  auto list = fetchList();
  EXPECT_EQ(GetTypeOfCommand(list.data(), "E_MULTIPLETICKET"), CT_FISCAL);
  EXPECT_EQ(GetTypeOfCommand(list.data(), "e_print_z_report"), CT_E_REPORT);
  EXPECT_EQ(GetTypeOfCommand(list.data(), "CONFIG"), CT_GENERAL);
  EXPECT_EQ(GetTypeOfCommand(list.data(), "SHOWCLIENT"), CT_OUTPUT);
  EXPECT_EQ(GetTypeOfCommand(list.data(), "NOSUCHCOMMAND"), -1);
  EXPECT_EQ(GetTypeOfCommand(list.data(), nullptr), -1);
  EXPECT_EQ(GetTypeOfCommand(nullptr, "SALE"), -1);

  // The caller's list decides which index is found, and the library's own table decides the type.
  // RENAMED is found at 93, and the answer is the type of E_PRINT_X_REPORT there, not the
  // CT_GENERAL written into the list.
  std::strcpy(list[93].name, "RENAMED");
  list[93].type = CT_GENERAL;
  EXPECT_EQ(GetTypeOfCommand(list.data(), "RENAMED"), CT_E_REPORT);
  // The former name is gone from the caller's list, so it is not found although the library's own
  // table still has it.
  EXPECT_EQ(GetTypeOfCommand(list.data(), "E_PRINT_X_REPORT"), -1);
}

// Expected texts are written as CP1252 bytes.
TEST(CatalogueErrorTexts, DeliversTheItalianTextsAsCp1252) {
  struct Case {
    int32_t code;
    const char* cp1252;
  };
  // A hex escape in C++ takes in every hex digit that follows. That is why the literal is split
  // after \x92 before "ammontare": the a and the rest would otherwise become part of the escape.
  const Case kCases[] = {
      {500, "Impossibile trovare la descrizione associata al codice di errore richiesto."},
      {505,
       "Errore nel file di comando. L'elenco riporta un comando non corretto e/o non gestito "
       "dal modulo."},
      {510,
       "Non \xE8 possibile avviare pi\xF9 istanze del Server.\n Questa istanza "
       "dell'applicazione verr\xE0 terminata."},
      {1000, "File di scambio elaborato correttamente."},
      {1002, "Comando non gestito dal Registratore di cassa"},
      {1004, "Errore di Paper Jam Slip Printer "},
      {1016, "Manca il rotolo dello scontrino. Il rotolo giornale \xE8 prossimo alla fine"},
      {1082, "CHIAMATA ASSISTENZA TECNICA.\nL'ECR \xE8 in attesa di restart. "},
      {1140, "Barcode troppo lungo per essere stampato."},
      {2006,
       "E' stata forzata la chiusura di VOk-Manager Server. La connesione con il server \xE8 "
       "persa."},
      {2009, "Errore, l'ECR non risponde perch\xE9 occupato."},
      {3002, "Superata capacit\xE0 del registro interno."},
      {3006, "Quantita\x92 uguale a zero."},
      {3019,
       "Sconto superiore all\x92"
       "ammontare."},
      {3065, "Errore di programmazione modulo Slip Printer."},
  };
  for (const Case& c : kCases) EXPECT_EQ(errorTextOf(c.code), c.cp1252) << c.code;
}

TEST(CatalogueErrorTexts, CodesWithoutATextGiveTheFallbackText) {
  const std::string fallback = errorTextOf(500);
  // Besides zero, negative numbers and the limits of int32_t, these codes lie in gaps next to
  // listed ranges, such as 512 after 511 and 1141 after 1140. A range that is one too long would
  // show here.
  for (int32_t code :
       {4242, 0, 1, -1, 499, 512, 1018, 1034, 1059, 1141, 2010, 3059, 3066, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(errorTextOf(code), fallback) << code;
  }
}

// The codes that carry their own text, as ranges: any code lost or added in the table shows.
TEST(CatalogueErrorTexts, ExactlyTheListedCodesHaveTheirOwnText) {
  // Both ends of a pair belong to the range. A new error text needs its code added here and the
  // two totals at the end raised.
  const std::vector<std::pair<int32_t, int32_t>> kRanges = {
      {500, 511},   {1000, 1017}, {1030, 1033}, {1035, 1035}, {1038, 1056},
      {1060, 1062}, {1082, 1082}, {1085, 1085}, {1095, 1095}, {1101, 1101},
      {1130, 1132}, {1140, 1140}, {1996, 2009}, {3001, 3058}, {3061, 3065},
  };
  std::set<int32_t> expected;
  for (const auto& [first, last] : kRanges) {
    for (int32_t code = first; code <= last; ++code) expected.insert(code);
  }
  const std::string fallback = errorTextOf(500);
  // Code 500 is entered beforehand because its own text is the fallback text, so the comparison in
  // the loop cannot tell it from a code without a text.
  std::set<int32_t> withOwnText{500};
  std::set<std::string> texts;
  // The scan runs past 3065, the last listed code, so an entry added between the ranges or shortly
  // after them is noticed as well.
  for (int32_t code = 0; code <= 4000; ++code) {
    const std::string text = errorTextOf(code);
    if (text != fallback) {
      withOwnText.insert(code);
      texts.insert(text);
    }
  }
  EXPECT_EQ(withOwnText, expected);
  EXPECT_EQ(expected.size(), 142u);
  // The ranges hold 142 codes. The text of 500 is not collected in the loop, which leaves 141, and
  // a set smaller than that means a text was entered twice.
  EXPECT_EQ(texts.size(), 141u) << "two codes share a text";
}

TEST(CatalogueErrorTexts, CopiesOnlyWhenTheTextFitsWithItsNul) {
  constexpr char kText[] = "Comando non gestito dal Registratore di cassa";
  constexpr int32_t kLength = sizeof(kText) - 1;  // 45
  struct Case {
    int32_t capacity;
    bool copied;
  };
  // The text has 45 characters and needs 46 bytes, so a capacity of 45 is the largest that must be
  // refused. Zero and negative capacities copy nothing, yet the full length is reported in each
  // case.
  for (const Case c : {Case{10, false}, Case{0, false}, Case{-5, false}, Case{kLength, false},
                       Case{kLength + 1, true}, Case{200, true}}) {
    SCOPED_TRACE(c.capacity);
    std::array<char, 64> buffer;
    buffer.fill('#');
    int32_t length = c.capacity;
    EXPECT_EQ(GetDescriptionError(1002, buffer.data(), &length), kLength);
    EXPECT_EQ(length, kLength);
    if (c.copied) {
      EXPECT_STREQ(buffer.data(), kText);
      // The byte after the NUL keeps its filler, so the copy writes the text and its NUL but does
      // not clear the rest of the buffer.
      EXPECT_EQ(buffer[kLength + 1], '#');
    } else {
      // A text that does not fit is not cut short: even the first byte stays as it was.
      EXPECT_EQ(buffer[0], '#');
    }
  }

  // With a null buffer the call just reports the length, so a caller can ask for the size first
  // and then allocate one byte more. A null length has no capacity to offer, and the result is
  // then the sole way to learn the size.
  int32_t length = 100;
  EXPECT_EQ(GetDescriptionError(1002, nullptr, &length), kLength);
  EXPECT_EQ(length, kLength);
  EXPECT_EQ(GetDescriptionError(1002, nullptr, nullptr), kLength);
}

TEST(CatalogueErrorTexts, TheLongestTextComesWhole) {
  // Checking the size and the last 12 characters shows that a long text is neither cut in the
  // table nor on its way out.
  const std::string text = errorTextOf(507);
  EXPECT_EQ(text.size(), 242u);
  EXPECT_EQ(text.substr(text.size() - 12), "file di log:");
}

TEST(CatalogueLineTemplates, GivesPaymentAndCancelOnly) {
  struct Case {
    const char* name;
    const char* line;
  };
  const Case kCases[] = {
      {"PAYMENT", "PAYMENT;%d;Contati;;;"},
      {"payment", "PAYMENT;%d;Contati;;;"},
      {"CANCEL", "CANCEL"},
      {"Cancel", "CANCEL"},
  };
  // The name may be given in any case, but the line carries the catalogue's own spelling. The %d
  // is expected to arrive literally, as the caller fills it in.
  for (const Case& c : kCases) {
    std::array<char, 64> buffer{};
    int32_t length = static_cast<int32_t>(buffer.size());
    const auto expected = static_cast<int32_t>(std::strlen(c.line));
    EXPECT_EQ(CreateDefaultStringForCommand(c.name, buffer.data(), &length), expected) << c.name;
    EXPECT_EQ(length, expected);
    EXPECT_STREQ(buffer.data(), c.line);
  }
  for (const char* other : std::initializer_list<const char*>{"SALE", "E_PAYMENT", "PAYMENT ",
                                                              "NOSUCHCOMMAND", "", nullptr}) {
    std::array<char, 64> buffer;
    buffer.fill('#');
    int32_t length = static_cast<int32_t>(buffer.size());
    EXPECT_EQ(CreateDefaultStringForCommand(other, buffer.data(), &length), -1);
    // A refused name leaves *length at the capacity of 64 passed in, unlike a text that is too
    // long, which replaces it by the needed length.
    EXPECT_EQ(length, 64);
    EXPECT_EQ(buffer[0], '#');
  }
}

TEST(CatalogueLineTemplates, CopiesOnlyWhenTheLineFitsWithItsNul) {
  constexpr char kLine[] = "PAYMENT;%d;Contati;;;";
  constexpr int32_t kLength = sizeof(kLine) - 1;  // 21
  // The line has 21 characters, so a capacity of 21 lacks room for the NUL and 22 is the first
  // that gets a copy.
  for (int32_t capacity : {5, kLength, kLength + 1}) {
    SCOPED_TRACE(capacity);
    std::array<char, 32> buffer;
    buffer.fill('#');
    int32_t length = capacity;
    EXPECT_EQ(CreateDefaultStringForCommand("PAYMENT", buffer.data(), &length), kLength);
    EXPECT_EQ(length, kLength);
    if (capacity > kLength) {
      EXPECT_STREQ(buffer.data(), kLine);
    } else {
      EXPECT_EQ(buffer[0], '#');
    }
  }
}

}  // namespace
