#pragma once
// The skinning library's shared enumerations, small types, global switches, lookup tables and
// user-visible texts, and the records that describe what lies behind a drawn item.
//
// Threads: the user-interface thread. The globals are set by the unit's start-up and by programs
// that change the library's options before they paint.

#include <bitset>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/rtl/Set.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Graphics.h"
#include "platform/win/WinTypes.h"
#include "skin/graphics/vMaskData.h"

class TForm;
class TControl;
class TCustomImageList;

// The Tag of the skinning library's own auxiliary windows and forms: no hook skins them and no
// adapter adapts them.
constexpr std::intptr_t kLibraryTag = -98;

// ---- What lies behind a control ------------------------------------------------------------

// The description a drawing routine takes wherever it draws over the parent.
struct TCacheInfo {
    TBitmap* SourceBitmap = nullptr;  // nil when only a colour is known
    std::int32_t SourceX = 0;         // position of the control inside SourceBitmap
    std::int32_t SourceY = 0;
    TColor PlainColor = 0xFF00FF;     // colour to use without a valid bitmap; 0xFF00FF: not known
    bool IsValid = false;             // SourceBitmap may be read
};

// How a parent answered a child's request for its background.
enum TvnBGType : std::uint8_t {
    btUnknown,   // nobody answered
    btFill,      // a plain colour in BgColor
    btCache,     // a bitmap in BgBitmap at SourceX, SourceY
    btNotReady,  // the background is not ready yet
};

// The request a child sends its parent with SCMD_GETBGINFO and the parent fills.
struct TvnBGInfo {
    TBitmap* BgBitmap = nullptr;
    TColor BgColor = 0;
    std::int32_t SourceX = 0;      // in: the child's left inside the parent; out: inside BgBitmap
    std::int32_t SourceY = 0;
    TRect BgRect;                  // area to draw when drawing is requested, child coordinates
    TvnBGType BgKind = btUnknown;
    std::uint8_t DrawRequested = 0;  // draw into TargetDC instead of describing
    HDC TargetDC = nullptr;
};

// ---- Enumerations and small types ------------------------------------------------------------

enum TFadeDirection { fdNone, fdUp, fdDown };
enum TvnAnimType { atFading, atAero };
enum TvnBtnEvent { beMouseEnter, beMouseLeave, beMouseDown, beMouseUp };
using TvnBtnEvents = TSet<TvnBtnEvent>;
enum TvnCtrlType { vntGraphic };
enum TvnAnimatEvent { aeMouseEnter, aeMouseLeave, aeMouseDown, aeMouseUp, aeGlobalDef };
using TvnAnimatEvents = TSet<TvnAnimatEvent>;
// Scoped: the window component set, which the program's windows include beside the skinned
// controls, has its own vaTop and vaBottom.
enum class TvaAlign { vaTop, vaMiddle, vaBottom };
enum TvHintStyle { hsSimply, hsComics, hsEllipse, hsBalloon, hsStandard, hsNone };
enum TvHintsPredefinitions {
    shSimply, shGradient, shTransparent, shEllipse, shBalloon, shComicsGradient, shComicsTransparent, shStandard,
    shNone, shCustom
};
enum TvWindowShowMode {
    soHide, soNormal, soShowMinimized, soMaximize, soShowNoActivate, soShow, soMinimize, soShowMinNoActive, soShowNA,
    soRestore, soDefault
};
enum TvCaptionLayout {
    sclLeft, sclTopLeft, sclTopCenter, sclTopRight, sclLeftTop, sclBottomLeft, sclBottomCenter, sclBottomRight
};
enum TDateOrder { doMDY, doDMY, doYMD };
enum TPopupWindowAlign { pwaRight, pwaLeft };

using TPercent = int;  // 0 to 100
using TvnRoot = String;
using TPoints = std::vector<TPoint>;
using TPaintEvent = std::function<void(TObject* Sender, TCanvas* Canvas)>;
using TBmpPaintEvent = std::function<void(TObject* Sender, TBitmap* Bitmap)>;

// A set of control-kind codes (0 to 255); a kind above 255 is in no set.
class TvnKindSet {
public:
    // Single kinds and inclusive ranges {first, last}.
    TvnKindSet(std::initializer_list<std::pair<int, int>> ranges);
    bool Contains(int kind) const { return kind >= 0 && kind < 256 && bits_.test(static_cast<std::size_t>(kind)); }

private:
    std::bitset<256> bits_;
};

// ---- Global switches and values ----------------------------------------------------------------

