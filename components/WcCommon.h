#pragma once
// What the window component set's controls share: frame styles, sides and bar styles; colour
// arithmetic on a hue-saturation-lightness scale of 0 to 240; the Office colour scheme; borders in
// the set's frame styles, the custom frame of a windowed control and small glyphs; utility
// routines; the blinking list that drives blinking labels; the bar painters of the progress bar;
// the frame controller that pushes one set of frame settings into linked controls; and the
// settings-storage component.
//
// The drawing routines draw on a canvas with its pen and brush and leave them changed as they
// describe. Threads: everything here belongs to the user-interface thread; the colour arithmetic
// alone is pure and may run anywhere.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Registry.h"
#include "platform/vcl/ExtCtrls.h"

// ---- Enumerations ----------------------------------------------------------------------------

enum TFrameStyleEx {
    fsNone, fsFlat, fsGroove, fsBump, fsLowered, fsButtonDown, fsRaised, fsButtonUp, fsStatus, fsPopup, fsFlatBold,
    fsFlatRounded
};
// The styles from fsNone to fsFlatBold.
using TFrameStyle = TFrameStyleEx;

enum TSide { sdLeft, sdTop, sdRight, sdBottom };
using TSides = TSet<TSide>;
inline constexpr TSides AllSides{sdLeft, sdTop, sdRight, sdBottom};

enum TTextStyle { tsNormal, tsRaised, tsRecessed, tsShadow };
enum TOrientation { orHorizontal, orVertical };
enum TBarStyle { bsTraditional, bsLED, bsGradient };
enum TFramingPreference { fpCustomFraming, fpXPThemes };
enum TGradientDirection {
    gdDiagonalUp, gdDiagonalDown, gdHorizontalEnd, gdHorizontalCenter, gdHorizontalBox, gdVerticalEnd,
    gdVerticalCenter, gdVerticalBox, gdSquareBox, gdBigSquareBox
};
enum TWcHotTrackColorType { htctComplement, htctActual };
enum TWcGradientColorStyle { gcsSystem, gcsMSOffice, gcsCustom };
enum TWcVisualStyle { vsClassic, vsWinXP, vsGradient };

// Value names as the published properties write them.
const std::vector<String>& FrameStyleNames();
const std::vector<String>& SideNames();

// ---- Process-wide state ----------------------------------------------------------------------

// 0 blue, 1 olive, 2 silver: probed at start-up and again when a panel sees a theme change.
extern std::uint8_t XPColorScheme;
// More than 256 colours on the display; probed once at start-up.
extern bool FullColorDisplay;

// The unit's start-up: probes FullColorDisplay and XPColorScheme once. Every component of the set
// runs it when it is made, since the window system is not there before the program's start.
void StartWcCommonUnit();

// Registers the published properties of the set's components (once; their constructors call it).
void RegisterWcProperties();

// Whether the host's visual styles are in use (off on this platform unless a test switches them on).
bool ThemesEnabled();

// ---- Colour arithmetic -----------------------------------------------------------------------

void ColorToHsl240(TColor color, std::uint8_t& h, std::uint8_t& s, std::uint8_t& l);
std::uint8_t HueOfColor(TColor color);
// l may go up to 255; 240 and above give white.
TColor Hsl240ToColor(std::uint8_t h, std::uint8_t s, int l);
TColor DarkerColor(TColor color, std::uint8_t amount);
TColor LighterColor(TColor color, std::uint8_t amount);
TColor AdjustColorLightness(TColor color, int delta);
TColor BlendColors(TColor color1, TColor color2, std::uint8_t weight);
TColor XorColors(TColor color1, TColor color2);
bool ColorsLookAlike(TColor color1, TColor color2);
TColor ContrastHueColor(TColor color, std::uint8_t lightness);

bool IsFullColorDisplay();
std::uint8_t ProbeXPColorScheme();
void OfficeGradientColors(TWcGradientColorStyle style, TColor& start, TColor& stop);
TColor OfficeFrameColor(TWcGradientColorStyle style);
void OfficeBarColors(TWcGradientColorStyle style, TColor& a, TColor& b, TColor& c);

// ---- Frames ----------------------------------------------------------------------------------
// Each returns what lies inside what it drew.

TRect DrawSideLines(TCanvas* canvas, const TRect& bounds, TColor upperLeft, TColor lowerRight,
                    TSides sides = AllSides);
TRect DrawSideRings(TCanvas* canvas, const TRect& bounds, TColor upperLeft, TColor lowerRight, int count,
                    TSides sides = AllSides);
