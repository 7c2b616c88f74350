/*
 * Wraps GDI drawing objects and pictures in owning classes. Setters of a font, pen or brush record
 * the wanted look, drop a stale handle and notify; Handle builds the GDI object on demand. A
 * canvas selects these tools into its device context before it draws and brackets changes to
 * pixels with Changing and Changed. A bitmap keeps its pixels in a DIB section and lends them to a
 * memory canvas, which must let go before the bitmap handle is deleted or replaced. Pictures own
 * one graphic, chosen by file extension or copied from another, and bitmaps and icons read and
 * write their own file formats.
 */
#include "platform/vcl/Graphics.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "platform/rtl/Math.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/GdiDevice.h"

// A negative value names a system colour, with the GetSysColor index in its low byte: 0x80000005
// asks for index 5. The answer follows the user's current colour scheme, so it can differ between
// calls. Non-negative values come back unchanged, including bits above the 24 colour bits.
TColor ColorToRGB(TColor color) {
    if (color < 0) return static_cast<TColor>(GetSysColor(color & 0xFF));
    return color;
}

// The table is built at the first call and shared by reference afterwards. Its order is the order
// in which GetColorValues reports the names.
const std::vector<TIdentMapEntry>& ColorIdents() {
    static const std::vector<TIdentMapEntry> table = {
        {clBlack, "clBlack"},
        {clMaroon, "clMaroon"},
        {clGreen, "clGreen"},
        {clOlive, "clOlive"},
        {clNavy, "clNavy"},
        {clPurple, "clPurple"},
        {clTeal, "clTeal"},
        {clGray, "clGray"},
        {clSilver, "clSilver"},
        {clRed, "clRed"},
        {clLime, "clLime"},
        {clYellow, "clYellow"},
        {clBlue, "clBlue"},
        {clFuchsia, "clFuchsia"},
        {clAqua, "clAqua"},
        {clWhite, "clWhite"},
        {clMoneyGreen, "clMoneyGreen"},
        {clSkyBlue, "clSkyBlue"},
        {clCream, "clCream"},
        {clMedGray, "clMedGray"},
        {clActiveBorder, "clActiveBorder"},
        {clActiveCaption, "clActiveCaption"},
        {clAppWorkSpace, "clAppWorkSpace"},
        {clBackground, "clBackground"},
        {clBtnFace, "clBtnFace"},
        {clBtnHighlight, "clBtnHighlight"},
        {clBtnShadow, "clBtnShadow"},
        {clBtnText, "clBtnText"},
        {clCaptionText, "clCaptionText"},
        {clDefault, "clDefault"},
        {clGradientActiveCaption, "clGradientActiveCaption"},
        {clGradientInactiveCaption, "clGradientInactiveCaption"},
        {clGrayText, "clGrayText"},
        {clHighlight, "clHighlight"},
        {clHighlightText, "clHighlightText"},
        {clHotLight, "clHotLight"},
        {clInactiveBorder, "clInactiveBorder"},
        {clInactiveCaption, "clInactiveCaption"},
        {clInactiveCaptionText, "clInactiveCaptionText"},
        {clInfoBk, "clInfoBk"},
        {clInfoText, "clInfoText"},
        {clMenu, "clMenu"},
        {clMenuBar, "clMenuBar"},
        {clMenuHighlight, "clMenuHighlight"},
        {clMenuText, "clMenuText"},
        {clNone, "clNone"},
        {clScrollBar, "clScrollBar"},
        {cl3DDkShadow, "cl3DDkShadow"},
        {cl3DLight, "cl3DLight"},
        {clWindow, "clWindow"},
        {clWindowFrame, "clWindowFrame"},
        {clWindowText, "clWindowText"},
    };
    return table;
}

void GetColorValues(const std::function<void(const String& name)>& proc) {
    for (const TIdentMapEntry& entry : ColorIdents()) proc(entry.Name);
}

// A linear search that ignores case. When no name matches, `color` keeps the value the caller gave
// it.
bool IdentToColor(const String& ident, TColor& color) {
    for (const TIdentMapEntry& entry : ColorIdents())
        if (SameText(ident, entry.Name)) {
            color = entry.Value;
            return true;
        }
    return false;
}

// Names are tried first and whatever is not a name is left to StrToInt, so text that is neither
// fails the way StrToInt fails. The initial clBlack is never returned for unknown text.
TColor StringToColor(const String& text) {
    TColor color = clBlack;
    if (IdentToColor(text, color)) return color;
    return StrToInt(text);
}

namespace {

// Resolves system colours, then cuts the result to the 24 bits GDI takes as a plain RGB value. A
// flag in the high byte is lost here: 0x020000FF becomes 0x0000FF.
COLORREF toColorRef(TColor color) { return static_cast<COLORREF>(ColorToRGB(color)) & 0xFFFFFF; }

// Takes the handle by reference and clears it, so a second call does nothing and a lazy Handle()
// sees that it must build a new object.
template <class H>
void deleteHandle(H& handle) {
    if (handle) DeleteObject(handle);
    handle = nullptr;
}

}  // namespace

void TGraphicsObject::Changed() {
    if (OnChange) OnChange(this);
}

// ---- TFont ----

TFont::TFont() = default;

TFont::~TFont() { releaseHandle(); }

void TFont::releaseHandle() { deleteHandle(handle_); }

// The shared path of the setters that alter the description. An equal description returns early,
// so setting a property to its present value neither rebuilds the font nor notifies. The new
// description is stored and the old handle dropped before Changed, so a listener that asks for
// Handle gets the new font.
void TFont::change(const Description& d) {
    if (d == lf_) return;
    lf_ = d;
    releaseHandle();
    Changed();
}

// The colour is not part of the description, so a change of colour alone needs its own Changed;
// when the description differs too, change() sends one notification for both. A difference in
// pixels per inch alone is copied without notifying.
void TFont::Assign(TPersistent* source) {
    if (auto* f = dynamic_cast<TFont*>(source)) {
        const bool colorChanged = f->color_ != color_;
        pixelsPerInch_ = f->pixelsPerInch_;
        color_ = f->color_;
        if (f->lf_ == lf_) {
            if (colorChanged) Changed();
            return;
        }
        change(f->lf_);
        return;
    }
    TPersistent::Assign(source);
}

// Points are derived from the stored height, whose negative values mean character height. At 96
// pixels per inch a height of -16 gives 16 * 72 / 96 = 12 points; a positive (cell) height gives a
// negative size.
int TFont::Size() const { return -MulDiv(lf_.height, 72, pixelsPerInch_); }

// MulDiv rounds to the nearest pixel: 10 points at 96 pixels per inch is 13.33, stored as -13, and
// Size turns 9.75 back into 10.
void TFont::SetSize(int points) {
    Description d = lf_;
    d.height = -MulDiv(points, pixelsPerInch_, 72);
    change(d);
}

void TFont::SetHeight(int height) {
    Description d = lf_;
    d.height = height;
    change(d);
}

// An empty name is ignored and the present face stays.
void TFont::SetName(const String& name) {
    if (name.empty()) return;
    Description d = lf_;
    d.name = name;
    change(d);
}

// A font handle carries no colour, so the handle is kept; the canvas applies the colour with
// SetTextColor when it selects its tools.
void TFont::SetColor(TColor color) {
    if (color == color_) return;
    color_ = color;
    Changed();
}

void TFont::SetStyle(TFontStyles style) {
    Description d = lf_;
    d.style = style;
    change(d);
}

void TFont::SetCharset(BYTE charset) {
    Description d = lf_;
    d.charset = charset;
    change(d);
}

void TFont::SetPitch(TFontPitch pitch) {
    Description d = lf_;
    d.pitch = pitch;
    change(d);
}

void TFont::SetOrientation(int tenths) {
    Description d = lf_;
    d.orientation = tenths;
    change(d);
}

void TFont::SetQuality(TFontQuality quality) {
    Description d = lf_;
    d.quality = quality;
    change(d);
}