extern TColor vFuchsia;             // no colour (a transparent pixel); set at start-up
extern TCacheInfo EmptyCI;          // nothing behind; set at start-up
extern int vnScrollBtnLength;       // skinned scroll-bar buttons: 16, the system's at start-up
extern bool FadingForbidden;        // no state fading anywhere
extern int vnAnimCount;             // live fade and animation timers
extern TForm* vnMagnForm;           // a magnifier form refreshed after fade frames
extern bool x64woAero;              // WOW64 without desktop composition: no glowing
extern bool vn_UseSysCharSet;
extern bool vn_KeepOwnFont;
extern bool vn_ChangeThumbPreviews;
extern bool vn_OptimizeMemory;      // free the caches of hidden controls
extern int vn_DialogsLevel;         // how many system dialogs may be skinned at once
extern bool vn_NoExtBordersIfMax;
extern bool vn_CheckEmptyAlpha;     // 32-bit images from icons on old systems get their alpha filled
extern bool StdTransparency;        // graphic children count as transparent when a cache is copied
extern bool MouseForbidden;
extern bool DrawSkinnedMDIWall;
extern bool DrawSkinnedMDIScrolls;
extern bool vnOldGlyphsOrder;       // glyph strips in the older order (second picture disabled)
extern bool ShowHintStored;         // AppShowHint holds a saved value
extern bool AppShowHint;            // the application's ShowHint while a skinned button is held
extern bool fGlobalFlag;
extern HWND vnPreviewHandle;        // the skin editor's preview window
extern bool vnPreviewNeeded;
extern bool vnSkinPreviewUpdating;
extern TControl* TempControl;
extern TCustomImageList* LargeShellImages;  // the system's shell icon lists (InitShellImageLists)
extern TCustomImageList* SmallShellImages;

// ---- Tables ------------------------------------------------------------------------------------

// TvnImgType values in order (the enumeration is declared with the image entry record).
extern const TvnImgType vnImgTypes[5];
extern const TvHintStyle aHintStyles[6];
extern const TvnBtnEvent vnBtnEvents[5];  // by TvnAnimatEvent; aeGlobalDef gives beMouseUp
// Kinds that never count as hot through the mouse.
extern const TvnKindSet vForbidMouse;
// Kinds that the painting code of controls never draws hot.
extern const TvnKindSet vCanNotBeHot;
// Kinds whose Color and Font.Color follow the section.
extern const TvnKindSet vEditCtrls;
extern const char* const vBoolArray[2];  // "FALSE", "TRUE"

// ---- User-visible texts (string resources, copied at start-up so a program may translate) -----

extern String vns_MsgDlgOK, vns_MsgDlgCancel, vns_MsgDlgHelp, vns_RestoreStr, vns_MoveStr, vns_SizeStr,
    vns_MinimizeStr, vns_MaximizeStr, vns_CloseStr;
extern String vns_Calculator, vns_FileOpen, vns_AvailSkins, vns_InternalSkin, vns_ErrorSettingCount,
    vns_ListBoxMustBeVirtual, vns_InvalidDate, vns_FrameAdapterError1;
extern String vns_ColorDlgAdd, vns_ColorDlgDefine, vns_ColorDlgMainPal, vns_ColorDlgAddPal, vns_ColorDlgTitle,
    vns_ColorDlgRed, vns_ColorDlgGreen, vns_ColorDlgBlue, vns_ColorDlgDecimal, vns_ColorDlgHex;
extern String vns_HintDsgnTitle, vns_HintDsgnPreserved, vns_HintDsgnStyle, vns_HintDsgnBevelWidth, vns_Blur,
    vns_HintDsgnArrowLength, vns_HintDsgnHorizMargin, vns_HintDsgnVertMargin, vns_HintDsgnRadius,
    vns_HintDsgnMaxWidth, vns_HintDsgnPauseHide, vns_Percent, vns_HintDsgnOffset, vns_HintDsgnTransparency,
    vns_HintDsgnNoPicture, vns_Font, vns_Texture, vns_HintDsgnLoad, vns_HintDsgnSave, vns_HintDsgnColor,
    vns_HintDsgnBorderTop, vns_HintDsgnBorderBottom, vns_Shadow, vns_Background, vns_Gradient, vns_PreviewHint;
extern String vns_SelectDir, vns_Create, vns_Root, vns_DirWithSkins, vns_SelectSkinTitle, vns_SkinPreview;

// ---- Operations --------------------------------------------------------------------------------

// Binds LargeShellImages and SmallShellImages to the system's shell icon lists (shared, not
// owned) when they do not exist yet. The two flags are not read.
void InitShellImageLists(bool large = true, bool small = true);

// The unit's start-up (EmptyCI, vFuchsia, the scroll-button length, the texts) and shut-down
// (the shell image lists freed, the texts cleared); a second call of either does nothing.
void vConstInitialization();
void vConstFinalization();
