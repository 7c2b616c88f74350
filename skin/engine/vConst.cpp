/*
 * Holds the settings, kind tables and texts that the skin engine shares. Most values are fixed at
 * start, but the texts, the empty cache entry, the fuchsia colour and the scroll button length are
 * ready only after vConstInitialization has run. Initialization and finalization are counted, so
 * the first call loads and the last matching call releases. The shell image lists are built
 * separately by InitShellImageLists when it is called, and vConstFinalization frees them.
 */
#include "skin/engine/vConst.h"

#include "platform/vcl/ImgList.h"
#include "platform/win/Resources.h"
#include "platform/win/WinUser.h"
#include "platform/shell/ShellApi.h"

// Both ends of a range belong to the set, so {51, 74} adds 24 kinds and a single kind is written
// with itself twice, as in {19, 19}.
TvnKindSet::TvnKindSet(std::initializer_list<std::pair<int, int>> ranges) {
    for (const auto& [first, last] : ranges)
        for (int kind = first; kind <= last; ++kind) bits_.set(static_cast<std::size_t>(kind));
}

TColor vFuchsia = 0;
// Stands for no background at all. GetParentCacheHwnd hands it out for a window without a parent.
TCacheInfo EmptyCI;
// A starting value that holds until initialization replaces it with the system's own measure.
int vnScrollBtnLength = 16;
bool FadingForbidden = false;
int vnAnimCount = 0;
TForm* vnMagnForm = nullptr;
bool x64woAero = false;
bool vn_UseSysCharSet = true;
bool vn_KeepOwnFont = false;
bool vn_ChangeThumbPreviews = false;
// While this is on, CommonWndProc empties the bitmap of a control that gets hidden and renders it
// again after it is shown.
bool vn_OptimizeMemory = true;
int vn_DialogsLevel = 2;
bool vn_NoExtBordersIfMax = false;
bool vn_CheckEmptyAlpha = false;
bool StdTransparency = false;
bool MouseForbidden = false;
bool DrawSkinnedMDIWall = true;
bool DrawSkinnedMDIScrolls = true;
bool vnOldGlyphsOrder = false;
bool ShowHintStored = false;
bool AppShowHint = false;
bool fGlobalFlag = false;
HWND vnPreviewHandle = nullptr;
bool vnPreviewNeeded = false;
bool vnSkinPreviewUpdating = false;
TControl* TempControl = nullptr;
TCustomImageList* LargeShellImages = nullptr;
TCustomImageList* SmallShellImages = nullptr;

const TvnImgType vnImgTypes[5] = {itisaBorder, itisaTexture, itisaGlyph, itisaGlow, itisaPngGlyph};
const TvHintStyle aHintStyles[6] = {hsSimply, hsComics, hsEllipse, hsBalloon, hsStandard, hsNone};
// Indexes 3 and 4 both give beMouseUp, so an event cannot be turned back into one index.
const TvnBtnEvent vnBtnEvents[5] = {beMouseEnter, beMouseLeave, beMouseDown, beMouseUp, beMouseUp};
// For these kinds mouseEnter and mouseLeave leave MouseInside untouched; kind 60, for example,
// lies within 51 to 74.
const TvnKindSet vForbidMouse{{19, 19}, {51, 74}, {110, 110}, {141, 161}};
// These kinds get no glow from the shared mouse handling. Kinds 92 to 94 are not listed because
// the handlers test for them separately.
const TvnKindSet vCanNotBeHot{{51, 52},   {54, 54},   {56, 60},   {68, 68},   {73, 74},   {110, 110},
                              {141, 141}, {143, 143}, {151, 151}, {161, 161}, {226, 226}};
// Kinds whose border is repainted on mouse and focus changes, because their state shows in the
// frame.
const TvnKindSet vEditCtrls{{2, 18}, {41, 41}, {76, 84}, {96, 96}, {131, 140}};
// Indexed by a bool converted to int, so the order matters: false is 0 and true is 1.
const char* const vBoolArray[2] = {"FALSE", "TRUE"};