// Built at the first request and cached until the description changes. The font object stays the
// owner, so callers must not delete the handle or keep it past the next change.
HFONT TFont::Handle() {
    if (handle_) return handle_;
    LOGFONT lf;
    lf.lfHeight = lf_.height;
    // Escapement and orientation get the same angle, in tenths of a degree, because GDI's
    // compatible graphics mode expects the two to agree. 900 therefore turns the whole line of
    // text by 90 degrees.
    lf.lfEscapement = lf_.orientation;
    lf.lfOrientation = lf_.orientation;
    lf.lfWeight = lf_.style.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = lf_.style.Contains(fsItalic) ? 1 : 0;
    lf.lfUnderline = lf_.style.Contains(fsUnderline) ? 1 : 0;
    lf.lfStrikeOut = lf_.style.Contains(fsStrikeOut) ? 1 : 0;
    lf.lfCharSet = lf_.charset;
    lf.lfQuality = static_cast<BYTE>(lf_.quality);
    lf.lfPitchAndFamily = lf_.pitch == fpFixed ? FIXED_PITCH : lf_.pitch == fpVariable ? VARIABLE_PITCH : DEFAULT_PITCH;
    std::strncpy(lf.lfFaceName, lf_.name.c_str(), LF_FACESIZE - 1);
    handle_ = CreateFontIndirect(&lf);
    return handle_;
}

// Adopts an existing font: the description is read back from it and the handle is kept, to be
// deleted later by releaseHandle. A null handle, or one that GetObject does not report as a font,
// leaves everything as it was and stays with the caller.
void TFont::SetHandle(HFONT font) {
    LOGFONT lf;
    if (!font || GetObject(font, sizeof(lf), &lf) != static_cast<int>(sizeof(lf))) return;
    Description d;
    d.name = lf.lfFaceName;
    d.height = lf.lfHeight;
    // The style knows just bold or not, so weights from 600 up count as bold and 500 counts as
    // normal. The adopted handle keeps its exact weight until a later change rebuilds the font
    // with FW_BOLD or FW_NORMAL.
    if (lf.lfWeight >= FW_SEMIBOLD) d.style.Include(fsBold);
    if (lf.lfItalic) d.style.Include(fsItalic);
    if (lf.lfUnderline) d.style.Include(fsUnderline);
    if (lf.lfStrikeOut) d.style.Include(fsStrikeOut);
    d.charset = lf.lfCharSet;
    // The low two bits hold the pitch; the bits above them hold the font family, which the
    // description does not keep.
    d.pitch = (lf.lfPitchAndFamily & 3) == FIXED_PITCH ? fpFixed : (lf.lfPitchAndFamily & 3) == VARIABLE_PITCH ? fpVariable : fpDefault;
    d.orientation = lf.lfEscapement;
    // Quality values beyond the last one the enumeration knows are lowered to it.
    d.quality = static_cast<TFontQuality>(std::min<int>(lf.lfQuality, fqClearTypeNatural));
    releaseHandle();
    lf_ = d;
    handle_ = font;
    Changed();
}

// ---- TPen ----

int PenModeToRop2(TPenMode mode) {
    // Indexed by the numeric value of TPenMode, so the entries must stay in the order of that
    // enumeration.
    static const int codes[] = {R2_BLACK,       R2_WHITE,      R2_NOP,      R2_NOT,       R2_COPYPEN,     R2_NOTCOPYPEN,
                                R2_MERGEPENNOT, R2_MASKPENNOT, R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN, R2_NOTMERGEPEN,
                                R2_MASKPEN,     R2_NOTMASKPEN, R2_XORPEN,   R2_NOTXORPEN};
    return codes[static_cast<int>(mode)];
}

TPen::~TPen() { releaseHandle(); }

void TPen::releaseHandle() { deleteHandle(handle_); }

// Copies the fields without comparing them, so even an assignment of equal values drops the handle
// and notifies.
void TPen::Assign(TPersistent* source) {
    if (auto* p = dynamic_cast<TPen*>(source)) {
        color_ = p->color_;
        width_ = p->width_;
        style_ = p->style_;
        mode_ = p->mode_;
        releaseHandle();
        Changed();
        return;
    }
    TPersistent::Assign(source);
}

// System colours are resolved at this moment. A cached pen keeps the old shade after a change of
// colour scheme, until a setter or Assign releases it.
HPEN TPen::Handle() {
    if (!handle_) handle_ = CreatePen(static_cast<int>(style_), width_, toColorRef(color_));
    return handle_;
}

void TPen::SetColor(TColor color) {
    if (color == color_) return;
    color_ = color;
    releaseHandle();
    Changed();
}

void TPen::SetWidth(int width) {
    // Negative widths are ignored. Zero is accepted and gives GDI's one-pixel pen.
    if (width < 0 || width == width_) return;
    width_ = width;
    releaseHandle();
    Changed();
}

void TPen::SetStyle(TPenStyle style) {
    if (style == style_) return;
    style_ = style;
    releaseHandle();
    Changed();
}

// The mode is a property of the device context, applied through SetROP2 when the canvas selects
// its tools, so the pen handle stays valid and is not released.
void TPen::SetMode(TPenMode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    Changed();
}

// ---- TBrush ----

TBrush::~TBrush() { releaseHandle(); }

void TBrush::releaseHandle() { deleteHandle(handle_); }

// Copies the bitmap pointer, not the bitmap: afterwards both brushes refer to the same pattern,
// which must outlive its use by either. Nothing in this class's shown code deletes it.
void TBrush::Assign(TPersistent* source) {
    if (auto* b = dynamic_cast<TBrush*>(source)) {
        color_ = b->color_;
        style_ = b->style_;
        bitmap_ = b->bitmap_;
        releaseHandle();
        Changed();
        return;
    }
    TPersistent::Assign(source);
}

HBRUSH TBrush::Handle() {
    if (handle_) return handle_;
    // A pattern bitmap that is not empty wins over style and colour; an empty one is ignored and
    // the style decides.
    if (bitmap_ && !bitmap_->Empty()) {
        handle_ = CreatePatternBrush(bitmap_->Handle());
    } else if (style_ == bsClear) {
        // For BS_NULL GDI does not look at the colour and hatch fields, so the style alone is set.
        LOGBRUSH lb;
        lb.lbStyle = BS_NULL;
        handle_ = CreateBrushIndirect(&lb);
    } else if (style_ == bsSolid) {
        handle_ = CreateSolidBrush(toColorRef(color_));
    } else {
        // Indexed by the brush style. The two leading zeros only fill the places of the solid and
        // clear styles, which the branches above have already taken, so the order must match the
        // enumeration.
        static const int hatches[] = {0, 0, HS_HORIZONTAL, HS_VERTICAL, HS_FDIAGONAL, HS_BDIAGONAL, HS_CROSS, HS_DIAGCROSS};
        handle_ = CreateHatchBrush(hatches[style_], toColorRef(color_));
    }
    return handle_;
}

// Giving a clear brush a colour makes it solid. That is why an equal colour returns early only
// when the brush is not clear: otherwise setting the same colour could not bring a clear brush
// back.
void TBrush::SetColor(TColor color) {
    if (color == color_ && style_ != bsClear) return;
    color_ = color;
    if (style_ == bsClear) style_ = bsSolid;
    releaseHandle();
    Changed();
}

void TBrush::SetStyle(TBrushStyle style) {
    if (style == style_) return;
    style_ = style;
    releaseHandle();
    Changed();
}

// There is no test for the same pointer: handing in the same bitmap again after drawing on it
// drops the cached brush, and the next Handle makes one from the present pixels. The pointer is
// kept, not a copy.
void TBrush::SetBitmap(TBitmap* bitmap) {
    bitmap_ = bitmap;
    releaseHandle();
    Changed();
}

// ---- TCanvas ----

TCanvas::TCanvas() : font_(std::make_unique<TFont>()), pen_(std::make_unique<TPen>()), brush_(std::make_unique<TBrush>()) {}

// Runs before the font, pen and brush members are destroyed, so the device context has its own
// objects back by the time theirs are deleted.
TCanvas::~TCanvas() { SetHandle(nullptr); }

// Selects the tools again at each call, so the device context handed out reflects the present
// font, pen and brush. Direct GDI calls on it should follow a fresh call of Handle.
HDC TCanvas::Handle() {
    RequireHandle();
    return handle_;
}

void TCanvas::SetHandle(HDC dc) {
    if (dc == handle_) return;
    // The former objects must go back while handle_ still names the old device context. The
    // context itself is not deleted here; whoever made it does that.
    if (handle_) deselectObjects();
    handle_ = dc;
}

// Called before each drawing or measuring operation. CreateHandle is the hook through which a
// derived canvas supplies a device context on demand, as TBitmapCanvas does; if there is still
// none, the operation raises instead of drawing nowhere.
void TCanvas::RequireHandle() {
    if (!handle_) CreateHandle();
    if (!handle_) throw EInvalidOperation("Canvas does not allow drawing");
    selectObjects();
}

