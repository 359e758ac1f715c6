/* vokxml.h is plain C: this file compiles it as C and pins the record layout. */
#include "lib/xmljob/vokxml.h"

#include <stddef.h>

_Static_assert(offsetof(CommandEntry, separators) == 0, "separators first");
_Static_assert(offsetof(CommandEntry, name) == 4, "name after separators");
_Static_assert(offsetof(CommandEntry, type) == 40, "type last");

int vokxmlHeaderCheck(void);
int vokxmlHeaderCheck(void) { return GetParseNodeError(); }
