/*
 * Turns a status number into its Italian text, from a fixed table in memory or from the command
 * catalogue. errorDescription works on the magnitude of the code, lets fromStringTable pick the
 * source, and then goes through stringTableText or GetDescriptionError. The table is kept as UTF-8
 * and converted at each lookup, so callers receive ANSI text. Nothing here changes after start-up,
 * so the calls need no particular order.
 */
#include "client/control/interface_texts.h"

#include <array>
#include <cstdlib>
#include <string_view>

#include "lib/catalogue/vokgen.h"
#include "lib/codes/result_codes.h"
#include "platform/text.h"

namespace vok::client {

namespace {

struct TableText {
  int32_t number;
  std::string_view utf8;
};

// The size is written out: 22 rows for 5000 to 5021 and 6 for 500 to 505. A new row needs a larger
// size to compile; a size larger than the rows would add blank entries numbered 0, which a lookup
// of 0 would then find.
constexpr std::array<TableText, 28> kStringTable{{
    {5000, "Controllo non attivo. E' necessario attivare ed inizializzare il controllo."},
    {5001, "Errore durante la fase di caricamento e/o inizializzazione dei componenti OCX."},
    {5002, "Impossibile utilizzare il controllo. L'applicazione VOK-Manager Server non è attiva."},
    {5003, "Errore nella creazione e/o inizializzazione del listener. "},
    {5004, "Errore nella creazione e/o inizializzazione del componente socket."},
    {5005, "Errore di inizializzazione. Il controllo è già attivo."},
    {5006,
     "Impossibile effettuare la registrazione del controllo verso l'applicazione VOK-Manager "
     "Server."},
    {5007, "Errore nel richiamo del comando. Il comando specificato non è corretto."},
    {5008, "Errore di Time Out verso l'applicazione Server."},
    {5009,
     "Errore nell'invio del file. Il file specificato è già presente nella cartella di input."},
    {5010,
     "Errore nell'invio del file. Il file specificato non esiste. Verificarne il nome e(o il "
     "percorso specificato."},
    {5011, "Errore nell'invio del file. Impossibile aprire il file specificato."},
    {5012,
     "Errore nell'invio del file. Errore di accesso. Verificare l'autorizzazione del file "
     "specificato."},
    {5013, "Errore nell'invio del file specificato."},
    {5014, "Impossibile accedere alle periferiche VOK."},
    {5015,
     "E' necessario richiedere l'accesso esclusivo alle periferiche prima di utilizzare il metodo "
     "richiamato."},
    {5016, "Errore nell'apertura della sessione di lavoro."},
    {5017,
     "Sessione di lavoro non aperta. Prima di richiamare il metodo utilizzato è necessario aprire "
     "una nuova sessione di lavoro."},
    {5018, "Inizializzazione fallita. Vok Manager Server in fase di start up."},
    {5019, "Timeout error. Comando non eseguito"},
    {5020, "Impossibile utilizzare il controllo. L'applicazione VOK-Manager Server e' occupata."},
    {5021,
     "L'applicazione VOK-Manager Server è attiva ma l'ECR non e' connesso o alcuni controlli hanno "
     "fallito la connessione."},
    {500, "Impossibile trovare la descrizione associata al codice di errore richiesto."},
    {501, "Errore nel caricamento delle librerie di sistema per il supporto XML."},
    {502, "Errore nell'apertura del file xml. Verificarne il nome e il percorso specificato."},
    {503,
     "Impossibile creare il file di output per registrare l'esecuzione dei comandi per il file di "
     "scambio specificato."},
    {504, "Errore nella lettura e/o caricamento del file."},
    {505,
     "Errore nel file di comando. L'elenco riporta un comando non corretto e/o non gestito dal "
     "modulo."},
}};

constexpr int32_t kStringTableTextMax = 511;
constexpr int32_t kCatalogueBuffer = 512;

// Narrower than the table on purpose of the choice it makes: 5019 is answered from the table,
// while 5020, 5021 and 500 go to the catalogue although the table has rows for them. Those rows
// are reached only through stringTableText.
bool fromStringTable(int32_t magnitude) {
  return (magnitude >= 5000 && magnitude <= 5019) ||
         (magnitude >= codes::kXmlSupportFailed && magnitude <= codes::kUnknownCommand);
}

}  // namespace

std::optional<std::string> stringTableText(int32_t n) {
  for (const TableText& t : kStringTable) {
    if (t.number == n) return text::ansi(t.utf8);
  }
  return std::nullopt;
}

std::string errorDescription(int32_t code) {
  // Widened to 64 bits first, because the magnitude of INT32_MIN, 2147483648, does not fit in an
  // int32_t. The range test on the next line must come before the narrowing cast. A code of -5009
  // and one of 5009 both give 5009 and the same text.
  const int64_t magnitude = std::llabs(static_cast<int64_t>(code));
  if (magnitude <= INT32_MAX && fromStringTable(static_cast<int32_t>(magnitude))) {
    return stringTableText(static_cast<int32_t>(magnitude))
        .value_or("")
        .substr(0, kStringTableTextMax);
  }
  // Zero-filled, so the result is an empty string when the catalogue call writes nothing. The call
  // gets the code with its sign, not the magnitude, and its return value does not affect the
  // result.
  char buffer[kCatalogueBuffer] = {};
  int32_t length = kCatalogueBuffer;
  (void)GetDescriptionError(code, buffer, &length);
  return std::string(buffer);
}

}  // namespace vok::client