void TCanvas::selectObjects() {
    HGDIOBJ f = SelectObject(handle_, font_->Handle());
    HGDIOBJ p = SelectObject(handle_, pen_->Handle());
    HGDIOBJ b = SelectObject(handle_, brush_->Handle());
    // Only the first selection returns the objects the device context came with; later ones return
    // the canvas's own earlier tools. The first set is kept until deselectObjects puts it back.
    if (!oldFont_) oldFont_ = f;
    if (!oldPen_) oldPen_ = p;
    if (!oldBrush_) oldBrush_ = b;
    SetTextColor(handle_, toColorRef(font_->Color()));
    // The brush colour is also the background for text and for the gaps of hatched or dashed
    // figures. A clear brush switches the background to transparent, so the old pixels show
    // between the letters.
    SetBkColor(handle_, toColorRef(brush_->Color()));
    SetBkMode(handle_, brush_->Style() == bsClear ? TRANSPARENT : OPAQUE);
    SetROP2(handle_, PenModeToRop2(pen_->Mode()));
}

void TCanvas::deselectObjects() {
    if (oldFont_) SelectObject(handle_, oldFont_);
    if (oldPen_) SelectObject(handle_, oldPen_);
    if (oldBrush_) SelectObject(handle_, oldBrush_);
    // Cleared so that the next selectObjects records the originals afresh, perhaps from another
    // device context.
    oldFont_ = oldPen_ = oldBrush_ = nullptr;
}

void TCanvas::Changing() {
    if (OnChanging) OnChanging(this);
}

void TCanvas::Changed() {
    if (OnChange) OnChange(this);
}

// The count is changed only while the lock is held: raised after locking here and in TryLock,
// lowered before unlocking in Unlock.
void TCanvas::Lock() {
    lock_.lock();
    ++lockCount_;
}

bool TCanvas::TryLock() {
    if (!lock_.try_lock()) return false;
    ++lockCount_;
    return true;
}

void TCanvas::Unlock() {
    --lockCount_;
    lock_.unlock();
}

TPoint TCanvas::PenPos() {
    RequireHandle();
    TPoint p;
    GetCurrentPositionEx(handle_, &p);
    return p;
}

// GDI answers CLR_INVALID for a point outside the clipping region, which arrives here as -1.
TColor TCanvas::Pixel(int x, int y) {
    RequireHandle();
    return static_cast<TColor>(GetPixel(handle_, x, y));
}

void TCanvas::SetPixel(int x, int y, TColor color) {
    RequireHandle();
    Changing();
    ::SetPixel(handle_, x, y, toColorRef(color));
    Changed();
}

TRect TCanvas::ClipRect() {
    RequireHandle();
    TRect r;
    GetClipBox(handle_, &r);
    return r;
}

// Moves without painting, so no change is reported. The position lives in the device context and
// is lost when the canvas gets another one.
void TCanvas::MoveTo(int x, int y) {
    RequireHandle();
    MoveToEx(handle_, x, y, nullptr);
}

// Draws from the current position up to, but not including, the end point, which then becomes the
// current position. Consecutive calls therefore join without painting a corner twice.
void TCanvas::LineTo(int x, int y) {
    RequireHandle();
    Changing();
    ::LineTo(handle_, x, y);
    Changed();
}

// Outlined with the pen and filled with the brush. The right and bottom coordinates lie just
// outside the figure.
void TCanvas::Rectangle(int left, int top, int right, int bottom) {
    RequireHandle();
    Changing();
    ::Rectangle(handle_, left, top, right, bottom);
    Changed();
}

void TCanvas::RoundRect(int left, int top, int right, int bottom, int w, int h) {
    RequireHandle();
    Changing();
    ::RoundRect(handle_, left, top, right, bottom, w, h);
    Changed();
}

void TCanvas::Ellipse(int left, int top, int right, int bottom) {
    RequireHandle();
    Changing();
    ::Ellipse(handle_, left, top, right, bottom);
    Changed();
}

// The first two points span the box of the full ellipse; the last two give the directions, seen
// from its centre, at which the slice starts and ends. They need not lie on the curve. Arc and
// Chord take their points in the same way.
void TCanvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    RequireHandle();
    Changing();
    ::Pie(handle_, x1, y1, x2, y2, x3, y3, x4, y4);
    Changed();
}

void TCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    RequireHandle();
    Changing();
    ::Arc(handle_, x1, y1, x2, y2, x3, y3, x4, y4);
    Changed();
}

void TCanvas::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    RequireHandle();
    Changing();
    ::Chord(handle_, x1, y1, x2, y2, x3, y3, x4, y4);
    Changed();
}

// Closes the figure from the last point to the first and fills it; Polyline below does neither.
void TCanvas::Polygon(const std::vector<TPoint>& points) {
    RequireHandle();
    Changing();
    ::Polygon(handle_, points.data(), static_cast<int>(points.size()));
    Changed();
}

void TCanvas::Polyline(const std::vector<TPoint>& points) {
    RequireHandle();
    Changing();
    ::Polyline(handle_, points.data(), static_cast<int>(points.size()));
    Changed();
}

// Fills with the brush and draws no outline. The right column and bottom row of the rectangle are
// left out.
void TCanvas::FillRect(const TRect& r) {
    RequireHandle();
    Changing();
    ::FillRect(handle_, &r, brush_->Handle());
    Changed();
}

// Draws the border in the brush, one unit wide; the pen plays no part.
void TCanvas::FrameRect(const TRect& r) {
    RequireHandle();
    Changing();
    ::FrameRect(handle_, &r, brush_->Handle());
    Changed();
}

// Drawn by exclusive-or, so a second call with the same rectangle removes the first.
void TCanvas::DrawFocusRect(const TRect& r) {
    RequireHandle();
    Changing();
    ::DrawFocusRect(handle_, &r);
    Changed();
}

void TCanvas::TextOut(int x, int y, const String& text) {
    RequireHandle();
    Changing();
    ::ExtTextOut(handle_, x, y, 0, nullptr, text.data(), static_cast<UINT>(text.size()), nullptr);
    // ExtTextOut normally leaves the current position alone, so it is moved by hand to the end of
    // the text. Text 40 wide written at x = 10 leaves PenPos at x = 50, where the next piece can
    // follow.
    MoveToEx(handle_, x + TextWidth(text), y, nullptr);
    Changed();
}

void TCanvas::TextRect(const TRect& r, int x, int y, const String& text) {
    RequireHandle();
    Changing();
    // Unless the brush is clear, the whole rectangle is filled with the brush colour, not just the
    // area behind the letters. Text beyond the rectangle is cut off, and the current position does
    // not move.
    const UINT options = ETO_CLIPPED | (brush_->Style() != bsClear ? ETO_OPAQUE : 0);
    ::ExtTextOut(handle_, x, y, options, &r, text.data(), static_cast<UINT>(text.size()), nullptr);
    Changed();
}

// Measures with the canvas's present font, as a single line: line breaks in the text are not
// honoured.
TSize TCanvas::TextExtent(const String& text) {
    RequireHandle();
    TSize size;
    GetTextExtentPoint32(handle_, text.data(), static_cast<int>(text.size()), &size);
    return size;
}

int TCanvas::TextWidth(const String& text) { return TextExtent(text).cx; }
int TCanvas::TextHeight(const String& text) { return TextExtent(text).cy; }

// Draws at the graphic's own size; StretchDraw scales to a rectangle instead. A null or empty
// graphic returns before a handle is needed and before any event.
void TCanvas::Draw(int x, int y, TGraphic* graphic) {
    if (!graphic || graphic->Empty()) return;
    RequireHandle();
    Changing();
    graphic->Draw(this, Bounds(x, y, graphic->Width(), graphic->Height()));
    Changed();
}

void TCanvas::StretchDraw(const TRect& r, TGraphic* graphic) {
    if (!graphic || graphic->Empty()) return;
    RequireHandle();
    Changing();
    graphic->Draw(this, r);
    Changed();
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* source, const TRect& sourceRect) {
    if (!source) return;
    RequireHandle();
    // The source's handle is asked for before Changing, so a source that cannot supply one raises
    // before a change has been announced.
    HDC src = source->Handle();
    Changing();
    // Scales when the two rectangles differ in size, and combines source and destination by the
    // canvas's copy mode.
    StretchBlt(handle_, dest.Left, dest.Top, dest.Width(), dest.Height(), src, sourceRect.Left, sourceRect.Top,
               sourceRect.Width(), sourceRect.Height(), copyMode_);
    Changed();
}

// Gives the device context its original objects back but keeps the context; the next operation
// selects the canvas's tools again.
void TCanvas::Refresh() {
    if (!handle_) return;
    deselectObjects();
}

// ---- TGraphic ----

void TGraphic::LoadFromFile(const String& fileName) {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&stream);
}

