// Measuring, placing and scrolling the tabs, and the geometry the paint and the mouse use.

#include <algorithm>
#include <cstdlib>

#include "components/WcTabs.h"

namespace {

// The line with its first "&" removed (unless it ends the line): "&&" counts as one "&".
String withoutFirstPrefix(const String& line) {
    const auto at = line.find('&');
    if (at == String::npos || at + 1 >= line.size()) return line;
    return line.substr(0, at) + line.substr(at + 1);
}

// With accelerators hidden every single "&" goes and "&&" becomes "&"; the last character stays.
String withoutPrefixes(const String& text) {
    // The two-character test needs i + 1 inside the text, which is why a trailing "&" is copied as
    // it is. For example "&Save && E&xit" becomes "Save & Exit".
    String out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            if (text[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

// Only the pair "\r\n" breaks a line; a lone "\r" or "\n" stays inside its line. Empty text gives
// no lines at all, while a trailing "\r\n" gives an empty last line, so "a\r\n" yields "a" and "".
std::vector<String> splitLines(const String& text) {
    std::vector<String> lines;
    if (text.empty()) return lines;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find("\r\n", start);
        if (end == String::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
}

} // namespace

// Once a window exists its real client area counts; before that the stored width stands in, so the
// layout can be computed without a handle.
int TWcCustomTabControl::clientWidth() {
    if (HandleAllocated()) {
        RECT r;
        GetClientRect(handle_, &r);
        return r.Right - r.Left;
    }
    return width_;
}

int TWcCustomTabControl::clientHeight() {
    if (HandleAllocated()) {
        RECT r;
        GetClientRect(handle_, &r);
        return r.Bottom - r.Top;
    }
    return height_;
}

// The number of pixels neighbouring tabs share along the bar, where x is the tab's thickness.
// Slanted styles share their sloping sides, so the value grows with x; the others use the fixed
// setting. placeTabs and computeRows advance by length - overlap + 1, so square corners with
// tabOverlap_ 0 give 1 here and the next tab starts exactly on the previous Right.
int TWcCustomTabControl::overlap(int x) const {
    switch (tabStyle_) {
    case tsSingleSlant:
    case tsBackSlant: return x / 2;
    case tsDoubleSlant: return x;
    case tsSquareCorners: return tabOverlap_ + 1;
    default: return tabOverlap_;
    }
}

// ---- fonts and text ------------------------------------------------------------------------------

void TWcCustomTabControl::SelectTabFont(bool bold) {
    // Escapement is in tenths of a degree, counterclockwise: 900 makes the text read upwards and
    // 2700 downwards, the latter for a bar on the right.
    int escapement = 0;
    if (textOrientation_ == orVertical) escapement = tabOrientation_ == toRight ? 2700 : 900;
    LOGFONT lf{};
    lf.lfHeight = workFont_.Height();
    lf.lfEscapement = escapement;
    lf.lfWeight = bold ? 700 : 400;
    lf.lfItalic = workFont_.Style().Contains(fsItalic) ? 1 : 0;
    lf.lfUnderline = workFont_.Style().Contains(fsUnderline) ? 1 : 0;
    lf.lfStrikeOut = workFont_.Style().Contains(fsStrikeOut) ? 1 : 0;
    lf.lfCharSet = workFont_.Charset();
    const String& face = workFont_.Name();
    // lf was zeroed above and at most one less than the array's size is copied, so a face name too
    // long for the field is cut but still ends in a zero.
    std::copy_n(face.c_str(), std::min<std::size_t>(face.size() + 1, sizeof(lf.lfFaceName) - 1), lf.lfFaceName);
    // The outermost call picks the bitmap's device context. Nested calls stay on the context
    // already in use, so that the saved states unwind on the context they were taken from.
    HDC dc = fontStack_.empty() ? bitmap_.Canvas()->Handle() : fontDc_;
    // The saved state is what brings the previous font back in RestoreTabFont. A failure throws
    // before a font is created or anything is pushed, which keeps the two stacks the same height.
    const int saved = SaveDC(dc);
    if (saved == 0) throw EWcTabControlError("Error saving device context");
    HFONT font = CreateFontIndirect(&lf);
    savedDcs_.push_back(saved);
    fontStack_.push_back(font);
    fontDc_ = dc;
    SelectObject(dc, font);
}

// Undoes the latest SelectTabFont; with nothing selected it does nothing. RestoreDC has to come
// before DeleteObject, because a font cannot be deleted properly while it is still selected into a
// device context.
void TWcCustomTabControl::RestoreTabFont() {
    if (fontStack_.empty()) return;
    RestoreDC(fontDc_, savedDcs_.back());
    savedDcs_.pop_back();
    DeleteObject(fontStack_.back());
    fontStack_.pop_back();
}

// Measures with the font currently selected, so callers wrap it in SelectTabFont and
// RestoreTabFont. Lines stack downwards for horizontal text and sideways for vertical text: lines
// of 40x13 and 60x13 give 60x26 horizontally and 26x60 vertically.
TSize TWcCustomTabControl::MeasureText(const String& text, bool horizontal) {
    TSize total{0, 0};
    HDC dc = fontStack_.empty() ? bitmap_.Canvas()->Handle() : fontDc_;
    const bool acceleratorsHidden = (UIState() & 0x2) != 0;  // UISF_HIDEACCEL
    for (const String& raw : splitLines(acceleratorsHidden ? withoutPrefixes(text) : text)) {
        const String line = withoutFirstPrefix(raw);
        SIZE size{0, 0};
        // A line that cannot be measured counts as zero instead of leaving an undefined size.
        if (!GetTextExtentPoint32(dc, line.c_str(), static_cast<int>(line.size()), &size)) size = SIZE{0, 0};
        // GetTextExtentPoint32 ignores the escapement and reports the line as if it ran
        // horizontally, so width and height are swapped for vertical text.
        if (!horizontal) std::swap(size.cx, size.cy);
        if (horizontal) {
            total.cx = std::max<int>(total.cx, size.cx);
            total.cy += size.cy;
        } else {
            total.cx += size.cx;
            total.cy = std::max<int>(total.cy, size.cy);
        }
    }
    return total;
}

// ---- sizes ---------------------------------------------------------------------------------------

TSize TWcCustomTabControl::minimumSize() {
    // The smallest content a tab may have, so that a tab without caption or image keeps a usable
    // size. The letters give the length along the text; the font height gives the other dimension
    // and is made positive because Windows font heights may be negative.
    const bool horizontalText = textOrientation_ == orHorizontal;
    SelectTabFont(boldCurrentTab_);
    const TSize extent = MeasureText(roundOrSquare() ? "AAA" : "A", horizontalText);
    RestoreTabFont();
    const int fontHeight = std::abs(workFont_.Height());
    return horizontalText ? TSize{extent.cx, fontHeight} : TSize{fontHeight, extent.cy};
}

// The space that image, caption and close button need, before the tab style adds its borders in
// tabSizeFromContent. A hidden or fixed size is not considered here except for the minimum.
TSize TWcCustomTabControl::contentSize(int index, bool withMinimum) {
    const TWcTabData* tab = tabs_.Items(index);
    TSize image{0, 0};
    // Without an image list, or with index -1, the image counts as 0x0.
    if (images_ && tab->ImageIndex != -1) image = TSize{images_->Width(), images_->Height()};
    TSize text{0, 0};
    if (!tab->Caption.empty()) {
        // With boldCurrentTab_ set, each caption is measured in bold whether or not its tab is
        // selected, so the sizes do not depend on the selection.
        SelectTabFont(boldCurrentTab_);
        text = MeasureText(tab->Caption, textOrientation_ == orHorizontal);
        RestoreTabFont();
    }
    TSize size;
    // With a 16x16 image, a 50x13 caption and a margin of 4, left or right gives 70x16, top or
    // bottom 50x33, behind the text 50x16 and stretched 50x13. A stretched image adapts to the
    // text and so adds nothing.
    switch (imagePosition_) {
    case ipLeft:
    case ipRight: size = TSize{imageMargin_ + image.cx + text.cx, std::max(image.cy, text.cy)}; break;
    case ipTop:
    case ipBottom: size = TSize{std::max(image.cx, text.cx), imageMargin_ + image.cy + text.cy}; break;
    case ipBack: size = TSize{std::max(image.cx, text.cx), std::max(image.cy, text.cy)}; break;
    case ipStretch: size = text; break;
    }
    // The minimum applies only to a dimension that is left automatic; a fixed tabWidth_ or
    // tabHeight_ replaces the computed value later.
    if (withMinimum) {
        const TSize minimum = minimumSize();
        if (tabWidth_ == 0) size.cx = std::max(size.cx, minimum.cx);
        if (tabHeight_ == 0) size.cy = std::max(size.cy, minimum.cy);
    }
    // The room for the close button is added to every measured tab, not just the active one, so
    // lengths stay the same when the selection moves. It is added along the bar, and only when the
    // text runs that way too.
    if (showCloseButtonOnActiveTab_) {
        if (textOrientation_ == orHorizontal && horizontalBar()) size.cx += 20;
        if (textOrientation_ == orVertical && !horizontalBar()) size.cy += 20;
    }
    return size;
}

// Adds the borders and slopes of the tab style to the content. Content of 50x13 on a horizontal
// bar with automatic sizes gives 56x19 with square corners. With a single slant, overlap(19) is 9,
// so the result is 2 * 9 + 50 + 6 = 74 by 19.
TSize TWcCustomTabControl::tabSizeFromContent(TSize content) {
    const int w = content.cx;
    const int h = content.cy;
    const int c = cutCornerSize_;
    const bool horizontal = horizontalBar();
    TSize size;
    switch (tabStyle_) {
    case tsSingleSlant:
    case tsBackSlant:
        size = horizontal ? TSize{2 * overlap(h + 6) + w + 6 + tabHeight_ / 2, h + 6}
                          : TSize{w + 6, 2 * overlap(w + 6) + h + 6 + tabHeight_ / 2};
        break;
    case tsDoubleSlant:
        size = horizontal ? TSize{2 * overlap(h + 2) + w + 6 + tabHeight_, h + 6}
                          : TSize{w + 6, 2 * overlap(w + 2) + h + 6 + tabHeight_};
        break;
    case tsCutCorner:
        if (textOrientation_ == orHorizontal)
            size = horizontal ? TSize{w + 2 * c + 8, h + 7} : TSize{w + c + 7, h + 10};
        else
            size = horizontal ? TSize{w + 10, h + c + 7} : TSize{w + 7, h + 2 * c + 8};
        break;
    case tsRoundCorners:
    case tsSquareCorners: size = TSize{w + 6, h + 6}; break;
    }
    // Fixed sizes come last and override whatever the style worked out, each dimension on its own.
    if (tabWidth_ > 0) size.cx = tabWidth_;
    if (tabHeight_ > 0) size.cy = tabHeight_;
    return size;
}

// The size of a bar button along the bar, starting from the line height of the plain font. It
// reads fixedDimension_, so CalculateLayout must have set that first. With text along the bar and
// a fixed thickness the button grows with the tabs: a line height of 13 gives 17, but 22 when
// fixedDimension_ is 24.
int TWcCustomTabControl::ButtonLength() {
    const bool horizontalText = textOrientation_ == orHorizontal;
    SelectTabFont(false);
    const int a = MeasureText("A", true).cy + (horizontalText ? 4 : 2);
    RestoreTabFont();
    const bool raise = horizontalBar() ? (horizontalText && tabHeight_ >= 1) : (!horizontalText && tabWidth_ >= 1);
    return raise ? std::max(a, fixedDimension_ - 2) : a;
}

// The size of a bar button across the bar. Where the tab thickness is automatic or small, the
// button is held to fixedDimension_ - 2 so that it does not stick out of the row; otherwise it
// grows to fill the row.
int TWcCustomTabControl::ButtonThickness() {
    const bool horizontalText = textOrientation_ == orHorizontal;
    SelectTabFont(false);
    const int a = MeasureText("A", true).cy + (horizontalText ? 4 : 2);
    RestoreTabFont();
    const bool smaller = horizontalBar() ? (!horizontalText || tabHeight_ < a) : (horizontalText || tabWidth_ < a);
    return smaller ? std::min(a, fixedDimension_ - 2) : std::max(a, fixedDimension_ - 2);
}

// ---- geometry ------------------------------------------------------------------------------------

int TWcCustomTabControl::GetTabBarThickness() {
    // Without a card the bar takes up the whole control, whatever the number of rows.
    if (!cardVisible_) return horizontalBar() ? height_ - 1 : width_ - 1;
    // Round and square tabs get three extra pixels at the outer edge, because GetRawTabRect lets
    // the selected tab rise by two. Example: thickness 19, row overlap 2 and three rows give 3 +
    // 19 + 17 * 2 = 56.
    const int extra = roundOrSquare() ? 3 : 0;
    return extra + fixedDimension_ + (fixedDimension_ - rowOverlap_) * (rowCount_ - 1);
}

TRect TWcCustomTabControl::GetTabBarRect() {
    const int a = GetTabBarThickness();
    const int w = width_;
    const int h = height_;
    switch (tabOrientation_) {
    // Right and bottom values here are the last pixel, not one past it. With a shadow the bar ends
    // two pixels earlier, matching the two pixels GetDisplayRect takes off on that side.
    case toTop: return TRect{0, 0, showShadow_ && tabSequence_ == tsStandard ? w - 3 : w - 1, a};
    case toLeft: return TRect{0, 0, a, h - 1};
    case toBottom: return TRect{0, h - 1 - a, w - 1, h - 1};
    case toRight: return TRect{w - 1 - a, 0, w - 1, h - 1};
    }
    return TRect{};
}

int TWcCustomTabControl::GetTabBarLength() {
    const TRect bar = GetTabBarRect();
    return horizontalBar() ? bar.Right - bar.Left : bar.Bottom - bar.Top;
}

// The card of one row in a stack of cards; row 0 is the front one and the basis of the display
// rectangle.
TRect TWcCustomTabControl::GetCardRect(int row) {
    const int right = clientWidth() - 1;
    const int bottom = clientHeight() - 1;
    if (!cardVisible_) {
        // Without a card the rectangle reaches three pixels past the client area on the sides away
        // from the bar, so its edges there fall outside the window.
        TRect r{-3, -3, right + 3, bottom + 3};
        const int a = GetTabBarThickness();
        switch (tabOrientation_) {
        case toTop: r.Top = a; break;
        case toLeft: r.Left = a; break;
        case toBottom: r.Bottom = bottom - a; break;
        case toRight: r.Right = right - a; break;
        }
        return r;
    }
    // With no tabs there is no bar to leave room for, so the card covers the whole client area.
    if (tabs_.Count() == 0) return TRect{0, 0, right, bottom};
    const int step = fixedDimension_ - rowOverlap_;
    // A card in a higher row moves one step towards the bar's outer edge on both sides: d shrinks
    // by as much as e grows, so the cards are equally deep. With a bar of 56 and a step of 17, row
    // 1 has d = 39 and e = 17.
    const int d = GetTabBarThickness() - row * step;
    const int e = row * step;
    // g indents the end where the tabs start and f the opposite end. Their sum is the same for
    // each row, so the cards are equally long: with three rows and an indent of 5, row 0 has 0 and
    // 10, row 1 has 5 and 5.
    const int g = row * rowIndent_;
    const int f = (rowCount_ - row - 1) * rowIndent_;
    const bool standard = tabSequence_ == tsStandard;
    TRect r;
    switch (tabOrientation_) {
    case toTop: r = standard ? TRect{g, d, right - f, bottom - e} : TRect{f, d, right - g, bottom - e}; break;
    case toLeft: r = standard ? TRect{d, f, right - e, bottom - g} : TRect{d, g, right - e, bottom - f}; break;
    case toBottom: r = standard ? TRect{g, e, right - f, bottom - d} : TRect{f, e, right - g, bottom - d}; break;
    case toRight: r = standard ? TRect{e, g, right - d, bottom - f} : TRect{e, f, right - d, bottom - g}; break;
    }
    // A control too small for its bar would give an inverted rectangle; callers get an empty one
    // instead.
    if (r.Right < r.Left || r.Bottom < r.Top) return TRect{0, 0, 0, 0};
    return r;
}

TRect TWcCustomTabControl::GetDisplayRect() {
    // CalculateLayout clears layoutDirty_ before it calls this method in turn, so the two do not
    // recurse.
    if (layoutDirty_) CalculateLayout();
    // With no card there is no place for child controls, so they get a one-pixel rectangle outside
    // the client area.
    if (!cardVisible_) return TRect{-2, -2, -1, -1};
    TRect r = GetCardRect(0);
    // GetCardRect gives the last pixel on the right and bottom, while alignment needs one past it.
    // For a client width of 200 the card's Right is 199: left alone it keeps children off the
    // frame in the last column, and adding one lets them cover that column.
    if (showCardFrame_) {
        if (showFullFrame_) {
            r.Left += 1;
            r.Top += 1;
            if (tabOrientation_ == toTop && tabSequence_ == tsStandard && showShadow_) {
                r.Right -= 2;
                r.Bottom -= 2;
            }
        } else {
            if (tabOrientation_ == toTop) r.Top += 1;
            r.Right += 1;
            r.Bottom += 1;
        }
    } else {
        if (!showFullFrame_) {
            if (tabOrientation_ == toLeft) r.Left -= 1;
            if (tabOrientation_ == toBottom) r.Bottom += 1;
            if (tabOrientation_ == toRight) r.Right += 1;
        }
        r.Right += 1;
        r.Bottom += 1;
    }
    return r;
}

void TWcCustomTabControl::AdjustClientRect(TRect& rect) { rect = GetDisplayRect(); }

void TWcCustomTabControl::AlignControls(TControl* control, TRect& rect) {
    // The incoming rectangle is replaced by the display rectangle. It is stored before the
    // children are aligned, because CalculateLayout compares against the stored one to decide
    // whether a new alignment is needed.
    PlaceBarButtons();
    rect = GetDisplayRect();
    lastDisplayRect_ = rect;
    TCustomControl::AlignControls(control, rect);
    if (OnAlignControls) OnAlignControls(this);
}

// The position along the bar that counts as the scrolled origin, taken from firstTab_; an index
// out of range means no scrolling. For round and square tabs two more pixels stay free for the
// widened selected tab: with a margin of 4 and a first tab at Left 4 the offset is -2, which draws
// the tab at 6. In reverse order the origin lies beyond the first tab's Right.
int TWcCustomTabControl::GetScrollOffset() {
    if (firstTab_ < 0 || firstTab_ >= tabs_.Count()) return 0;
    const int c = roundOrSquare() ? 2 : 0;
    const TRect& r = tabs_.Items(firstTab_)->RawRect;
    return tabSequence_ == tsStandard ? r.Left - c - margin_ : c + margin_ + r.Right;
}

// Turns bar coordinates into client coordinates. X runs along the bar in tab order space and Y
// goes from the bar's outer edge towards the card, on each of the four sides. On the left side X
// is flipped, so standard order starts at the bottom and runs upwards.
TPoint TWcCustomTabControl::LocalToClient(const TPoint& p) {
    const TRect b = GetTabBarRect();
    const int s = GetScrollOffset();
    const bool standard = tabSequence_ == tsStandard;
    switch (tabOrientation_) {
    case toTop: return TPoint{(standard ? b.Left : b.Right) + p.X - s, b.Top + p.Y};
    case toLeft: return TPoint{b.Left + p.Y, (standard ? b.Bottom : b.Top) + s - p.X};
    case toBottom: return TPoint{(standard ? b.Left : b.Right) + p.X - s, b.Bottom - p.Y};
    case toRight: return TPoint{b.Right - p.Y, (standard ? b.Top : b.Bottom) + p.X - s};
    }
    return p;
}

// RawRect is stored without the row indent and without the growth of the selected tab. Both are
// added here on a copy, so a new selection does not need the stored rectangle changed.
TRect TWcCustomTabControl::GetRawTabRect(int index) {
    const TWcTabData* tab = tabs_.Items(index);
    TRect r = tab->RawRect;
    if (tab->Row > 0) {
        const int shift = rowIndent_ * tab->Row * (tabSequence_ == tsStandard ? 1 : -1);
        r.Left += shift;
        r.Right += shift;
    }
    // The selected tab covers two pixels of its neighbours on either side and rises two towards
    // the outer edge; the extra pixels in GetTabBarThickness make room for that.
    if (roundOrSquare() && index == tabIndex_) {
        r.Left -= 2;
        r.Right += 2;
        r.Top -= 2;
    }
    return r;
}

TRect TWcCustomTabControl::GetTabRect(int index) {
    // Mapping may mirror an axis, as on the bottom and left sides, so the two mapped corners are
    // sorted to keep Left below Right and Top below Bottom.
    const TRect raw = GetRawTabRect(index);
    const TPoint a = LocalToClient(TPoint{raw.Left, raw.Top});
    const TPoint b = LocalToClient(TPoint{raw.Right, raw.Bottom});
    return TRect{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

int TWcCustomTabControl::FirstVisibleTab() const {
    // Visible here means the tab's own flag; a tab scrolled out of view still counts. The result
    // is -1 when no tab has the flag set.
    for (int i = 0; i < tabs_.Count(); ++i)
        if (tabs_.Items(i)->Visible) return i;
    return -1;
}

int TWcCustomTabControl::LastVisibleTab() const {
    for (int i = tabs_.Count() - 1; i >= 0; --i)
        if (tabs_.Items(i)->Visible) return i;
    return -1;
}

// Tells whether a tab is wholly inside the scrolled part of the bar. The answer depends on
// firstTab_ through GetScrollOffset, so callers change firstTab_ and ask again. Hidden tabs and
// bad indexes, including -1, give false.
bool TWcCustomTabControl::IsTabShown(int index) {
    if (index < 0 || index >= tabs_.Count() || !tabs_.Items(index)->Visible) return false;
    if (!scrollNeeded_) return true;
    // What is left of the bar after the two scroll buttons, the margins and the optional close and
    // menu buttons.
    int room = GetTabBarLength() - 2 * ButtonLength() - 2 * margin_;
    if (showCloseButton_) room -= ButtonLength() + 2;
    if (showMenuButton_) room -= ButtonLength() + 2;
    const int s = GetScrollOffset();
    const TRect& r = tabs_.Items(index)->RawRect;
    if (tabSequence_ == tsStandard) return r.Left >= s && r.Right - s <= room;
    return s >= r.Right && s - r.Left <= room;
}

// Moves the first tab by one position, passing over those that cannot be shown. Scrolling stops as
// soon as the visible tab at the far end is fully in view, and OnScrolledTabs is raised even if
// nothing moved.
void TWcCustomTabControl::ScrollTabs(bool forward) {
    const int count = tabs_.Count();
    if (forward) {
        if (firstTab_ < count - 1 && !IsTabShown(LastVisibleTab())) {
            const int old = firstTab_;
            while (firstTab_ < count - 1) {
                ++firstTab_;
                if (IsTabShown(firstTab_)) break;
            }
            // If no tab further on can be shown, for instance because the rest are hidden or too
            // long, the old position is put back.
            if (!IsTabShown(firstTab_)) firstTab_ = old;
            InvalidateTabs();
        }
    } else if (firstTab_ > 0 && !IsTabShown(FirstVisibleTab())) {
        const int old = firstTab_;
        while (firstTab_ > 0) {
            --firstTab_;
            if (IsTabShown(firstTab_)) break;
        }
        if (!IsTabShown(firstTab_)) firstTab_ = old;
        InvalidateTabs();
    }
    if (scroller_) scroller_->Invalidate();
    if (OnScrolledTabs) OnScrolledTabs(this);
}

// ---- the layout pass -----------------------------------------------------------------------------

void TWcCustomTabControl::computeRows(const std::vector<int>& lengths, int available) {
    if (!multiLine_) {
        rowCount_ = 1;
        return;
    }
    // Simulates the wrapping to find the row count. candidate is the number of rows assumed and
    // used the number filled in this pass. Example with margin 0, 100 pixels, indent 10, overlap 1
    // and three tabs of 40: the third would end at 120, so two rows are tried with 90 pixels. The
    // first two tabs fit in row one, the third in row two, and the result is 2.
    const int m = margin_;
    const int ovFd = overlap(fixedDimension_);
    const int last = LastVisibleTab();
    int avail = available;
    int used = 1;
    int candidate = 1;
    int p = m;
    int i = 0;
    const int count = tabs_.Count();
    while (i < count) {
        if (!tabs_.Items(i)->Visible) {
            ++i;
            continue;
        }
        const int len = std::min(lengths[static_cast<std::size_t>(i)], avail);
        if (p + len < avail) {
            p += len - ovFd + 1;
            ++i;
            continue;
        }
        // A row is still free. A tab that failed at the very start of a row is too long for any
        // row and takes this one alone, so it is passed; otherwise the same tab is tried again in
        // the next row.
        if (used < candidate) {
            ++used;
            if (p == m) ++i;
        } else if (p > m || (p == m && i != last)) {
            // One more row means one more indent, which shortens each row. Earlier breaks may no
            // longer hold, so the pass starts again with the first tab.
            ++candidate;
            avail -= rowIndent_;
            used = 1;
            i = 0;
        } else {
            // The last tab, alone in the last row, needs no further row even if it fills it.
            ++i;
        }
        p = m;
    }
    rowCount_ = used;
}

void TWcCustomTabControl::placeTabs(const std::vector<int>& lengths) {
    // Gives each visible tab its row and its rectangle in bar coordinates. Standard order works
    // upwards from the margin; reverse order works downwards from minus the margin and is shifted
    // at the end. It relies on rowCount_ from computeRows.
    const int bar = GetTabBarThickness();
    const int m = margin_;
    const int ovFd = overlap(fixedDimension_);
    const int avail = multiLine_ ? GetTabBarLength() - 2 * m - (rowCount_ - 1) * rowIndent_
                                 : GetTabBarLength() - 2 * m - (showCloseButton_ ? ButtonLength() + 2 : 0) -
                                       (showMenuButton_ ? ButtonLength() + 2 : 0) - (2 * ButtonLength() + 2);
    const bool standard = tabSequence_ == tsStandard;
    int row = 0;
    int p = standard ? m : -m;
    // Row 0 lies next to the card and higher rows nearer the outer edge. With a bar of 56, a
    // thickness of 19 and a row overlap of 2 the tops are 37, 20 and 3.
    auto rowTop = [&](int r) { return bar - fixedDimension_ - r * (fixedDimension_ - rowOverlap_); };
    auto place = [&](TWcTabData* tab, int left, int right) {
        tab->RawRect = TRect{left, rowTop(row), right, rowTop(row) + fixedDimension_};
        tab->Row = row;
    };
    for (int i = 0; i < tabs_.Count(); ++i) {
        TWcTabData* tab = tabs_.Items(i);
        if (!tab->Visible) continue;
        const int len = lengths[static_cast<std::size_t>(i)];
        while (true) {
            const bool wraps = multiLine_ && (standard ? p + len >= avail : -avail >= p - len);
            if (wraps) {
                // A tab too long even at the start of a row is placed there anyway and has the row
                // to itself. Without this case the loop would open new rows for it without end.
                if (p == (standard ? m : -m)) {
                    standard ? place(tab, p, p + len) : place(tab, p - len, p);
                    ++row;
                    break;
                }
                // The row already holds tabs, so a new row begins and the same tab is tried again.
                p = standard ? m : -m;
                ++row;
                continue;
            }
            if (standard) {
                place(tab, p, p + len);
                p = p + len - ovFd + 1;
            } else {
                place(tab, p - len, p);
                p = p + ovFd - len - 1;
            }
            break;
        }
    }
    // Reverse order has produced negative positions so far. On a single line the shift is the
    // distance covered, which leaves the total length in the first tab's Right, where
    // updateScrollWindow looks for it.
    if (!standard) {
        const int shift = multiLine_ ? width_ : std::abs(p);
        for (int i = 0; i < tabs_.Count(); ++i) {
            TWcTabData* tab = tabs_.Items(i);
            if (!tab->Visible) continue;
            tab->RawRect.Left += shift;
            tab->RawRect.Right += shift;
        }
    }
}

void TWcCustomTabControl::alignRows() {
    // Stretches the tabs of each row to fill the bar. This makes sense only with several lines and
    // an automatic length; a fixed tab length along the bar is kept.
    if (!multiLine_ || !alignTabs_) return;
    if (horizontalBar() ? tabWidth_ != 0 : tabHeight_ != 0) return;
    const int full = GetTabBarLength() - 2 * margin_ - (rowCount_ - 1) * rowIndent_;
    const bool standard = tabSequence_ == tsStandard;
    for (int row = 0; row < rowCount_; ++row) {
        std::vector<TWcTabData*> members;
        for (int i = 0; i < tabs_.Count(); ++i)
            if (tabs_.Items(i)->Visible && tabs_.Items(i)->Row == row) members.push_back(tabs_.Items(i));
        if (members.empty()) continue;
        // In reverse order the first member is the rightmost, so the ends are taken the other way
        // round.
        int extent = standard ? members.back()->RawRect.Right - members.front()->RawRect.Left
                              : members.front()->RawRect.Right - members.back()->RawRect.Left;
        // Leaves room for the two pixels the selected tab gains on either side.
        if (roundOrSquare()) extent += 4;
        const int free = full - extent;
        if (free < 1) continue;
        const int k = static_cast<int>(members.size());
        int pushed = 0;
        for (int j = 0; j < k; ++j) {
            // The remainder goes to the first tabs, one pixel each: 10 free pixels over 3 tabs are
            // shared as 4, 3 and 3.
            const int grow = free / k + (j < free % k ? 1 : 0);
            TRect& r = members[static_cast<std::size_t>(j)]->RawRect;
            // Each tab moves by what the earlier ones grew and then grows itself, so the overlap
            // between neighbours is unchanged. Reverse order does the same leftwards.
            if (standard) {
                r.Left += pushed;
                r.Right += pushed + grow;
            } else {
                r.Right -= pushed;
                r.Left -= pushed + grow;
            }
            pushed += grow;
        }
    }
}

// Turns the rows in a cycle until the given tab's row is row 0, next to the card. Nothing happens
// with a single row or when the tab is already there.
void TWcCustomTabControl::RotateRows(int tab) {
    if (tab < 0 || tab >= tabs_.Count()) return;
    int maxRow = 0;
    for (int i = 0; i < tabs_.Count(); ++i)
        if (tabs_.Items(i)->Visible) maxRow = std::max(maxRow, tabs_.Items(i)->Row);
    const int selectedRow = tabs_.Items(tab)->Row;
    if (maxRow == 0 || selectedRow == 0) return;
    // The vertical positions of the rows are noted before any tab changes, because the loop below
    // overwrites them. One visible tab per row is enough, as placeTabs gives a row's tabs the same
    // top and bottom.
    std::vector<std::pair<int, int>> rowY(static_cast<std::size_t>(maxRow + 1), {0, 0});
    std::vector<bool> known(static_cast<std::size_t>(maxRow + 1), false);
    for (int i = 0; i < tabs_.Count(); ++i) {
        const TWcTabData* t = tabs_.Items(i);
        if (!t->Visible || known[static_cast<std::size_t>(t->Row)]) continue;
        known[static_cast<std::size_t>(t->Row)] = true;
        rowY[static_cast<std::size_t>(t->Row)] = {t->RawRect.Top, t->RawRect.Bottom};
    }
    for (int i = 0; i < tabs_.Count(); ++i) {
        TWcTabData* t = tabs_.Items(i);
        if (!t->Visible) continue;
        // With rows 0 to 2 and the tab in row 1, row 1 becomes 0, row 2 becomes 1 and row 0
        // becomes 2.
        t->Row = (t->Row + maxRow - selectedRow + 1) % (maxRow + 1);
        t->RawRect.Top = rowY[static_cast<std::size_t>(t->Row)].first;
        t->RawRect.Bottom = rowY[static_cast<std::size_t>(t->Row)].second;
    }
}

void TWcCustomTabControl::updateScrollWindow() {
    const int firstVisible = FirstVisibleTab();
    // Decides whether the tabs need scrolling and keeps firstTab_ at a tab that can be shown.
    // scrollNeeded_ must be settled before the loops below, because IsTabShown accepts every
    // visible tab while it is false.
    scrollNeeded_ = false;
    if (!multiLine_ && firstVisible >= 0) {
        int avail = GetTabBarLength() - 2 * margin_;
        if (showCloseButton_) avail -= ButtonLength() + 2;
        if (showMenuButton_) avail -= ButtonLength() + 2;
        // The tab that lies furthest right tells the total length: the last one in standard order,
        // the first in reverse order. The room for the scroll buttons is not taken off here, since
        // they matter only once the tabs do not fit.
        const int probe = tabSequence_ == tsStandard ? LastVisibleTab() : firstVisible;
        scrollNeeded_ = tabs_.Items(probe)->RawRect.Right > avail;
    }
    if (!scrollNeeded_) {
        firstTab_ = firstVisible;
        return;
    }
    const int count = tabs_.Count();
    // The old scroll position is kept if possible. Otherwise the search goes forward, then
    // backward from the old position, and finally settles for the first visible tab, even one too
    // long to be shown whole.
    const int old = std::max(firstTab_, 0);
    firstTab_ = old;
    while (firstTab_ < count && !IsTabShown(firstTab_)) ++firstTab_;
    if (firstTab_ >= count) {
        firstTab_ = old - 1;
        while (firstTab_ >= 0 && !IsTabShown(firstTab_)) --firstTab_;
        if (firstTab_ < 0) firstTab_ = firstVisible;
    }
}

void TWcCustomTabControl::checkSelection() {
    const int count = tabs_.Count();
    // With nothing selected or no visible tab there is nothing to correct.
    if (FirstVisibleTab() < 0 || tabIndex_ < 0) return;
    auto selectable = [&](int i) {
        const TWcTabData* t = tabs_.Items(i);
        // While designing, a disabled tab may be selected too.
        return t->Visible && (t->Enabled || ComponentState().Contains(csDesigning));
    };
    int result = -1;
    // The search begins at the current index, so a valid selection stays; then it goes up, and
    // only then down. If tab 2 of four gets disabled, tab 3 is chosen, or tab 1 if 3 is hidden.
    // The downward search caps the index, which may lie past the end after tabs were removed.
    for (int i = tabIndex_; i < count; ++i)
        if (selectable(i)) {
            result = i;
            break;
        }
    if (result < 0)
        for (int i = std::min(tabIndex_, count - 1); i >= 0; --i)
            if (selectable(i)) {
                result = i;
                break;
            }
    if (result == tabIndex_) return;
    // The flag is up only during the call and comes down on both paths, so an exception from
    // SetTabIndex does not leave it set.
    selectionGuard_ = true;
    try {
        if (result != -1) SetTabIndex(result);
    } catch (...) {
        selectionGuard_ = false;
        throw;
    }
    selectionGuard_ = false;
}

// The layout pass, whose steps build on each other: thickness, lengths, row count, positions,
// stretching, row rotation, scrolling and selection. The display rectangle is read last, when the
// bar's final thickness is known.
void TWcCustomTabControl::CalculateLayout() {
    layoutDirty_ = false;
    const int count = tabs_.Count();
    contents_.assign(static_cast<std::size_t>(count), TSize{0, 0});
    const bool horizontal = horizontalBar();
    int tallest = 0;
    int widest = 0;
    TSize largest{0, 0};
    for (int i = 0; i < count; ++i) {
        if (!tabs_.Items(i)->Visible) continue;
        const TSize content = contentSize(i, true);
        contents_[static_cast<std::size_t>(i)] = content;
        tallest = std::max(tallest, content.cy);
        widest = std::max(widest, content.cx);
        const TSize size = tabSizeFromContent(content);
        largest.cx = std::max(largest.cx, size.cx);
        largest.cy = std::max(largest.cy, size.cy);
    }
    if (FirstVisibleTab() < 0) {
        if (tabWidth_ > 0) largest.cx = tabWidth_;
        if (tabHeight_ > 0) largest.cy = tabHeight_;
    }
    // Has to be set before the bar and button sizes below, which read it. rowCount_ still holds
    // the previous pass's value at this point, but it affects only the bar's thickness, not its
    // length.
    fixedDimension_ = horizontal ? largest.cy : largest.cx;

    const int barLength = GetTabBarLength();
    const int m = margin_;
    int available = barLength - 2 * m;
    if (!multiLine_) {
        if (showCloseButton_) available -= ButtonLength() + 2;
        if (showMenuButton_) available -= ButtonLength() + 2;
        available -= 2 * ButtonLength() + 2;
    }
    // Round and square tabs are cut four pixels shorter, so that the selected one still fits after
    // growing two on either side.
    const int cut = available - (roundOrSquare() ? 4 : 0);
    std::vector<int> lengths(static_cast<std::size_t>(count), 0);
    for (int i = 0; i < count; ++i) {
        if (!tabs_.Items(i)->Visible) continue;
        // Second measurement: each tab now takes the largest extent across the bar. Slanted styles
        // derive their length from the thickness, so without this the slopes of neighbouring tabs
        // would differ.
        TSize content = contents_[static_cast<std::size_t>(i)];
        if (horizontal) content.cy = tallest;
        else content.cx = widest;
        const TSize size = tabSizeFromContent(content);
        lengths[static_cast<std::size_t>(i)] = std::min(horizontal ? size.cx : size.cy, cut);
    }
    computeRows(lengths, barLength - 2 * m);
    placeTabs(lengths);
    alignRows();
    // The tab rectangles have just changed, so regions cached for the old ones must go.
    regionCache_.Clear();
    if (multiLine_ && tabIndex_ >= 0 && tabIndex_ < count && tabs_.Items(tabIndex_)->Visible) RotateRows(tabIndex_);
    updateScrollWindow();
    checkSelection();
    const TRect display = GetDisplayRect();
    // Children are aligned again only if their rectangle really changed, and not from within an
    // alignment, which would otherwise start itself again.
    if (!(display == lastDisplayRect_) && !aligning_) Realign();
}
