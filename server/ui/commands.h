// The main window's command tables: menu 109, the tray icon's pop-up menu 171 (and its form
// for an embedded system), accelerators 166 and the three toolbars. Header-only data.
#pragma once

#include <QKeySequence>
#include <span>

#include "server/ui/resources.h"
#include "server/ui/strings.h"

namespace vok::ui {

// A menu item: its command and text ("\t" before the shortcut shown at the right); command 0
// is a separator.
struct MenuItem {
  // Test this for 0 before using the text, which is null in a separator.
  int command;
  // An ampersand marks the letter that selects the item from the keyboard. The shortcut after the
  // tab is only display text: the key itself works through kAccelerators, so a changed shortcut
  // must be edited in both places.
  const char* text;
};
struct Menu {
  const char* title;
  // A view, not a copy: it must refer to an array with static storage, such as the tables below.
  // The length comes from the array, so no end marker is needed.
  std::span<const MenuItem> items;
};

inline constexpr MenuItem kFileMenu[] = {
    {res::kCmdHide, "Nascondi &finestra \t ALT+ F6"},
    {res::kCmdStartOptions, "Opzioni di &avvio..."},
    {res::kCmdExit, "&Uscita\t ALT+ F4"},
};
// The monitor command is also a checkable button in kMonitorButtons, so its menu item and its
// button stand for the same command.
inline constexpr MenuItem kOptionsMenu[] = {
    {res::kCmdPorts, "Porte &ECR..."},
    {res::kCmdControls, "Gestione dei controlli...\t ALT+ F8"},
    {res::kCmdClientServer, "Comunicazione Client - Server...\t ALT+ F9"},
    {res::kCmdExchangeFolders, "Gestio&ne dell'I/O..."},
    {res::kCmdLogSettings, "Gestione del file di &log..."},
    {res::kCmdMonitor, "Status &monitor"},
    {res::kCmdClearMonitor, "&Ripulisci la finestra di monitor"},
    {res::kCmdSmallIcons, "Mostra icone &piccole nelle tool bar"},
};
// The job list and the client list can be reached in three ways, all with the same command number:
// here, by accelerator and by a toolbar button.
inline constexpr MenuItem kAdminMenu[] = {
    {res::kCmdDeleteRunningJob, "Elimina lavoro &attivo"},
    {res::kCmdDeleteAllJobs, "Elimina &tutti i lavori in coda "},
    {res::kCmdRegisterProperties, "Visualizza proprietà dei controlli"},
    {res::kCmdRefreshProperties, "Aggiorna lettura delle proprietà"},
    {res::kCmdJobList, "Elenca lav&ori in corso \t ALT+ L"},
    {res::kCmdClientList, "Elenca client &registrati \t ALT+ C"},
};
inline constexpr MenuItem kToolsMenu[] = {
    {res::kCmdTestJob, "Avvia il test di &funzionamento... "},
    {res::kCmdLogViewer, "Richiama Log Vie&wer"},
    {res::kCmdTestProgram, "Esegui programma di test"},
};
inline constexpr MenuItem kHelpMenu[] = {
    {res::kCmdHelp, "&Guida in linea"},
    {res::kCmdAbout, "&About ...\t ALT+ ?"},
};
// Menu 109.
inline constexpr Menu kMainMenu[] = {
    {"&File", kFileMenu},   {"&Opzioni", kOptionsMenu}, {"&Amministrazione", kAdminMenu},
    {"&Tools", kToolsMenu}, {"&Help", kHelpMenu},
};

// Menu 171, and its form on an embedded system (without "Attiva finestra di VOK-Manager").
inline constexpr MenuItem kTrayMenu[] = {
    {res::kCmdShowReport, "Vi&sualizza report di stato..."},
    {res::kCmdLogViewer, "Visualizza file di &log..."},
    {res::kCmdActivate, "Attiva finestra di VOK-Manager"},
    {0, nullptr},
    {res::kCmdTrayAbout, "&About..."},
};
// A separate copy of the table, so an item added to or renamed in kTrayMenu has to be changed here
// too.
inline constexpr MenuItem kTrayMenuEmbedded[] = {
    {res::kCmdShowReport, "Vi&sualizza report di stato..."},
    {res::kCmdLogViewer, "Visualizza file di &log..."},
    {0, nullptr},
    {res::kCmdTrayAbout, "&About..."},
};

// Accelerators 166.
struct Accelerator {
  int command;
  // Modifiers and key in one value, for example ALT and SHIFT with P for the console.
  QKeyCombination keys;
};
// The console and job load commands appear in no menu or toolbar of these tables, so their keys
// are the only way to them here. The other keys repeat the shortcuts written in the main menu's
// texts.
inline const Accelerator kAccelerators[] = {
    {res::kCmdAbout, Qt::ALT | Qt::Key_Question},
    {res::kCmdClientList, Qt::ALT | Qt::Key_C},
    {res::kCmdJobList, Qt::ALT | Qt::Key_L},
    {res::kCmdConsole, Qt::ALT | Qt::SHIFT | Qt::Key_P},
    {res::kCmdJobLoad, Qt::ALT | Qt::SHIFT | Qt::Key_S},
    {res::kCmdExit, Qt::ALT | Qt::Key_F4},
    {res::kCmdHide, Qt::ALT | Qt::Key_F6},
    {res::kCmdControls, Qt::ALT | Qt::Key_F8},
    {res::kCmdClientServer, Qt::ALT | Qt::Key_F9},
};

// The toolbars: buttons {command, text, picture}; checkable buttons form one group.
struct ToolButton {
  int command;
  const char* text;
  // True only for the four view buttons of the monitor toolbar; false marks a plain push button,
  // such as the one that clears the monitor.
  bool checkGroup;
};
struct Toolbar {
  int id;
  const char* band;
  // Refers to one of the button arrays below without owning it, so those arrays must keep static
  // storage.
  std::span<const ToolButton> buttons;
};
// Each of these commands is also in the main menu, under Opzioni or, for the log viewer, under
// Tools. The shorter texts here are separate strings and do not follow a change made there.
inline constexpr ToolButton kOptionsButtons[] = {
    {res::kCmdPorts, "Porte", false},           {res::kCmdControls, "Controlli", false},
    {res::kCmdClientServer, "Client", false},   {res::kCmdExchangeFolders, "File I/O", false},
    {res::kCmdLogViewer, "File di log", false},
};
inline constexpr ToolButton kMonitorButtons[] = {
    {res::kCmdClearMonitor, "Ripulisci", false}, {res::kCmdMonitorOff, "Disattiva", true},
    {res::kCmdMonitor, "Monitorizza", true},     {res::kCmdJobList, "Lista lavori", true},
    {res::kCmdClientList, "Lista client", true},
};
// These two commands have no menu item and no accelerator in these tables, so removing a button
// removes the only way to its command here.
inline constexpr ToolButton kServicesButtons[] = {
    {res::kCmdTopUp, "Ricarica", false},
    {res::kCmdChipCard, "Chip Card", false},
};

// The rebar's bands, left to right.
inline constexpr Toolbar kToolbars[] = {
    {res::kToolbarOptions, txt::kBandOptions, kOptionsButtons},
    {res::kToolbarMonitor, txt::kBandMonitor, kMonitorButtons},
    {res::kToolbarServices, txt::kBandServices, kServicesButtons},
};

}  // namespace vok::ui