void TGraphic::SaveToFile(const String& fileName) {
    // Written whole or not at all: the picture is made in memory first.
    TMemoryStream stream;
    SaveToStream(&stream);
    stream.SaveToFile(fileName);
}

void TGraphic::SetTransparent(bool value) {
    if (value == transparent_) return;
    transparent_ = value;
    Changed();
}

// Setting the flag counts as a change and fires OnChange; clearing it is silent.
void TGraphic::SetModified(bool value) {
    if (value) Changed();
    else modified_ = false;
}

void TGraphic::Changed() {
    modified_ = true;
    if (OnChange) OnChange(this);
}

void TGraphic::Progress(TProgressStage stage, BYTE percent, bool redrawNow, const TRect& r, const String& msg) {
    if (OnProgress) OnProgress(this, stage, percent, redrawNow, r, msg);
}

// ---- TPicture ----

namespace {

// The extension is kept in the form normalizedExtension gives, lower case and without the dot, so
// lookups compare by plain equality.
struct FileFormat {
    String extension;
    String description;
    TGraphicClass graphicClass;
};

// Built at first use, so a registration made while other static objects are being set up finds the
// list ready, with the two built-in formats in it.
std::vector<FileFormat>& fileFormats() {
    static std::vector<FileFormat> formats{{"bmp", "Bitmaps", &NewGraphic<TBitmap>}, {"ico", "Icons", &NewGraphic<TIcon>}};
    return formats;
}

// Removes one leading dot and lowers the case: ".BMP" becomes "bmp". An empty text stays empty.
String normalizedExtension(String ext) {
    if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
    return LowerCase(ext);
}

// A new, empty graphic of the same class as `graphic`, found among the registered classes.
TGraphic* newOfSameClass(const TGraphic& graphic) {
    // Compares the exact class. A class derived from TBitmap does not pass as TBitmap here; it is
    // found only if it is registered itself.
    if (typeid(graphic) == typeid(TBitmap)) return new TBitmap();
    if (typeid(graphic) == typeid(TIcon)) return new TIcon();
    for (const auto& f : fileFormats()) {
        // The list holds creating functions, not types, so an object has to be made to learn its
        // class. A match is handed to the caller, who owns it; the others are deleted at once.
        // Null means that no registered class fits.
        TGraphic* candidate = f.graphicClass();
        if (typeid(*candidate) == typeid(graphic)) return candidate;
        delete candidate;
    }
    return nullptr;
}

}  // namespace

void TPicture::RegisterFileFormat(const String& extension, const String& description, TGraphicClass graphicClass) {
    auto& formats = fileFormats();
    const String ext = normalizedExtension(extension);
    // An earlier entry with the same extension is removed first, so the latest registration wins
    // and an extension appears once.
    formats.erase(std::remove_if(formats.begin(), formats.end(), [&](const FileFormat& f) { return f.extension == ext; }),
                  formats.end());
    formats.push_back({ext, description, graphicClass});
}

// Removes the entries that use this creating function, under whatever extension they were
// registered.
void TPicture::UnregisterGraphicClass(TGraphicClass graphicClass) {
    auto& formats = fileFormats();
    formats.erase(std::remove_if(formats.begin(), formats.end(),
                                 [&](const FileFormat& f) { return f.graphicClass == graphicClass; }),
                  formats.end());
}

// Accepts the extension with or without the dot and in either case; an unknown one gives null.
TGraphicClass TPicture::FileFormatClass(const String& extension) {
    const String ext = normalizedExtension(extension);
    for (const auto& f : fileFormats())
        if (f.extension == ext) return f.graphicClass;
    return nullptr;
}

std::vector<std::pair<String, String>> TPicture::FileFormats() {
    std::vector<std::pair<String, String>> list;
    for (const auto& f : fileFormats()) list.emplace_back(f.extension, f.description);
    return list;
}

TPicture::~TPicture() { delete graphic_; }

void TPicture::changed() {
    if (OnChange) OnChange(this);
}

// A null source and a picture without a graphic both empty this picture. Another picture or a bare
// graphic is copied by SetGraphic.
void TPicture::Assign(TPersistent* source) {
    if (!source) {
        SetGraphic(nullptr);
        return;
    }
    if (auto* p = dynamic_cast<TPicture*>(source)) {
        SetGraphic(p->graphic_);
        return;
    }
    if (auto* g = dynamic_cast<TGraphic*>(source)) {
        SetGraphic(g);
        return;
    }
    TPersistent::Assign(source);
}

// Stores a copy, so the caller keeps its own object. The copy is finished before the old graphic
// is deleted: an unsupported class leaves the picture as it was, and the picture's own graphic may
// be passed in.
void TPicture::SetGraphic(TGraphic* graphic) {
    TGraphic* copy = nullptr;
    if (graphic) {
        copy = newOfSameClass(*graphic);
        if (!copy) throw EInvalidGraphic("Unsupported picture class " + graphic->ClassName());
        copy->Assign(graphic);
    }
    delete graphic_;
    graphic_ = copy;
    changed();
}

// Asking for the bitmap can change the picture: when it holds nothing or another kind of graphic,
// that is discarded for a new empty bitmap and OnChange fires. The picture remains the owner of
// the result.
TBitmap* TPicture::Bitmap() {
    if (auto* b = dynamic_cast<TBitmap*>(graphic_)) return b;
    delete graphic_;
    auto* b = new TBitmap();
    graphic_ = b;
    changed();
    return b;
}

int TPicture::Width() const { return graphic_ ? graphic_->Width() : 0; }
int TPicture::Height() const { return graphic_ ? graphic_->Height() : 0; }

// The extension alone picks the class; the contents are judged by that class's own loader. The
// file is loaded into a separate object, so a failed load keeps the picture shown before.
void TPicture::LoadFromFile(const String& fileName) {
    const String ext = normalizedExtension(ExtractFileExt(fileName));
    TGraphicClass cls = FileFormatClass(ext);
    if (!cls) throw EInvalidGraphic("Unknown picture file extension (." + ext + ")");
    std::unique_ptr<TGraphic> g(cls());
    g->LoadFromFile(fileName);
    delete graphic_;
    graphic_ = g.release();
    changed();
}

void TPicture::SaveToFile(const String& fileName) {
    if (graphic_) graphic_->SaveToFile(fileName);
}

// ---- TBitmap ----

namespace {

// The bits a pixel takes in memory, not its colour depth: pf15bit is stored in 16 bits. Formats
// not listed, pfDevice among them, use 32.
int depthOf(TPixelFormat format) {
    switch (format) {
        case pf1bit: return 1;
        case pf4bit: return 4;
        case pf8bit: return 8;
        case pf15bit:
        case pf16bit: return 16;
        case pf24bit: return 24;
        default: return 32;
    }
}

// The table for a bitmap that brings none: black and white, sixteen fixed colours, or 256 greys.
// Deeper formats have no table and get an empty list.
std::vector<RGBQUAD> defaultColors(TPixelFormat format) {
    std::vector<RGBQUAD> colors;
    if (format == pf1bit) {
        colors = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    } else if (format == pf4bit) {
        static const std::uint32_t vga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                              0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                              0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
        // The constants are written 0xRRGGBB while RGBQUAD begins with blue, so the low byte goes
        // first: 0x800000 becomes blue 0, green 0, red 128.
        for (std::uint32_t c : vga)
            colors.push_back(RGBQUAD{static_cast<BYTE>(c), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c >> 16), 0});
    } else if (format == pf8bit) {
        for (int i = 0; i < 256; ++i) {
            const auto v = static_cast<BYTE>(i);
            colors.push_back(RGBQUAD{v, v, v, 0});
        }
    }
    return colors;
}

// A header with room for a full colour table or the three bit-field masks.
struct DibHeader {
    std::vector<std::uint8_t> bytes;
    // The pointer leads into `bytes`, so it is valid only while this object lives and the vector
    // is not resized.
    BITMAPINFO* info() { return reinterpret_cast<BITMAPINFO*>(bytes.data()); }
};