TRect DrawStyledBorder(TCanvas* canvas, const TRect& bounds, TFrameStyle style, TSides sides = AllSides);
TRect DrawColoredStyledBorder(TCanvas* canvas, const TRect& bounds, TColor baseColor, TFrameStyle style,
                              TSides sides = AllSides);
TRect DrawBox(TCanvas* canvas, const TRect& bounds, TColor color);
TRect DrawRoundedBox(TCanvas* canvas, const TRect& bounds, TColor color, TSides sides = AllSides);

struct TControlBorder {
    TFrameStyleEx outer = fsNone;
    TFrameStyleEx inner = fsNone;
    int borderWidth = 0;
    TSides sides = AllSides;
    int bevelWidth = 1;
    TColor borderColor = clBtnFace;
    TColor borderHighlight = clBtnHighlight;
    TColor borderShadow = clBtnShadow;
    TColor flatColor = clBtnShadow;
    int flatColorAdjustment = 30;
    TColor color = clBtnFace;
    TColor parentColor = clBtnFace;
    bool transparent = false;
    bool roundedFlatInner = false;
};
TRect DrawControlBorder(TCanvas* canvas, const TRect& bounds, const TControlBorder& border);

void DrawWindowFrame(TCanvas* canvas, int width, int height, TFrameStyle style, TColor color, TColor frameColor,
                     TSides sides, bool keepEdge);
void InvalidateWindowFrame(HWND window, const TRect& rect);

// ---- Glyphs and utilities --------------------------------------------------------------------

// kind 0 plain, 1 combo drop-down, 2 spin; direction 0 up, 1 down, 2 left, 3 right.
void DrawArrowGlyph(TCanvas* canvas, const TRect& rect, int kind, int direction, bool enabled);
void DrawCrossGlyph(TCanvas* canvas, const TRect& rect, TColor color);
void DrawThemedCrossGlyph(TCanvas* canvas, const TRect& rect, int kind, bool enabled);
// A new font handle, owned by the caller.
HFONT CreateRotatedFont(TFont* font, int angle);
bool IsTrueTypeFont(TFont* font);
String StripAccelerators(const String& text);
TRect MonitorWorkArea(HMONITOR monitor);
TRect MonitorBounds(HMONITOR monitor);
HMONITOR MonitorFromScreenPoint(const TPoint& point);
bool IsWindowsVersionAtLeast(int kind);
int DrawTextInRect(TCanvas* canvas, const String& text, TRect& rect, UINT flags);
void InvalidateTransparentChildren(TWinControl* panel);
void NotifyDesignerModified(TComponent* component);

// ---- Blinking list ---------------------------------------------------------------------------

// Asked of each listed control: does it blink (answer 1)?
constexpr UINT CM_WCQUERYBLINKING = 0xB3E8;
// Told to each blinking control: the blink state (1 blink colour, 0 normal colour) in wParam.
constexpr UINT CM_WCBLINK = 0xB3E9;

// The labels that may blink and the one timer that switches their phase.
class TWcBlinkingControlsList : public TObject {
public:
    TWcBlinkingControlsList();
    ~TWcBlinkingControlsList() override;
    void Add(TControl* control);
    void Remove(TControl* control);
    int Count() const { return static_cast<int>(controls_.size()); }
    std::uint8_t BlinkState() const { return blinkState_; }
    std::uint16_t OffInterval() const { return offInterval_; }
    std::uint16_t OnInterval() const { return onInterval_; }
    void SetOffInterval(std::uint16_t value) { offInterval_ = value; }
    void SetOnInterval(std::uint16_t value) { onInterval_ = value; }
    TTimer* Timer() const { return timer_.get(); }

private:
    void tick(TObject* sender);

    std::uint8_t blinkState_ = 1;
    std::vector<TControl*> controls_;
    // Freed through Free, which takes its window down before the timer goes.
    struct FreeTimer {
        void operator()(TTimer* timer) const { timer->Free(); }
    };
    std::unique_ptr<TTimer, FreeTimer> timer_;
    std::uint16_t offInterval_ = 500;
    std::uint16_t onInterval_ = 500;
};

// The process-wide list, or null while no label exists.
TWcBlinkingControlsList* BlinkingControls();
// Creates the list when there is none.
TWcBlinkingControlsList* RequireBlinkingControls();
void FreeBlinkingListIfEmpty();

// ---- Bar painters of the progress bar ----------------------------------------------------------

