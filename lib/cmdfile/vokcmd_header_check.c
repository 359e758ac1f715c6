/* vokcmd.h is plain C: this file compiles it as C and pins the record layouts. */
#include "lib/cmdfile/vokcmd.h"

#include <stddef.h>

_Static_assert(offsetof(CommandEntry, separators) == 0, "separators first");
_Static_assert(offsetof(CommandEntry, name) == 4, "name after separators");
_Static_assert(offsetof(CommandEntry, type) == 40, "type last");
_Static_assert(offsetof(CmdFileCfg, file) == 0, "file first");
_Static_assert(offsetof(CmdFileCfg, commentChar) == sizeof(void*), "commentChar second");
_Static_assert(offsetof(CmdFileCfg, configured) == sizeof(void*) + 4, "configured third");
_Static_assert(offsetof(CmdFileCfg, lineCount) == sizeof(void*) + 8, "lineCount last");

int vokcmdHeaderCheck(void);
int vokcmdHeaderCheck(void) {
  CmdFileCfg cfg = {0};
  return CheckCmdLine("CANCEL", ';') + (int)cfg.lineCount;
}
