// The log viewer's resource numbers: commands, dialogs, controls and pictures, and its string
// table (the user texts by number; the Italian texts as the viewer shows them).
//
// Thread: any (constants).
#pragma once

#include <QColor>
#include <string_view>

#include "tools/uikit/string_table.h"

namespace vok::view {

// --- Commands (menu 109, toolbar 1005, accelerators 109, WM_COMMAND from other processes).
inline constexpr int kCmdOpen = 32772;
// The menu command numbers double as string ids in S below, so renumbering a command also moves
// the key of its menu text. A new value must not meet another id of the string table.
inline constexpr int kCmdOpenFiltered = 32773;
inline constexpr int kCmdCloseFile = 32775;
inline constexpr int kCmdFilter = 32771;
inline constexpr int kCmdBlockList = 32774;
inline constexpr int kCmdExit = 105;
inline constexpr int kCmdAbout = 104;

// --- Menu and accelerators.
inline constexpr int kMenu = 109;
// The same number as the menu and as S::WindowClass. Numbers need to differ only within their own
// kind, which is also why kDlgAbout and S::Title can both be 103.
inline constexpr int kAcceleratorTable = 109;

// --- Dialogs.
inline constexpr int kDlgAbout = 103;
// The dialogs take these numbers as their Qt object names through idName, so a changed number also
// changes the name a lookup has to use.
inline constexpr int kDlgFilter = 132;
inline constexpr int kDlgNotice = 133;
inline constexpr int kDlgOpenRange = 134;  // the open dialog's extension with the range fields
inline constexpr int kDlgBlockList = 141;

// --- Controls.
inline constexpr int kStatusBar = 1000;
inline constexpr int kToolBar = 1005;
// Shares 1000 with the status bar. The edits live inside dialogs, so a search by number has to
// start from the dialog and not from a window that holds both.
inline constexpr int kEditFirst = 1000;  // in dialogs 132 and 134
inline constexpr int kEditLast = 1001;   // in dialogs 132 and 134
inline constexpr int kBlockListView = 1004;

// --- Pictures (data/icons/vokview_<number>.png).
inline constexpr std::string_view kIconLarge = "vokview_107";
inline constexpr std::string_view kIconSmall = "vokview_108";
inline constexpr std::string_view kBackgroundPattern = "vokview_129";
inline constexpr std::string_view kNoticeIcon = "vokview_135";
inline constexpr std::string_view kToolbarStrip = "vokview_136";
inline constexpr std::string_view kBlockRowIcon = "vokview_146";
inline constexpr int kToolbarImageSide = 32;
// QRgb is laid out as 0xAARRGGBB. The leading FF is full alpha, so the value equals an opaque
// green pixel, which 0x0000FF00 would not.
inline constexpr QRgb kToolbarTransparent = 0xFF00FF00;  // green, RGB (0, 255, 0)
// The block list sets its icon size from this, in both directions.
inline constexpr int kBlockRowIconSide = 16;

// --- Strings. Where a number is the program's own (title, class, menu items), the text has it.
enum class S : int {
  Title = 103,
  WindowClass = 109,
  MenuOpen = kCmdOpen,
  MenuOpenFiltered = kCmdOpenFiltered,
  MenuCloseFile = kCmdCloseFile,
  MenuFilter = kCmdFilter,
  MenuBlockList = kCmdBlockList,
  MenuExit = kCmdExit,
  MenuAbout = kCmdAbout,
  // Starts a run of consecutive values: MenuHelp is 2002, ToolOpen 2003 and so on. Inserting an
  // entry shifts the ones after it, which the table below follows because it is keyed by
  // enumerator.
  MenuFile = 2001,
  MenuHelp,
  ToolOpen,
  ToolOpenFiltered,
  ToolFilter,
  ToolList,
  ToolAbout,
  StatusReady,
  StatusReading,
  FileDialogTitle,
  FileFilterLog,
  FileFilterText,
  OpenRangeGroup,
  OpenRangeFirst,
  OpenRangeLast,
  FilterCaption,
  FilterGroup,
  FilterFirst,
  FilterLast,
  NoticeCaption,
  NoticeText,
  NoticeThanks,
  ListCaption,
  ListColumn,
  // Its text is a format that blockNumberOfRow reads back: %1 has to stay between the first blank
  // and the first comma, or a selected row yields another number.
  ListRow,
  ListSelect,
  AboutCaption,
  AboutGroup,
  AboutText,
  AboutRelease,
  ButtonOk,
  ButtonCancel,
};

// An "&" in a menu text marks the next letter as its keyboard mnemonic, and %1 and %2 are places
// filled in at run time.
inline constexpr ui::StringEntry kStrings[] = {
    {int(S::Title), "Log viewer utility"},
    {int(S::WindowClass), "LOGVIEWER"},
    {int(S::MenuOpen), "&Apri file..."},
    {int(S::MenuOpenFiltered), "Apri file filtrat&o..."},
    {int(S::MenuCloseFile), "Chiudi file"},
    {int(S::MenuFilter), "Filtra file di lo&g..."},
    {int(S::MenuBlockList), "Lista filtro ID..."},
    {int(S::MenuExit), "&Esci"},
    {int(S::MenuAbout), "&About ..."},
    {int(S::MenuFile), "&File"},
    {int(S::MenuHelp), "&Help"},
    {int(S::ToolOpen), "Apri"},
    {int(S::ToolOpenFiltered), "Apri filtrato"},
    {int(S::ToolFilter), "Filtra"},
    {int(S::ToolList), "Lista"},
    {int(S::ToolAbout), "About"},
    {int(S::StatusReady), "Ready..."},
    {int(S::StatusReading), "In lettura il file %1"},
    {int(S::FileDialogTitle), "File di log"},
    {int(S::FileFilterLog), "Log file (*.log)"},
    {int(S::FileFilterText), "Text file (*.txt)"},
    {int(S::OpenRangeGroup), "Filtro di apertura"},
    {int(S::OpenRangeFirst), "Filtra dal blocco"},
    {int(S::OpenRangeLast), "Al blocco"},
    {int(S::FilterCaption), "Filtra file di log"},
    {int(S::FilterGroup), "Filtra per numero di blocchi"},
    {int(S::FilterFirst), "Filtra a partire dal blocco numero"},
    {int(S::FilterLast), "Filtra fino al blocco numero"},
    {int(S::NoticeCaption), "Avviso"},
    {int(S::NoticeText),
     "La dimensione del file eccede i 64KB e non è possibile visualizzarlo utilizzando l'editor. "
     "Scegliere l'apertura filtrata del file selezionando la voce \"Apri filtrato...\" dal menu "
     "File."},
    {int(S::NoticeThanks), "Grazie. "},
    {int(S::ListCaption), "Elenco dei blocchi"},
    {int(S::ListColumn), "Elenco dei blocchi"},
    {int(S::ListRow), "Blocco %1, del %2"},
    {int(S::ListSelect), "Seleziona"},
    {int(S::AboutCaption), "About"},
    {int(S::AboutGroup), "Unformazioni su"},
    {int(S::AboutText), "Utility di visualizzazione  il file di log per VOK-Manager  Server"},
    {int(S::AboutRelease), "Rel. 1.30"},
    {int(S::ButtonOk), "OK"},
    {int(S::ButtonCancel), "Annulla"},
};
// C++ lets two enumerators share a value without complaint, so a command number that met another
// text's id would otherwise go unnoticed.
static_assert(ui::uniqueIds(kStrings));

// consteval makes the lookup part of the build, so the id must be a constant. Code that loops over
// texts has to resolve them first, as OpenLogDialog does with its label and edit pairs.
consteval std::string_view text(S id) { return ui::findString(kStrings, static_cast<int>(id)); }

}  // namespace vok::view