void DrawTraditionalBar(TCanvas* canvas, const TRect& rect, TOrientation orientation, TColor barColor,
                        TColor backColor, int percent, bool showPercent, bool transparent, bool showParts,
                        std::uint32_t partsComplete, std::uint32_t totalParts);
void DrawSegmentedBar(TCanvas* canvas, const TRect& rect, TOrientation orientation, TColor barColor,
                      TColor backColor, int numSegments, int percent, bool themed, bool transparent);
void DrawGradientBar(TCanvas* canvas, const TRect& rect, TOrientation orientation, TColor barColor,
                     TColor barColorStop, TColor backColor, TColor backColorStop, TGradientDirection direction,
                     int percent, bool showPercent, bool transparent, bool showParts, std::uint32_t partsComplete,
                     std::uint32_t totalParts);

// ---- Frame controller ------------------------------------------------------------------------

enum TWcFrameControllerProperty {
    fcpColor, fcpFocusColor, fcpDisabledColor, fcpReadOnlyColor, fcpReadOnlyColorOnFocus, fcpParentColor,
    fcpFlatButtonColor, fcpFlatButtons, fcpFrameColor, fcpFrameHotColor, fcpFrameHotTrack, fcpFrameHotStyle,
    fcpFrameSides, fcpFrameStyle, fcpFrameVisible, fcpFramingPreference, fcpAll
};
using TWcFrameControllerNotifications = TSet<TWcFrameControllerProperty>;
// The first sixteen: every setting.
extern const TWcFrameControllerNotifications AllFrameControllerNotifications;
const std::vector<String>& FrameControllerPropertyNames();

class TWcFrameController;
class TWcRegIniFile;

// A control that reads the controller's settings itself when told to.
class IWcFrameControllerNotification {
public:
    virtual void UpdateFromController(TWcFrameController* controller) = 0;

protected:
    ~IWcFrameControllerNotification() = default;
};

// One set of colour and frame settings pushed into every linked control.
class TWcFrameController : public TComponent {
public:
    explicit TWcFrameController(TComponent* owner);
    ~TWcFrameController() override;
    void Assign(TPersistent* source) override;

    void AddControl(TControl* control);
    void RemoveControl(TControl* control);
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    int LinkedCount() const { return list_ ? static_cast<int>(list_->size()) : 0; }
    bool HasList() const { return list_ != nullptr; }

    virtual void UpdateControl(TControl* control, TWcFrameControllerProperty property);
    virtual void UpdateControls(TWcFrameControllerProperty property);

    TColor Color() const { return color_; }
    virtual void SetColor(TColor value);
    bool ParentColor() const { return parentColor_; }
    virtual void SetParentColor(bool value);
    TColor FlatButtonColor() const { return flatButtonColor_; }
    virtual void SetFlatButtonColor(TColor value);
    bool FlatButtons() const { return flatButtons_; }
    virtual void SetFlatButtons(bool value);
    TColor DisabledColor() const { return disabledColor_; }
    virtual void SetDisabledColor(TColor value);
    TColor ReadOnlyColor() const { return readOnlyColor_; }
    virtual void SetReadOnlyColor(TColor value);
    bool ReadOnlyColorOnFocus() const { return readOnlyColorOnFocus_; }
    virtual void SetReadOnlyColorOnFocus(bool value);
    TColor FocusColor() const { return focusColor_; }
    virtual void SetFocusColor(TColor value);
    TColor FrameColor() const { return frameColor_; }
    virtual void SetFrameColor(TColor value);
    TColor FrameHotColor() const { return frameHotColor_; }
    virtual void SetFrameHotColor(TColor value);
    bool FrameHotTrack() const { return frameHotTrack_; }
    virtual void SetFrameHotTrack(bool value);
    TFrameStyle FrameHotStyle() const { return frameHotStyle_; }
    virtual void SetFrameHotStyle(TFrameStyle value);
    TSides FrameSides() const { return frameSides_; }
    virtual void SetFrameSides(TSides value);
    TFrameStyle FrameStyle() const { return frameStyle_; }
    virtual void SetFrameStyle(TFrameStyle value);
    bool FrameVisible() const { return frameVisible_; }
    virtual void SetFrameVisible(bool value);
    TFramingPreference FramingPreference() const { return framingPreference_; }
    virtual void SetFramingPreference(TFramingPreference value);
    TWcRegIniFile* RegIniFile() const { return regIniFile_; }
    virtual void SetRegIniFile(TWcRegIniFile* value);

