// Ids of the program's dialog templates, controls, icons and picture. Plain
// macros so that both the C++ code and the resource compiler read them.
#pragma once

// Dialog templates.
#define IDD_ABOUT 100
#define IDD_MAIN 101
#define IDD_START 132
#define IDD_OPTIONS 133
#define IDD_INSTALL 135
#define IDD_MODE 136
#define IDD_END 137

// Icons and the picture.
#define IDI_APP 128
#define IDB_PICTURE 137

// Flag icons of the language list; 159 is not used.
#define IDI_FLAG_DE 141
#define IDI_FLAG_DK 142
#define IDI_FLAG_ES 143
#define IDI_FLAG_FR 144
#define IDI_FLAG_US 145
#define IDI_FLAG_IT 146
#define IDI_FLAG_NL 147
#define IDI_FLAG_PT 148
#define IDI_FLAG_TR 149
#define IDI_FLAG_BG 150
#define IDI_FLAG_RO 151
#define IDI_FLAG_CN 152
#define IDI_FLAG_CZ 153
#define IDI_FLAG_NO 154
#define IDI_FLAG_GR 155
#define IDI_FLAG_PL 156
#define IDI_FLAG_IL 157
#define IDI_FLAG_VN 158
#define IDI_FLAG_JP 160
#define IDI_FLAG_HU 161
#define IDI_FLAG_RS 162
#define IDI_FLAG_ARAB 163
#define IDI_FLAG_SI 164
#define IDI_FLAG_RU 165
#define IDI_FLAG_HR 166

// Main frame: Next is IDOK and Exit IDCANCEL.
#define IDC_BACK 3
#define IDC_SEPARATOR 1002
#define IDC_PICTURE_BACKGROUND 1005
#define IDC_SIZE_GRIP 1024
// The About command of the frame's system menu.
#define IDM_ABOUT 16

// Every page: the line that tells the user what to click.
#define IDC_STATUS 1003

// Start page.
#define IDC_SITUATION 1016
#define IDC_COPYRIGHT 1020
#define IDC_LANGUAGE_LABEL 1022
#define IDC_LANGUAGE_LIST 1023

// Mode page.
#define IDC_QUICK 1018
#define IDC_ADVANCED 1019
#define IDC_MODE_GROUP 1021

// Options page.
#define IDC_BROWSE 1006
#define IDC_FOLDER 1007
#define IDC_FOLDER_GROUP 1008
#define IDC_FOLDER_LABEL 1009
#define IDC_DESKTOP_SHORTCUT 1010
#define IDC_START_MENU_SHORTCUT 1011

// Install page.
#define IDC_PROGRESS 1014
#define IDC_LOG 1015
#define IDC_LOG_NAME 1025

// End page.
#define IDC_RESULT 1016

// About box.
#define IDC_ABOUT_VERSION 1019
#define IDC_ABOUT_COPYRIGHT 1020
