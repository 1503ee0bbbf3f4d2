// Resource numbers of the item: icons, menus, dialog templates, menu
// commands and dialog control ids. Included by the resource script and by
// the item's code.
#pragma once

// Icons.
#define IDI_ALARM 114
#define IDI_OFFLINE 128
#define IDI_ONLINE 129

// Menus.
#define IDR_MAINMENU 101
#define IDR_DIALOGBAR 103
#define IDR_PASTEMENU 119

// Dialog templates.
#define IDD_LIMITS 102
#define IDD_TARIFF 104
#define IDD_SETTINGS 109
#define IDD_CUSTOMVIEW 118
#define IDD_ABOUT 130

// Main menu commands.
#define IDM_SETTINGS 40001
#define IDM_CLEARSTAT 40004
#define IDM_ABOUT 40007
#define IDM_TARIFF 40013
#define IDM_LIMITS 40014
#define IDM_CONNECT 40015
#define IDM_CUSTOMVIEW 40025
#define IDM_CHANGEVIEW 40027

// Dialog menu bar commands.
#define IDM_OK 40026
#define IDM_CANCEL 40008

// Paste menu commands: periods, then types.
#define IDM_PASTE_SESSION 40030
#define IDM_PASTE_DAY 40031
#define IDM_PASTE_MONTH 40032
#define IDM_PASTE_TOTAL 40033
#define IDM_PASTE_INCOMING 40034
#define IDM_PASTE_OUTGOING 40035
#define IDM_PASTE_INOUT 40036
#define IDM_PASTE_COST 40037
#define IDM_PASTE_DURATION 40038
#define IDM_PASTE_STARTTIME 40039
#define IDM_PASTE_NAME 40040
#define IDM_PASTE_SPEED 40041
#define IDM_PASTE_OVERROUND 40042

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

// Settings dialog (109).
#define IDC_LOGPATH 1008
#define IDC_LOGPATH_LABEL 1033
#define IDC_CURRENCY 1009
#define IDC_CURRENCY_LABEL 1034
#define IDC_TARGET 1010
#define IDC_FONTSIZE 1012
#define IDC_COLOR_LABEL 1035
#define IDC_SIGLINE 1027
#define IDC_NOSLON 1042
#define IDC_COLOR 1044
#define IDC_ACTION 1050
#define IDC_ITALIC 1051
#define IDC_UNDERLINE 1052
#define IDC_TOCH 1021
#define IDC_PRIORITY 1056

// Limits dialog (102).
#define IDC_DAYLIMIT 1002
#define IDC_MONTHLIMIT 1003
#define IDC_TOTALLIMIT 1004
#define IDC_DAYUNIT 1037
#define IDC_MONTHUNIT 1038
#define IDC_TOTALUNIT 1039
#define IDC_DRAWLINES 1040
#define IDC_DISCONNECT 1041
#define IDC_DAYCOLOR 1045
#define IDC_MONTHCOLOR 1046
#define IDC_TOTALCOLOR 1047

// Tariff dialog (104).
#define IDC_BLOCKSIZE 1002
#define IDC_PRICEIN 1003
#define IDC_PRICEOUT 1006
#define IDC_NIGHT 1005
#define IDC_NIGHTPRICEOUT 1019
#define IDC_NIGHTPRICEIN 1020
#define IDC_NIGHTSTART 1022
#define IDC_NIGHTEND 1023
#define IDC_BLOCKUNIT 1025
#define IDC_MINSIZE 1004
#define IDC_MINSIZE_LABEL 1031
#define IDC_HOURROUND 1013
#define IDC_HOURROUND_LABEL 1032
#define IDC_HOURUNIT 1026
#define IDC_MINUNIT 1027

// Custom view dialog (118).
#define IDC_CUSTOM 1062
#define IDC_TEMPLATE_CHOICE 1063
#define IDC_TEMPLATE_TEXT 1002
#define IDC_SAVE 1064
#define IDC_BACK 1065
#define IDC_PASTE 1066
#define IDC_HELP 1067

// About dialog (130).
#define IDC_ABOUT_TEXT 1002
