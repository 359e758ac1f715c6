// The command list: the 154 commands of the command language in their fixed order, with the
// number of parameter fields of each (the ';' of a well-formed line) and its type. The position
// of a command is its index, part of the system's interface (other modules test for 66
// PRINTRECOVERY, 79 EJREADABORT, 111 E_PRINTRECOVERY, 127 FISPRINTABORT): commands are never
// reordered or inserted. The catalogue's records (libvokgen's GetCommandList) and the server's
// command table are both made from this one list.
//
// Thread: any (constants). Header-only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vok::codes {

// The command types; the values are those of vokgen.h's CT_ constants.
enum class CommandType : int32_t {
  General = 0,   // CONFIG, phone top-up, chip card, paper cut, keyboard, GETBRCDATA, KEYROTATION
  Fiscal = 1,    // fiscal printer commands
  Output = 2,    // displays, printing, drawer, barcode printing
  Query = 3,     // status and information queries
  Report = 4,    // fiscal reports and journal print
  Preset = 5,    // presetting (programming) commands
  EReport = 6,   // E_PRINT_X_REPORT, E_PRINT_Z_REPORT
  ECommand = 7,  // the other E_ commands except E_MULTIPLETICKET
};

// X(name, separators, type), in index order.
// clang-format off
#define VOK_COMMAND_LIST(X)                              \
  X(CONFIG, 2, General)                       /*   0 */  \
  X(SALE, 7, Fiscal)                          /*   1 */  \
  X(COUPON, 7, Fiscal)                        /*   2 */  \
  X(PAYMENT, 6, Fiscal)                       /*   3 */  \
  X(CANCEL, 0, Fiscal)                        /*   4 */  \
  X(CORRECTION, 0, Fiscal)                    /*   5 */  \
  X(DISCOUNT, 2, Fiscal)                      /*   6 */  \
  X(INCREASE, 2, Fiscal)                      /*   7 */  \
  X(NOPAYMENT, 5, Fiscal)                     /*   8 */  \
  X(NOFISCALOPEN, 0, Fiscal)                  /*   9 */  \
  X(NOFISCALCLOSE, 0, Fiscal)                 /*  10 */  \
  X(GETINFO, 1, Query)                        /*  11 */  \
  X(SHOWOPERATOR, 2, Output)                  /*  12 */  \
  X(SHOWCLIENT, 3, Output)                    /*  13 */  \
  X(PRINT, 3, Output)                         /*  14 */  \
  X(OPENDRAWER, 2, Output)                    /*  15 */  \
  X(PRESETTING, 7, Preset)                    /*  16 */  \
  X(SETCODE, 2, Preset)                       /*  17 */  \
  X(SETCOUPON, 2, Preset)                     /*  18 */  \
  X(SETVOID, 2, Preset)                       /*  19 */  \
  X(SETFONT, 1, Preset)                       /*  20 */  \
  X(FISCALREPORT, 0, Report)                  /*  21 */  \
  X(FZREPORT, 2, Report)                      /*  22 */  \
  X(DATEREPORT, 3, Report)                    /*  23 */  \
  X(APPENDIXOPEN, 3, Fiscal)                  /*  24 */  \
  X(APPENDIXCLOSE, 0, Fiscal)                 /*  25 */  \
  X(GETKEYPOS, 0, Query)                      /*  26 */  \
  X(READBADGE, 0, Query)                      /*  27 */  \
  X(SUBTOTAL, 0, Fiscal)                      /*  28 */  \
  X(RESETREPORT, 0, Report)                   /*  29 */  \
  X(SLIPPRINT, 2, Fiscal)                     /*  30 */  \
  X(PRINTHEADERROLL, 1, Fiscal)               /*  31 */  \
  X(FISCALOPEN, 0, Fiscal)                    /*  32 */  \
  X(FISCALCLOSE, 0, Fiscal)                   /*  33 */  \
  X(GETFISSTATUS, 0, Query)                   /*  34 */  \
  X(GETDSOSTATUS, 0, Query)                   /*  35 */  \
  X(GETDSYSTATUS, 0, Query)                   /*  36 */  \
  X(GETKEYSTATUS, 0, Query)                   /*  37 */  \
  X(GETPRNSTATUS, 0, Query)                   /*  38 */  \
  X(GETMCRSTATUS, 0, Query)                   /*  39 */  \
  X(GETPIGSTATUS, 0, Query)                   /*  40 */  \
  X(GETDRWSTATUS, 2, Query)                   /*  41 */  \
  X(GETDSOINFO, 1, Query)                     /*  42 */  \
  X(GETDSYINFO, 1, Query)                     /*  43 */  \
  X(GETDRWINFO, 1, Query)                     /*  44 */  \
  X(GETKEYINFO, 1, Query)                     /*  45 */  \
  X(GETPRNINFO, 1, Query)                     /*  46 */  \
  X(GETPIGINFO, 1, Query)                     /*  47 */  \
  X(GETCLKSTATUS, 0, Query)                   /*  48 */  \
  X(SETDATE, 2, Preset)                       /*  49 */  \
  X(GETDATE, 0, Query)                        /*  50 */  \
  X(TECNICALREPORT, 0, Report)                /*  51 */  \
  X(SENDINTEGRATIONID, 0, Fiscal)             /*  52 */  \
  X(PHONECHARGE, 4, General)                  /*  53 */  \
  X(PRINTPCINFO, 0, General)                  /*  54 */  \
  X(GETPCSTATUS, 0, General)                  /*  55 */  \
  X(GETPCDES, 0, General)                     /*  56 */  \
  X(PCABORT, 0, General)                      /*  57 */  \
  X(GETCARDINFO, 1, General)                  /*  58 */  \
  X(SETCARDAMOUNT, 3, General)                /*  59 */  \
  X(FORMATCARD, 2, General)                   /*  60 */  \
  X(GETCARDSTATUS, 0, General)                /*  61 */  \
  X(GETCARDDES, 0, General)                   /*  62 */  \
  X(INITCARD, 1, General)                     /*  63 */  \
  X(EJPRINT, 7, Report)                       /*  64 */  \
  X(EJGETNZ, 1, Fiscal)                       /*  65 */  \
  X(PRINTRECOVERY, 0, Fiscal)                 /*  66 */  \
  X(MEMNOFISTICKET, 1, Fiscal)                /*  67 */  \
  X(EJGETSTART, 1, Fiscal)                    /*  68 */  \
  X(GETNUMTOT, 0, Fiscal)                     /*  69 */  \
  X(GETPRINTPOST, 1, Fiscal)                  /*  70 */  \
  X(GETTOTVALUE, 1, Fiscal)                   /*  71 */  \
  X(SETTOTDES, 3, Fiscal)                     /*  72 */  \
  X(TOTRESET, 0, Fiscal)                      /*  73 */  \
  X(SETPRINTPOST, 1, Fiscal)                  /*  74 */  \
  X(SALESPEC, 8, Fiscal)                      /*  75 */  \
  X(COUPONSPEC, 8, Fiscal)                    /*  76 */  \
  X(TOTPRINT, 0, Fiscal)                      /*  77 */  \
  X(EJREAD, 7, Fiscal)                        /*  78 */  \
  X(EJREADABORT, 0, Fiscal)                   /*  79 */  \
  X(GETVATCODE, 0, Fiscal)                    /*  80 */  \
  X(SETPAPERCUT, 1, General)                  /*  81 */  \
  X(PAPERCUT, 0, General)                     /*  82 */  \
  X(GETCARDDATA, 0, General)                  /*  83 */  \
  X(GETKBDKEY, 0, General)                    /*  84 */  \
  X(SETKBDBUZZER, 4, General)                 /*  85 */  \
  X(SETKBDMODE, 1, General)                   /*  86 */  \
  X(GETKBDSTATUS, 0, General)                 /*  87 */  \
  X(SECTIONOPEN, 3, Fiscal)                   /*  88 */  \
  X(SECTIONCLOSE, 0, Fiscal)                  /*  89 */  \
  X(SECTIONRETGOODS, 7, Fiscal)               /*  90 */  \
  X(SECTIONPRINTID, 1, Fiscal)                /*  91 */  \
  X(SECTIONSETNOFISDES, 1, Fiscal)            /*  92 */  \
  X(E_PRINT_X_REPORT, 1, EReport)             /*  93 */  \
  X(E_PRINT_Z_REPORT, 1, EReport)             /*  94 */  \
  X(E_TICKETOPEN, 3, ECommand)                /*  95 */  \
  X(E_SALE, 13, ECommand)                     /*  96 */  \
  X(E_SALE_CANCEL, 13, ECommand)              /*  97 */  \
  X(E_RETGOODS, 13, ECommand)                 /*  98 */  \
  X(E_RETGOODS_CANCEL, 13, ECommand)          /*  99 */  \
  X(E_DISCOUNT, 4, ECommand)                  /* 100 */  \
  X(E_INCREASE, 4, ECommand)                  /* 101 */  \
  X(E_DISCOUNT_CANCEL, 4, ECommand)           /* 102 */  \
  X(E_INCREASE_CANCEL, 4, ECommand)           /* 103 */  \
  X(E_CORRECTION, 1, ECommand)                /* 104 */  \
  X(E_SUBTOTAL, 0, ECommand)                  /* 105 */  \
  X(E_OPENDRAWER, 1, ECommand)                /* 106 */  \
  X(E_PAYMENT, 4, ECommand)                   /* 107 */  \
  X(E_PAYMENT_CANCEL, 4, ECommand)            /* 108 */  \
  X(E_FISCALCODE, 1, ECommand)                /* 109 */  \
  X(E_RESETREPORT, 0, ECommand)               /* 110 */  \
  X(E_PRINTRECOVERY, 0, ECommand)             /* 111 */  \
  X(E_GETSTATUS, 0, ECommand)                 /* 112 */  \
  X(GETECRINFO, 1, Query)                     /* 113 */  \
  X(GETMAXLOGO, 0, Fiscal)                    /* 114 */  \
  X(PRESETLOGO, 27, Fiscal)                   /* 115 */  \
  X(E_PRESET, 4, ECommand)                    /* 116 */  \
  X(GETBRCSTATUS, 0, Query)                   /* 117 */  \
  X(GETBRCTYPES, 0, Query)                    /* 118 */  \
  X(GETBRCDATA, 0, General)                   /* 119 */  \
  X(GETINFOEJ, 0, Query)                      /* 120 */  \
  X(GETDAYFROMLASTCLOSE, 0, Query)            /* 121 */  \
  X(GETECRSPEC, 0, Query)                     /* 122 */  \
  X(GETSPECINFOEJ, 1, Query)                  /* 123 */  \
  X(GETLUCKYLINES, 0, Query)                  /* 124 */  \
  X(SETLUCKYMSG, 6, Preset)                   /* 125 */  \
  X(SECTIONPAYRETGOODS, 6, Fiscal)            /* 126 */  \
  X(FISPRINTABORT, 0, Fiscal)                 /* 127 */  \
  X(ONOFFRESPONSE, 1, Fiscal)                 /* 128 */  \
  X(SETSLIP, 2, Fiscal)                       /* 129 */  \
  X(SLIPOPEN, 2, Fiscal)                      /* 130 */  \
  X(SLIPCLOSE, 1, Fiscal)                     /* 131 */  \
  X(SLIPSETLINE, 2, Fiscal)                   /* 132 */  \
  X(SLIPSETITEM, 2, Fiscal)                   /* 133 */  \
  X(SLIPSETVATVALUES, 21, Fiscal)             /* 134 */  \
  X(SLIPDOCINFO, 6, Fiscal)                   /* 135 */  \
  X(SLIPNUMDOCINFO, 3, Fiscal)                /* 136 */  \
  X(SLIPPRTTYPE, 2, Fiscal)                   /* 137 */  \
  X(E_MULTIPLETICKET, 1, Fiscal)              /* 138 */  \
  X(PROMOTION, 2, Fiscal)                     /* 139 */  \
  X(PRESETOPERATORID, 1, Preset)              /* 140 */  \
  X(E_PAYMENTCLIENTACCOUNT, 5, ECommand)      /* 141 */  \
  X(E_PAYMENTCLIENTACCOUNT_CANCEL, 5, ECommand)/* 142 */ \
  X(E_OPERATOR, 2, ECommand)                  /* 143 */  \
  X(KEYROTATION, 1, General)                  /* 144 */  \
  X(LASTCMDEXECSTATUS, 0, Fiscal)             /* 145 */  \
  X(PROMOTION_A, 7, Fiscal)                   /* 146 */  \
  X(PRINTBARCODE, 4, Output)                  /* 147 */  \
  X(E_LASTCMDEXECSTATUS, 0, ECommand)         /* 148 */  \
  X(E_TICKETOPEN_A, 12, ECommand)             /* 149 */  \
  X(E_SALE_A, 17, ECommand)                   /* 150 */  \
  X(E_SALE_CANCEL_A, 17, ECommand)            /* 151 */  \
  X(E_RETGOODS_A, 17, ECommand)               /* 152 */  \
  X(E_RETGOODS_CANCEL_A, 17, ECommand)        /* 153 */
