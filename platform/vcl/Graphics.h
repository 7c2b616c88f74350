#pragma once
// The class library's graphics: colours, fonts, pens and brushes as persistent objects over GDI
// handles, the canvas that draws with them, graphics with a registry of file formats, pictures and
// device-independent bitmaps with pixel formats, scan lines and BMP files.
//
// Properties are read with Name() and written with SetName(value). Objects belong to the thread
// that uses them (the UI thread); a canvas can be locked (Lock/Unlock) by a worker that draws on it.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/Set.h"
#include "platform/win/Gdi.h"
#include "platform/win/SysColors.h"

// ---- Colours ---------------------------------------------------------------------------------
// 0x00BBGGRR; a system colour is 0xFF000000 | index.
using TColor = std::int32_t;

constexpr TColor SysColor(int index) { return static_cast<TColor>(0xFF000000u | static_cast<std::uint32_t>(index)); }

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;
constexpr TColor clLtGray = 0xC0C0C0;
constexpr TColor clDkGray = 0x808080;

constexpr TColor clScrollBar = SysColor(COLOR_SCROLLBAR);
constexpr TColor clBackground = SysColor(COLOR_BACKGROUND);
constexpr TColor clActiveCaption = SysColor(COLOR_ACTIVECAPTION);
constexpr TColor clInactiveCaption = SysColor(COLOR_INACTIVECAPTION);
constexpr TColor clMenu = SysColor(COLOR_MENU);
constexpr TColor clWindow = SysColor(COLOR_WINDOW);
constexpr TColor clWindowFrame = SysColor(COLOR_WINDOWFRAME);
constexpr TColor clMenuText = SysColor(COLOR_MENUTEXT);
constexpr TColor clWindowText = SysColor(COLOR_WINDOWTEXT);
constexpr TColor clCaptionText = SysColor(COLOR_CAPTIONTEXT);
constexpr TColor clActiveBorder = SysColor(COLOR_ACTIVEBORDER);
constexpr TColor clInactiveBorder = SysColor(COLOR_INACTIVEBORDER);
constexpr TColor clAppWorkSpace = SysColor(COLOR_APPWORKSPACE);
constexpr TColor clHighlight = SysColor(COLOR_HIGHLIGHT);
constexpr TColor clHighlightText = SysColor(COLOR_HIGHLIGHTTEXT);
constexpr TColor clBtnFace = SysColor(COLOR_BTNFACE);
constexpr TColor clBtnShadow = SysColor(COLOR_BTNSHADOW);
constexpr TColor clGrayText = SysColor(COLOR_GRAYTEXT);
constexpr TColor clBtnText = SysColor(COLOR_BTNTEXT);
constexpr TColor clInactiveCaptionText = SysColor(COLOR_INACTIVECAPTIONTEXT);
constexpr TColor clBtnHighlight = SysColor(COLOR_BTNHIGHLIGHT);
constexpr TColor cl3DDkShadow = SysColor(COLOR_3DDKSHADOW);
constexpr TColor cl3DLight = SysColor(COLOR_3DLIGHT);
constexpr TColor clInfoText = SysColor(COLOR_INFOTEXT);
constexpr TColor clInfoBk = SysColor(COLOR_INFOBK);
constexpr TColor clHotLight = SysColor(COLOR_HOTLIGHT);
constexpr TColor clGradientActiveCaption = SysColor(COLOR_GRADIENTACTIVECAPTION);
constexpr TColor clGradientInactiveCaption = SysColor(COLOR_GRADIENTINACTIVECAPTION);
constexpr TColor clMenuHighlight = SysColor(COLOR_MENUHILIGHT);
constexpr TColor clMenuBar = SysColor(COLOR_MENUBAR);
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// The RGB value of a colour: system colours are looked up, others returned as they are.
TColor ColorToRGB(TColor color);

// The table of named colours, in its order: the 16 standard colours clBlack ... clWhite, the 4
// extended ones clMoneyGreen, clSkyBlue, clCream, clMedGray, then the 32 system colours
// clActiveBorder ... clWindowText in alphabetical order (clDefault and clNone among them; the
// 3D colours sort as "three D"). 52 entries.
struct TIdentMapEntry {
    TColor Value;
    const char* Name;
};
const std::vector<TIdentMapEntry>& ColorIdents();
// Calls `proc` with each name of the table, in the table's order.
void GetColorValues(const std::function<void(const String& name)>& proc);
// The colour of a name of the table (ignoring case); false for any other text.
bool IdentToColor(const String& ident, TColor& color);
// A name of the table, or an integer text (decimal, or hexadecimal after "$" or "0x");
// EConvertError for anything else.
TColor StringToColor(const String& text);

