#pragma once
// The class library's drawing objects, as far as the controls need them: colours, fonts, pens,
// brushes and canvases over device contexts.
//
// Threads: the user-interface thread (a canvas draws on its DC's thread).

#include <cstdint>

#include "platform/rtl/Classes.h"
#include "platform/rtl/Set.h"
#include "platform/win/Windows.h"

using TColor = std::int32_t;

// A system colour is 0xFF000000 | its index.
constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000);
constexpr TColor clScrollBar = clSystemColor | COLOR_SCROLLBAR;
constexpr TColor clBackground = clSystemColor | COLOR_BACKGROUND;
constexpr TColor clActiveCaption = clSystemColor | COLOR_ACTIVECAPTION;
constexpr TColor clInactiveCaption = clSystemColor | COLOR_INACTIVECAPTION;
constexpr TColor clMenu = clSystemColor | COLOR_MENU;
constexpr TColor clWindow = clSystemColor | COLOR_WINDOW;
constexpr TColor clWindowFrame = clSystemColor | COLOR_WINDOWFRAME;
constexpr TColor clMenuText = clSystemColor | 7;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clCaptionText = clSystemColor | COLOR_CAPTIONTEXT;
constexpr TColor clBtnFace = clSystemColor | COLOR_BTNFACE;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clNavy = 0x800000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// The RGB value of a colour, system colours looked up.
COLORREF ColorToRGB(TColor color);

enum class TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
inline constexpr auto fsBold = TFontStyle::fsBold;
inline constexpr auto fsItalic = TFontStyle::fsItalic;
inline constexpr auto fsUnderline = TFontStyle::fsUnderline;
inline constexpr auto fsStrikeOut = TFontStyle::fsStrikeOut;

// Common base of fonts, pens and brushes: OnChange after each change.
class TGraphicsObject : public TPersistent {
public:
    TNotifyEvent OnChange;

protected:
    void Changed() {
        if (OnChange) OnChange(this);
    }
};

class TFont : public TGraphicsObject {
public:
    String Name() const { return name_; }
    void SetName(const String& name);
    int Size() const { return size_; }
    void SetSize(int size);
    // Negative: character height in pixels; Size is points at 96 dots per inch.
    int Height() const;
    void SetHeight(int height);
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TFontStyles Style() const { return style_; }
    void SetStyle(TFontStyles style);
    void Assign(TPersistent* source) override;
    LOGFONT logFont() const;

private:
    String name_ = "Tahoma";
    int size_ = 8;
    TColor color_ = clWindowText;
    TFontStyles style_;
};

enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

class TBrush : public TGraphicsObject {
public:
    ~TBrush() override;
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TBrushStyle Style() const { return style_; }
    void SetStyle(TBrushStyle style);
    // A GDI brush for the current values; owned by this object.
    HBRUSH Handle();
    void Assign(TPersistent* source) override;

private:
    void dropHandle();
    TColor color_ = clWhite;
    TBrushStyle style_ = bsSolid;
    HBRUSH handle_ = nullptr;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };

class TPen : public TGraphicsObject {
public:
    ~TPen() override;
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    int Width() const { return width_; }
    void SetWidth(int width);
    TPenStyle Style() const { return style_; }
    void SetStyle(TPenStyle style);
    HPEN Handle();

private:
    void dropHandle();
    TColor color_ = clBlack;
    int width_ = 1;
    TPenStyle style_ = psSolid;
    HPEN handle_ = nullptr;
};

// Draws on a device context with its pen, brush and font.
class TCanvas : public TPersistent {
public:
    TCanvas();
    ~TCanvas() override;
    HDC Handle() { return handle_; }
    void SetHandle(HDC dc);
    TBrush* Brush() { return &brush_; }
    TPen* Pen() { return &pen_; }
    TFont* Font() { return &font_; }
    TRect ClipRect();
    void FillRect(const TRect& rect);
    void FrameRect(const TRect& rect);
    void Rectangle(int left, int top, int right, int bottom);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    COLORREF Pixel(int x, int y);
    void SetPixel(int x, int y, TColor color);
    void Lock();
    void Unlock();

private:
    HDC handle_ = nullptr;
    TBrush brush_;
    TPen pen_;
    TFont font_;
    std::recursive_mutex lock_;
};