DibHeader makeHeader(int width, int height, TPixelFormat format, const std::vector<RGBQUAD>& colors) {
    DibHeader h;
    // Room for the header and 256 entries, 40 + 1024 = 1064 bytes, zero-filled. The callers'
    // tables never need more, being bounded by a depth of 8 bits.
    h.bytes.assign(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
    BITMAPINFOHEADER bih;
    bih.biWidth = width;
    // A positive height makes the rows bottom-up in memory, which is why the code reaches rows
    // through ScanLine instead of counting from the start.
    bih.biHeight = height;
    bih.biBitCount = static_cast<WORD>(depthOf(format));
    // A plain BI_RGB bitmap of 16 bits means 5-5-5 colours. The 5-6-5 layout has to be spelled out
    // by the three masks that follow the header, in the place where a colour table would stand.
    bih.biCompression = format == pf16bit ? BI_BITFIELDS : BI_RGB;
    bih.biClrUsed = static_cast<DWORD>(colors.size());
    std::memcpy(h.bytes.data(), &bih, sizeof(bih));
    if (format == pf16bit) {
        const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
        std::memcpy(h.bytes.data() + sizeof(bih), masks, sizeof(masks));
    } else if (!colors.empty()) {
        std::memcpy(h.bytes.data() + sizeof(bih), colors.data(), colors.size() * sizeof(RGBQUAD));
    }
    return h;
}

[[noreturn]] void invalidBitmap() { throw EInvalidGraphic("Bitmap image is not valid"); }

}  // namespace

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int width, int height) { SetSize(width, height); }

TBitmap::~TBitmap() {
    // The canvas goes first: it takes the bitmap out of its memory device context, and GDI does
    // not delete a bitmap that is still selected into one.
    canvas_.reset();
    deleteHandle(handle_);
    deleteHandle(palette_);
}

int TBitmap::depth() const { return depthOf(pixelFormat_); }

// A device context with this bitmap selected, as the calls that read or write a DIB section's
// colour table require.
HDC TBitmap::memoryDc() { return Canvas()->Handle(); }

// Replaces the pixel storage by one of the given size and format; resizing, conversion, loading
// and Assign come through here. Negative sides count as 0, and a zero side leaves no handle. A
// null `colors` means the default table of the format.
void TBitmap::recreate(int width, int height, TPixelFormat format, const std::vector<RGBQUAD>* colors) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    // A size the window system cannot make, or no memory for moving the old pixels across, raises
    // before anything changes: the bitmap stays as it was, never with a size that has no pixels
    // behind it, and no handle is left without an owner.
    const bool keepPixels = handle_ && width_ > 0 && height_ > 0 && width > 0 && height > 0;
    std::vector<std::uint32_t> pixels(keepPixels ? static_cast<std::size_t>(width_) * height_ : 0);
    HBITMAP created = nullptr;
    void* bits = nullptr;
    if (width > 0 && height > 0) {
        const std::vector<RGBQUAD> table = colors ? *colors : defaultColors(format);
        DibHeader h = makeHeader(width, height, format, table);
        created = CreateDIBSection(nullptr, h.info(), DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!created) throw EOutOfMemory("Out of system resources");
    }
    // The canvas must let go of the old bitmap before that is deleted below. Its next use makes a
    // new context around the new handle.
    if (canvas_) canvas_->FreeContext();
    HBITMAP old = handle_;
    const int oldWidth = width_, oldHeight = height_;
    handle_ = created;
    bits_ = static_cast<std::uint8_t*>(bits);
    width_ = width;
    height_ = height;
    pixelFormat_ = format;
    // The cached palette was built from the old colour table; Palette makes another when asked.
    deleteHandle(palette_);
    if (keepPixels) {
        // The old pixels through 32 bits: kept where the sizes overlap, converted to the new format.
        BITMAPINFO bi{};
        bi.bmiHeader.biWidth = oldWidth;
        // The negative height asks for top-down rows. At 32 bits a row needs no padding, so old
        // width times old height elements hold the picture exactly.
        bi.bmiHeader.biHeight = -oldHeight;
        bi.bmiHeader.biBitCount = 32;
        GetDIBits(nullptr, old, 0, static_cast<UINT>(oldHeight), pixels.data(), &bi, DIB_RGB_COLORS);
        SetDIBits(nullptr, handle_, 0, static_cast<UINT>(oldHeight), pixels.data(), &bi, DIB_RGB_COLORS);
    }
    // Deleted only now, because its pixels were still needed for the copy above.
    if (old) DeleteObject(old);
    Changed();
}

void TBitmap::SetSize(int width, int height) {
    if (width == width_ && height == height_) return;
    std::vector<RGBQUAD> colors;
    if (handle_ && depth() <= 8) {
        // A table of 1 << depth entries, 16 for 4 bits, is read and then cut to the number really
        // delivered. Without it the resized bitmap would fall back on the default colours.
        colors.resize(static_cast<std::size_t>(1) << depth());
        colors.resize(GetDIBColorTable(memoryDc(), 0, static_cast<UINT>(colors.size()), colors.data()));
    }
    recreate(width, height, pixelFormat_, colors.empty() ? nullptr : &colors);
}

// The new format starts from its default colour table, so a picture reduced to 8 bits or fewer is
// matched to those colours, not to a table of its own.
void TBitmap::SetPixelFormat(TPixelFormat format) {
    if (format == pixelFormat_) return;
    recreate(width_, height_, format, nullptr);
}

void TBitmap::SetMonochrome(bool value) {
    if (value == Monochrome()) return;
    SetPixelFormat(value ? pf1bit : pfDevice);
}

// Row 0 is the top of the picture whatever the storage order. In a bottom-up bitmap 10 rows high,
// row 0 is memory row 9. The pointer goes stale when the bitmap is resized, converted or given
// another handle.
void* TBitmap::ScanLine(int row) {
    if (row < 0 || row >= height_ || !handle_) throw EInvalidOperation("Scan line index out of range");
    gdi::SurfacePixels px;
    gdi::GetSurfacePixels(handle_, &px);
    const int memoryRow = px.topDown ? row : height_ - 1 - row;
    return px.bits + static_cast<std::ptrdiff_t>(memoryRow) * px.stride;
}

TCanvas* TBitmap::Canvas() {
    if (!canvas_) canvas_ = std::make_unique<TBitmapCanvas>(this);
    return canvas_.get();
}

HBITMAP TBitmap::Handle() { return handle_; }

// Takes the bitmap over and deletes the previous one. If the pixels of the new handle cannot be
// reached, it is not adopted: this object is left empty and the handle stays the caller's.
void TBitmap::SetHandle(HBITMAP bitmap) {
    if (bitmap == handle_) return;
    if (canvas_) canvas_->FreeContext();
    deleteHandle(handle_);
    deleteHandle(palette_);
    bits_ = nullptr;
    width_ = height_ = 0;
    gdi::SurfacePixels px;
    if (bitmap && gdi::GetSurfacePixels(bitmap, &px)) {
        handle_ = bitmap;
        bits_ = px.bits;
        width_ = px.width;
        height_ = px.height;
        switch (px.bitsPerPixel) {
            case 1: pixelFormat_ = pf1bit; break;
            case 4: pixelFormat_ = pf4bit; break;
            case 8: pixelFormat_ = pf8bit; break;
            case 16: pixelFormat_ = pf15bit; break;
            case 24: pixelFormat_ = pf24bit; break;
            default: pixelFormat_ = pf32bit; break;
        }
    }
    Changed();
}

// The caller becomes the owner. The memory canvas is released first, so the handle is not left
// selected in its context. No OnChange is sent although the bitmap is now empty.
HBITMAP TBitmap::ReleaseHandle() {
    if (canvas_) canvas_->FreeContext();
    HBITMAP h = handle_;
    handle_ = nullptr;
    bits_ = nullptr;
    width_ = height_ = 0;
    return h;
}

// Derived from the colour table at the first request and cached; the bitmap owns the result.
// Formats above 8 bits have no colour table, so without a cached palette the answer is null.
HPALETTE TBitmap::Palette() {
    if (palette_ || !handle_ || depth() > 8) return palette_;
    std::vector<RGBQUAD> colors(static_cast<std::size_t>(1) << depth());
    colors.resize(GetDIBColorTable(memoryDc(), 0, static_cast<UINT>(colors.size()), colors.data()));
    std::vector<std::uint8_t> buf(sizeof(LOGPALETTE) + colors.size() * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = static_cast<WORD>(colors.size());
    // The channels change places: RGBQUAD starts with blue, PALETTEENTRY with red.
    for (std::size_t i = 0; i < colors.size(); ++i)
        lp->palPalEntry[i] = PALETTEENTRY{colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue, 0};
    palette_ = CreatePalette(lp);
    return palette_;
}

void TBitmap::SetPalette(HPALETTE palette) {
    // Asking for no entries returns the palette's size. On the early return below, for an invalid
    // palette or a bitmap without a table, the palette still belongs to the caller.
    const UINT n = GetPaletteEntries(palette, 0, 0, nullptr);
    if (!n || !handle_ || depth() > 8) return;
    std::vector<PALETTEENTRY> entries(n);
    GetPaletteEntries(palette, 0, n, entries.data());
    std::vector<RGBQUAD> colors;
    for (const auto& e : entries) colors.push_back(RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0});
    SetDIBColorTable(memoryDc(), 0, static_cast<UINT>(colors.size()), colors.data());
    deleteHandle(palette_);
    DeleteObject(palette);  // the bitmap takes the palette over
    Changed();
}