String vns_MsgDlgOK, vns_MsgDlgCancel, vns_MsgDlgHelp, vns_RestoreStr, vns_MoveStr, vns_SizeStr, vns_MinimizeStr,
    vns_MaximizeStr, vns_CloseStr;
String vns_Calculator, vns_FileOpen, vns_AvailSkins, vns_InternalSkin, vns_ErrorSettingCount,
    vns_ListBoxMustBeVirtual, vns_InvalidDate, vns_FrameAdapterError1;
String vns_ColorDlgAdd, vns_ColorDlgDefine, vns_ColorDlgMainPal, vns_ColorDlgAddPal, vns_ColorDlgTitle,
    vns_ColorDlgRed, vns_ColorDlgGreen, vns_ColorDlgBlue, vns_ColorDlgDecimal, vns_ColorDlgHex;
String vns_HintDsgnTitle, vns_HintDsgnPreserved, vns_HintDsgnStyle, vns_HintDsgnBevelWidth, vns_Blur,
    vns_HintDsgnArrowLength, vns_HintDsgnHorizMargin, vns_HintDsgnVertMargin, vns_HintDsgnRadius,
    vns_HintDsgnMaxWidth, vns_HintDsgnPauseHide, vns_Percent, vns_HintDsgnOffset, vns_HintDsgnTransparency,
    vns_HintDsgnNoPicture, vns_Font, vns_Texture, vns_HintDsgnLoad, vns_HintDsgnSave, vns_HintDsgnColor,
    vns_HintDsgnBorderTop, vns_HintDsgnBorderBottom, vns_Shadow, vns_Background, vns_Gradient, vns_PreviewHint;
String vns_SelectDir, vns_Create, vns_Root, vns_DirWithSkins, vns_SelectSkinTitle, vns_SkinPreview;

namespace {

// Number of initializations not yet matched by a finalization.
int vConstInitCount = 0;

// Each text global with the id of its string resource (resources/data/strings.txt).
struct TextResource {
    String* global;
    UINT id;
};

// Serves both loading and clearing, so a text added here needs no other code, only its global and
// a string resource with the same id. The ids run without a gap from 58000 to 58058.
const TextResource kTexts[] = {
    {&vns_MsgDlgOK, 58000},           {&vns_MsgDlgCancel, 58001},        {&vns_MsgDlgHelp, 58002},
    {&vns_RestoreStr, 58003},         {&vns_MoveStr, 58004},             {&vns_SizeStr, 58005},
    {&vns_MinimizeStr, 58006},        {&vns_MaximizeStr, 58007},         {&vns_CloseStr, 58008},
    {&vns_Calculator, 58009},         {&vns_FileOpen, 58010},            {&vns_AvailSkins, 58011},
    {&vns_InternalSkin, 58012},       {&vns_ErrorSettingCount, 58013},   {&vns_ListBoxMustBeVirtual, 58014},
    {&vns_InvalidDate, 58015},        {&vns_FrameAdapterError1, 58016},  {&vns_ColorDlgAdd, 58017},
    {&vns_ColorDlgDefine, 58018},     {&vns_ColorDlgMainPal, 58019},     {&vns_ColorDlgAddPal, 58020},
    {&vns_ColorDlgTitle, 58021},      {&vns_ColorDlgRed, 58022},         {&vns_ColorDlgGreen, 58023},
    {&vns_ColorDlgBlue, 58024},       {&vns_ColorDlgDecimal, 58025},     {&vns_ColorDlgHex, 58026},
    {&vns_HintDsgnTitle, 58027},      {&vns_HintDsgnPreserved, 58028},   {&vns_HintDsgnStyle, 58029},
    {&vns_HintDsgnBevelWidth, 58030}, {&vns_Blur, 58031},                {&vns_HintDsgnArrowLength, 58032},
    {&vns_HintDsgnHorizMargin, 58033}, {&vns_HintDsgnVertMargin, 58034}, {&vns_HintDsgnRadius, 58035},
    {&vns_HintDsgnMaxWidth, 58036},   {&vns_HintDsgnPauseHide, 58037},   {&vns_Percent, 58038},
    {&vns_HintDsgnOffset, 58039},     {&vns_HintDsgnTransparency, 58040}, {&vns_HintDsgnNoPicture, 58041},
    {&vns_Font, 58042},               {&vns_Texture, 58043},             {&vns_HintDsgnLoad, 58044},
    {&vns_HintDsgnSave, 58045},       {&vns_HintDsgnColor, 58046},       {&vns_HintDsgnBorderTop, 58047},
    {&vns_HintDsgnBorderBottom, 58048}, {&vns_Shadow, 58049},            {&vns_Background, 58050},
    {&vns_Gradient, 58051},           {&vns_PreviewHint, 58052},         {&vns_SelectDir, 58053},
    {&vns_Create, 58054},             {&vns_Root, 58055},                {&vns_DirWithSkins, 58056},
    {&vns_SelectSkinTitle, 58057},    {&vns_SkinPreview, 58058},
};

// The date routines need a text even when a translation left the resource empty.
constexpr const char* kInvalidDate = "Invalid date";

}  // namespace

