// The platform's open-file dialog as the window programs use it: Qt's own dialog (the same on
// every desktop, and one the log viewer can extend with its range fields), its labels in
// Italian as the system's dialog shows them, opening existing files only.
//
// Thread: the GUI thread.
#pragma once

class QFileDialog;

namespace vok::ui {

void prepareOpenDialog(QFileDialog& dialog);

}  // namespace vok::ui