TColor TBitmap::TransparentColor() {
    // A fixed colour applies as long as it is not clDefault; otherwise the colour is found from
    // the picture.
    if (transparentMode_ == tmFixed && transparentColor_ != clDefault) return transparentColor_;
    if (Empty()) return clDefault;
    // The automatic choice is the bottom-left pixel, or white for a monochrome bitmap. The result
    // carries an extra bit above the 24 colour bits, which Draw masks off before handing the
    // colour to GDI.
    const TColor corner = Monochrome() ? clWhite : Canvas()->Pixel(0, height_ - 1);
    return corner | 0x02000000;
}

// The mode follows the colour: clDefault returns to the automatic choice, and another value fixes
// it.
void TBitmap::SetTransparentColor(TColor color) {
    transparentColor_ = color;
    transparentMode_ = color == clDefault ? tmAuto : tmFixed;
    Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode mode) {
    if (mode == transparentMode_) return;
    // Switching to automatic forgets the fixed colour. Switching to fixed without a colour freezes
    // the present automatic one, so later painting over the corner pixel no longer alters it.
    if (mode == tmAuto) transparentColor_ = clDefault;
    else if (transparentColor_ == clDefault) transparentColor_ = TransparentColor();
    transparentMode_ = mode;
    Changed();
}

void TBitmap::Assign(TPersistent* source) {
    if (!source) {
        recreate(0, 0, pixelFormat_, nullptr);
        return;
    }
    if (auto* b = dynamic_cast<TBitmap*>(source)) {
        // Assigning to itself must stop here, since the steps below delete the handle that would
        // also be the source.
        if (b == this) return;
        std::vector<RGBQUAD> colors;
        if (b->handle_ && b->depth() <= 8) {
            colors.resize(static_cast<std::size_t>(1) << b->depth());
            colors.resize(GetDIBColorTable(b->memoryDc(), 0, static_cast<UINT>(colors.size()), colors.data()));
        }
        if (canvas_) canvas_->FreeContext();
        // With its own pixels dropped beforehand, recreate finds nothing to carry over and skips
        // the conversion through 32 bits.
        deleteHandle(handle_);
        width_ = height_ = 0;
        recreate(b->width_, b->height_, b->pixelFormat_, colors.empty() ? nullptr : &colors);
        if (handle_ && b->handle_) {
            // Rows are padded to whole 32-bit units: 10 pixels of 24 bits are 240 bits, rounded up
            // to 8 units or 32 bytes. Both sides go through ScanLine, so they may differ in
            // storage order.
            const std::size_t rowBytes = static_cast<std::size_t>(((width_ * depth() + 31) / 32) * 4);
            for (int y = 0; y < height_; ++y) std::memcpy(ScanLine(y), b->ScanLine(y), rowBytes);
        }
        alphaFormat_ = b->alphaFormat_;
        transparent_ = b->transparent_;
        transparentColor_ = b->transparentColor_;
        transparentMode_ = b->transparentMode_;
        // recreate has already notified once, before the pixels arrived; this call reports the
        // finished copy.
        Changed();
        return;
    }
    if (auto* g = dynamic_cast<TGraphic*>(source)) {
        if (canvas_) canvas_->FreeContext();
        deleteHandle(handle_);
        width_ = height_ = 0;
        // Another kind of graphic, such as an icon, is painted onto a blank bitmap of its size.
        // This bitmap's own pixel format is kept.
        recreate(g->Width(), g->Height(), pixelFormat_, nullptr);
        if (!Empty()) Canvas()->Draw(0, 0, g);
        return;
    }
    TPersistent::Assign(source);
}

void TBitmap::Draw(TCanvas* canvas, const TRect& r) {
    if (Empty() || !canvas) return;
    HDC dst = canvas->Handle();
    HDC src = memoryDc();
    // Transparency is tested first, so a transparent bitmap is drawn with its colour key even if
    // it has an alpha channel. The canvas's copy mode matters only in the last branch.
    if (Transparent()) {
        TransparentBlt(dst, r.Left, r.Top, r.Width(), r.Height(), src, 0, 0, width_, height_,
                       static_cast<UINT>(ColorToRGB(TransparentColor() & 0xFFFFFF)));
    } else if (depth() == 32 && pixelFormat_ != pfDevice && alphaFormat_ != afIgnored) {
        // AC_SRC_ALPHA makes GDI use the alpha of each pixel, with the constant factor 255 adding
        // nothing, and expects the colours already multiplied by that alpha. pfDevice is kept out
        // of this branch although it also takes 32 bits.
        BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        AlphaBlend(dst, r.Left, r.Top, r.Width(), r.Height(), src, 0, 0, width_, height_, bf);
    } else {
        StretchBlt(dst, r.Left, r.Top, r.Width(), r.Height(), src, 0, 0, width_, height_, canvas->CopyMode());
    }
}

// BMP files: a 14-byte file header ("BM", size, two reserved words, offset of the pixels), an
// information header (12, 40, 52, 56, 108 or 124 bytes), bit masks, the colour table, the rows.
void TBitmap::LoadFromStream(TStream* stream) {
    // The pixel offset in the file counts from the file header, so the start is remembered; a
    // bitmap can then be read from the middle of a longer stream.
    const std::int64_t start = stream->Position();
    std::uint8_t fileHeader[14];
    if (stream->Read(fileHeader, 14) != 14 || fileHeader[0] != 'B' || fileHeader[1] != 'M') invalidBitmap();
    DWORD offBits = 0;
    std::memcpy(&offBits, fileHeader + 10, 4);
    DWORD headerSize = 0;
    if (stream->Read(&headerSize, 4) != 4) invalidBitmap();
    LONG width = 0, height = 0;
    WORD bitCount = 0;
    DWORD compression = BI_RGB, colorsUsed = 0;
    DWORD masks[3] = {0, 0, 0};
    bool core = false;
    // The oldest header form has 16-bit sides, no compression field, and three-byte colour
    // entries. Its height is read as signed, so a negative one marks top-down rows here too.
    if (headerSize == 12) {
        core = true;
        std::uint8_t h[8];
        if (stream->Read(h, 8) != 8) invalidBitmap();
        WORD w16 = 0, h16 = 0;
        std::memcpy(&w16, h, 2);
        std::memcpy(&h16, h + 2, 2);
        std::memcpy(&bitCount, h + 6, 2);
        width = w16;
        height = static_cast<std::int16_t>(h16);
    } else if (headerSize >= 40 && headerSize <= 124) {
        // The size field has already been read, so offsets into `h` are 4 less than in the header:
        // the bit count at header offset 14 is found at 10.
        std::vector<std::uint8_t> h(headerSize - 4);
        if (stream->Read(h.data(), static_cast<std::int32_t>(h.size())) != static_cast<std::int32_t>(h.size())) invalidBitmap();
        std::memcpy(&width, h.data(), 4);
        std::memcpy(&height, h.data() + 4, 4);
        std::memcpy(&bitCount, h.data() + 10, 2);
        std::memcpy(&compression, h.data() + 12, 4);
        std::memcpy(&colorsUsed, h.data() + 28, 4);
        // Longer headers contain the masks themselves; after the 40-byte header they follow in the
        // stream and must be read before the colour table.
        if (headerSize >= 52) std::memcpy(masks, h.data() + 36, 12);
        if (compression == BI_BITFIELDS && headerSize == 40 && stream->Read(masks, 12) != 12) invalidBitmap();
    } else {
        invalidBitmap();
    }
    // The limit also keeps the arithmetic below within int: 32767 * 32 bits is about a million,
    // and a negative height can be negated.
    if (width <= 0 || height == 0 || width > 32767 || height > 32767 || height < -32767) invalidBitmap();
    if (compression != BI_RGB && compression != BI_BITFIELDS) invalidBitmap();
    TPixelFormat format;
    switch (bitCount) {
        case 1: format = pf1bit; break;
        case 4: format = pf4bit; break;
        case 8: format = pf8bit; break;
        // Only the red mask is looked at: 0xF800 means 5-6-5, and other 16-bit layouts are taken
        // as 5-5-5.
        case 16: format = (compression == BI_BITFIELDS && masks[0] == 0xF800) ? pf16bit : pf15bit; break;
        case 24: format = pf24bit; break;
        case 32: format = pf32bit; break;
        default: invalidBitmap();
    }
    std::vector<RGBQUAD> colors;
    if (bitCount <= 8) {
        // Zero means a full table; a larger count than the depth can address is cut, so 4 bits
        // never give more than 16 entries.
        const DWORD count = colorsUsed ? std::min<DWORD>(colorsUsed, 1u << bitCount) : (1u << bitCount);
        for (DWORD i = 0; i < count; ++i) {
            RGBQUAD q;
            if (stream->Read(&q, core ? 3 : 4) != (core ? 3 : 4)) invalidBitmap();
            // A three-byte entry leaves this byte unfilled.
            q.rgbReserved = 0;
            colors.push_back(q);
        }
    }
    const bool topDown = height < 0;
    const int rows = topDown ? -height : height;
    // Rows end on a 4-byte boundary: 5 pixels of 24 bits take 15 bytes and are stored in 16. The
    // new DIB section uses the same rule, so whole rows can be copied.
    const std::size_t stride = static_cast<std::size_t>(((width * bitCount + 31) / 32) * 4);
    // The header's size comes from the file: a file that cannot hold its rows is refused before
    // memory is taken for them (a few bytes may otherwise ask for gigabytes).
    const std::uint64_t needed = static_cast<std::uint64_t>(stride) * static_cast<std::uint64_t>(rows);
    const std::int64_t pixels = start + static_cast<std::int64_t>(offBits);
    const std::int64_t size = stream->Size();
    // The first test comes before the subtraction, which would otherwise go negative and turn into
    // a huge unsigned number.
    if (pixels > size || needed > static_cast<std::uint64_t>(size - pixels)) invalidBitmap();
    std::vector<std::uint8_t> data(static_cast<std::size_t>(needed));
    // Jumps over whatever lies between the table and the pixels.
    stream->SetPosition(pixels);
    try {
        stream->ReadBuffer(data.data(), static_cast<std::int64_t>(data.size()));
    } catch (const EReadError&) {
        invalidBitmap();
    }
    // The old picture is given up only after the file has been read and checked, so a malformed
    // file leaves it in place.
    if (canvas_) canvas_->FreeContext();
    deleteHandle(handle_);
    width_ = height_ = 0;
    recreate(width, rows, format, colors.empty() ? nullptr : &colors);
    for (int y = 0; y < rows; ++y) {
        // File rows are bottom-up unless the height was negative: with 4 rows, picture row 0 is
        // file row 3.
        const int fileRow = topDown ? y : rows - 1 - y;
        std::memcpy(ScanLine(y), data.data() + static_cast<std::size_t>(fileRow) * stride, stride);
    }
    Changed();
}

