// The message dialog (151): the common message box of the server. A caption, a message number
// (below 500 a string of the table, otherwise the command catalogue's text of that code), a type
// (1: "SI" answers 2, "NO" answers 3; 2: "OK" answers 1) and an optional number n the text is
// formatted with (message 114 takes n and the catalogue's text of n).
//
// Thread: the main thread.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>

namespace vok::ui {

inline constexpr int kMessageYesNo = 1;
inline constexpr int kMessageOk = 2;
inline constexpr int kAnswerOk = 1;
inline constexpr int kAnswerYes = 2;
inline constexpr int kAnswerNo = 3;

// The text of a message (UTF-8 for display).
QString messageText(int number, int32_t n = 0);
// The catalogue's text of a result code.
QString resultText(int32_t code);

class MessageDialog : public QDialog {
 public:
  MessageDialog(QWidget* parent, const QString& caption, const QString& text, int type);
};

// Shows the dialog modally, centred on the parent (or the desktop); its answer.
int showMessage(QWidget* parent, const QString& caption, int number, int type, int32_t n = 0);

// Centres a dialog on its owner when that is shown and not minimised, else on the desktop.
void centreOn(QWidget* dialog, QWidget* owner);

}  // namespace vok::ui