// ---- Graphics objects ------------------------------------------------------------------------

// A pen, brush or font: a persistent description that makes its GDI handle on demand.
class TGraphicsObject : public TPersistent {
public:
    TNotifyEvent OnChange;

protected:
    virtual void Changed();
};

enum class TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
inline constexpr TFontStyle fsBold = TFontStyle::fsBold;
inline constexpr TFontStyle fsItalic = TFontStyle::fsItalic;
inline constexpr TFontStyle fsUnderline = TFontStyle::fsUnderline;
inline constexpr TFontStyle fsStrikeOut = TFontStyle::fsStrikeOut;
enum TFontPitch { fpDefault, fpVariable, fpFixed };
enum TFontQuality { fqDefault, fqDraft, fqProof, fqNonAntialiased, fqAntialiased, fqClearType, fqClearTypeNatural };

class TFont : public TGraphicsObject {
public:
    TFont();
    ~TFont() override;
    void Assign(TPersistent* source) override;

    HFONT Handle();
    // Takes a font handle: the properties are read from it; the font owns the handle afterwards.
    void SetHandle(HFONT font);
    const String& Name() const { return lf_.name; }
    void SetName(const String& name);
    // Size in points (at PixelsPerInch) and Height in pixels: a negative height is the character height.
    int Size() const;
    void SetSize(int points);
    int Height() const { return lf_.height; }
    void SetHeight(int height);
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TFontStyles Style() const { return lf_.style; }
    void SetStyle(TFontStyles style);
    BYTE Charset() const { return lf_.charset; }
    void SetCharset(BYTE charset);
    TFontPitch Pitch() const { return lf_.pitch; }
    void SetPitch(TFontPitch pitch);
    // Tenths of a degree, counter-clockwise.
    int Orientation() const { return lf_.orientation; }
    void SetOrientation(int tenths);
    TFontQuality Quality() const { return lf_.quality; }
    void SetQuality(TFontQuality quality);
    int PixelsPerInch() const { return pixelsPerInch_; }
    void SetPixelsPerInch(int ppi) { pixelsPerInch_ = ppi; }

private:
    struct Description {
        String name = "MS Sans Serif";
        int height = -11;
        TFontStyles style;
        BYTE charset = DEFAULT_CHARSET;
        TFontPitch pitch = fpDefault;
        int orientation = 0;
        TFontQuality quality = fqDefault;
        bool operator==(const Description&) const = default;
    };
    void change(const Description& d);
    void releaseHandle();

    Description lf_;
    TColor color_ = clWindowText;
    int pixelsPerInch_ = 96;
    HFONT handle_ = nullptr;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode {
    pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
    pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};
// The R2_ code of a pen mode.
int PenModeToRop2(TPenMode mode);

class TPen : public TGraphicsObject {
public:
    TPen() = default;
    ~TPen() override;
    void Assign(TPersistent* source) override;

    HPEN Handle();
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    int Width() const { return width_; }
    void SetWidth(int width);
    TPenStyle Style() const { return style_; }
    void SetStyle(TPenStyle style);
    TPenMode Mode() const { return mode_; }
    void SetMode(TPenMode mode);

private:
    void releaseHandle();
    TColor color_ = clBlack;
    int width_ = 1;
    TPenStyle style_ = psSolid;
    TPenMode mode_ = pmCopy;
    HPEN handle_ = nullptr;
};

enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

class TBitmap;

class TBrush : public TGraphicsObject {
public:
    TBrush() = default;
    ~TBrush() override;
    void Assign(TPersistent* source) override;