    // Old properties of earlier window resources: read, never written.
    void ReadFrameFlat(bool value);
    void ReadFrameFocusStyle(const String& identifier);
    void DefineProperties(TFiler* filer) override;

protected:
    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    TColor color_ = clWindow;
    bool parentColor_ = false;
    std::unique_ptr<std::vector<TControl*>> list_;
    TColor flatButtonColor_ = clBtnFace;
    bool flatButtons_ = true;
    TColor disabledColor_ = clBtnFace;
    TColor readOnlyColor_ = clInfoBk;
    bool readOnlyColorOnFocus_ = false;
    TColor focusColor_ = clWindow;
    TColor frameColor_ = clBtnShadow;
    TColor frameHotColor_ = clBtnShadow;
    bool frameHotTrack_ = false;
    TFrameStyle frameHotStyle_ = fsFlatBold;
    TSides frameSides_ = AllSides;
    TFrameStyle frameStyle_ = fsFlat;
    bool frameVisible_ = false;
    TFramingPreference framingPreference_ = fpXPThemes;
    int updateCount_ = 0;
    TWcRegIniFile* regIniFile_ = nullptr;
};

// Moves `control`'s link from the controller in `link` to `value`: the old controller forgets the
// control, the new one registers it and notifies the control when it goes away. Nothing happens
// when the link is unchanged.
void RelinkFrameController(TControl* control, TWcFrameController*& link, TWcFrameController* value);

// ---- Settings storage ------------------------------------------------------------------------

enum TWcPathType { ptIniFile, ptRegistry };
enum TWcRegKey {
    hkeyClassesRoot, hkeyCurrentUser, hkeyLocalMachine, hkeyUsers, hkeyPerformanceData, hkeyCurrentConfig,
    hkeyDynData
};
enum TWcRegAccessKey {
    keyQueryValue, keySetValue, keyCreateSubKey, keyEnumerateSubKeys, keyNotify, keyCreateLink, keyRead, keyWrite,
    keyExecute, keyAllAccess
};
using TWcRegAccess = TSet<TWcRegAccessKey>;
enum TWcSpecialFolder { sfNone, sfUserAppDataRoaming, sfUserAppDataLocal, sfUserDocuments, sfProgramData };
enum TWcIniFileEncoding { feDefault, feUTF8, feUnicode };

// Names where settings are kept: an ini file or a registry key.
class TWcRegIniFile : public TComponent {
public:
    explicit TWcRegIniFile(TComponent* owner);
    ~TWcRegIniFile() override;

    const String& Path() const { return path_; }
    void SetPath(const String& value);
    TWcPathType PathType() const { return pathType_; }
    void SetPathType(TWcPathType value);
    TWcRegKey RegKey() const { return regKey_; }
    void SetRegKey(TWcRegKey value);
    TWcRegAccess RegAccess() const { return regAccess_; }
    void SetRegAccess(TWcRegAccess value);
    TWcSpecialFolder SpecialFolder() const { return specialFolder_; }
    void SetSpecialFolder(TWcSpecialFolder value);
    TWcIniFileEncoding FileEncoding() const { return fileEncoding_; }
    void SetFileEncoding(TWcIniFileEncoding value);
    // Whether the storage object is to be made again before its next use.
    bool NeedsRefresh() const { return refresh_; }

    // The storage object, made again after a change of where the settings are.
    TIniFile* IniFile();
    TRegIniFile* RegistryFile();

private:
    void changed() { refresh_ = true; }
    String path_;
    TWcPathType pathType_ = ptIniFile;
    TWcRegKey regKey_ = hkeyCurrentUser;
    TWcRegAccess regAccess_{keyAllAccess};
    TWcSpecialFolder specialFolder_ = sfNone;
    TWcIniFileEncoding fileEncoding_ = feDefault;
    std::unique_ptr<TIniFile> iniFile_;
    std::unique_ptr<TRegIniFile> registry_;
    bool refresh_ = true;
};

// Readers that skip a property found in window resources of earlier versions: each reads the
// value and drops it.
class TWcOldPropReader {
public:
    static void ReadBoolean(TReader* reader) { reader->ReadBoolean(); }
    static void ReadIdent(TReader* reader) { reader->ReadIdent(); }
    // A set: its element names up to the empty one that ends it.
    static void ReadSet(TReader* reader) {
        if (reader->ReadValue() != vaSet) return;
        while (!reader->ReadStr().empty()) {
        }
    }
};
