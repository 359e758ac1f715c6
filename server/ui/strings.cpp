/*
 * Finds the server's Italian texts by number, for messages and for the help of commands. Both
 * kinds sit in one table, so a message and a command must not have the same number, and the
 * compiler checks this. strView() does the search and str() turns its result into a Qt string.
 * Some texts are formats, and their placeholders come back unfilled.
 */
#include "server/ui/strings.h"

#include <iterator>

#include "server/app/server_texts.h"
#include "server/app/single_instance.h"

namespace vok::ui {

namespace {

// The text is only a view and owns nothing, so it must point to characters that live as long as
// the program, such as literals. It has to be UTF-8, because str() decodes it that way.
struct Entry {
  int number;
  std::string_view text;
};

// The server's string table: messages, then the status-bar help of the commands.
constexpr Entry kTable[] = {
    {msg::kDeleteJobsAsk,
     "Nella coda sono presenti %d lavori. Confermare l'eliminazione dei lavori?"},
    {msg::kNoJobsToDelete, "Nella coda non è presente alcun lavoro da eliminare."},
    {msg::kCloseRefused, startup::kCloseRefusedText},
    {msg::kCloseAsk,
     "Chiudendo l'applicazione verrà interrotto il servizio di elaborazione dei file di "
     "scambio. Per le applicazioni client sarà impossibile elaborare le loro richieste. "
     "Confermare la chiusura dell'applicazione?"},
    {msg::kTestResult, startup::kTestResultFormat},
    {msg::kSecondInstance, startup::kSecondInstanceText},
    {msg::kCloseConsoleFirst,
     "Prima di terminare l'applicazione è necessario chiudere la finestra di Input "
     "console.\nGrazie."},
    {msg::kControlInterfaceError, "Controllo non caricato per errore di interfaccia"},
    {msg::kControlNotUsed, "Controllo non utilizzato"},
    {msg::kControlLoaded, "Controllo caricato correttamente"},
    {msg::kConnectionWorks, "La connessione alla periferica funziona correttamente"},
    {msg::kConnectionError, "Errore di connessione alla periferica"},
    {msg::kNothingToRetry,
     "Tutti i componenti sono caricati e connessi: non c'è alcuna connessione da ritentare."},
    {msg::kReportNoLock,
     "Le periferiche sono in uso da un'altra applicazione: non è possibile ritentare la "
     "connessione dei componenti."},
    {msg::kConnecting, "Connessione in corso... attendere prego"},
    {msg::kAskingInformation, "Richiesta informazioni in corso..."},
    {msg::kRefreshAfterFailure,
     "Alcuni componenti non sono stati caricati all'avvio: le proprietà non possono essere "
     "lette dal registratore. Vengono mostrate quelle del file delle proprietà."},
    {32770, "Visualizza le informazioni del programma"},
    {32771, "Termina l'applicazione chiudendo i lavori in corso"},
    {32773, "Permette la configurazione per la gestione del file di log"},
    {32774, "Configurazione di invio e ricezione messaggi con le applicazioni client"},
    {32775, "Abilita / disabilita la gestione della finestra di monitor"},
    {32776, "Ripulisce il contenuto della finestra di monitor"},
    {32778, "Termina l'esecuzione del lavoro attivo."},
    {32781, "Cancella tutti i lavori presenti nella coda dei lavori"},
    {32782, "Visualizza l'elenco dei lavori presenti nella coda lavori"},
    {32783, "Visualizza le proprietà delle periferiche"},
    {32784, "Configurazione porte di comunicazione"},
    {32785, "Gestione dei controlli ActiveX per le periferiche VOK"},
    {32794, "Visualizza l'elenco dei moduli client registrati"},
    {32795, "Configurazione delle opzioni per la gestione dell'I/O"},
    {32796, "Aggiorna le proprietà delle periferiche"},
    {32798, "Avvia il lavoro di test interno"},
    {32801, "Richiama il programma di test per l'ambiente VOK-Manager"},
    {32802, "Richiama la guida in linea del programma"},
    {32806, "Visualizza le icone piccole per le immagini delle tool bar"},
    {32808, "Personalizzazione dell'avvio dell'applicazione"},
    {32809, "Richiama il programma per visualizzare il contenuto del file di log"},
    {32811,
     "Configurazione parametri di comunicazione con il dispositivo ORFEO per il servizio di "
     "ricarica telefonica"},
    {32812, "Configurazione parametri servizio Chip Card"},
};

// Compares each pair once: j starts after i, so an entry never meets itself. Three entries give
// the pairs 0-1, 0-2 and 1-2. The square cost falls on the compiler and not on the running server.
constexpr bool numbersDistinct() {
  for (size_t i = 0; i < std::size(kTable); ++i) {
    for (size_t j = i + 1; j < std::size(kTable); ++j) {
      if (kTable[i].number == kTable[j].number) return false;
    }
  }
  return true;
}
// Without this check a repeated number would still compile, and the later entry could never be
// reached because the lookup stops at the first match. A message numbered 32770, for example,
// would hide the help of the about command.
static_assert(numbersDistinct(), "two strings share a number");

}  // namespace

// An unknown number is no error: it gives an empty view, as for command 32780, which has no help
// text. Callers that need a text must test for that.
std::string_view strView(int number) {
  // O(N) over a short table.
  for (const Entry& e : kTable) {
    // The view stays valid after the return, since the table is a constant of the whole program.
    if (e.number == number) return e.text;
  }
  return {};
}

// The length is passed along because a view need not end in a NUL. An unknown number becomes an
// empty string.
QString str(int number) {
  const std::string_view t = strView(number);
  return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
}

}  // namespace vok::ui
