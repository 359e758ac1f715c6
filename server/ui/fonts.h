// The fonts of the server's windows: Arial of height 16 (normal and bold), MS Sans Serif of
// height 16 and weight 500, and Courier New of height 16 for the monitor pane. A height of 16 is
// the character cell, about 13 pixels of em; a font that the desktop does not have falls back to
// the desktop's default font (the monospace one for the pane) at that size.
//
// Thread: the main thread.
#pragma once

#include <QFont>

namespace vok::ui {

QFont normalFont();
QFont boldFont();
QFont sansFont();
QFont monitorFont();

}  // namespace vok::ui
