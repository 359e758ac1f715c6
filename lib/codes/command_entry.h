/* One record of the command list, shared by vokgen (which fills the list), vokcmd and vokxml
   (which are lent it). Plain C: 44 bytes, no gaps. */
#ifndef VOK_COMMAND_ENTRY_H
#define VOK_COMMAND_ENTRY_H

#include <stdint.h>

typedef struct CommandEntry {
  uint32_t separators; /* ';' in a well-formed line = number of parameter fields */
  char name[36];       /* upper case, NUL-terminated, at most 35 characters */
  int32_t type;        /* one of the CT_ values of vokgen.h */
} CommandEntry;

#ifdef __cplusplus
static_assert(sizeof(CommandEntry) == 44, "CommandEntry is 44 bytes");
#else
_Static_assert(sizeof(CommandEntry) == 44, "CommandEntry is 44 bytes");
#endif

#endif /* VOK_COMMAND_ENTRY_H */
