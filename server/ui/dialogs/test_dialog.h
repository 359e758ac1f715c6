// The test dialog (203, "Test"): "Esegui il test" copies the test job of the register type
// (the Type of section [ECR] in the register properties file, default "CORVO") from Root's
// Template folder into IN and starts it as a job of the server itself (a local client without a
// window); the result comes when the job ends (message 114).
//
// Thread: the main thread.
#pragma once

#include <QDialog>
#include <string>
#include <string_view>

#include "platform/window.h"

namespace vok::ui {

// The test job file of a register type ("Test-gen.xml" for a type the table does not name).
std::string_view testJobFile(std::string_view ecrType);
// Copies the test job into IN and starts it; the job id (0 when it could not be started).
int32_t startTestJob(win::HWND core);

class TestDialog : public QDialog {
 public:
  TestDialog(QWidget* owner, win::HWND core);

 private:
  win::HWND core_;
};

}  // namespace vok::ui
