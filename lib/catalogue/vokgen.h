/* vokgen: the command catalogue of the command language.
 *
 * The fixed, ordered list of the 154 commands (parameter count and type of each), the
 * execution time-out of a command line, and the Italian texts of the system's result codes.
 * Texts are NUL-terminated single-byte Windows-1252 strings. Every function may be called from
 * any thread at any time: the library keeps no mutable state.
 */
#ifndef VOK_LIB_CATALOGUE_VOKGEN_H
#define VOK_LIB_CATALOGUE_VOKGEN_H

#include <stdint.h>

#include "lib/codes/command_entry.h"

#if defined(VOKGEN_BUILDING)
#define VOKGEN_API __attribute__((visibility("default")))
#else
#define VOKGEN_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Number of commands in the list; the position of a record is the command's index. */
#define VOK_COMMAND_COUNT 154
/* Capacity of a command name, terminating NUL included. */
#define VOK_COMMAND_NAME_SIZE 36

/* Command types. */
enum {
  CT_GENERAL =
      0,         /* CONFIG, phone top-up, chip card, paper cut, keyboard, GETBRCDATA, KEYROTATION */
  CT_FISCAL = 1, /* fiscal printer commands */
  CT_OUTPUT = 2, /* displays, printing, drawer, barcode printing */
  CT_QUERY = 3,  /* status and information queries */
  CT_REPORT = 4, /* fiscal reports and journal print */
  CT_PRESET = 5, /* presetting (programming) commands */
  CT_E_REPORT = 6, /* E_PRINT_X_REPORT, E_PRINT_Z_REPORT */
  CT_E_COMMAND = 7 /* the other E_ commands except E_MULTIPLETICKET */
};

/* 154. */
VOKGEN_API int32_t GetCommandNumber(void);

/* Copies the 154 records into destination and returns 0; a null destination returns 1. */
VOKGEN_API int32_t GetCommandList(CommandEntry* destination);

/* Index (0..153) of the first record whose name equals name, ASCII case folded; -1 if none. */
VOKGEN_API int32_t GetIndexOfCommand(const CommandEntry* list, const char* name);

/* The type of the command found as GetIndexOfCommand finds it, taken from the library's own
 * table at that index; -1 when the name is not in the list. */
VOKGEN_API int32_t GetTypeOfCommand(const CommandEntry* list, const char* name);

/* Execution time-out in milliseconds of a command line ("NAME;field2;field3..."), computed
 * afresh on every call from the Controls settings of the registry. */
VOKGEN_API uint32_t GetTimeOutForCommand(const CommandEntry* list, const char* line);

/* Text of a result code (the fallback text 500 when the code has none). On entry *length is the
 * capacity of buffer, NUL included; the text is copied only when it fits. *length receives the
 * text's length without NUL, which is also returned. */
VOKGEN_API int32_t GetDescriptionError(int32_t code, char* buffer, int32_t* length);

/* Template command line for PAYMENT ("PAYMENT;%d;Contati;;;", %d to be filled in by the caller)
 * and CANCEL ("CANCEL"); -1 for every other name. Buffer and length as GetDescriptionError. */
VOKGEN_API int32_t CreateDefaultStringForCommand(const char* name, char* buffer, int32_t* length);

#ifdef __cplusplus
}
#endif

#endif /* VOK_LIB_CATALOGUE_VOKGEN_H */
