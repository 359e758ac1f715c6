// The resource numbers of the server's windows: controls (each control's objectName is its
// number), commands (each command is a QAction whose data is its number), menus, dialogs,
// icons and bitmaps. Header-only.
#pragma once

namespace vok::ui::res {

// --- Children of the main window.
inline constexpr int kStatusBar = 10001;
inline constexpr int kTrayIcon = 10002;
inline constexpr int kToolbarOptions = 10003;
inline constexpr int kToolbarMonitor = 10004;
// The toolbars' numbers are not consecutive: 10003, 10004 and 10008 lie on both sides of the
// rebar's. A loop from the first to the last would take in the rebar as well.
inline constexpr int kRebar = 10007;
inline constexpr int kToolbarServices = 10008;
inline constexpr int kMonitorPane = 20005;
inline constexpr int kTileColumn = 20010;
inline constexpr int kConsole = 20015;
inline constexpr int kListView = 20020;
inline constexpr int kRefusedCount = 20025;  // ours: under the client list

// --- The console's controls.
inline constexpr int kConsoleEdit = 1000;
// Controls are looked up by this number as text, for example findChild("1010"), which also
// searches nested children. A number used twice within one window would make the result ambiguous.
inline constexpr int kConsoleSend = 1010;

// --- Commands.
inline constexpr int kCmdAbout = 32770;
inline constexpr int kCmdExit = 32771;
inline constexpr int kCmdLogSettings = 32773;
inline constexpr int kCmdClientServer = 32774;
inline constexpr int kCmdMonitor = 32775;
inline constexpr int kCmdClearMonitor = 32776;
inline constexpr int kCmdDeleteRunningJob = 32778;
inline constexpr int kCmdHide = 32780;
// Asks before it deletes and counts a client's lock as a job. With an empty queue it only says
// that there is nothing to delete.
inline constexpr int kCmdDeleteAllJobs = 32781;
inline constexpr int kCmdJobList = 32782;
inline constexpr int kCmdRegisterProperties = 32783;
inline constexpr int kCmdPorts = 32784;
inline constexpr int kCmdControls = 32785;
inline constexpr int kCmdShowReport = 32791;
inline constexpr int kCmdTrayAbout = 32792;
inline constexpr int kCmdTrayExit = 32793;
inline constexpr int kCmdClientList = 32794;
inline constexpr int kCmdExchangeFolders = 32795;
// Refused with a message when a component failed at the start.
inline constexpr int kCmdRefreshProperties = 32796;
inline constexpr int kCmdTestJob = 32798;
inline constexpr int kCmdTestProgram = 32801;
inline constexpr int kCmdHelp = 32802;
// Opens and closes the console in turn, so its effect depends on the current state.
inline constexpr int kCmdConsole = 32803;
// Also a toggle; the new state is stored in the configuration at once.
inline constexpr int kCmdSmallIcons = 32806;
// Other processes send this number to show the window, so changing it would cut them off until
// they are changed too.
inline constexpr int kCmdActivate = 32807;
inline constexpr int kCmdStartOptions = 32808;
inline constexpr int kCmdLogViewer = 32809;
inline constexpr int kCmdJobLoad = 32810;
inline constexpr int kCmdTopUp = 32811;
inline constexpr int kCmdChipCard = 32812;
// Lies far outside the range 32770 to 32812 of the other commands, so a test by that range would
// miss it. It selects mode 0.
inline constexpr int kCmdMonitorOff = 5005;

// --- The main window's timer (1105, every 60000 ms).
inline constexpr unsigned kMainTimerId = 1105;
inline constexpr unsigned kMainTimerPeriodMs = 60000;

// --- Menus and accelerators.
inline constexpr int kMainMenu = 109;
inline constexpr int kAccelerators = 166;
inline constexpr int kTrayMenu = 171;

// --- Dialogs.
inline constexpr int kDlgAbout = 103;
// A dialog carries its number as object name, as controls do, and the tests recognise it by that.
inline constexpr int kDlgMessage = 151;
inline constexpr int kDlgTest = 203;
inline constexpr int kDlgRegisterProperties = 211;
inline constexpr int kDlgReport = 233;
inline constexpr int kDlgWait = 238;
inline constexpr int kDlgControlProperties = 258;
inline constexpr int kDlgJobLoad = 286;

// --- Controls of the dialogs.
inline constexpr int kOk = 1;
// 1 and 2 are the values of IDOK and IDCANCEL in the Windows API.
inline constexpr int kCancel = 2;
inline constexpr int kReportMore = 3;
// When every component works, this button only reports that there is nothing to do.
inline constexpr int kReportRetry = 4;
inline constexpr int kTestRun = 1041;
inline constexpr int kRegisterList = 1060;
// Holds one top-level entry per control, with the explanation of its status as a child entry.
inline constexpr int kReportTree = 1063;
inline constexpr int kReportGroup = 1064;
inline constexpr int kReportText = 1065;
inline constexpr int kPropName = 1075;
inline constexpr int kPropClsid = 1076;
inline constexpr int kPropProgId = 1077;
inline constexpr int kPropVersion = 1078;
inline constexpr int kPropClose = 1079;
inline constexpr int kMessageText = 1080;
inline constexpr int kMessageGroup = 1081;
inline constexpr int kWaitText = 1082;
inline constexpr int kWaitAnimation = 1083;
inline constexpr int kJobLoadText = 1084;
inline constexpr int kAboutText = 1085;

// --- Icons and bitmaps (our own pictures, data/icons/<number>.png).
inline constexpr int kIconApplication = 107;
inline constexpr int kIconTray = 108;
// The number is also the file name, here data/icons/210.png, so number and file have to change
// together.
inline constexpr int kIconTrayFailed = 210;
inline constexpr int kIconMessage = 132;
inline constexpr int kIconStatusReady = 144;
inline constexpr int kBitmapMargin = 147;
inline constexpr int kCursorMargin = 104;
inline constexpr int kBitmapComponents = 224;
inline constexpr int kBitmapRegister = 214;
inline constexpr int kIconSend = 215;
inline constexpr int kBitmapWaitInfo = 270;
inline constexpr int kBitmapWaitConnect = 246;

}  // namespace vok::ui::res
