/*
 * Describes all of the handheld program's resources as one constant table: two strings, the File
 * and Help menus, the menu bar, nine dialog templates and seven pictures.
 * RegisterInspectionResources hands that table to the win32 resource registry for an instance.
 * Menu commands, dialogs and controls carry the ids of resource_ids.h, which is how the dialog
 * procedures and the form find them. Each picture is drawn as rows of letters, and its own palette
 * maps each letter to a colour.
 */
#include "handheld/program/resources.h"

#include "handheld/program/resource_ids.h"

namespace corvane::handheld {
namespace {

using corvane::win32::BitmapResource;
using corvane::win32::DialogItemResource;
using corvane::win32::DialogResource;
using corvane::win32::MenuBarResource;
using corvane::win32::MenuResource;
using corvane::win32::ResourceTable;

// Style shared by the captioned popup dialogs. DS_SETFONT makes each template's font and size
// (Tahoma 8, Times New Roman 14, MS Sans Serif 8, System 8) set its dialog units, so the same
// numbers give different pixel sizes per dialog. The scan and tag-kind dialogs add DS_CENTER. The
// two notices spell out their style without WS_CAPTION. The status dialog has no DS_CENTER because
// StatusDlgProc centres it itself.
constexpr DWORD kPopup = WS_POPUP | WS_CAPTION | DS_SETFONT | DS_MODALFRAME;
// Left-aligned static text, used for the field labels of the registration dialog.
constexpr DWORD kLabel = SS_LEFT;
// Centred static text, used for headings, the About lines and the notice texts.
constexpr DWORD kCentred = SS_CENTER;
// Bordered, tabbable edit field that scrolls sideways, so input longer than the box can still be
// typed. The registration dialog adds ES_UPPERCASE to the type field and ES_NUMBER to the user ID
// field.
constexpr DWORD kField = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
// Tabbable push button. OK buttons add BS_DEFPUSHBUTTON so that Enter answers IDOK, while Escape
// reaches the procedures as IDCANCEL.
constexpr DWORD kPush = BS_PUSHBUTTON | WS_TABSTOP;

// Sections come in the order strings, menus, menu bars, dialogs, pictures. The menu bar shares
// IDM_MENU with the menu, and its "|" entries carry IDM_SEPARATOR to put dividers around Take
// Picture. Statics with id -1 are never addressed. SS_BITMAP statics name the pictures IDB_LOGO
// and IDB_SEAL by their text. IDC_STATUS_TEXT and IDC_SETUP_TYPE are both 1004, which works only
// because they live in different dialogs. In the tag-kind dialog, WS_GROUP on the first radio
// button opens the group and WS_GROUP on OK closes it, so the arrow keys move only between the two
// radios. The status edit is multiline with ES_WANTRETURN, so a "\r\n" in its text shows as two
// lines. IDD_FORM is a captionless child template with a vertical scroll bar and no items.
const ResourceTable kTable{
    // Strings.
    {
        {IDS_APP_TITLE, L"Corvane..."},
        {IDS_APP_CLASS, L"Corvane..."},
    },
    // Menus.
    {
        {IDM_MENU,
         {
             {L"File",
              {
                  {L"Download Device, Mfr and Owners", IDM_DOWNLOAD},
                  {L"Upload Inspection Reports", IDM_UPLOAD},
                  {L"Print Report", IDM_PRINT},
                  {L"Options", IDM_OPTIONS},
                  {L"Exit", IDM_EXIT},
              }},
             {L"Help", {{L"About", IDM_ABOUT}}},
         }},
    },
    // Menu bars.
    {
        {IDM_MENU,
         IDM_MENU,
         {
             {L"File", 0, 0},
             {L"|", IDM_SEPARATOR},
             {L"Take Picture", IDM_TAKE_PICTURE},
             {L"|", IDM_SEPARATOR},
             {L"Help", 0, 1},
         }},
    },
    // Dialogs.
    // clang-format off
    {
        {IDD_ABOUT, kPopup, 0, L"About This App...", L"Tahoma", 8, 0, 0, 161, 166,
         {
             {L"STATIC", L"IDB_LOGO", -1, 48, 4, 64, 32, SS_BITMAP},
             {L"STATIC", L"Corvane App", -1, 5, 44, 151, 10, kCentred},
             {L"STATIC", L"", IDC_ABOUT_VERSION, 5, 56, 151, 10, kCentred},
             {L"STATIC", L"Coupler Version", IDC_ABOUT_COUPLER, 5, 68, 151, 10, kCentred},
             {L"STATIC", L"Copyright (C) Brennix", -1, 5, 80, 151, 10, kCentred},
             {L"STATIC", L"IDB_SEAL", -1, 64, 94, 32, 32, SS_BITMAP},
             {L"BUTTON", L"OK", IDOK, 55, 140, 50, 16, kPush | BS_DEFPUSHBUTTON},
         }},
        {IDD_FORM, WS_CHILD | WS_VSCROLL | DS_SETFONT, 0, nullptr, L"Tahoma", 8, 0, 0, 161, 166, {}},
        // Its units follow Times New Roman 14 (2.5 pixels across): 90 of them fit the screen.
        {IDD_SCAN, kPopup | DS_CENTER, 0, L"Scanning...", L"Times New Roman", 14, 0, 0, 90, 70,
         {
             {L"STATIC", L"Searching For Tag", IDC_SCAN_TEXT, 5, 10, 80, 16, kCentred},
             {L"BUTTON", L"Cancel", IDCANCEL, 22, 40, 46, 20, kPush},
         }},
        {IDD_STATUS, kPopup, 0, L"Performing Operation...", L"MS Sans Serif", 8, 0, 0, 145, 39,
         {
             {L"EDIT", L"", IDC_STATUS_TEXT, 4, 9, 137, 21, ES_MULTILINE | ES_CENTER | ES_WANTRETURN | ES_READONLY},
         }},
        {IDD_READER_SETUP, kPopup, 0, L"Application Registration...", L"Tahoma", 8, 0, 0, 161, 120,
         {
             {L"STATIC", L"Please Fill In The Following Fields", -1, 5, 6, 151, 10, kCentred},
             {L"STATIC", L"Application Type:", -1, 5, 24, 80, 10, kLabel},
             {L"EDIT", L"", IDC_SETUP_TYPE, 90, 22, 14, 12, kField | ES_UPPERCASE},
             {L"STATIC", L"Application User ID:", -1, 5, 42, 80, 10, kLabel},
             {L"EDIT", L"", IDC_SETUP_ID, 90, 40, 60, 12, kField | ES_NUMBER},
             {L"EDIT", L"", IDC_SETUP_MESSAGE, 5, 60, 151, 12, ES_READONLY | ES_CENTER},
             {L"BUTTON", L"OK", IDOK, 55, 82, 50, 16, kPush | BS_DEFPUSHBUTTON},
         }},
        {IDD_TAG_KIND, kPopup | DS_CENTER, 0, L"Tag Type Selection", L"System", 8, 0, 0, 129, 89,
         {
             {L"STATIC", L"Please Select This Tags Type", -1, 5, 6, 119, 10, kCentred},
             {L"BUTTON", L"Inspection Tag", IDC_TAG_KIND_INSPECTION, 15, 24, 100, 12,
              BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
             {L"BUTTON", L"Additional Comments Tag", IDC_TAG_KIND_COMMENT, 15, 40, 110, 12, BS_AUTORADIOBUTTON},
             {L"BUTTON", L"OK", IDOK, 40, 62, 50, 16, kPush | BS_DEFPUSHBUTTON | WS_GROUP},
         }},
        {IDD_COMMENT_TAG_NOTICE, WS_POPUP | DS_SETFONT | DS_MODALFRAME | DS_CENTER, 0, nullptr, L"Times New Roman", 14, 0, 0,
         92, 94,
         {
             {L"STATIC", L"COMMENT TAG", -1, 4, 20, 84, 20, kCentred},
             {L"BUTTON", L"OK", IDOK, 21, 60, 50, 20, kPush | BS_DEFPUSHBUTTON},
         }},
        {IDD_INSPECTION_TAG_NOTICE, WS_POPUP | DS_SETFONT | DS_MODALFRAME | DS_CENTER, 0, nullptr, L"Times New Roman", 14,
         0, 0, 92, 94,
         {
             {L"STATIC", L"INSPECTION TAG", -1, 4, 20, 84, 20, kCentred},
             {L"BUTTON", L"OK", IDOK, 21, 60, 50, 20, kPush | BS_DEFPUSHBUTTON},
         }},
        {IDD_CAMERA, kPopup, 0, L"Taking Device Picture", L"Tahoma", 8, 0, 0, 161, 166,
         {
             {L"BUTTON", L"Take Picture", IDC_CAMERA_TAKE, 10, 140, 65, 18, kPush},
             {L"BUTTON", L"Exit", IDC_CAMERA_EXIT, 86, 140, 65, 18, kPush},
         }},
    },
    // Pictures.
    {
        {0, L"INSPECTION", 1,
         {{'b', RGB(0, 0, 160)}, {'w', RGB(255, 255, 255)}, {'y', RGB(255, 200, 0)}},
         {
             "bbbbbbbbbbbbbbbb",
             "bwwwwwwwwwwwwwwb",
             "bwyyyyyyyyyyyywb",
             "bwybbbbbbbbbbywb",
             "bwybwwwwwwwwbywb",
             "bwybwbbbbbbwbywb",
             "bwybwwwwwwwwbywb",
             "bwybwbbbbbbwbywb",
             "bwybwwwwwwwwbywb",
             "bwybwbbbbwwwbywb",
             "bwybwwwwwwwwbywb",
             "bwybbbbbbbbbbywb",
             "bwyyyyyyyyyyyywb",
             "bwwwwwwwwwwwwwwb",
             "bbbbbbbbbbbbbbbb",
             "bbbbbbbbbbbbbbbb",
         }},
        {0, L"IDB_LOGO", 4,
         {{'b', RGB(0, 0, 160)}, {'y', RGB(255, 200, 0)}, {'w', RGB(255, 255, 255)}},
         {
             "wwwwbbbbbbbbwwww",
             "wwbbyyyyyyyybbww",
             "wbyyybbbbbbyyybw",
             "byyybwwwwwwbyyyb",
             "byybwwwwwwwwbyyb",
             "byybwwwwwwwwwwww",
             "byybwwwwwwwwwwww",
             "byybwwwwwwwwbyyb",
         }},
        {0, L"IDB_SEAL", 2,
         {{'g', RGB(200, 160, 0)}, {'b', RGB(0, 0, 128)}},
         {
             "     gggggg     ",
             "   gggggggggg   ",
             "  ggbbbbbbbbgg  ",
             " ggbbggggggbbgg ",
             " gbbggbbbbggbbg ",
             "ggbggbbggbbggbgg",
             "ggbgbbggggbbgbgg",
             "ggbgbggbbggbgbgg",
             "ggbgbggbbggbgbgg",
             "ggbgbbggggbbgbgg",
             "ggbggbbggbbggbgg",
             " gbbggbbbbggbbg ",
             " ggbbggggggbbgg ",
             "  ggbbbbbbbbgg  ",
             "   gggggggggg   ",
             "     gggggg     ",
         }},
        // Checklist state 2: an eight-pointed star.
        {IDB_STAR, L"IDB_STAR", 1,
         {{'k', RGB(64, 64, 64)}, {'w', RGB(255, 255, 255)}, {'r', RGB(220, 0, 0)}},
         {
             "kkkkkkkkkkkkkkkkk",
             "kwwwwwwwrwwwwwwwk",
             "kwwwwwwwrwwwwwwwk",
             "kwwrwwwwrwwwwrwwk",
             "kwwwrrwrrrwrrwwwk",
             "kwwwrrrrrrrrrwwwk",
             "kwwwwrrrrrrrwwwwk",
             "kwwwrrrrrrrrrwwwk",
             "krrrrrrrrrrrrrrrk",
             "kwwwrrrrrrrrrwwwk",
             "kwwwwrrrrrrrwwwwk",
             "kwwwrrrrrrrrrwwwk",
             "kwwwrrwrrrwrrwwwk",
             "kwwrwwwwrwwwwrwwk",
             "kwwwwwwwrwwwwwwwk",
             "kwwwwwwwrwwwwwwwk",
             "kkkkkkkkkkkkkkkkk",
         }},
        // Checklist state 0: an empty box.
        {IDB_BLANK, L"IDB_BLANK", 1,
         {{'k', RGB(64, 64, 64)}, {'w', RGB(255, 255, 255)}},
         {
             "kkkkkkkkkkkkkkkkk",
             "kwwwwwwwwwwwwwwwk",
             "kwwwwwwwwwwwwwwwk",
             "kwwwwwwwwwwwwwwwk",
             "kwwwwwwwwwwwwwwwk",
             "kwwwwwwwwwwwwwwwk",
             "kwwwwwwwwwwwwwwwk",
             "kwwwwwwwwwwwwwwwk",
             "kwwwwwwwwwwwwwwwk",
             "kwwwwwwwwwwwwwwwk",
             "kwwwwwwwwwwwwwwwk",
             "kwwwwwwwwwwwwwwwk",
             "kwwwwwwwwwwwwwwwk",
             "kwwwwwwwwwwwwwwwk",
             "kwwwwwwwwwwwwwwwk",
             "kwwwwwwwwwwwwwwwk",
             "kkkkkkkkkkkkkkkkk",
         }},
        // Checklist state 1: a check mark.
        {IDB_CHECK, L"IDB_CHECK", 1,
         {{'k', RGB(64, 64, 64)}, {'w', RGB(255, 255, 255)}, {'g', RGB(0, 140, 0)}},
         {
             "kkkkkkkkkkkkkkkkk",
             "kwwwwwwwwwwwwwwwk",
             "kwwwwwwwwwwwwwwwk",
             "kwwwwwwwwwwwwgwwk",
             "kwwwwwwwwwwwgggwk",
             "kwwwwwwwwwwgggwwk",
             "kwwwwwwwwwggggwwk",
             "kwwgwwwwwwgggwwwk",
             "kwgggwwwwgggwwwwk",
             "kwwgggwwgggwwwwwk",
             "kwwwgggggggwwwwwk",
             "kwwwwgggggwwwwwwk",
             "kwwwwwgggwwwwwwwk",
             "kwwwwwwgwwwwwwwwk",
             "kwwwwwwwwwwwwwwwk",
             "kwwwwwwwwwwwwwwwk",
             "kkkkkkkkkkkkkkkkk",
         }},
        // Back to the top of the form: an upward arrow and the word TOP (108 x 33).
        {IDB_BACKTOTOP, L"IDB_BACKTOTOP", 3,
         {{'b', RGB(0, 0, 160)}, {'w', RGB(255, 255, 255)}},
         {
             "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
             "bbbbbbwbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
             "bbbbbwwwbbbbbbbwwwwwbbbwwwbbbwwwwbbb",
             "bbbbwwwwwbbbbbbbbwbbbbwbbbwbbwbbbwbb",
             "bbbwwwwwwwbbbbbbbwbbbbwbbbwbbwbbbwbb",
             "bbwwwwwwwwwbbbbbbwbbbbwbbbwbbwwwwbbb",
             "bbbbbwwwbbbbbbbbbwbbbbwbbbwbbwbbbbbb",
             "bbbbbwwwbbbbbbbbbwbbbbwbbbwbbwbbbbbb",
             "bbbbbwwwbbbbbbbbbwbbbbbwwwbbbwbbbbbb",
             "bbbbbwwwbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
             "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
         }},
    }};
// clang-format on

}  // namespace

// The table has static storage, so the pointer passed to RegisterResources stays valid after this
// call returns.
void RegisterInspectionResources(HINSTANCE instance) { corvane::win32::RegisterResources(instance, &kTable); }

}  // namespace corvane::handheld