void TBitmap::SaveToStream(TStream* stream) {
    std::vector<RGBQUAD> colors;
    if (handle_ && depth() <= 8) {
        colors.resize(static_cast<std::size_t>(1) << depth());
        colors.resize(GetDIBColorTable(memoryDc(), 0, static_cast<UINT>(colors.size()), colors.data()));
    }
    const std::size_t stride = static_cast<std::size_t>(((width_ * depth() + 31) / 32) * 4);
    // What stands between header and pixels: the three masks for 5-6-5, else the colour table,
    // which is empty for deeper formats.
    const std::size_t extra = pixelFormat_ == pf16bit ? 12 : colors.size() * sizeof(RGBQUAD);
    // With 256 colours this is 14 + 40 + 1024 = 1078.
    const DWORD offBits = static_cast<DWORD>(14 + sizeof(BITMAPINFOHEADER) + extra);
    const DWORD fileSize = static_cast<DWORD>(offBits + stride * static_cast<std::size_t>(height_));
    std::uint8_t fileHeader[14] = {'B', 'M'};
    std::memcpy(fileHeader + 2, &fileSize, 4);
    std::memcpy(fileHeader + 10, &offBits, 4);
    stream->WriteBuffer(fileHeader, 14);
    DibHeader h = makeHeader(width_, height_, pixelFormat_, colors);
    BITMAPINFOHEADER bih;
    std::memcpy(&bih, h.bytes.data(), sizeof(bih));
    bih.biSizeImage = static_cast<DWORD>(stride * static_cast<std::size_t>(height_));
    bih.biXPelsPerMeter = bih.biYPelsPerMeter = 3780;  // 96 dpi
    stream->WriteBuffer(&bih, sizeof(bih));
    stream->WriteBuffer(h.bytes.data() + sizeof(BITMAPINFOHEADER), static_cast<std::int64_t>(extra));
    // Written from the last row to the first, to match the positive height in the header,
    // whichever way the rows lie in memory.
    for (int y = height_ - 1; y >= 0; --y) stream->WriteBuffer(ScanLine(y), static_cast<std::int64_t>(stride));
}

// ---- TBitmapCanvas ----

TBitmapCanvas::~TBitmapCanvas() { FreeContext(); }

// Reached through RequireHandle at the first drawing. The bitmap replaced in the new context is
// remembered, because FreeContext must put it back before deleting the context.
void TBitmapCanvas::CreateHandle() {
    if (dc_) return;
    dc_ = CreateCompatibleDC(nullptr);
    if (bitmap_->handle_) oldBitmap_ = SelectObject(dc_, bitmap_->handle_);
    SetHandle(dc_);
}

// Undoes CreateHandle in reverse: tools out, bitmap out, then the context deleted. The bitmap
// calls this before it deletes or gives away its handle; a later drawing call builds a new
// context.
void TBitmapCanvas::FreeContext() {
    if (!dc_) return;
    SetHandle(nullptr);
    if (oldBitmap_) SelectObject(dc_, oldBitmap_);
    DeleteDC(dc_);
    dc_ = nullptr;
    oldBitmap_ = nullptr;
}

// ---- TIcon ----
//
// An .ico file: a directory (reserved 0, type 1, count) of 16-byte entries (width, height, colour
// count, reserved, planes, bit count, size, offset), each image an information header with twice
// the icon's height, its colour table, the colour rows and the 1-bit AND mask rows, bottom-up.

namespace {

[[noreturn]] void invalidIcon() { throw EInvalidGraphic("Icon image is not valid"); }


template <class T>
T readAt(const std::vector<std::uint8_t>& data, std::size_t offset) {
    // Checks the bounds at each read, so a truncated directory or a wild offset raises. The value
    // is copied out because file offsets need not be aligned for its type.
    if (offset + sizeof(T) > data.size()) invalidIcon();
    T value;
    std::memcpy(&value, data.data() + offset, sizeof(T));
    return value;
}

}  // namespace

TIcon::~TIcon() {
    if (handle_) DestroyIcon(handle_);
}

// Takes the icon over and destroys the previous one. The kept file bytes belong to the old icon
// and are cleared, so a caller that has bytes for the new one must store them after this call.
void TIcon::SetHandle(HICON icon) {
    if (icon == handle_) return;
    if (handle_) DestroyIcon(handle_);
    handle_ = icon;
    data_.clear();
    width_ = height_ = 0;
    ICONINFO info;
    if (icon && GetIconInfo(icon, &info)) {
        BITMAP bm;
        GetObject(info.hbmMask, sizeof(bm), &bm);
        width_ = bm.bmWidth;
        // A monochrome icon has no colour bitmap; its mask bitmap holds two masks one above the
        // other, so a height of 64 means an icon 32 high.
        height_ = info.hbmColor ? bm.bmHeight : bm.bmHeight / 2;
        // GetIconInfo hands out copies of the bitmaps, which the caller has to delete.
        DeleteObject(info.hbmMask);
        if (info.hbmColor) DeleteObject(info.hbmColor);
    }
    Changed();
}

// The caller must destroy the icon from now on. No change is reported.
HICON TIcon::ReleaseHandle() {
    HICON h = handle_;
    handle_ = nullptr;
    data_.clear();
    width_ = height_ = 0;
    return h;
}

void TIcon::Assign(TPersistent* source) {
    if (!source) {
        SetHandle(nullptr);
        return;
    }
    if (auto* icon = dynamic_cast<TIcon*>(source)) {
        if (icon == this) return;
        const std::vector<std::uint8_t> data = icon->data_;
        SetHandle(icon->handle_ ? CopyIcon(icon->handle_) : nullptr);
        // Must follow SetHandle, which clears data_. With the file bytes carried over, the copy
        // saves the same file, including the images not in use.
        data_ = data;
        return;
    }
    TPersistent::Assign(source);
}