    HBRUSH Handle();
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TBrushStyle Style() const { return style_; }
    void SetStyle(TBrushStyle style);
    // A pattern bitmap; the brush does not own it (null for none).
    TBitmap* Bitmap() const { return bitmap_; }
    void SetBitmap(TBitmap* bitmap);

private:
    void releaseHandle();
    TColor color_ = clWhite;
    TBrushStyle style_ = bsSolid;
    TBitmap* bitmap_ = nullptr;
    HBRUSH handle_ = nullptr;
};

// ---- Owner drawing -----------------------------------------------------------------------

enum class TOwnerDrawStateItem {
    odSelected, odGrayed, odDisabled, odChecked, odFocused, odDefault, odHotLight, odInactive, odNoAccel,
    odNoFocusRect, odReserved1, odReserved2, odComboBoxEdit
};
// The ODS_ flags as a set: bit n of the flags is item n.
using TOwnerDrawState = TSet<TOwnerDrawStateItem>;
inline constexpr auto odSelected = TOwnerDrawStateItem::odSelected;
inline constexpr auto odGrayed = TOwnerDrawStateItem::odGrayed;
inline constexpr auto odDisabled = TOwnerDrawStateItem::odDisabled;
inline constexpr auto odChecked = TOwnerDrawStateItem::odChecked;
inline constexpr auto odFocused = TOwnerDrawStateItem::odFocused;
inline constexpr auto odDefault = TOwnerDrawStateItem::odDefault;
inline constexpr auto odHotLight = TOwnerDrawStateItem::odHotLight;
inline constexpr auto odInactive = TOwnerDrawStateItem::odInactive;
inline constexpr auto odNoAccel = TOwnerDrawStateItem::odNoAccel;
inline constexpr auto odNoFocusRect = TOwnerDrawStateItem::odNoFocusRect;
inline constexpr auto odReserved1 = TOwnerDrawStateItem::odReserved1;
inline constexpr auto odReserved2 = TOwnerDrawStateItem::odReserved2;
inline constexpr auto odComboBoxEdit = TOwnerDrawStateItem::odComboBoxEdit;

// ---- Canvas ----------------------------------------------------------------------------------

class TGraphic;
using TCopyMode = DWORD;
constexpr TCopyMode cmBlackness = BLACKNESS;
constexpr TCopyMode cmDstInvert = DSTINVERT;
constexpr TCopyMode cmMergeCopy = MERGECOPY;
constexpr TCopyMode cmMergePaint = MERGEPAINT;
constexpr TCopyMode cmNotSrcCopy = NOTSRCCOPY;
constexpr TCopyMode cmNotSrcErase = NOTSRCERASE;
constexpr TCopyMode cmPatCopy = PATCOPY;
constexpr TCopyMode cmPatInvert = PATINVERT;
constexpr TCopyMode cmPatPaint = PATPAINT;
constexpr TCopyMode cmSrcAnd = SRCAND;
constexpr TCopyMode cmSrcCopy = SRCCOPY;
constexpr TCopyMode cmSrcErase = SRCERASE;
constexpr TCopyMode cmSrcInvert = SRCINVERT;
constexpr TCopyMode cmSrcPaint = SRCPAINT;
constexpr TCopyMode cmWhiteness = WHITENESS;

// Draws on a device context with its pen, brush and font. A canvas without a handle asks
// CreateHandle for one (a control's or a bitmap's canvas); drawing without any raises
// EInvalidOperation "Canvas does not allow drawing".
class TCanvas : public TPersistent {
public:
    TCanvas();
    ~TCanvas() override;

    HDC Handle();
    // Attaches a DC (or detaches with null); the canvas selects its objects into it while attached.
    void SetHandle(HDC dc);
    bool HandleAllocated() const { return handle_ != nullptr; }
    TFont* Font() { return font_.get(); }
    TPen* Pen() { return pen_.get(); }
    TBrush* Brush() { return brush_.get(); }
    void SetFont(TFont* font) { font_->Assign(font); }
    void SetPen(TPen* pen) { pen_->Assign(pen); }
    void SetBrush(TBrush* brush) { brush_->Assign(brush); }
    TCopyMode CopyMode() const { return copyMode_; }
    void SetCopyMode(TCopyMode mode) { copyMode_ = mode; }
    TPoint PenPos();
    void SetPenPos(TPoint p) { MoveTo(p.X, p.Y); }
    TColor Pixel(int x, int y);
    void SetPixel(int x, int y, TColor color);
    TRect ClipRect();

    void Lock();
    bool TryLock();
    void Unlock();
    int LockCount() const { return lockCount_; }

    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Rectangle(int left, int top, int right, int bottom);
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    void RoundRect(int left, int top, int right, int bottom, int w, int h);
    void Ellipse(int left, int top, int right, int bottom);
    void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
    void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void Polygon(const std::vector<TPoint>& points);
    void Polyline(const std::vector<TPoint>& points);
    void FillRect(const TRect& r);
    void FrameRect(const TRect& r);
    void DrawFocusRect(const TRect& r);
    void TextOut(int x, int y, const String& text);
    // Draws text at (x, y) clipped to r, filling r first unless the brush is clear.
    void TextRect(const TRect& r, int x, int y, const String& text);
    int TextWidth(const String& text);
    int TextHeight(const String& text);
    TSize TextExtent(const String& text);
    void Draw(int x, int y, TGraphic* graphic);
    void StretchDraw(const TRect& r, TGraphic* graphic);
    void CopyRect(const TRect& dest, TCanvas* source, const TRect& sourceRect);
    void Refresh();

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    virtual void CreateHandle() {}
    virtual void Changing();
    virtual void Changed();
    // Makes sure a handle exists and the current objects are selected into it.
    void RequireHandle();

private:
    void selectObjects();
    void deselectObjects();