// clang-format on

// A command by its name; the value is its index.
enum class Cmd : int32_t {
#define VOK_COMMAND_ENUMERATOR(name, separators, type) name,
  VOK_COMMAND_LIST(VOK_COMMAND_ENUMERATOR)
#undef VOK_COMMAND_ENUMERATOR
};

struct CommandInfo {
  std::string_view name;  // upper case, at most 35 characters
  uint32_t separators;    // parameter fields of a well-formed line
  CommandType type;
};

inline constexpr auto kCommandList = std::to_array<CommandInfo>({
#define VOK_COMMAND_INFO(name, separators, type) {#name, separators, CommandType::type},
    VOK_COMMAND_LIST(VOK_COMMAND_INFO)
#undef VOK_COMMAND_INFO
});

#undef VOK_COMMAND_LIST

inline constexpr int32_t kCommandCount = static_cast<int32_t>(kCommandList.size());
static_assert(kCommandCount == 154, "the command language has 154 commands");

// The longest command name.
inline constexpr size_t kCommandNameMax = 35;

constexpr int32_t indexOf(Cmd c) { return static_cast<int32_t>(c); }
constexpr const CommandInfo& commandInfo(Cmd c) { return kCommandList[static_cast<size_t>(c)]; }
constexpr std::string_view commandName(Cmd c) { return commandInfo(c).name; }
// The name as a C string (the names are string literals, so the view ends at a NUL): a command
// line of the command alone.
constexpr const char* commandText(Cmd c) { return commandInfo(c).name.data(); }

