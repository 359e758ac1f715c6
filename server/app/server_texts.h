// The server's messages that both main windows show (the headless stand-in on standard error,
// the operator's windows in the message dialog). UTF-8. Header-only.
#pragma once

#include <string_view>

namespace vok::startup {

// Message string 108 (a close refused while jobs are queued).
inline constexpr std::string_view kCloseRefusedText =
    "Impossibile eseguire la richiesta di chiusura applicazione. Al momento esistono uno o più "
    "lavori in corso di esecuzione e/o in attesa di esecuzione!";
// Message string 114 (a server job's result): the code and its text.
inline constexpr const char* kTestResultFormat =
    "Il test di funzionamento è terminato. Il risultato del test è: %d , %s.";

}  // namespace vok::startup
