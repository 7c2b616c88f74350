#pragma once
// The skinning library's private window message and its command codes. Skinned controls, skinned
// forms, window adapters and the skin manager talk through this one message: the command travels
// in the high word of wParam, an argument in its low word, the command's data in lParam. A window
// that does not take part answers 0 to everything.
//
// Threads: the user-interface thread; SM_SKINCMD is written once by the unit's start-up.

#include <cstdint>

#include "platform/rtl/SysUtils.h"
#include "platform/win/WinTypes.h"

// The message number: 0 until the unit's start-up, then 0xA100 (WM_APP + 0x2100). Senders and
// handlers always read this variable, never a literal.
extern UINT SM_SKINCMD;

// Command codes (wParam's high word). Codes 12, 39-50 and 53-59 are not assigned; 28 is answered
// only by the system-dialog adapter and sent by nobody.
constexpr WORD SCMD_NEWSKIN = 1;            // lParam: the manager that loaded a skin
constexpr WORD SCMD_REMOVESKIN = 2;         // lParam: the manager whose skin was removed
constexpr WORD SCMD_REFRESH = 3;            // lParam: the manager, or 0
constexpr WORD SCMD_GETPROVIDER = 4;        // reply: the form's skin provider, 0 when none
constexpr WORD SCMD_CTRLCHANGED = 5;
constexpr WORD SCMD_PARENTUPDATED = 6;
constexpr WORD SCMD_ISSKINNED = 7;          // reply: 1 from every participant
constexpr WORD SCMD_SETSUSPENDED = 8;       // low word: 1 suspend, 0 resume
constexpr WORD SCMD_SETURGENT = 9;          // low word: 1 set, 0 clear
constexpr WORD SCMD_ISWAITING = 10;         // reply: 1 when children must wait before painting
constexpr WORD SCMD_ISPARTLYVISIBLE = 11;
constexpr WORD SCMD_SECTIONCHANGED = 13;    // the section named by GlobalSectionName changed
constexpr WORD SCMD_MENUBORDER = 14;
constexpr WORD SCMD_SETSECTION = 15;        // lParam: TvnSectionInfo*, or 0
constexpr WORD SCMD_STOPFADE = 16;
constexpr WORD SCMD_BGCHANGED = 17;
constexpr WORD SCMD_REPAINT = 18;
constexpr WORD SCMD_NEEDSMOVEREPAINT = 19;  // reply: 1 when children must repaint as they move
constexpr WORD SCMD_MOVED = 20;             // low word 1: also redraw the window with its children
constexpr WORD SCMD_GETBGCOLOR = 21;        // reply: the background colour children see
constexpr WORD SCMD_SETPARTLYVISIBLE = 22;
constexpr WORD SCMD_PREPARECACHE = 23;
constexpr WORD SCMD_PAINTFRAME = 24;        // lParam: a 32-bit bitmap; reply 1 when shown
constexpr WORD SCMD_ADDTOADAPTER = 25;      // lParam: a windowed control, or 0 for the whole form
constexpr WORD SCMD_GETSKININDEX = 26;      // lParam: TvnSectionInfo* receiving the index
constexpr WORD SCMD_GETCAPTIONHEIGHT = 27;
constexpr WORD SCMD_MOUSEENTER = 29;        // lParam: the manager
constexpr WORD SCMD_MOUSELEAVE = 30;        // lParam: the manager
constexpr WORD SCMD_BEGINUPDATE = 31;
constexpr WORD SCMD_ENDUPDATE = 32;
constexpr WORD SCMD_ENDPARENTUPDATE = 33;
constexpr WORD SCMD_GETBGINFO = 34;         // lParam: TvnBGInfo* to fill
constexpr WORD SCMD_GETDISABLEDKIND = 35;   // lParam: pointer to a TvDisabledKind byte
constexpr WORD SCMD_CACHESTATE = 36;        // lParam 1: recompute and tell the children
constexpr WORD SCMD_GETCOMMONDATA = 37;     // reply: the receiver's TvCommonData
constexpr WORD SCMD_PRINTMODE = 38;         // lParam: a device context, or 0 to leave print mode
constexpr WORD SCMD_BEFORESCROLL = 51;
constexpr WORD SCMD_AFTERSCROLL = 52;
constexpr WORD SCMD_GETAPPLICATION = 60;    // reply: the application object
constexpr WORD SCMD_GETFORMOFFSET = 61;     // reply: MAKELONG(x, y)
constexpr WORD SCMD_TITLEBARCHANGED = 62;   // lParam 1: also mark the form's background dirty

// The wParam of a command: the code in the high word, the argument in the low word.
constexpr WPARAM SkinCommand(WORD command, WORD argument = 0) {
    return static_cast<WPARAM>(MAKELONG(argument, command));
}

// The record that SCMD_SETSECTION and SCMD_GETSKININDEX point to. Senders preset the index to -1
// so that a window outside the protocol leaves a safe answer.
struct TvnSectionInfo {
    std::int32_t SectionIndex = -1;
    String SectionName;
    std::uint8_t NeedsRepaint = 0;
};

// The unit's start-up (sets SM_SKINCMD) and shut-down; a second call of either does nothing.
void vMessagesInitialization();
void vMessagesFinalization();
