// Resource and command ids of the handheld program.
#pragma once

// Strings.
constexpr int IDS_APP_TITLE = 1;
constexpr int IDS_APP_CLASS = 3;

// Menu bar and menu.
constexpr int IDM_MENU = 400;
constexpr int IDM_DOWNLOAD = 40024;
constexpr int IDM_UPLOAD = 40018;
constexpr int IDM_PRINT = 40022;
constexpr int IDM_OPTIONS = 40049;
constexpr int IDM_EXIT = 40002;
constexpr int IDM_TAKE_PICTURE = 40026;
constexpr int IDM_SEPARATOR = 40029;
constexpr int IDM_ABOUT = 40003;

// Dialogs.
constexpr int IDD_ABOUT = 103;
constexpr int IDD_FORM = 104;
constexpr int IDD_SCAN = 114;
constexpr int IDD_STATUS = 115;
constexpr int IDD_READER_SETUP = 124;
constexpr int IDD_TAG_KIND = 126;
constexpr int IDD_COMMENT_TAG_NOTICE = 128;
constexpr int IDD_INSPECTION_TAG_NOTICE = 129;
constexpr int IDD_CAMERA = 130;

// Bitmaps of the inspection form: the checklist's three states and "back to top".
constexpr int IDB_STAR = 137;
constexpr int IDB_BLANK = 138;
constexpr int IDB_CHECK = 139;
constexpr int IDB_BACKTOTOP = 141;

// Controls.
constexpr int IDC_SETUP_TYPE = 1004;
constexpr int IDC_SETUP_ID = 1005;
constexpr int IDC_SETUP_MESSAGE = 1007;
constexpr int IDC_ABOUT_VERSION = 1013;
constexpr int IDC_ABOUT_COUPLER = 1014;
constexpr int IDC_STATUS_TEXT = 1004;
constexpr int IDC_TAG_KIND_INSPECTION = 1009;
constexpr int IDC_TAG_KIND_COMMENT = 1010;
constexpr int IDC_SCAN_TEXT = 1012;
constexpr int IDC_CAMERA_TAKE = 1001;
constexpr int IDC_CAMERA_EXIT = 1002;

// Window timers of the form dialog.
constexpr int IDT_SCAN = 1;
constexpr int IDT_RECORD_APPEND = 2;
constexpr int IDT_CAMERA_PREVIEW = 3;
constexpr int IDT_READER_IDLE = 34;