// Each list is created only while its pointer is null, so repeated calls keep the existing lists
// and do not query the shell again.
void InitShellImageLists(bool, bool) {
    auto bind = [](TCustomImageList*& list, UINT sizeFlag, const char* name) {
        if (list) return;
        SHFILEINFO info{};
        // With SHGFI_SYSICONINDEX the return value is the handle of the system image list, not
        // just a success flag.
        const auto handle = reinterpret_cast<HIMAGELIST>(
            SHGetFileInfo("", 0, &info, sizeof(info), SHGFI_SYSICONINDEX | sizeFlag));
        list = new TCustomImageList(nullptr);
        // The images belong to the shell. Sharing them keeps the delete in vConstFinalization from
        // destroying a list that the whole process uses.
        list->SetShareImages(true);
        list->SetName(name);
        // If the shell gives no handle the list stays empty, yet its pointer is set, so later
        // calls do not try again until finalization has cleared it.
        if (handle) list->SetHandle(handle);
    };
    bind(LargeShellImages, SHGFI_LARGEICON, "vShellLargeImages");
    bind(SmallShellImages, SHGFI_SMALLICON, "vShellSmallImages");
}

void vConstInitialization() {
    // Only the step from 0 to 1 does the work. After two calls, two finalizations are needed
    // before anything is released.
    if (vConstInitCount++ != 0) return;
    EmptyCI = TCacheInfo{nullptr, -99, -99, 0xFF00FF, false};
    vFuchsia = 0xFF00FF;
    vnScrollBtnLength = GetSystemMetrics(SM_CXHSCROLL);
    // Runs after program start and not in static initializers, so texts read earlier are still
    // empty. A later first initialization loads them again.
    for (const TextResource& text : kTexts) *text.global = LoadStr(text.id);
    if (vns_InvalidDate.empty()) vns_InvalidDate = kInvalidDate;
}

void vConstFinalization() {
    // The test for 0 comes before the decrement, so a surplus call leaves the count at 0 instead
    // of taking it to -1, which would make the next initialization skip its work.
    if (vConstInitCount == 0 || --vConstInitCount != 0) return;
    delete LargeShellImages;
    // Resetting the pointer prevents a second delete and lets InitShellImageLists build the list
    // again after a new start.
    LargeShellImages = nullptr;
    delete SmallShellImages;
    SmallShellImages = nullptr;
    // Only the texts are emptied. The colour, the empty cache entry and the scroll button length
    // keep their values until the next first initialization sets them again.
    for (const TextResource& text : kTexts) text.global->clear();
}
