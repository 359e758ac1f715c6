/*
 * Holds the Italian texts of the settings pages as two constant tables and finds them by a pair of
 * keys: program and string number, or dialog and control key. Each lookup scans its table from the
 * top and gives a view of the stored text, or an empty view when no row fits; the QString variants
 * call that lookup and decode its UTF-8. Dialog lookups first pass through a redirection that lets
 * one dialog borrow another's rows. The last two functions use neither table: they convert between
 * CP1252 bytes and QString, going through UTF-8 in both directions.
 */
#include "applets/pages/texts.h"

#include <algorithm>
#include <iterator>

#include "applets/pages/resources.h"
#include "platform/text.h"

namespace vok::pages {

namespace {

// One row of the string table. The key is the pair of program and number, since the numbers are
// counted per program: number 1 is "VOK-Manager Server" for ServerApplet and "VOK-Manager
// Interface" for ClientApplet.
struct NumberedString {
  Program program;
  int number;
  // Views a string literal, which lives as long as the program, so a lookup can hand the view out
  // without copying. The bytes are later decoded as UTF-8, so the accented letters in the literals
  // must be compiled as UTF-8.
  std::string_view text;
};

using P = Program;

// The rows are compared one by one, so their order and the gaps between numbers don't matter and a
// new row can go anywhere; the pair of program and number must stay unique, because a second row
// with the same pair would never be reached. Texts are kept exactly as shown, with their line
// breaks, trailing spaces and the %1 that is still to be replaced by the rejected entry. The
// message about allowed clients stands twice, as 14 for the applet and 134 for the server, so a
// change of wording has to be made in both rows.
constexpr NumberedString kStrings[] = {
    // The server applet.
    {P::ServerApplet, str::kAppletName, "VOK-Manager Server"},
    {P::ServerApplet, str::kAppletInfo, "Applicazione di configurazione per VOK-Manager Server"},
    {P::ServerApplet, str::kTabStart, "Avvio di VOK-Manager"},
    {P::ServerApplet, str::kTabEvents, "Gestione eventi"},
    {P::ServerApplet, str::kTabPorts, "Porte / Dispositivi"},
    {P::ServerApplet, str::kTabIo, "Cartelle di I/O"},
    {P::ServerApplet, str::kTabClients, "Comunicazione con i Client"},
    {P::ServerApplet, str::kTabLog, "File di log"},
    {P::ServerApplet, str::kTabVersion, "Versione"},
    {P::ServerApplet, str::kLogSizeRange,
     "La dimensione del file di log deve essere compresa tra i 200 KB e i 2 MB (2000KB)."},
    {P::ServerApplet, str::kArchiveCountRange,
     "Il numero di file archiviabili deve essere compreso tra un minimo di 10 file e un massimo "
     "di 50."},
    {P::ServerApplet, str::kPortTaken,
     "Non è possibile assegnare la porta seriale \nscelta perché è già stata assegnata. "
     "\nSelezionare una diversa porta seriale."},
    {P::ServerApplet, str::kServerRunning,
     "VOK-Manager Server è attivo. Le impostazioni effettuate verranno impostate al prossimo "
     "avvio dell'applicazione."},
    {P::ServerApplet, str::kBadAllowedClientApplet,
     "\"%1\" non è un indirizzo IPv4 (192.168.1.20) né una rete (192.168.1.0/24): "
     "correggere l'elenco dei client ammessi."},
    // The client applet.
    {P::ClientApplet, str::kAppletName, "VOK-Manager Interface"},
    {P::ClientApplet, str::kAppletInfo,
     "Applicazione di configurazione per VOK-Manager Interface "},
    // The server's settings dialogs.
    {P::Server, str::kRestartNeeded,
     "Per non danneggiare l'esecuzione dei lavori in corso, le nuove impostazioni avranno effetto "
     "dal prossimo riavvio dell'applicazione."},
    {P::Server, str::kPortTakenServer,
     "La porta seriale scelta per il lettore Badge è già assegnata al registratore di cassa. "
     "Selezionare una diversa porta seriale."},
    {P::Server, str::kChipKeyLength,
     "La lunghezza della chiave, quando specificata, deve essere di 4 caratteri"},
    {P::Server, str::kMatricolaMissing,
     "Per un corretto funzionamento della ricarica telefonica è necessario impostare la matricola "
     "fiscale dell'ECR"},
    {P::Server, str::kMatricolaFormat, "Il formato della matricola  non è corretto"},
    {P::Server, str::kBadAllowedClientServer,
     "\"%1\" non è un indirizzo IPv4 (192.168.1.20) né una rete (192.168.1.0/24): "
     "correggere l'elenco dei client ammessi."},
};

// One row of the dialog texts, keyed by dialog and key together. The same key, such as kGroup1 or
// kCaption, comes back under many dialogs and says nothing without its dialog.
struct TemplateText {
  int dialog;
  // Either the number of a control that carries its own text (check box, radio button, push
  // button), or labelOf of a control whose text stands in a separate label, or one of kCaption and
  // kGroup1 onwards for texts without a number. Using labelOf keeps the label's text apart from
  // the number of the control it describes.
  int key;
  std::string_view text;
};

using namespace res;

// Being constexpr, the table is built at compile time and can be read even while other static
// objects are being initialised; in return every key, labelOf included, must be a constant
// expression. The spaces at the start of some group titles are part of the text and are passed on
// untouched. Applet and server dialogs with similar contents mostly have separate rows, with
// wording that differs in places ("Seriale" against "Porta seriale"), so a change to one doesn't
// reach the other. A text that has no row comes back empty, with no error to show it.
constexpr TemplateText kTemplates[] = {
    // 185 "Avvio di VOK-Manager".
    {kDlgStartApplet, kGroup1, "              Personalizzazione dell'avvio di VOK-Manager"},
    {kDlgStartApplet, kStartApplet.autoRun, "Avvia automaticamente alla partenza di Windows"},
    {kDlgStartApplet, kStartApplet.splash, "Visualizza la splash window per la fase di avvio"},
    {kDlgStartApplet, kStartApplet.report,
     "Visualizza il report di stato al termine della fase di avvio"},
    // 142 "Opzioni di avvio".
    {kDlgStartServer, kCaption, "Opzioni di avvio"},
    {kDlgStartServer, kGroup1, "              Personalizzazione dell'avvio di VOK-Manager"},
    {kDlgStartServer, kStartServer.autoRun, "Avvia automaticamente alla partenza di Windows"},
    {kDlgStartServer, kStartServer.splash, "Visualizza la splash window per la fase di avvio"},
    {kDlgStartServer, kStartServer.report,
     "Visualizza il report di stato al termine della fase di avvio"},

    // 104 "Gestione eventi".
    {kDlgEvents, kGroup1, "Controlli VOK"},
    {kDlgEvents, labelOf(kEventsRetryEdit), "Numero di tentativi di recupero errore"},
    {kDlgEvents, labelOf(kEventsTree), "Gestione eventi"},
    {kDlgEvents, labelOf(kEventsEcrType), "Imposta i default per il tipo di ecr"},
    // 168 "Componenti VOK".
    {kDlgComponents, kCaption, "Componenti VOK"},
    {kDlgComponents, labelOf(kComponentsRetryEdit), "Numero di tentativi di recupero errore"},
    {kDlgComponents, labelOf(kComponentsEcrType), "Ottimizza per il seguente tipo di ecr"},
    {kDlgComponents, labelOf(kComponentsTree), "Elenco delle proprietà dei singoli componenti"},

    // 134 "Porte / Dispositivi".
    {kDlgPortsApplet, kGroup1, "Porta seriale"},
    {kDlgPortsApplet, kGroup2, "Porta USB"},
    {kDlgPortsApplet, kGroup3, "Lettore Badge"},
    {kDlgPortsApplet, kGroup4, "Lettore BarCode"},
    {kDlgPortsApplet, kPortsApplet.serialRadio, "Abilita porta seriale"},
    {kDlgPortsApplet, labelOf(kPortsApplet.boxPort), "Seriale"},
    {kDlgPortsApplet, labelOf(kPortsApplet.baudRate), "Baude Rate"},
    {kDlgPortsApplet, kPortsApplet.dinamicComm,
     "Rilascia l'utilizzo della porta seriale al termine \ndi ogni esecuzione"},
    {kDlgPortsApplet, kPortsApplet.usbRadio, "Abilita porta USB"},
    {kDlgPortsApplet, labelOf(kPortsApplet.usbDevice), "Device"},
    {kDlgPortsApplet, kPortsApplet.badgeUse, "Utilizza il lettore Badge"},
    {kDlgPortsApplet, labelOf(kPortsApplet.badgePort), "Seriale per il lettore badge"},
    {kDlgPortsApplet, kPortsApplet.badgeAsync, "Modalità asincrona"},
    {kDlgPortsApplet, kPortsApplet.badgeSync, "Modalità sincrona"},
    {kDlgPortsApplet, kPortsApplet.barcodeUse, "Utilizza il lettore Barcode"},
    {kDlgPortsApplet, kPortsApplet.barcodeAsync, "Modalità asincrona"},
    {kDlgPortsApplet, kPortsApplet.barcodeSync, "Modalità sincrona"},
    // 167 "Porte di comunicazione".
    {kDlgPortsServer, kCaption, "Porte di comunicazione"},
    {kDlgPortsServer, kGroup1, "Registratore di cassa"},
    {kDlgPortsServer, kGroup2, "Porta USB"},
    {kDlgPortsServer, kGroup3, "Lettore Badge"},
    {kDlgPortsServer, kGroup4, "Lettore BarCode"},
    {kDlgPortsServer, kPortsServer.serialRadio, "Utilizza porta seriale"},
    {kDlgPortsServer, labelOf(kPortsServer.boxPort), "Porta seriale"},
    {kDlgPortsServer, labelOf(kPortsServer.baudRate), "Baud Rate"},
    {kDlgPortsServer, kPortsServer.dinamicComm,
     "Rilascia l'utilizzo della porta seriale al termine dell'elaborazione."},
    {kDlgPortsServer, kPortsServer.usbRadio, "Utilizza porta USB"},
    {kDlgPortsServer, labelOf(kPortsServer.usbDevice), "Dispositivo"},
    {kDlgPortsServer, kPortsServer.badgeUse, "Abilita l'utilizzo del Badge Reader"},
    {kDlgPortsServer, labelOf(kPortsServer.badgePort), "Porta seriale"},
    {kDlgPortsServer, kPortsServer.badgeAsync, "Modalità asincrona"},
    {kDlgPortsServer, kPortsServer.badgeSync, "Modalità sincrona"},
    {kDlgPortsServer, kPortsServer.barcodeUse, "Abilita l'utilizzo del BarCode Reader"},
    {kDlgPortsServer, kPortsServer.barcodeAsync, "Modalità asincrona"},
    {kDlgPortsServer, kPortsServer.barcodeSync, "Modalità sincrona"},

    // 112 "Cartelle di I/O".
    {kDlgIoApplet, kGroup1, "             Cartella di riferimento per i file di scambio"},
    {kDlgIoApplet, labelOf(kIoApplet.in), "in input"},
    {kDlgIoApplet, labelOf(kIoApplet.out), "in output"},
    // 173 "Gestione file di scambio".
    {kDlgIoServer, kCaption, "Gestione file di scambio"},
    {kDlgIoServer, kGroup1, "             Cartella di riferimento per i file di scambio"},
    {kDlgIoServer, labelOf(kIoServer.in), "in input"},
    {kDlgIoServer, labelOf(kIoServer.out), "in output"},

    // 103 "Comunicazione con i Client".
    {kDlgClientsApplet, kGroup1, "                Abilita la ricezione dei messaggi di lavoro"},
    {kDlgClientsApplet, kClientsApplet.local,
     "in locale, ricezione dei messaggi da questa postazione "},
    {kDlgClientsApplet, kClientsApplet.network,
     "in rete, ricezione dei messaggi da altre postazioni"},
    {kDlgClientsApplet, labelOf(kClientsApplet.address), "Indirizzo IP server"},
    {kDlgClientsApplet, labelOf(kClientsApplet.port), "Porta"},
    {kDlgClientsApplet, kClientsApplet.advanced, "Avanzate..."},
    {kDlgClientsApplet, labelOf(kClientsApplet.allowed),
     "Client ammessi (indirizzi o reti, separati da spazi o virgole):"},
    // 143 "Gestione Client - Server".
    {kDlgClientsServer, kCaption, "Gestione Client - Server"},
    {kDlgClientsServer, kGroup1, "                Abilita la ricezione dei messaggi di lavoro"},
    {kDlgClientsServer, kClientsServer.local,
     "in locale, ricezione dei messaggi da questa postazione "},
    {kDlgClientsServer, kClientsServer.network,
     "in rete, ricezione dei messaggi da altre postazioni"},
    {kDlgClientsServer, labelOf(kClientsServer.address), "Indirizzo IP server"},
    {kDlgClientsServer, labelOf(kClientsServer.port), "Porta"},
    {kDlgClientsServer, kClientsServer.advanced, "Avanzate..."},
    {kDlgClientsServer, labelOf(kClientsServer.allowed),
     "Client ammessi (indirizzi o reti, separati da spazi o virgole):"},

    // 184 "Gestione dei client" and 206 "Impostazioni avanzate".
    {kDlgClientManagementApplet, kCaption, "Gestione dei client"},
    {kDlgClientManagementServer, kCaption, "Impostazioni avanzate"},
    {kDlgClientManagementApplet, kGroup1,
     "                Gestione delle connessioni con i Client"},
    {kDlgClientManagementApplet, kGroup2, "               Gestione dei time Out"},
    {kDlgClientManagementApplet, kSingleClient,
     "Abilita la connessione ad una sola applicazione client"},
    {kDlgClientManagementApplet, labelOf(kRequestSlider), "Tempo di attesa in risposta dal Client"},
    {kDlgClientManagementApplet, labelOf(kSessionSlider),
     "Tempo di attesa prima di eliminare la sessione di lavoro allocata al Client"},
    {kDlgClientManagementApplet, kSessionOff,
     "Disattiva il tempo di attesa per la sessione di lavoro"},

    // 105 "File di log".
    {kDlgLogApplet, kGroup1, "                Gestione del file di log"},
    {kDlgLogApplet, kLogApplet.useLog, "Registra gli eventi di esecuzione nel file di log"},
    {kDlgLogApplet, labelOf(kLogApplet.file), "File di log"},
    {kDlgLogApplet, kLogApplet.fileBrowse, "..."},
    {kDlgLogApplet, kLogApplet.archive, "Attiva l'archiviazione dei file di log"},
    {kDlgLogApplet, labelOf(kLogApplet.folder), "Archivia in"},
    {kDlgLogApplet, kLogApplet.folderBrowse, "..."},
    {kDlgLogApplet, labelOf(kLogApplet.size), "Dimensione archivio"},
    {kDlgLogApplet, labelOf(kLogApplet.count), "Numero archivi"},
    // 139 "Gestione del file di log".
    {kDlgLogServer, kCaption, "Gestione del file di log"},
    {kDlgLogServer, kGroup1, "                Gestione del file di log"},
    {kDlgLogServer, kLogServer.useLog, "Registra gli eventi di esecuzione nel file di log"},
    {kDlgLogServer, labelOf(kLogServer.file), "File di log"},
    {kDlgLogServer, kLogServer.fileBrowse, "..."},
    {kDlgLogServer, kLogServer.archive, "Attiva l'archiviazione dei file di log"},
    {kDlgLogServer, labelOf(kLogServer.folder), "Archivia in"},
    {kDlgLogServer, kLogServer.folderBrowse, "..."},
    {kDlgLogServer, labelOf(kLogServer.size), "Dimensione archivio"},
    {kDlgLogServer, labelOf(kLogServer.count), "Numero archivi"},

    // 111 "Versione".
    {kDlgVersion, kGroup1, "About VOK-Manager Server "},
    {kDlgVersion, kVersionProduct, "Vok Manager Server"},
    {kDlgVersion, kVersionRelease, "Release 1.82.01 "},
    {kDlgVersion, kGroup2, "VOK-Manager Server "},
    {kDlgVersion, kVersionShow, "Visualizza la finestra dell'applicazione"},

    // 183 "Selezione della cartella".
    {kDlgFolder, kCaption, "Selezione della cartella"},
    {kDlgFolder, labelOf(kFolderDrive), "Selezionare l'unità (punto di montaggio):"},
    {kDlgFolder, labelOf(kFolderList), "Cartelle:"},

    // 287 "Dispositivo per ricarica telefonica".
    {kDlgPhoneTopUp, kCaption, "Dispositivo per ricarica telefonica"},
    {kDlgPhoneTopUp, kGroup1, "Impostazione parametri transazione ORFEO"},
    {kDlgPhoneTopUp, labelOf(kOrfeoPort), "Porta seriale ORFEO"},
    {kDlgPhoneTopUp, labelOf(kOrfeoTelephone), "Numero di telefono"},
    {kDlgPhoneTopUp, labelOf(kOrfeoDisk), "Area Disco"},
    {kDlgPhoneTopUp, labelOf(kOrfeoMatricola), "Matricola ECR"},
    {kDlgPhoneTopUp, kGroup2, "Debug"},
    {kDlgPhoneTopUp, kOrfeoDebug, "Debug Window"},

    // 288 "Servizio Chip Card".
    {kDlgChipCard, kCaption, "Servizio Chip Card"},
    {kDlgChipCard, kGroup1, "                  Impostazione parametri Chip Card"},
    {kDlgChipCard, labelOf(kChipReader), "Tipo lettore"},
    {kDlgChipCard, labelOf(kChipCardType), "Tipo chip card"},
    {kDlgChipCard, kGroup2, "Parametri comunicazione seriale"},
    {kDlgChipCard, labelOf(kChipPort), "Porta seriale"},
    {kDlgChipCard, labelOf(kChipBaud), "Baud Rate"},
    {kDlgChipCard, labelOf(kChipBits), "Bit"},
    {kDlgChipCard, labelOf(kChipParity), "Parità"},
    {kDlgChipCard, labelOf(kChipStopBits), "Bit di stop"},
    {kDlgChipCard, kGroup3, "Chiavi di crittografia"},
    {kDlgChipCard, labelOf(kChipKeyCard), "Chiave Carta"},
    {kDlgChipCard, labelOf(kChipKeyBors), "Chiave Borsellino"},
    {kDlgChipCard, labelOf(kChipKeyConc), "Chiave Concessionario"},

    // 101 "VOK-Manager Interface" and its about box 106.
    {kDlgClientApplet, kCaption, "VOK-Manager Interface"},
    {kDlgClientApplet, kGroup1, "Impostazioni del Server"},
    {kDlgClientApplet, labelOf(kClientHost), "Nome Server"},
    {kDlgClientApplet, labelOf(kClientPort), "Porta di connessione"},
    {kDlgClientApplet, kClientAbout, "About..."},
    {kDlgClientAbout, kCaption, "About..."},
    {kDlgClientAbout, kGroup1, "Informazioni su"},
    {kDlgClientAbout, kClientAboutProduct, "VOK Manager Interface"},
    {kDlgClientAbout, kClientAboutRelease, "Relese 1.82.01 "},
};

// The dialog whose template a dialog shares: the server's client management dialog has the
// applet's controls and texts, under a caption of its own.
int templateOf(int dialog, int key) {
  // The caption is left out of the redirection because it is the one text the two dialogs don't
  // share. For kDlgClientManagementServer, kCaption stays put and finds "Impostazioni avanzate",
  // while kSingleClient is looked up under kDlgClientManagementApplet. A row other than the
  // caption added under the server's dialog would therefore never be found; giving it a text of
  // its own needs a further exception here.
  if (dialog == kDlgClientManagementServer && key != kCaption) return kDlgClientManagementApplet;
  return dialog;
}

}  // namespace

// The view returned points into static storage, so the caller may keep it for as long as it likes.
// No row has an empty text, so an empty result can only mean that the pair is unknown, as with
// ClientApplet and kTabStart.
std::string_view stringOf(Program program, int number) {
  const auto it = std::find_if(std::begin(kStrings), std::end(kStrings), [&](const auto& s) {
    // Both halves must match. With the number alone, kAppletName would stop at the server applet's
    // row for the client applet too, because that row comes first.
    return s.program == program && s.number == number;
  });
  // The end iterator points at no row and must not be dereferenced, so it is tested before text is
  // read.
  return it == std::end(kStrings) ? std::string_view() : it->text;
}

// Goes through stringOf, so both forms agree on which row is found; a pair without a row gives an
// empty QString.
QString programString(Program program, int number) {
  const std::string_view s = stringOf(program, number);
  // The length is passed explicitly because a view doesn't promise a closing zero byte, and the
  // view for an unknown pair has a null pointer with length 0, which yields an empty string. The
  // cast is there because size() is unsigned and Qt takes a signed length.
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Works for any pair of numbers: a dialog or key without a row gives an empty view, which a caller
// can't tell from a mistyped key. As with stringOf, the view stays valid for the whole run.
std::string_view dialogTextOf(int dialog, int key) {
  // The redirection has to come before the search, and the search must compare with source, not
  // dialog. Otherwise the server's client management dialog would find its caption and nothing
  // else.
  const int source = templateOf(dialog, key);
  // O(N) over a table of some two hundred rows, once per control when a page is built.
  const auto it = std::find_if(std::begin(kTemplates), std::end(kTemplates),
                               [&](const auto& t) { return t.dialog == source && t.key == key; });
  return it == std::end(kTemplates) ? std::string_view() : it->text;
}

// The QString form of dialogTextOf, with the same redirection and the same empty result when there
// is no row.
QString dialogText(int dialog, int key) {
  const std::string_view s = dialogTextOf(dialog, key);
  // The size counts bytes, not characters: "Modalità asincrona" has 18 characters but 19 bytes,
  // since "à" takes two in UTF-8. A length counted in characters would cut off the end of the
  // text.
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The bytes can't be given to QString directly, because fromStdString expects UTF-8. In CP1252 "à"
// is the single byte 0xE0, which on its own is not valid UTF-8; it first becomes 0xC3 0xA0 and is
// then read as one character.
QString fromAnsi(std::string_view cp1252) {
  return QString::fromStdString(text::cp1252ToUtf8(cp1252));
}

// The way back, also through UTF-8, as toStdString produces it. The result has one byte per
// character: "Parità" is 7 bytes in UTF-8 and 6 here. Text with characters outside CP1252 doesn't
// survive a trip through toAnsi and fromAnsi unchanged, so a value read back can differ from the
// one typed.
std::string toAnsi(const QString& s) { return text::utf8ToCp1252(s.toStdString()); }

}  // namespace vok::pages
