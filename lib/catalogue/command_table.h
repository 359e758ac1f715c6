// The catalogue's own command table: the 154 commands in their fixed order. The index of a
// record is part of the system's interface, so records are never reordered or inserted.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "lib/catalogue/vokgen.h"

namespace vok::catalogue {

// A row holds the separators value, the name and the type, and the trailing comment repeats its
// index. That index is what a search such as findCommand returns, so a new command goes at the
// end, with VOK_COMMAND_COUNT raised to match. Too many rows do not compile; too few leave
// zero-filled records at the end, which tableIsWellFormed() rejects for their empty names. Being
// inline, the table is one object shared by the translation units that include it.
inline constexpr std::array<CommandEntry, VOK_COMMAND_COUNT> kCommands{{
    {2, "CONFIG", 0},                         // 0
    {7, "SALE", 1},                           // 1
    {7, "COUPON", 1},                         // 2
    {6, "PAYMENT", 1},                        // 3
    {0, "CANCEL", 1},                         // 4
    {0, "CORRECTION", 1},                     // 5
    {2, "DISCOUNT", 1},                       // 6
    {2, "INCREASE", 1},                       // 7
    {5, "NOPAYMENT", 1},                      // 8
    {0, "NOFISCALOPEN", 1},                   // 9
    {0, "NOFISCALCLOSE", 1},                  // 10
    {1, "GETINFO", 3},                        // 11
    {2, "SHOWOPERATOR", 2},                   // 12
    {3, "SHOWCLIENT", 2},                     // 13
    {3, "PRINT", 2},                          // 14
    {2, "OPENDRAWER", 2},                     // 15
    {7, "PRESETTING", 5},                     // 16
    {2, "SETCODE", 5},                        // 17
    {2, "SETCOUPON", 5},                      // 18
    {2, "SETVOID", 5},                        // 19
    {1, "SETFONT", 5},                        // 20
    {0, "FISCALREPORT", 4},                   // 21
    {2, "FZREPORT", 4},                       // 22
    {3, "DATEREPORT", 4},                     // 23
    {3, "APPENDIXOPEN", 1},                   // 24
    {0, "APPENDIXCLOSE", 1},                  // 25
    {0, "GETKEYPOS", 3},                      // 26
    {0, "READBADGE", 3},                      // 27
    {0, "SUBTOTAL", 1},                       // 28
    {0, "RESETREPORT", 4},                    // 29
    {2, "SLIPPRINT", 1},                      // 30
    {1, "PRINTHEADERROLL", 1},                // 31
    {0, "FISCALOPEN", 1},                     // 32
    {0, "FISCALCLOSE", 1},                    // 33
    {0, "GETFISSTATUS", 3},                   // 34
    {0, "GETDSOSTATUS", 3},                   // 35
    {0, "GETDSYSTATUS", 3},                   // 36
    {0, "GETKEYSTATUS", 3},                   // 37
    {0, "GETPRNSTATUS", 3},                   // 38
    {0, "GETMCRSTATUS", 3},                   // 39
    {0, "GETPIGSTATUS", 3},                   // 40
    {2, "GETDRWSTATUS", 3},                   // 41
    {1, "GETDSOINFO", 3},                     // 42
    {1, "GETDSYINFO", 3},                     // 43
    {1, "GETDRWINFO", 3},                     // 44
    {1, "GETKEYINFO", 3},                     // 45
    {1, "GETPRNINFO", 3},                     // 46
    {1, "GETPIGINFO", 3},                     // 47
    {0, "GETCLKSTATUS", 3},                   // 48
    {2, "SETDATE", 5},                        // 49
    {0, "GETDATE", 3},                        // 50
    {0, "TECNICALREPORT", 4},                 // 51
    {0, "SENDINTEGRATIONID", 1},              // 52
    {4, "PHONECHARGE", 0},                    // 53
    {0, "PRINTPCINFO", 0},                    // 54
    {0, "GETPCSTATUS", 0},                    // 55
    {0, "GETPCDES", 0},                       // 56
    {0, "PCABORT", 0},                        // 57
    {1, "GETCARDINFO", 0},                    // 58
    {3, "SETCARDAMOUNT", 0},                  // 59
    {2, "FORMATCARD", 0},                     // 60
    {0, "GETCARDSTATUS", 0},                  // 61
    {0, "GETCARDDES", 0},                     // 62
    {1, "INITCARD", 0},                       // 63
    {7, "EJPRINT", 4},                        // 64
    {1, "EJGETNZ", 1},                        // 65
    {0, "PRINTRECOVERY", 1},                  // 66
    {1, "MEMNOFISTICKET", 1},                 // 67
    {1, "EJGETSTART", 1},                     // 68
    {0, "GETNUMTOT", 1},                      // 69
    {1, "GETPRINTPOST", 1},                   // 70
    {1, "GETTOTVALUE", 1},                    // 71
    {3, "SETTOTDES", 1},                      // 72
    {0, "TOTRESET", 1},                       // 73
    {1, "SETPRINTPOST", 1},                   // 74
    {8, "SALESPEC", 1},                       // 75
    {8, "COUPONSPEC", 1},                     // 76
    {0, "TOTPRINT", 1},                       // 77
    {7, "EJREAD", 1},                         // 78
    {0, "EJREADABORT", 1},                    // 79
    {0, "GETVATCODE", 1},                     // 80
    {1, "SETPAPERCUT", 0},                    // 81
    {0, "PAPERCUT", 0},                       // 82
    {0, "GETCARDDATA", 0},                    // 83
    {0, "GETKBDKEY", 0},                      // 84
    {4, "SETKBDBUZZER", 0},                   // 85
    {1, "SETKBDMODE", 0},                     // 86
    {0, "GETKBDSTATUS", 0},                   // 87
    {3, "SECTIONOPEN", 1},                    // 88
    {0, "SECTIONCLOSE", 1},                   // 89
    {7, "SECTIONRETGOODS", 1},                // 90
    {1, "SECTIONPRINTID", 1},                 // 91
    {1, "SECTIONSETNOFISDES", 1},             // 92
    {1, "E_PRINT_X_REPORT", 6},               // 93
    {1, "E_PRINT_Z_REPORT", 6},               // 94
    {3, "E_TICKETOPEN", 7},                   // 95
    {13, "E_SALE", 7},                        // 96
    {13, "E_SALE_CANCEL", 7},                 // 97
    {13, "E_RETGOODS", 7},                    // 98
    {13, "E_RETGOODS_CANCEL", 7},             // 99
    {4, "E_DISCOUNT", 7},                     // 100
    {4, "E_INCREASE", 7},                     // 101
    {4, "E_DISCOUNT_CANCEL", 7},              // 102
    {4, "E_INCREASE_CANCEL", 7},              // 103
    {1, "E_CORRECTION", 7},                   // 104
    {0, "E_SUBTOTAL", 7},                     // 105
    {1, "E_OPENDRAWER", 7},                   // 106
    {4, "E_PAYMENT", 7},                      // 107
    {4, "E_PAYMENT_CANCEL", 7},               // 108
    {1, "E_FISCALCODE", 7},                   // 109
    {0, "E_RESETREPORT", 7},                  // 110
    {0, "E_PRINTRECOVERY", 7},                // 111
    {0, "E_GETSTATUS", 7},                    // 112
    {1, "GETECRINFO", 3},                     // 113
    {0, "GETMAXLOGO", 1},                     // 114
    {27, "PRESETLOGO", 1},                    // 115
    {4, "E_PRESET", 7},                       // 116
    {0, "GETBRCSTATUS", 3},                   // 117
    {0, "GETBRCTYPES", 3},                    // 118
    {0, "GETBRCDATA", 0},                     // 119
    {0, "GETINFOEJ", 3},                      // 120
    {0, "GETDAYFROMLASTCLOSE", 3},            // 121
    {0, "GETECRSPEC", 3},                     // 122
    {1, "GETSPECINFOEJ", 3},                  // 123
    {0, "GETLUCKYLINES", 3},                  // 124
    {6, "SETLUCKYMSG", 5},                    // 125
    {6, "SECTIONPAYRETGOODS", 1},             // 126
    {0, "FISPRINTABORT", 1},                  // 127
    {1, "ONOFFRESPONSE", 1},                  // 128
    {2, "SETSLIP", 1},                        // 129
    {2, "SLIPOPEN", 1},                       // 130
    {1, "SLIPCLOSE", 1},                      // 131
    {2, "SLIPSETLINE", 1},                    // 132
    {2, "SLIPSETITEM", 1},                    // 133
    {21, "SLIPSETVATVALUES", 1},              // 134
    {6, "SLIPDOCINFO", 1},                    // 135
    {3, "SLIPNUMDOCINFO", 1},                 // 136
    {2, "SLIPPRTTYPE", 1},                    // 137
    {1, "E_MULTIPLETICKET", 1},               // 138
    {2, "PROMOTION", 1},                      // 139
    {1, "PRESETOPERATORID", 5},               // 140
    {5, "E_PAYMENTCLIENTACCOUNT", 7},         // 141
    {5, "E_PAYMENTCLIENTACCOUNT_CANCEL", 7},  // 142
    {2, "E_OPERATOR", 7},                     // 143
    {1, "KEYROTATION", 0},                    // 144
    {0, "LASTCMDEXECSTATUS", 1},              // 145
    {7, "PROMOTION_A", 1},                    // 146
    {4, "PRINTBARCODE", 2},                   // 147
    {0, "E_LASTCMDEXECSTATUS", 7},            // 148
    {12, "E_TICKETOPEN_A", 7},                // 149
    {17, "E_SALE_A", 7},                      // 150
    {17, "E_SALE_CANCEL_A", 7},               // 151
    {17, "E_RETGOODS_A", 7},                  // 152
    {17, "E_RETGOODS_CANCEL_A", 7},           // 153
}};

// Indexes of the commands that the time-out rule and the line templates name.
enum CommandIndex : int32_t {
  // The enumeration is unscoped with int32_t beneath it, so a constant can be passed to
  // commandName() or compared with a lookup result without a cast. Similar names lie far apart:
  // PAYMENT is 3, while E_PAYMENT is 107.
  kPayment = 3,
  kCancel = 4,
  kFiscalReport = 21,
  kFzReport = 22,
  kDateReport = 23,
  kTecnicalReport = 51,
  kEjPrint = 64,
  // EJREAD, one row earlier at 78, is a different command; a search has to compare the whole name
  // to keep the two apart.
  kEjReadAbort = 79,
  // Rows 93 and 94 carry the same separators and type, so the name is all that tells them apart.
  kPrintXReport = 93,
  kPrintZReport = 94,
  kEPayment = 107,
  kFisPrintAbort = 127,
  kSlipClose = 131,
  // The row after this one, 142, is the _CANCEL form of the same name and has no constant here.
  kEPaymentClientAccount = 141,
};

// The view's length comes from scanning for the NUL, so the name must be terminated inside its
// field. The view points into kCommands and stays valid for the whole program. The index is not
// checked at run time and must be 0 to 153; in a constant expression, as in the asserts below, an
// index outside the table fails to compile.
constexpr std::string_view commandName(int32_t index) { return kCommands[index].name; }

// These checks pin the constants to their rows by comparing whole names. If a row were inserted at
// index 10, the later rows would move down by one, index 21 would hold SETFONT instead of
// FISCALREPORT, and the build would stop. A new constant needs its own line here, because
// tableIsWellFormed() looks at the form of the names and not at their positions.
static_assert(commandName(kPayment) == "PAYMENT");
static_assert(commandName(kCancel) == "CANCEL");
static_assert(commandName(kFiscalReport) == "FISCALREPORT");
static_assert(commandName(kFzReport) == "FZREPORT");
static_assert(commandName(kDateReport) == "DATEREPORT");
// The spelling without an H is the one in the table, and lookups match on it. Changing it here or
// in the row alone stops the build; changing both would make the name unknown to callers that send
// the present one.
static_assert(commandName(kTecnicalReport) == "TECNICALREPORT");
static_assert(commandName(kEjPrint) == "EJPRINT");
static_assert(commandName(kEjReadAbort) == "EJREADABORT");
// Swapping rows 93 and 94 would keep the table well formed, since both names and types are valid.
// This line and the next are what would catch the swap.
static_assert(commandName(kPrintXReport) == "E_PRINT_X_REPORT");
static_assert(commandName(kPrintZReport) == "E_PRINT_Z_REPORT");
static_assert(commandName(kEPayment) == "E_PAYMENT");
static_assert(commandName(kFisPrintAbort) == "FISPRINTABORT");
static_assert(commandName(kSlipClose) == "SLIPCLOSE");
// Equality covers the full length, so the longer _CANCEL name of row 142 would not satisfy this
// check.
static_assert(commandName(kEPaymentClientAccount) == "E_PAYMENTCLIENTACCOUNT");

// Every name is upper case, at most 35 characters and NUL-terminated; every type is 0..7.
constexpr bool tableIsWellFormed() {
  // The first bad record ends the check with false. Records are judged one at a time: names are
  // not compared with each other, so a new name must be checked by hand against the existing ones,
  // because a search from the top returns the first match.
  for (const CommandEntry& entry : kCommands) {
    // The two bounds are the lowest and highest type constants, 0 and 7. A type outside them would
    // have no place in a table that is indexed by type, so a new type needs the upper bound moved
    // as well.
    if (entry.type < CT_GENERAL || entry.type > CT_E_COMMAND) return false;
    size_t length = 0;
    // The length test comes first, so that a name filling its whole field ends the loop before a
    // read past the array. For CONFIG the loop stops at the NUL with length 6.
    while (length < VOK_COMMAND_NAME_SIZE && entry.name[length] != '\0') {
      const char c = entry.name[length];
      // Lower case is refused so that the table has one spelling per name, whatever case a
      // caller's text uses. Digits are permitted although no present name contains one. A space or
      // punctuation mark would fail here.
      const bool allowed = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
      if (!allowed) return false;
      ++length;
    }
    // Length 0 is a record without a name, such as the zero-filled one left when the initialiser
    // is a row short; its type 0 passes the range test, so this line is what rejects it. A length
    // equal to the field size means that no NUL was found. The longest present name,
    // E_PAYMENTCLIENTACCOUNT_CANCEL, has 29 characters.
    if (length == 0 || length >= VOK_COMMAND_NAME_SIZE) return false;
  }
  return true;
}
// The check runs entirely in the compiler and costs nothing at run time; a malformed row stops the
// build of any source that includes this header.
static_assert(tableIsWellFormed());

}  // namespace vok::catalogue
