// The resource numbers of the settings pages and dialogs: each dialog's number and the numbers
// of its controls (every control's objectName is its number), the pictures, and the main
// window's commands that open the server's dialogs. Static texts and group boxes that have no
// number of their own are keyed in the texts table (texts.h) by the label keys below.
//
// The same page serves the server applet and the server: where the two give a control another
// number, the page takes its numbers from one of the per-host tables here.
//
// Header-only.
#pragma once

namespace vok::pages::res {

// --- Keys of the texts that have no control number: a dialog's caption, its group boxes, and
// the static label in front of a numbered control (the control's number, negated).
inline constexpr int kCaption = 0;
inline constexpr int kGroup1 = -1;
inline constexpr int kGroup2 = -2;
inline constexpr int kGroup3 = -3;
inline constexpr int kGroup4 = -4;
constexpr int labelOf(int control) { return -control; }
// The standard buttons.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdApply = 12321;  // the property sheet's Apply button

// --- Dialogs of the server applet (property sheet pages), of the client applet, and of the
// server.
inline constexpr int kDlgStartApplet = 185;
inline constexpr int kDlgEvents = 104;
inline constexpr int kDlgPortsApplet = 134;
inline constexpr int kDlgIoApplet = 112;
inline constexpr int kDlgClientsApplet = 103;
inline constexpr int kDlgClientManagementApplet = 184;
inline constexpr int kDlgLogApplet = 105;
inline constexpr int kDlgVersion = 111;
inline constexpr int kDlgFolder = 183;
inline constexpr int kDlgClientApplet = 101;
inline constexpr int kDlgClientAbout = 106;
inline constexpr int kDlgPortsServer = 167;
inline constexpr int kDlgComponents = 168;
inline constexpr int kDlgClientsServer = 143;
inline constexpr int kDlgClientManagementServer = 206;
inline constexpr int kDlgIoServer = 173;
inline constexpr int kDlgLogServer = 139;
inline constexpr int kDlgStartServer = 142;
inline constexpr int kDlgPhoneTopUp = 287;
inline constexpr int kDlgChipCard = 288;
// The property sheet of the server applet (a frame of the platform; its number is ours).
inline constexpr int kSheetServerApplet = 1;

// --- Start-up options (185 / 142).
struct StartIds {
  int dialog, autoRun, splash, report;
};
inline constexpr StartIds kStartApplet{kDlgStartApplet, 1018, 1019, 1020};
inline constexpr StartIds kStartServer{kDlgStartServer, 1068, 1066, 1067};

// --- Events (104) and components (168).
struct RetryIds {
  int edit, upDown;
};
inline constexpr int kEventsRetryEdit = 1023;
inline constexpr int kEventsRetryUpDown = 1024;  // the applet gives it no number; ours
inline constexpr int kEventsTree = 1022;
inline constexpr int kEventsEcrType = 1025;
inline constexpr int kComponentsRetryEdit = 1087;
inline constexpr int kComponentsRetryUpDown = 1088;
inline constexpr int kComponentsTree = 1091;
inline constexpr int kComponentsEcrType = 1093;

// --- Ports (134 / 167).
struct PortsIds {
  int dialog;
  int serialRadio, usbRadio;
  int boxPort, baudRate, dinamicComm;
  int usbDevice;
  int badgeUse, badgePort, badgeAsync, badgeSync;
  int barcodeUse, barcodeAsync, barcodeSync;
};
inline constexpr PortsIds kPortsApplet{
    kDlgPortsApplet, 1028, 1029, 1013, 1015, 1008, 1016, 1009, 1014, 1026, 1027, 1010, 1030, 1031};
inline constexpr PortsIds kPortsServer{
    kDlgPortsServer, 1106, 1107, 1035, 1037, 1029, 1038, 1030, 1036, 1104, 1105, 1031, 1108, 1109};

// --- Exchange folders (112 / 173).
struct IoIds {
  int dialog, root, browse, in, out, browseIcon;
};
inline constexpr IoIds kIoApplet{kDlgIoApplet, 1024, 1027, 1025, 1026, 110};
inline constexpr IoIds kIoServer{kDlgIoServer, 1024, 1012, 1025, 1026, 140};

// --- Client-server (103 / 143) and client management (184 / 206).
// allowed: the edit of AllowedClients, our addition to both (a number no other control uses).
struct ClientsIds {
  int dialog, local, network, address, port, advanced, allowed;
};
inline constexpr ClientsIds kClientsApplet{kDlgClientsApplet, 1017, 1018, 1022, 1021, 1006, 1120};
inline constexpr ClientsIds kClientsServer{kDlgClientsServer, 1017, 1018, 1022, 1021, 1046, 1120};
inline constexpr int kSingleClient = 1040;
inline constexpr int kRequestSlider = 1051;
inline constexpr int kSessionSlider = 1053;
inline constexpr int kSessionOff = 1041;

// --- Log (105 / 139). The applet's slider labels have no numbers; 0 leaves them unnamed.
struct LogIds {
  int dialog;
  int useLog, file, fileBrowse;
  int archive, folder, folderBrowse;
  int size, sizeLabel, count, countLabel;
};
inline constexpr LogIds kLogApplet{kDlgLogApplet, 1010, 1008, 1025, 1011, 1009,
                                   1026,          1024, 0,    1012, 0};
inline constexpr LogIds kLogServer{kDlgLogServer, 1010, 1008, 1009, 1011, 1030,
                                   1012,          1024, 1044, 1025, 1045};

// --- Version (111).
inline constexpr int kVersionShow = 1006;
inline constexpr int kVersionProduct = 1001;  // ours: the static texts of the about group
inline constexpr int kVersionRelease = 1002;

// --- Folder selection (183).
inline constexpr int kFolderList = 1032;
inline constexpr int kFolderDrive = 1033;
inline constexpr int kFolderPath = 1021;

// --- Phone top-up device (287).
inline constexpr int kOrfeoPort = 1097;
inline constexpr int kOrfeoDisk = 1098;
inline constexpr int kOrfeoTelephone = 1099;
inline constexpr int kOrfeoMatricola = 1101;
inline constexpr int kOrfeoDebug = 1103;

// --- Chip card (288).
inline constexpr int kChipReader = 1107;
inline constexpr int kChipCardType = 1108;
inline constexpr int kChipKeyCard = 1109;
inline constexpr int kChipKeyBors = 1111;
inline constexpr int kChipKeyConc = 1113;
inline constexpr int kChipPort = 1115;
inline constexpr int kChipBaud = 1116;
inline constexpr int kChipBits = 1117;
inline constexpr int kChipParity = 1118;
inline constexpr int kChipStopBits = 1119;

// --- Client applet (101) and its about box (106).
inline constexpr int kClientHost = 1000;
inline constexpr int kClientPort = 1001;
inline constexpr int kClientAbout = 1002;
inline constexpr int kClientAboutProduct = 1003;  // ours: the static texts of the about group
inline constexpr int kClientAboutRelease = 1004;

// --- Pictures (data/icons/settings).
inline constexpr int kIconServerApplet = 101;
inline constexpr int kIconClientApplet = 105;
inline constexpr int kIconBrowseApplet = 110;
inline constexpr int kIconBrowseServer = 140;
inline constexpr int kIconAbout = 117;
inline constexpr int kBitmapFolderUp = 113;
inline constexpr int kBitmapFolder = 114;
inline constexpr int kBitmapComponent = 269;  // image 1 and image 2 (a component with events)

// --- The main window's commands that open the server's settings dialogs, and the one that
// shows the main window (sent by the server applet's "Versione" page).
inline constexpr int kCmdPorts = 32784;
inline constexpr int kCmdControls = 32785;
inline constexpr int kCmdClientServer = 32774;
inline constexpr int kCmdExchangeFolders = 32795;
inline constexpr int kCmdLogSettings = 32773;
inline constexpr int kCmdStartOptions = 32808;
inline constexpr int kCmdTopUp = 32811;
inline constexpr int kCmdChipCard = 32812;
inline constexpr int kCmdTestJob = 32798;

}  // namespace vok::pages::res