    HDC handle_ = nullptr;
    std::unique_ptr<TFont> font_;
    std::unique_ptr<TPen> pen_;
    std::unique_ptr<TBrush> brush_;
    TCopyMode copyMode_ = cmSrcCopy;
    HGDIOBJ oldFont_ = nullptr;
    HGDIOBJ oldPen_ = nullptr;
    HGDIOBJ oldBrush_ = nullptr;
    std::recursive_mutex lock_;
    int lockCount_ = 0;
};

// ---- Graphics --------------------------------------------------------------------------------

class TGraphic;
using TGraphicClass = TGraphic* (*)();
template <class T>
TGraphic* NewGraphic() {
    return new T();
}

enum TProgressStage { psStarting, psRunning, psEnding };
using TProgressEvent = std::function<void(TObject* sender, TProgressStage stage, BYTE percentDone, bool redrawNow,
                                          const TRect& r, const String& msg)>;

// A picture that can draw itself, load and save.
class TGraphic : public TPersistent {
public:
    virtual bool Empty() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void SetWidth(int width) = 0;
    virtual void SetHeight(int height) = 0;
    virtual void LoadFromStream(TStream* stream) = 0;
    virtual void SaveToStream(TStream* stream) = 0;
    virtual void LoadFromFile(const String& fileName);
    virtual void SaveToFile(const String& fileName);
    virtual bool Transparent() const { return transparent_; }
    virtual void SetTransparent(bool value);
    bool Modified() const { return modified_; }
    void SetModified(bool value);
    // Draws the graphic stretched into r on the canvas.
    virtual void Draw(TCanvas* canvas, const TRect& r) = 0;

    TNotifyEvent OnChange;
    TProgressEvent OnProgress;

protected:
    virtual void Changed();
    void Progress(TProgressStage stage, BYTE percent, bool redrawNow, const TRect& r, const String& msg);
    bool transparent_ = false;
    bool modified_ = false;
};

// Holds one graphic of any registered kind; the file extension chooses the kind on loading.
class TPicture : public TPersistent {
public:
    TPicture() = default;
    ~TPicture() override;
    void Assign(TPersistent* source) override;

    TGraphic* Graphic() const { return graphic_; }
    // Takes a copy of the graphic (null clears the picture).
    void SetGraphic(TGraphic* graphic);
    // The graphic as a bitmap: a picture holding something else is replaced by an empty bitmap.
    TBitmap* Bitmap();
    int Width() const;
    int Height() const;
    // Raises EInvalidGraphic "Unknown picture file extension (.ext)" for unregistered extensions.
    void LoadFromFile(const String& fileName);
    void SaveToFile(const String& fileName);

    // Extensions are given without the dot; a later registration of an extension replaces the former.
    static void RegisterFileFormat(const String& extension, const String& description, TGraphicClass graphicClass);
    static void UnregisterGraphicClass(TGraphicClass graphicClass);
    static TGraphicClass FileFormatClass(const String& extension);
    // The registered formats as (extension, description), in the order they were registered.
    static std::vector<std::pair<String, String>> FileFormats();

    TNotifyEvent OnChange;

private:
    void changed();
    TGraphic* graphic_ = nullptr;
};

// ---- Bitmaps ---------------------------------------------------------------------------------

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum TBitmapHandleType { bmDIB, bmDDB };
enum TTransparentMode { tmAuto, tmFixed };
enum TAlphaFormat { afIgnored, afDefined, afPremultiplied };

class TBitmapCanvas;

// A device-independent bitmap. New pixels are white with alpha 0. Changing the size keeps the
// overlapping pixels; changing the pixel format converts them (24 to 32 bits gives alpha 0; 8 bits
// use a grey ramp palette unless one is set).
class TBitmap : public TGraphic {
public:
    TBitmap();
    TBitmap(int width, int height);
    ~TBitmap() override;
    void Assign(TPersistent* source) override;

