#include "platform/vcl/Graphics.h"

#include <cmath>
#include <cstdio>

COLORREF ColorToRGB(TColor color) {
    if (color < 0) return GetSysColor(color & 0xFF);
    return static_cast<COLORREF>(color);
}

void TFont::SetName(const String& name) {
    if (name == name_) return;
    name_ = name;
    Changed();
}

void TFont::SetSize(int size) {
    if (size == size_) return;
    size_ = size;
    Changed();
}

int TFont::Height() const { return -static_cast<int>(std::lround(size_ * 96.0 / 72.0)); }

void TFont::SetHeight(int height) { SetSize(static_cast<int>(std::lround(-height * 72.0 / 96.0))); }

void TFont::SetColor(TColor color) {
    if (color == color_) return;
    color_ = color;
    Changed();
}

void TFont::SetStyle(TFontStyles style) {
    if (style == style_) return;
    style_ = style;
    Changed();
}

void TFont::Assign(TPersistent* source) {
    if (auto* other = dynamic_cast<TFont*>(source)) {
        name_ = other->name_;
        size_ = other->size_;
        color_ = other->color_;
        style_ = other->style_;
        Changed();
        return;
    }
    TPersistent::Assign(source);
}

LOGFONT TFont::logFont() const {
    LOGFONT font;
    font.lfHeight = Height();
    font.lfWeight = style_.Contains(fsBold) ? 700 : 400;
    font.lfItalic = style_.Contains(fsItalic) ? 1 : 0;
    font.lfUnderline = style_.Contains(fsUnderline) ? 1 : 0;
    font.lfStrikeOut = style_.Contains(fsStrikeOut) ? 1 : 0;
    std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", name_.c_str());
    return font;
}

TBrush::~TBrush() { dropHandle(); }

void TBrush::dropHandle() {
    if (handle_) DeleteObject(handle_);
    handle_ = nullptr;
}

void TBrush::SetColor(TColor color) {
    if (color == color_) return;
    color_ = color;
    dropHandle();
    Changed();
}

void TBrush::SetStyle(TBrushStyle style) {
    if (style == style_) return;
    style_ = style;
    dropHandle();
    Changed();
}

HBRUSH TBrush::Handle() {
    if (!handle_) {
        if (style_ == bsClear) return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
        handle_ = CreateSolidBrush(ColorToRGB(color_));
    }
    return handle_;
}

void TBrush::Assign(TPersistent* source) {
    if (auto* other = dynamic_cast<TBrush*>(source)) {
        color_ = other->color_;
        style_ = other->style_;
        dropHandle();
        Changed();
        return;
    }
    TPersistent::Assign(source);
}

TPen::~TPen() { dropHandle(); }

void TPen::dropHandle() {
    if (handle_) DeleteObject(handle_);
    handle_ = nullptr;
}

void TPen::SetColor(TColor color) {
    if (color == color_) return;
    color_ = color;
    dropHandle();
    Changed();
}

void TPen::SetWidth(int width) {
    if (width == width_) return;
    width_ = width;
    dropHandle();
    Changed();
}

void TPen::SetStyle(TPenStyle style) {
    if (style == style_) return;
    style_ = style;
    dropHandle();
    Changed();
}

HPEN TPen::Handle() {
    if (!handle_) handle_ = CreatePen(static_cast<int>(style_), width_, ColorToRGB(color_));
    return handle_;
}

TCanvas::TCanvas() = default;
TCanvas::~TCanvas() = default;

void TCanvas::SetHandle(HDC dc) { handle_ = dc; }

TRect TCanvas::ClipRect() {
    TRect box;
    if (handle_) GetClipBox(handle_, &box);
    return box;
}

void TCanvas::FillRect(const TRect& rect) {
    if (!handle_) return;
    ::FillRect(handle_, &rect, brush_.Handle());
}

void TCanvas::FrameRect(const TRect& rect) {
    if (!handle_) return;
    ::FrameRect(handle_, &rect, brush_.Handle());
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
    if (!handle_) return;
    HGDIOBJ oldPen = SelectObject(handle_, pen_.Handle());
    HGDIOBJ oldBrush = SelectObject(handle_, brush_.Handle());
    ::Rectangle(handle_, left, top, right, bottom);
    SelectObject(handle_, oldPen);
    SelectObject(handle_, oldBrush);
}

void TCanvas::MoveTo(int x, int y) {
    if (handle_) MoveToEx(handle_, x, y, nullptr);
}

void TCanvas::LineTo(int x, int y) {
    if (!handle_) return;
    HGDIOBJ oldPen = SelectObject(handle_, pen_.Handle());
    ::LineTo(handle_, x, y);
    SelectObject(handle_, oldPen);
}

COLORREF TCanvas::Pixel(int x, int y) { return handle_ ? GetPixel(handle_, x, y) : CLR_INVALID; }

void TCanvas::SetPixel(int x, int y, TColor color) {
    if (handle_) ::SetPixel(handle_, x, y, ColorToRGB(color));
}

void TCanvas::Lock() { lock_.lock(); }
void TCanvas::Unlock() { lock_.unlock(); }
