/* Compiled as C into the test program: the public header must stay plain C. */
#include "lib/catalogue/vokgen.h"

int32_t vokgenCommandNumberFromC(void);

int32_t vokgenCommandNumberFromC(void) {
  CommandEntry list[VOK_COMMAND_COUNT];
  if (GetCommandList(list) != 0) return -1;
  return GetIndexOfCommand(list, "E_RETGOODS_CANCEL_A") + 1;
}