    bool Empty() const override { return width_ == 0 || height_ == 0; }
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void SetWidth(int width) override { SetSize(width, height_); }
    void SetHeight(int height) override { SetSize(width_, height); }
    void SetSize(int width, int height);
    TPixelFormat PixelFormat() const { return pixelFormat_; }
    void SetPixelFormat(TPixelFormat format);
    TBitmapHandleType HandleType() const { return bmDIB; }
    void SetHandleType(TBitmapHandleType) {}
    bool Monochrome() const { return pixelFormat_ == pf1bit; }
    void SetMonochrome(bool value);
    TAlphaFormat AlphaFormat() const { return alphaFormat_; }
    void SetAlphaFormat(TAlphaFormat format) { alphaFormat_ = format; }
    // The first byte of row `row` (0 = top); raises EInvalidOperation "Scan line index out of range".
    void* ScanLine(int row);
    TCanvas* Canvas();
    HBITMAP Handle();
    // Takes over a bitmap handle; the pixel format follows its depth.
    void SetHandle(HBITMAP bitmap);
    // Gives up the handle: the caller owns it and the bitmap becomes empty.
    HBITMAP ReleaseHandle();
    HPALETTE Palette();
    void SetPalette(HPALETTE palette);
    TColor TransparentColor();
    void SetTransparentColor(TColor color);
    TTransparentMode TransparentMode() const { return transparentMode_; }
    void SetTransparentMode(TTransparentMode mode);
    void Dormant() {}
    void FreeImage() {}

    // BMP files: 1, 4, 8, 16, 24 and 32 bits, top-down or bottom-up; 32-bit alpha is kept. A stream
    // that is not such a file raises EInvalidGraphic "Bitmap image is not valid".
    void LoadFromStream(TStream* stream) override;
    void SaveToStream(TStream* stream) override;
    // A bitmap resource (RT_BITMAP) of the program; a missing one raises EResNotFound.
    void LoadFromResourceName(HINSTANCE instance, const String& name);
    void LoadFromResourceID(HINSTANCE instance, int id);
    void Draw(TCanvas* canvas, const TRect& r) override;

private:
    friend class TBitmapCanvas;
    void recreate(int width, int height, TPixelFormat format, const std::vector<RGBQUAD>* colors);
    int depth() const;
    HDC memoryDc();

    int width_ = 0;
    int height_ = 0;
    TPixelFormat pixelFormat_ = pfDevice;
    TAlphaFormat alphaFormat_ = afIgnored;
    HBITMAP handle_ = nullptr;
    std::uint8_t* bits_ = nullptr;
    HPALETTE palette_ = nullptr;
    TColor transparentColor_ = clDefault;
    TTransparentMode transparentMode_ = tmAuto;
    std::unique_ptr<TBitmapCanvas> canvas_;
};

// An icon read from an .ico file (images stored as device-independent bitmaps with an AND mask).
// Loading picks the image whose size is nearest to the requested size (32 x 32 unless SetSize
// was called first), the deepest colour among equals. Images stored as PNG raise EInvalidGraphic
// "Icon image is not valid", as do malformed files.
class TIcon : public TGraphic {
public:
    TIcon() = default;
    ~TIcon() override;
    void Assign(TPersistent* source) override;

    bool Empty() const override { return !handle_; }
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void SetWidth(int width) override { requestedWidth_ = width; }
    void SetHeight(int height) override { requestedHeight_ = height; }
    void SetSize(int width, int height) {
        requestedWidth_ = width;
        requestedHeight_ = height;
    }
    HICON Handle() const { return handle_; }
    // Takes the icon over.
    void SetHandle(HICON icon);
    HICON ReleaseHandle();
    void LoadFromStream(TStream* stream) override;
    // Writes the file it was loaded from, or a one-image 32-bit file made from the handle.
    void SaveToStream(TStream* stream) override;
    void Draw(TCanvas* canvas, const TRect& r) override;

private:
    HICON handle_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int requestedWidth_ = 32;
    int requestedHeight_ = 32;
    std::vector<std::uint8_t> data_;
};

// The canvas of a bitmap: a memory DC with the bitmap selected, made when first drawn on.
class TBitmapCanvas : public TCanvas {
public:
    explicit TBitmapCanvas(TBitmap* bitmap) : bitmap_(bitmap) {}
    ~TBitmapCanvas() override;
    // Lets go of the DC (before the bitmap's handle changes).
    void FreeContext();

protected:
    void CreateHandle() override;

private:
    TBitmap* bitmap_;
    HDC dc_ = nullptr;
    HGDIOBJ oldBitmap_ = nullptr;
};
