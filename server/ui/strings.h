// Every text the server's windows show: the string table by number (messages and the status-bar
// help of each command, whose string number is the command's number), and the texts of menus,
// buttons, captions and columns. UTF-8; the windows convert to and from CP1252 where the server
// speaks it.
//
// Thread: any (the table is constant).
#pragma once

#include <QString>
#include <string_view>

namespace vok::ui {

// The string of that number; empty when the table has none.
QString str(int number);
std::string_view strView(int number);

// The string numbers the windows use.
namespace msg {
inline constexpr int kDeleteJobsAsk = 106;  // with the number of jobs
inline constexpr int kNoJobsToDelete = 107;
inline constexpr int kCloseRefused = 108;
inline constexpr int kCloseAsk = 109;
inline constexpr int kTestResult = 114;  // with the end code and its text
inline constexpr int kSecondInstance = 115;
inline constexpr int kCloseConsoleFirst = 120;
inline constexpr int kControlInterfaceError = 121;
inline constexpr int kControlNotUsed = 122;
inline constexpr int kControlLoaded = 123;
inline constexpr int kConnectionWorks = 124;
inline constexpr int kConnectionError = 125;
inline constexpr int kNothingToRetry = 126;
inline constexpr int kReportNoLock = 127;
inline constexpr int kConnecting = 128;
inline constexpr int kAskingInformation = 129;
inline constexpr int kRefreshAfterFailure = 133;
}  // namespace msg

// Texts without a string number.
namespace txt {
inline constexpr const char* kMainTitle = "VOK Manager";
inline constexpr const char* kJobsRunning = "In esecuzione %d lavoro/i";
inline constexpr const char* kTrayTip = "VOK Manager 1.82.01 ";
inline constexpr const char* kTrayTipFailed = "VOK Manager, vedere report di apertura...";
inline constexpr const char* kCloseCaption = "Conferma di chiusura";
inline constexpr const char* kAttentionCaption = "Attenzione";
inline constexpr const char* kCancelledCaption = "Funzione annullata";
inline constexpr const char* kServerCaption = "VOK-Manager Server";
inline constexpr const char* kMessageGroup = "Avviso";
inline constexpr const char* kYes = "SI";
inline constexpr const char* kNo = "NO";
inline constexpr const char* kOk = "OK";
inline constexpr const char* kCancel = "Annulla";
inline constexpr const char* kClose = "Chiudi";

// Tiles.
inline constexpr const char* kTileLoaded = "Stato: caricato";
inline constexpr const char* kTileConnectedYes = "Connesso: Si";
inline constexpr const char* kTileConnectedNo = "Connesso: No";
inline constexpr const char* kTileNotUsed = "Stato: non usato";
inline constexpr const char* kTileError = "Stato: in errore";
inline constexpr const char* kTileSocket = "Socket caricato";
inline constexpr const char* kTileListener = "Listener in ascolto";

// List views.
inline constexpr const char* kColJob = "Lavoro";
inline constexpr const char* kColState = "Stato";
inline constexpr const char* kColSource = "File di origine";
inline constexpr const char* kColClient = "Client";
inline constexpr const char* kColConnection = "Connessione";
inline constexpr const char* kColId = "Identificativo";
// Under the client list: the datagrams of senders outside AllowedClients.
inline constexpr const char* kRefusedDatagrams = "Datagrammi rifiutati: %d";

// Toolbar bands.
inline constexpr const char* kBandOptions = "Opzioni";
inline constexpr const char* kBandMonitor = "Status Monitor";
inline constexpr const char* kBandServices = "Servizi   ";

// Monitor pane lines (CP1252 once converted).
inline constexpr const char* kDropBegin = "//////////////DRAG AND DROP REPORT///////////////";
inline constexpr const char* kDropEnd = "////////////FINE DRAG AND DROP REPORT////////////";
inline constexpr const char* kDropExecute = "  >>Execute file, %s";
inline constexpr const char* kDropCopyError = "  >>Error copy file, %s";
inline constexpr const char* kDropInvalid = "  >>No valid file, %s";
inline constexpr const char* kConsoleNoLock = ">>Impossibile allocare l'accesso alle risorse";
inline constexpr const char* kConsoleBadText = ">>Errore nella stringa di comando";
inline constexpr const char* kConsoleSent = ">>Invio del comando: %s";
inline constexpr const char* kConsoleReceived = "<<Ricevuto     : %s";

// Dialogs.
inline constexpr const char* kAboutCaption = "About box";
inline constexpr const char* kAboutGroup = "About VOK-Manager Server ";
inline constexpr const char* kAboutProduct = "Vok Manager Server";
inline constexpr const char* kAboutRelease = "Release 1.82.01 ";
inline constexpr const char* kAboutBuild = "Build %1";
inline constexpr const char* kReportCaption = "Stato di avvio";
inline constexpr const char* kReportMore = "Più informazioni";
inline constexpr const char* kReportLess = "Meno informazioni";
inline constexpr const char* kReportRetry = "Riprova";
inline constexpr const char* kReportGroup = "Stato dei componenti";
inline constexpr const char* kReportMissingMessage =
    "Impossibile reperire il messaggio per lo Status: %d";
inline constexpr const char* kPropCaption = "Proprietà del controllo";
inline constexpr const char* kPropName = "Componente";
inline constexpr const char* kPropProgId = "ProgID";
inline constexpr const char* kPropClsid = "CLSID";
inline constexpr const char* kPropVersion = "FileVersion";
inline constexpr const char* kJobLoadCaption = "Carico lavoro";
inline constexpr const char* kJobLoadCount = "%d lavori";
inline constexpr const char* kTestCaption = "Test";
inline constexpr const char* kTestGroup = "          Test di funzionamento";
inline constexpr const char* kTestInvite =
    "Il test esegue sul registratore di cassa un lavoro di prova adatto al tipo di ECR "
    "configurato. Premere \"Esegui il test \" per avviarlo; il risultato viene mostrato al "
    "termine del lavoro.";
inline constexpr const char* kTestRun = "Esegui il test";
inline constexpr const char* kRegisterCaption = "Proprietà dei componenti";
inline constexpr const char* kRegisterGroup = "Elenco delle proprietà dei componenti";
}  // namespace txt

}  // namespace vok::ui
