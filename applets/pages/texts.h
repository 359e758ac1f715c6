// Every text the settings pages and dialogs show: the string table of each program by number
// (the server applet, the client applet, the server), and the texts of the dialog templates by
// dialog and control number (res::labelOf, res::kGroup1.. for texts without a number). UTF-8;
// the registry's texts are CP1252 and cross with fromAnsi / toAnsi.
//
// Thread: any (the tables are constant).
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace vok::pages {

// The programs whose string tables the pages use.
enum class Program { ServerApplet, ClientApplet, Server };

// String `number` of the program's table (UTF-8); empty when the table has none.
std::string_view stringOf(Program program, int number);
QString programString(Program program, int number);

// The text of a dialog template's control (or label key); empty when the template has none.
std::string_view dialogTextOf(int dialog, int key);
QString dialogText(int dialog, int key);

// Registry texts (CP1252) to the windows and back; a character CP1252 cannot hold becomes '?'.
QString fromAnsi(std::string_view cp1252);
std::string toAnsi(const QString& text);

// The string numbers.
namespace str {
// Both applets.
inline constexpr int kAppletName = 1;
inline constexpr int kAppletInfo = 2;
// The server applet: the tab captions of its seven pages, in order, then its messages.
inline constexpr int kTabStart = 3;
inline constexpr int kTabEvents = 4;
inline constexpr int kTabPorts = 5;
inline constexpr int kTabIo = 6;
inline constexpr int kTabClients = 7;
inline constexpr int kTabLog = 8;
inline constexpr int kTabVersion = 9;
inline constexpr int kLogSizeRange = 10;       // in the table, shown by no page
inline constexpr int kArchiveCountRange = 11;  // in the table, shown by no page
inline constexpr int kPortTaken = 12;
inline constexpr int kServerRunning = 13;
// Both the server applet and the server: an entry of AllowedClients that is neither an address
// nor a range (%1 the entry). Ours, after each table's last number.
inline constexpr int kBadAllowedClientApplet = 14;
inline constexpr int kBadAllowedClientServer = 134;
// The server's dialogs.
inline constexpr int kRestartNeeded = 110;
inline constexpr int kPortTakenServer = 113;
inline constexpr int kChipKeyLength = 130;
inline constexpr int kMatricolaMissing = 131;
inline constexpr int kMatricolaFormat = 132;
}  // namespace str

// Captions of the messages (the texts carry no number).
namespace caption {
inline constexpr const char* kAttention = "Attenzione";
inline constexpr const char* kNotice = "Avvertenza";
inline constexpr const char* kPortError = "Errore impostazione porte seriali";
inline constexpr const char* kMatricolaError = "Errore impostazione matricola";
}  // namespace caption

// Texts of the lists and buttons.
namespace txt {
inline constexpr const char* kOk = "OK";
inline constexpr const char* kCancel = "Annulla";
inline constexpr const char* kApply = "Applica";
inline constexpr const char* kNoCom = "NO COM";
inline constexpr const char* kFolderUp = "[..]";
// The slider labels.
inline constexpr const char* kMinutesFormat = " circa %li,%li minuti";
inline constexpr const char* kSecondsFormat = " circa %li secondi";
inline constexpr const char* kSizeFormat = "%d KB";
inline constexpr const char* kFilesFormat = "%d Files";
// The trees of the events page and of the components dialog.
inline constexpr const char* kEnableEvents = "Abilita l'uso degli eventi";
inline constexpr const char* kDiscardResponse = "Scarta la risposta del controllo";
inline constexpr const char* kUseControl = "Utilizza il controllo";
inline constexpr const char* kKeySwitch = "Chiave";
inline constexpr const char* kPiggyBox = "Piggy Box";
inline constexpr const char* kCustomerDisplay = "Display Cliente";
inline constexpr const char* kOperatorDisplay = "Display Operatore";
inline constexpr const char* kBadgeReader = "Lettore Badge";
inline constexpr const char* kBarcodeReader = "Lettore BarCode";
inline constexpr const char* kKeyboard = "Keyboard";
// A flag shown without a check box.
inline constexpr const char* kDisabledFlag = "DISABLE";
// The exchange folders beside the root.
inline constexpr const char* kInFolder = "IN";
inline constexpr const char* kOutFolder = "OUT";
// The log file dialog.
inline constexpr const char* kLogFileTitle = "File di log";
inline constexpr const char* kLogFileFilters = "Log file (*.log);;Text file (*.txt);;All file (*)";
}  // namespace txt

}  // namespace vok::pages