void TIcon::LoadFromStream(TStream* stream) {
    // Takes the rest of the stream, however much follows the icon, and keeps it for saving.
    std::vector<std::uint8_t> data(static_cast<std::size_t>(stream->Size() - stream->Position()));
    if (!data.empty()) stream->ReadBuffer(data.data(), static_cast<std::int64_t>(data.size()));
    if (readAt<WORD>(data, 0) != 0 || readAt<WORD>(data, 2) != 1) invalidIcon();
    const WORD count = readAt<WORD>(data, 4);
    if (count == 0) invalidIcon();
    // The entry nearest the requested size, the deepest among equals.
    std::size_t best = 0;
    int bestScore = -1;
    for (WORD i = 0; i < count; ++i) {
        const std::size_t e = 6 + static_cast<std::size_t>(i) * 16;
        // A side of 256 does not fit in the byte and is stored as 0.
        const int w = readAt<BYTE>(data, e) ? readAt<BYTE>(data, e) : 256;
        const int h = readAt<BYTE>(data, e + 1) ? readAt<BYTE>(data, e + 1) : 256;
        const int bits = readAt<WORD>(data, e + 6);
        // One pixel of difference costs 100 points while depth adds at most 32 for usual images,
        // so depth only decides between equal sizes. For a requested 32x32, a 32x32 image of 8
        // bits scores 1000008, one of 32 bits 1000032, and a 48x48 one of 32 bits 996832.
        const int score = 1000000 - (std::abs(w - requestedWidth_) + std::abs(h - requestedHeight_)) * 100 + bits;
        if (score > bestScore) {
            bestScore = score;
            best = e;
        }
    }
    const std::size_t offset = readAt<DWORD>(data, best + 12);
    if (readAt<DWORD>(data, offset) != 40) invalidIcon();  // PNG images and other headers are not read here
    BITMAPINFOHEADER h = readAt<BITMAPINFOHEADER>(data, offset);
    // The stored height counts the colour rows and the mask rows together: 64 stands for an icon
    // 32 high.
    const int width = h.biWidth, height = h.biHeight / 2, bits = h.biBitCount;
    if (width <= 0 || height <= 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)) invalidIcon();
    // The header comes from the file: an image no bitmap can hold, or a colour table longer than
    // its depth allows, is refused before any size is worked out from them.
    if (width > maxBitmapSide || height > maxBitmapSide) invalidIcon();
    if (bits <= 8 && h.biClrUsed > (1u << bits)) invalidIcon();
    const int colors = bits <= 8 ? (h.biClrUsed ? static_cast<int>(h.biClrUsed) : 1 << bits) : 0;
    const std::size_t colorStride = static_cast<std::size_t>(((width * bits + 31) / 32) * 4);
    const std::size_t maskStride = static_cast<std::size_t>(((width + 31) / 32) * 4);
    const std::size_t pixels = offset + 40 + static_cast<std::size_t>(colors) * 4;
    const std::size_t mask = pixels + colorStride * static_cast<std::size_t>(height);
    // The mask is the last part, so this one comparison covers the colour table, the colour rows
    // and the mask rows copied below.
    if (mask + maskStride * static_cast<std::size_t>(height) > data.size()) invalidIcon();

    std::vector<std::uint8_t> infoBytes(40 + static_cast<std::size_t>(colors) * 4);
    // The DIB section is to hold the colour rows alone, so the header gets the single height. The
    // stored image size covered both parts and is set to 0, which is allowed for uncompressed
    // bitmaps.
    h.biHeight = height;
    h.biSizeImage = 0;
    std::memcpy(infoBytes.data(), &h, 40);
    std::memcpy(infoBytes.data() + 40, data.data() + offset + 40, static_cast<std::size_t>(colors) * 4);
    void* colorBits = nullptr;
    HBITMAP color = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(infoBytes.data()), DIB_RGB_COLORS, &colorBits,
                                     nullptr, 0);
    if (!color) invalidIcon();
    // One block suffices: file and DIB section are both bottom-up with the same row padding.
    std::memcpy(colorBits, data.data() + pixels, colorStride * static_cast<std::size_t>(height));
    // The mask as a device bitmap: top-down rows padded to 16 bits.
    const std::size_t wordStride = static_cast<std::size_t>(((width + 15) / 16) * 2);
    std::vector<std::uint8_t> maskBits(wordStride * static_cast<std::size_t>(height));
    // Turns the rows over and narrows their padding: at a width of 48 the file uses 8 bytes a row
    // and the device bitmap 6.
    for (int y = 0; y < height; ++y)
        std::memcpy(maskBits.data() + static_cast<std::size_t>(y) * wordStride,
                    data.data() + mask + static_cast<std::size_t>(height - 1 - y) * maskStride, wordStride);
    HBITMAP maskBitmap = CreateBitmap(width, height, 1, 1, maskBits.data());
    ICONINFO info;
    info.hbmMask = maskBitmap;
    info.hbmColor = color;
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect makes its own copies, so both bitmaps are deleted whether or not it
    // succeeded.
    DeleteObject(maskBitmap);
    DeleteObject(color);
    if (!icon) invalidIcon();
    // The former icon survives until here. SetHandle clears data_, so the bytes are stored after
    // it.
    SetHandle(icon);
    data_ = std::move(data);
}

void TIcon::SaveToStream(TStream* stream) {
    // An icon that came from a file is written back byte for byte. One that came from a handle is
    // rebuilt below as a file with a single 32-bit image; without a handle nothing is written.
    if (!data_.empty()) {
        stream->WriteBuffer(data_.data(), static_cast<std::int64_t>(data_.size()));
        return;
    }
    if (!handle_) return;
    ICONINFO info;
    if (!GetIconInfo(handle_, &info)) return;
    const int w = width_, h = height_;
    std::vector<std::uint32_t> colorRows(static_cast<std::size_t>(w) * h, 0);
    BITMAPINFO bi{};
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = h;  // bottom-up, as the file stores it
    bi.bmiHeader.biBitCount = 32;
    if (info.hbmColor) GetDIBits(nullptr, info.hbmColor, 0, static_cast<UINT>(h), colorRows.data(), &bi, DIB_RGB_COLORS);
    const std::size_t maskStride = static_cast<std::size_t>(((w + 31) / 32) * 4);
    std::vector<std::uint8_t> maskRows(maskStride * static_cast<std::size_t>(h), 0);
    // GetDIBits also delivers the two colours of a 1-bit bitmap, so the header needs room for both
    // entries behind it.
    std::vector<std::uint8_t> buf(sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD));
    auto* mbi = reinterpret_cast<BITMAPINFO*>(buf.data());
    mbi->bmiHeader = BITMAPINFOHEADER{};
    mbi->bmiHeader.biWidth = w;
    mbi->bmiHeader.biHeight = h;
    mbi->bmiHeader.biBitCount = 1;
    GetDIBits(nullptr, info.hbmMask, 0, static_cast<UINT>(h), maskRows.data(), mbi, DIB_RGB_COLORS);
    DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    // For a 32x32 icon: 40 + 4096 + 128 = 4264 bytes.
    const DWORD imageSize = static_cast<DWORD>(40 + colorRows.size() * 4 + maskRows.size());
    std::uint8_t dir[6 + 16] = {0, 0, 1, 0, 1, 0};
    dir[6] = static_cast<std::uint8_t>(w >= 256 ? 0 : w);
    dir[7] = static_cast<std::uint8_t>(h >= 256 ? 0 : h);
    const WORD planes = 1, bitCount = 32;
    // The image follows the 6-byte directory header and its one 16-byte entry directly, at offset
    // 22.
    const DWORD offset = sizeof(dir);
    std::memcpy(dir + 10, &planes, 2);
    std::memcpy(dir + 12, &bitCount, 2);
    std::memcpy(dir + 14, &imageSize, 4);
    std::memcpy(dir + 18, &offset, 4);
    stream->WriteBuffer(dir, sizeof(dir));
    BITMAPINFOHEADER bih;
    bih.biWidth = w;
    // Doubled to count the mask rows, as LoadFromStream expects when it halves it.
    bih.biHeight = 2 * h;
    bih.biBitCount = 32;
    stream->WriteBuffer(&bih, sizeof(bih));
    stream->WriteBuffer(colorRows.data(), static_cast<std::int64_t>(colorRows.size() * 4));
    stream->WriteBuffer(maskRows.data(), static_cast<std::int64_t>(maskRows.size()));
}

// Stretches the icon to the rectangle, using its mask so that the background shows through. The
// canvas's copy mode has no effect here.
void TIcon::Draw(TCanvas* canvas, const TRect& r) {
    if (!handle_ || !canvas) return;
    DrawIconEx(canvas->Handle(), r.Left, r.Top, handle_, r.Width(), r.Height(), 0, nullptr, DI_NORMAL);
}
