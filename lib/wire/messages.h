// The window messages of the server, its clients and its workers, with the classes of the
// server's windows, the core window's session timer and the named objects that the core, the
// workers and the main window share. One table for every module, so the numbers exist once.
//
// Numbers are WM_USER (1024) plus an offset: + 100 .. + 158 client requests and notices,
// + 201 .. + 217 worker notices to the core window, + 300 .. + 313 notices to the main window.
// Copy-data records carry the number of the request or notice they stand for as dwData.
// Header-only.
#pragma once

#include <cstdint>
#include <iterator>
#include <string_view>

#include "platform/window.h"

namespace vok::core {

using win::UINT;
using win::WM_USER;

// --- Window classes (no titles).
inline constexpr const char* kCoreWindowClass = "VOKCORECLASS1.0";
inline constexpr const char* kCheckWindowClass = "VOKCHECKCLASS1.0";
inline constexpr const char* kMainWindowClass = "VOKUSERCLASS1.0";
// The splash program's window (the server closes it with WM_CLOSE) and the one argument the
// server starts that program with.
inline constexpr const char* kSplashWindowClass = "VOKSPLASHCLASS";
inline constexpr const char* kSplashArgument = "/RUN";

// --- Named objects.
inline constexpr std::string_view kThreadMutexName = "VOKMutexThread1.0";   // workers' peripherals
inline constexpr std::string_view kClientOkEventName = "VOKEventForOK1.0";  // a client confirmed
inline constexpr std::string_view kClientKoEventName = "VOKEventForKO1.0";  // a client refused
inline constexpr std::string_view kPiggyCmdEventName = "VOKEventPiggyCmd1.0";  // a posted line ran
inline constexpr std::string_view kStartUpEventName = "VOKEventStartUp1.0";    // start-up done
inline constexpr std::string_view kStartUpMutexName = "VOKMutexStartUp1.0";  // one server per user

// --- The core window's session timer.
inline constexpr uintptr_t kSessionTimerId = 1100;
inline constexpr UINT kSessionTimerPeriodMs = 20000;

// --- Client requests to the core window (local messages, copy-data, or from the datagram
// listener).
inline constexpr UINT VOK_STARTEXECUTE = WM_USER + 100;  // 1124
inline constexpr UINT VOK_SENDTOSERVER = WM_USER + 103;  // 1127
inline constexpr UINT VOK_GETFOLDERIN = WM_USER + 104;   // 1128 (also the copy-data answer)
inline constexpr UINT VOK_GETFOLDEROUT = WM_USER + 105;  // 1129 (also the copy-data answer)
inline constexpr UINT VOK_GETDTDFILE = WM_USER + 106;    // 1130 (also the copy-data answer)
inline constexpr UINT VOK_REGCLIENT = WM_USER + 107;     // 1131
inline constexpr UINT VOK_UNREGCLIENT = WM_USER + 108;   // 1132
inline constexpr UINT VOK_LOCK = WM_USER + 113;          // 1137
inline constexpr UINT VOK_UNLOCK = WM_USER + 114;        // 1138
inline constexpr UINT VOK_OPENSESSION = WM_USER + 115;   // 1139
inline constexpr UINT VOK_CLOSESESSION = WM_USER + 116;  // 1140
inline constexpr UINT VOK_SENDCOMMAND = WM_USER + 117;   // 1141
inline constexpr UINT VOK_DIRECTIO = WM_USER + 120;      // 1144
inline constexpr UINT VOK_REMOVEJOB = WM_USER + 121;     // 1145
inline constexpr UINT VOK_GETTIMEOUT = WM_USER + 124;    // 1148
inline constexpr UINT VOK_SHUTDOWN = WM_USER + 128;      // 1152
// The outcome of a job, also after the client or the server restarted: wParam job id, lParam 0;
// the result packs the outcome's state and code (lib/wire/job_outcome.h).
inline constexpr UINT VOK_JOBOUTCOME = WM_USER + 122;  // 1146

// --- Queries to the check window.
inline constexpr UINT VOK_GETSTATE = WM_USER + 123;    // 1147: 33 starting, 34 ready, 35 error
inline constexpr UINT VOK_SERVERINFO = WM_USER + 126;  // 1150: the build number
inline constexpr UINT VOK_ALIVE = WM_USER + 129;       // 1153: 1
// How many datagrams the listener dropped since the server started because their sender is
// not among the allowed clients.
inline constexpr UINT VOK_GETREFUSED = WM_USER + 135;  // 1159

// --- Notices to a client's window (posted, or copy-data sent).
inline constexpr UINT VOK_END = WM_USER + 101;             // 1125: job id, end code
inline constexpr UINT VOK_QRYCLIENT = WM_USER + 102;       // 1126: job id, error code
inline constexpr UINT VOK_ENDCOMMAND = WM_USER + 118;      // 1142: job id, result
inline constexpr UINT VOK_EXTRAINFO = WM_USER + 119;       // 1143: copy-data, the extra information
inline constexpr UINT VOK_ENDDIRECT = WM_USER + 125;       // 1149: job id, result
inline constexpr UINT VOK_SETJOBSTATUS = WM_USER + 127;    // 1151: job id, 3
inline constexpr UINT VOK_END_RT_COMMAND = WM_USER + 130;  // 1154: see VOK_TH_END_RT_COMMAND

// --- Device and server events to the registered clients (copy-data dwData).
inline constexpr UINT VOK_KEYEVENT = WM_USER + 109;     // 1133
inline constexpr UINT VOK_BADGEEVENT = WM_USER + 110;   // 1134
inline constexpr UINT VOK_SERVEREVENT = WM_USER + 111;  // 1135: END-APPSERVER, KILL-SESSION
inline constexpr UINT VOK_DRAWEREVENT = WM_USER + 112;  // 1136
inline constexpr UINT VOK_FISCALEVENT = WM_USER + 131;  // 1155
inline constexpr UINT VOK_KBDEVENT = WM_USER + 132;     // 1156
// 1157: taken by the client control as an event of the barcode source; the server sends none.
inline constexpr UINT VOK_EVENT_UNUSED = WM_USER + 133;  // 1157
inline constexpr UINT VOK_BARCODEEVENT = WM_USER + 134;  // 1158

// --- Worker notices to the core window.
inline constexpr UINT VOK_TH_ENDTHREAD = WM_USER + 201;            // 1225: thread id, end code
inline constexpr UINT VOK_TH_OPENFISCONTROL = WM_USER + 203;       // 1227: int32_t* result
inline constexpr UINT VOK_TH_CHECKFISSTATUS = WM_USER + 204;       // 1228: int32_t* result
inline constexpr UINT VOK_TH_EXECUTECMD = WM_USER + 206;           // 1230: line, int32_t* result
inline constexpr UINT VOK_TH_RQTOCLIENT = WM_USER + 207;           // 1231: job id, error code
inline constexpr UINT VOK_TH_UPDATECONNECTION = WM_USER + 208;     // 1232: control, working
inline constexpr UINT VOK_TH_ENDCOMMAND = WM_USER + 209;           // 1233: job id, result
inline constexpr UINT VOK_TH_DIRECTIO = WM_USER + 210;             // 1234: text, int32_t* result
inline constexpr UINT VOK_TH_ENDDIRECT = WM_USER + 211;            // 1235: job id, result
inline constexpr UINT VOK_TH_REDOCONNECTION = WM_USER + 212;       // 1236: window to answer
inline constexpr UINT VOK_TH_REDOCONNECTION_DONE = WM_USER + 213;  // 1237: the check's outcome
inline constexpr UINT VOK_TH_CHECKDIRECTIO = WM_USER + 214;        // 1238: 1 when one more may go
inline constexpr UINT VOK_TH_REDOBOXCONNECTION = WM_USER + 215;    // 1239
inline constexpr UINT VOK_TH_END_RT_COMMAND = WM_USER + 216;       // 1240
// The datagram listener's form of a request whose own wParam and lParam leave no room for its
// sender: the network client's record, the request (protocol::NetworkRequest).
inline constexpr UINT VOK_TH_NETREQUEST = WM_USER + 217;  // 1241

// --- Notices to the main window.
inline constexpr UINT VOK_MW_COMPONENTS = WM_USER + 300;    // 1324: component status list, 0
inline constexpr UINT VOK_MW_TRAYICON = WM_USER + 303;      // 1327: tray icon callback
inline constexpr UINT VOK_MW_STATUSICON = WM_USER + 304;    // 1328: status-bar part, icon
inline constexpr UINT VOK_MW_JOBRUNNING = WM_USER + 305;    // 1329: job id, 3
inline constexpr UINT VOK_USER_GETECRINFO = WM_USER + 306;  // 1330 (to the core window)
inline constexpr UINT VOK_MW_JOBLIST = WM_USER + 307;       // 1331: 1 added / 0 removed, index
inline constexpr UINT VOK_MW_CLIENTLIST = WM_USER + 309;    // 1333: 1 added / 0 removed, index
inline constexpr UINT VOK_MW_STATUSTEXT = WM_USER + 310;    // 1334: status-bar part, text
inline constexpr UINT VOK_MW_TESTRESULT = WM_USER + 311;    // 1335: test-result record
inline constexpr UINT VOK_MW_JOBCOUNT = WM_USER + 312;      // 1336: number of jobs
inline constexpr UINT VOK_MW_JOBLOAD = WM_USER + 313;       // 1337: to the job load window

// What the core window answers: the client requests, and the notices of the workers, the
// event sinks and the dialogs.
inline constexpr UINT kCoreRequests[] = {
    VOK_STARTEXECUTE, VOK_SENDTOSERVER, VOK_GETFOLDERIN, VOK_GETFOLDEROUT, VOK_GETDTDFILE,
    VOK_REGCLIENT,    VOK_UNREGCLIENT,  VOK_LOCK,        VOK_UNLOCK,       VOK_OPENSESSION,
    VOK_CLOSESESSION, VOK_SENDCOMMAND,  VOK_DIRECTIO,    VOK_REMOVEJOB,    VOK_GETTIMEOUT,
    VOK_SHUTDOWN,     VOK_JOBOUTCOME};
inline constexpr UINT kCoreNotices[] = {
    VOK_TH_ENDTHREAD,      VOK_TH_OPENFISCONTROL,   VOK_TH_CHECKFISSTATUS, VOK_TH_EXECUTECMD,
    VOK_TH_RQTOCLIENT,     VOK_TH_UPDATECONNECTION, VOK_TH_ENDCOMMAND,     VOK_TH_DIRECTIO,
    VOK_TH_ENDDIRECT,      VOK_TH_REDOCONNECTION,   VOK_TH_CHECKDIRECTIO,  VOK_TH_REDOBOXCONNECTION,
    VOK_TH_END_RT_COMMAND, VOK_USER_GETECRINFO,     VOK_TH_NETREQUEST};

// The main window's command (WM_COMMAND, wParam) that centres it on the desktop and shows it:
// the tray menu's "Attiva finestra di VOK-Manager", and what the server applet's "Versione" page
// sends from its own process.
inline constexpr win::WPARAM kShowMainWindowCommand = 32807;

// The list-notice forms of VOK_MW_JOBLIST and VOK_MW_CLIENTLIST.
inline constexpr win::WPARAM kListRowAdded = 1;
inline constexpr win::WPARAM kListRowRemoved = 0;
inline constexpr win::LPARAM kListAllRows = -1;

// Every number above names one message only.
namespace detail {
inline constexpr UINT kAllNumbers[] = {VOK_STARTEXECUTE,
                                       VOK_SENDTOSERVER,
                                       VOK_GETFOLDERIN,
                                       VOK_GETFOLDEROUT,
                                       VOK_GETDTDFILE,
                                       VOK_REGCLIENT,
                                       VOK_UNREGCLIENT,
                                       VOK_LOCK,
                                       VOK_UNLOCK,
                                       VOK_OPENSESSION,
                                       VOK_CLOSESESSION,
                                       VOK_SENDCOMMAND,
                                       VOK_DIRECTIO,
                                       VOK_REMOVEJOB,
                                       VOK_GETTIMEOUT,
                                       VOK_SHUTDOWN,
                                       VOK_JOBOUTCOME,
                                       VOK_GETSTATE,
                                       VOK_SERVERINFO,
                                       VOK_ALIVE,
                                       VOK_GETREFUSED,
                                       VOK_END,
                                       VOK_QRYCLIENT,
                                       VOK_ENDCOMMAND,
                                       VOK_EXTRAINFO,
                                       VOK_ENDDIRECT,
                                       VOK_SETJOBSTATUS,
                                       VOK_END_RT_COMMAND,
                                       VOK_KEYEVENT,
                                       VOK_BADGEEVENT,
                                       VOK_SERVEREVENT,
                                       VOK_DRAWEREVENT,
                                       VOK_FISCALEVENT,
                                       VOK_KBDEVENT,
                                       VOK_EVENT_UNUSED,
                                       VOK_BARCODEEVENT,
                                       VOK_TH_ENDTHREAD,
                                       VOK_TH_OPENFISCONTROL,
                                       VOK_TH_CHECKFISSTATUS,
                                       VOK_TH_EXECUTECMD,
                                       VOK_TH_RQTOCLIENT,
                                       VOK_TH_UPDATECONNECTION,
                                       VOK_TH_ENDCOMMAND,
                                       VOK_TH_DIRECTIO,
                                       VOK_TH_ENDDIRECT,
                                       VOK_TH_REDOCONNECTION,
                                       VOK_TH_REDOCONNECTION_DONE,
                                       VOK_TH_CHECKDIRECTIO,
                                       VOK_TH_REDOBOXCONNECTION,
                                       VOK_TH_END_RT_COMMAND,
                                       VOK_TH_NETREQUEST,
                                       VOK_MW_COMPONENTS,
                                       VOK_MW_TRAYICON,
                                       VOK_MW_STATUSICON,
                                       VOK_MW_JOBRUNNING,
                                       VOK_USER_GETECRINFO,
                                       VOK_MW_JOBLIST,
                                       VOK_MW_CLIENTLIST,
                                       VOK_MW_STATUSTEXT,
                                       VOK_MW_TESTRESULT,
                                       VOK_MW_JOBCOUNT,
                                       VOK_MW_JOBLOAD};
constexpr bool allDistinct() {
  for (size_t i = 0; i < std::size(kAllNumbers); ++i) {
    for (size_t j = i + 1; j < std::size(kAllNumbers); ++j) {
      if (kAllNumbers[i] == kAllNumbers[j]) return false;
    }
  }
  return true;
}
static_assert(allDistinct(), "two messages share a number");
}  // namespace detail

}  // namespace vok::core
