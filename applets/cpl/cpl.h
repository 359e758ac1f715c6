/* The Control Panel applet protocol: an applet library exports CPlApplet, which its host (the
 * Control Panel; here vokcontrol) sends the messages below, and VokLoadString, which gives the
 * texts of its string table by number, as the system's LoadString does for a library's
 * resources. Texts are CP1252.
 *
 * The host's sequence: CPL_INIT (0 ends it), CPL_GETCOUNT, CPL_INQUIRE for each applet,
 * CPL_DBLCLK for the chosen one, then CPL_STOP for each applet and CPL_EXIT.
 *
 * Thread: the host's GUI thread. */
#ifndef VOK_APPLETS_CPL_CPL_H
#define VOK_APPLETS_CPL_CPL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Messages. */
#define CPL_INIT 1
#define CPL_GETCOUNT 2
#define CPL_INQUIRE 3
#define CPL_SELECT 4
#define CPL_DBLCLK 5
#define CPL_STOP 6
#define CPL_EXIT 7
#define CPL_NEWINQUIRE 8

/* CPL_INQUIRE fills one of these (lParam2) for the applet numbered lParam1: the resource
 * numbers of its icon, name and information text, and the value the host gives back with
 * CPL_DBLCLK and CPL_STOP. */
typedef struct CPLINFO {
  int32_t idIcon;
  int32_t idName;
  int32_t idInfo;
  intptr_t lData;
} CPLINFO;

/* hwndCPl: the host's window (0 when it has none). */
typedef int32_t (*APPLET_PROC)(uint32_t hwndCPl, uint32_t msg, intptr_t lParam1, intptr_t lParam2);
/* Copies string `id` (at most size - 1 bytes and a NUL) into buffer; its length, or 0 when the
 * library has no such string. */
typedef int32_t (*VOK_LOAD_STRING_PROC)(uint32_t id, char* buffer, int32_t size);

#define VOK_CPL_ENTRY "CPlApplet"
#define VOK_CPL_LOAD_STRING "VokLoadString"

#ifdef __cplusplus
}
#endif

#endif