// Every name is upper case letters, digits and '_', at most kCommandNameMax characters, and
// names no other command; every type is one of the eight.
constexpr bool listIsWellFormed() {
  for (size_t i = 0; i < kCommandList.size(); ++i) {
    const CommandInfo& c = kCommandList[i];
    if (c.name.empty() || c.name.size() > kCommandNameMax) return false;
    for (const char ch : c.name) {
      const bool allowed = (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_';
      if (!allowed) return false;
    }
    if (c.type < CommandType::General || c.type > CommandType::ECommand) return false;
    for (size_t j = 0; j < i; ++j)
      if (kCommandList[j].name == c.name) return false;
  }
  return true;
}
static_assert(listIsWellFormed(), "the command list is well formed");

// The indexes other modules rely on.
static_assert(indexOf(Cmd::PRINTRECOVERY) == 66);
static_assert(indexOf(Cmd::EJREADABORT) == 79);
static_assert(indexOf(Cmd::E_PRINTRECOVERY) == 111);
static_assert(indexOf(Cmd::FISPRINTABORT) == 127);
static_assert(indexOf(Cmd::E_RETGOODS_CANCEL_A) == kCommandCount - 1);

// The text of a command line a worker carries (its record is 520 bytes: the 32-bit job
// identifier, then the text and its NUL).
inline constexpr size_t kWorkerTextMax = 515;

}  // namespace vok::codes
