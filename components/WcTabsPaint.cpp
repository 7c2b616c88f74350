// Tab outlines, their hit shapes, the recorded frame commands and the double-buffered paint of the
// bar and the card.

#include <algorithm>

#include "components/WcTabs.h"
#include "components/WcGraphics.h"
#include "platform/win/WinCtrls.h"

namespace {

constexpr UINT uiHideFocus = 0x1;  // UISF_HIDEFOCUS
constexpr UINT uiHideAccel = 0x2;  // UISF_HIDEACCEL

// The recorded list is a flat run of ints: opPen and opNothing stand alone, and each opcode from
// opStart up is followed by two operands. ReplayFrameCommands tells the two kinds apart with
// opcode >= opStart, so the numbering matters.
enum FrameOpcode { opPen = 0, opNothing = 1, opStart = 2, opMove = 3, opLine = 4, opShadow30 = 5, opShadow15 = 6 };

// Breaks only at "\r\n"; a lone "\n" stays inside its line. Empty text gives no lines, but "A\r\n"
// gives two, "A" and an empty one, because the rest after the last break is always added.
std::vector<String> captionLines(const String& text) {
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

// A caption line cut at its first "&": the text before, the accelerator letter, the text after.
// "&&" there yields one "&" and no accelerator; a closing "&" stays as it is.
struct CaptionPieces {
    String before;
    String accelerator;
    String after;
};

CaptionPieces splitAtAccelerator(const String& line) {
    const auto at = line.find('&');
    // An "&" in last place has no letter to mark, so the whole line goes into the first piece.
    if (at == String::npos || at + 1 >= line.size()) return {line, "", ""};
    // The first piece keeps one "&" and the search ends there: "A&&B&C" becomes "A&" and "B&C",
    // and the later "&" is drawn as it is.
    if (line[at + 1] == '&') return {line.substr(0, at + 1), "", line.substr(at + 2)};
    return {line.substr(0, at), line.substr(at + 1, 1), line.substr(at + 2)};
}

// Empty text or a failed measurement counts as zero size, so the next piece of a caption starts at
// the same place.
SIZE extentOf(HDC dc, const String& text) {
    SIZE size{0, 0};
    if (!text.empty() && !GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size))
        size = SIZE{0, 0};
    return size;
}

} // namespace

// Points are built as if the bar lay above the card, from the left end of the base over the top to
// the right end, and LocalToClient then turns them to the real orientation. The base itself is
// never closed here: CreatePolygonRgn closes it for the region, while the drawn outline stays open
// towards the card.
std::vector<TPoint> TWcCustomTabControl::TabOutline(int index) {
    const TRect raw = GetRawTabRect(index);
    const int l = raw.Left, t = raw.Top, r = raw.Right, b = raw.Bottom;
    const int h = b - t;
    const int c = cutCornerSize_;
    std::vector<TPoint> local;
    switch (tabStyle_) {
    case tsSingleSlant:
        // With l = 0, t = 0, r = 100 and b = 20 the hard outline slants from (80, 0) to (100, 20).
        // The soft one breaks the corner in two steps, (76, 0) and (82, 2), before the same end
        // point.
        if (softCorners_) local = {{l, b}, {l, t + 2}, {l + 2, t}, {r - h - 4, t}, {r - h + 2, t + 2}, {r, b}};
        else local = {{l, b}, {l, t + 2}, {l + 2, t}, {r - h, t}, {r, b}};
        break;
    case tsDoubleSlant:
        if (softCorners_)
            local = {{l, b}, {l + h - 2, t + 2}, {l + h + 4, t}, {r - h - 4, t}, {r - h + 2, t + 2}, {r, b}};
        else local = {{l, b}, {l + h, t}, {r - h, t}, {r, b}};
        break;
    case tsCutCorner: local = {{l, b}, {l, t}, {r - c, t}, {r, t + c}, {r, b}}; break;
    case tsRoundCorners: local = {{l, b}, {l, t + 2}, {l + 2, t}, {r - 2, t}, {r, t + 2}, {r, b}}; break;
    case tsBackSlant:
        if (softCorners_) local = {{l, b}, {l + h - 2, t + 2}, {l + h + 4, t}, {r - 2, t}, {r, t + 2}, {r, b}};
        else local = {{l, b}, {l + h, t}, {r - 2, t}, {r, t + 2}, {r, b}};
        break;
    case tsSquareCorners: local = {{l, b}, {l, t}, {r, t}, {r, b}}; break;
    }
    std::vector<TPoint> mapped;
    mapped.reserve(local.size());
    for (const TPoint& p : local) mapped.push_back(LocalToClient(p));
    return mapped;
}

void TWcTabRegionCacheItem::SetRegion(HRGN region) {
    // The item owns its region. Setting the handle it already holds must do nothing, or the code
    // below would delete the region and then keep the dead handle.
    if (region == region_) return;
    if (region_) DeleteObject(region_);
    region_ = region;
}

// The rectangle is the whole key. A change of style, corner softness or cut size that leaves the
// rectangle alone still finds the old shape until the item is gone. A hit does not move the item,
// so only Add affects which one is dropped first.
HRGN TWcTabRegionCache::Find(const TRect& key) const {
    for (const auto& item : items_)
        if (item->Key == key) return item->Region();
    return nullptr;
}

// Takes over the region in either case. For a known rectangle the cached region wins and the new
// one is deleted; otherwise the new item goes to the front.
void TWcTabRegionCache::Add(const TRect& key, HRGN region) {
    auto found = std::find_if(items_.begin(), items_.end(), [&](const auto& item) { return item->Key == key; });
    if (found != items_.end()) {
        std::rotate(items_.begin(), found, found + 1);
        // Deleting is right only for a different handle; if the caller passes in the cached one,
        // it must live on.
        if (region && region != items_.front()->Region()) DeleteObject(region);
    } else {
        auto item = std::make_unique<TWcTabRegionCacheItem>();
        item->Key = key;
        item->SetRegion(region);
        items_.insert(items_.begin(), std::move(item));
    }
    // Drops from the back, so with a capacity of at least 1 the item just put in front survives.
    // GetTabRegion relies on that when it returns the handle right after Add.
    if (capacity_ != -1 && Count() > capacity_) items_.pop_back();
}

void TWcTabRegionCache::SetCapacity(int value) {
    // Zero is refused because Add would then drop the region it had just stored. The throw comes
    // before the assignment, so the old capacity stays in force.
    if (value < -1 || value == 0) throw EWcTabControlError("Capacity must be -1 (to cache all regions) or > 0");
    capacity_ = value;
    if (capacity_ != -1)
        while (Count() > capacity_) items_.pop_back();
}

// tabRect serves only as the cache key, while the shape comes from index, so both must belong to
// the same tab. The cache keeps ownership: callers must not delete the handle, nor hold it across
// later Add or SetCapacity calls that may drop it.
HRGN TWcCustomTabControl::GetTabRegion(int index, const TRect& tabRect) {
    if (HRGN cached = regionCache_.Find(tabRect)) return cached;
    const std::vector<TPoint> outline = TabOutline(index);
    if (outline.size() < 3) return nullptr;
    std::vector<POINT> points(outline.begin(), outline.end());
    HRGN region = CreatePolygonRgn(points.data(), static_cast<int>(points.size()), ALTERNATE);
    if (!region) throw EWcTabControlError("Error creating region");
    regionCache_.Add(tabRect, region);
    return region;
}

// The point must be in client coordinates, as the outline is already mapped to them. A tab without
// a region is never hit.
bool TWcCustomTabControl::PointInTabShape(int index, const TPoint& p) {
    HRGN region = GetTabRegion(index, GetTabRect(index));
    return region && PtInRegion(region, p.X, p.Y) != 0;
}

UINT TWcCustomTabControl::UIState() {
    // Without a window there is nobody to ask; 0 means that neither focus rectangles nor
    // accelerators are hidden.
    return HandleAllocated() ? static_cast<UINT>(SendMessage(handle_, WM_QUERYUISTATE, 0, 0)) : 0;
}

bool TWcCustomTabControl::focusRectsAllowed() { return !(UIState() & uiHideFocus) && showFocusRect_; }

// ---- frame commands ------------------------------------------------------------------------------

void TWcCustomTabControl::RecordTabOutline(int index) {
    // Appends to frameCommands_ without clearing it, so the caller empties the list first.
    const std::vector<TPoint> outline = TabOutline(index);
    std::size_t expected = 0;
    switch (tabStyle_) {
    case tsSingleSlant: expected = softCorners_ ? 6 : 5; break;
    case tsDoubleSlant: expected = softCorners_ ? 6 : 4; break;
    case tsCutCorner: expected = 5; break;
    case tsRoundCorners: expected = 6; break;
    case tsBackSlant: expected = softCorners_ ? 6 : 5; break;
    case tsSquareCorners: expected = 4; break;
    }
    // The counts above repeat the shapes built in TabOutline. A style changed in only one of the
    // two places ends here instead of drawing a broken outline.
    if (outline.size() != expected) throw EWcTabControlError("Incorrect number of points in tab shape");
    frameCommands_.push_back(opPen);
    frameCommands_.insert(frameCommands_.end(), {opMove, outline[0].X, outline[0].Y});
    for (std::size_t i = 1; i < outline.size(); ++i)
        frameCommands_.insert(frameCommands_.end(), {opLine, outline[i].X, outline[i].Y});
}

// Records the card's edges as moves and lines. LineTo leaves out its end pixel, which is why many
// strokes end one pixel past a corner or joint: without that the last pixel would stay uncolored.
void TWcCustomTabControl::RecordCardFrame(int row) {
    auto& list = frameCommands_;
    auto pen = [&] { list.push_back(opPen); };
    auto move = [&](int x, int y) { list.insert(list.end(), {opMove, x, y}); };
    auto line = [&](int x, int y) { list.insert(list.end(), {opLine, x, y}); };
    const TRect card = GetCardRect(row);
    const TPoint tl{card.Left, card.Top}, tr{card.Right, card.Top}, br{card.Right, card.Bottom},
        bl{card.Left, card.Bottom};
    // Only this combination draws a shadow. The frame's right and bottom edges then move two
    // pixels inwards, and the shadow takes the two lines left free.
    const bool shadowCase = tabOrientation_ == toTop && tabSequence_ == tsStandard && showShadow_;
    auto shadow = [&] {
        // With no shadow commands in the list, the replay also skips building its background
        // bitmap.
        if (partialRepaint_) return;
        // For a card from (0, 0) to (100, 50) the inner run goes from (99, 1) down to (99, 49) and
        // left to (0, 49). The outer, weaker run starts at (99, 0), goes through (100, 0) and
        // (100, 50) to (0, 50), and ends at (0, 49). Every piece is horizontal or vertical, as the
        // replay needs.
        move(tr.X - 1, tr.Y + 1);
        list.insert(list.end(), {opShadow30, br.X - 1, br.Y - 1});
        list.insert(list.end(), {opShadow30, bl.X, bl.Y - 1});
        move(tr.X - 1, tr.Y);
        list.insert(list.end(), {opShadow15, tr.X, tr.Y});
        list.insert(list.end(), {opShadow15, br.X, br.Y});
        list.insert(list.end(), {opShadow15, bl.X, bl.Y});
        list.insert(list.end(), {opShadow15, bl.X, bl.Y - 1});
    };
    // Only the card of row 0 opens towards the selected tab. Other rows, no selection or a
    // selected tab that is not shown get an edge without a gap.
    const bool gap = tabIndex_ >= 0 && tabIndex_ < tabs_.Count() && row == 0 && IsTabShown(tabIndex_);
    if (!gap) {
        pen();
        move(tl.X, tl.Y);
        if (shadowCase) {
            line(tr.X - 2, tr.Y);
            line(br.X - 2, br.Y - 2);
            line(bl.X, bl.Y - 2);
            line(tl.X, tl.Y);
            shadow();
        } else {
            line(tr.X, tr.Y);
            // Without the full frame only the edge between the top corners is drawn in this
            // branch; the shadow case above always draws all four sides.
            if (showFullFrame_) {
                line(br.X, br.Y);
                line(bl.X, bl.Y);
                line(tl.X, tl.Y);
            }
        }
        return;
    }
    // Where the selected tab joins the card the edge stays open, from A to Z.
    const TRect raw = GetRawTabRect(tabIndex_);
    // With raw.Left = 10 and raw.Right = 60 the local points are 11 and 60. A line coming from the
    // left into A stops after pixel 10, and the next one starts on pixel 60, so 11 to 59 stay
    // open.
    const TPoint a = LocalToClient(TPoint{raw.Left + 1, raw.Bottom});
    const TPoint z = LocalToClient(TPoint{raw.Right, raw.Bottom});
    const bool full = showFullFrame_;
    if (!roundOrSquare()) {
        switch (tabOrientation_) {
        case toTop:
            pen();
            move(tl.X, tl.Y);
            line(a.X, a.Y);
            move(z.X, z.Y);
            if (shadowCase) {
                line(tr.X - 2, tr.Y);
                if (full) {
                    line(br.X - 2, br.Y - 2);
                    line(bl.X, bl.Y - 2);
                    // Ends one pixel above the corner so that the corner pixel itself is colored.
                    line(tl.X, tl.Y - 1);
                }
                shadow();
            } else if (full) {
                line(tr.X, tr.Y);
                line(br.X, br.Y);
                line(bl.X, bl.Y);
                line(tl.X, tl.Y);
            } else {
                // One pixel past the corner, so that the corner pixel is colored too.
                line(tr.X + 1, tr.Y);
            }
            break;
        case toLeft:
            pen();
            if (full) {
                // On the left bar the joint edge is walked upwards, from the bottom corner to A
                // and from Z to the top corner. Swapping A and Z would draw across the opening.
                move(tl.X, tl.Y);
                line(tr.X, tr.Y);
                line(br.X, br.Y);
                line(bl.X, bl.Y);
                line(a.X, a.Y);
                move(z.X, z.Y);
                line(tl.X, tl.Y);
            } else {
                // Without the full frame the single edge lies one pixel outside the card, on the
                // side of the tabs; the bottom and right bars do the same in their own direction.
                move(bl.X - 1, bl.Y);
                line(a.X - 1, a.Y);
                move(z.X - 1, z.Y);
                line(tl.X - 1, tl.Y - 1);
            }
            break;
        case toBottom:
            pen();
            if (full) {
                // The bottom edge is walked from right to left, so Z comes before A, and both move
                // one pixel left to suit that direction.
                move(tl.X, tl.Y);
                line(tr.X, tr.Y);
                line(br.X, br.Y);
                line(z.X - 1, z.Y);
                move(a.X - 1, a.Y);
                line(bl.X, bl.Y);
                line(tl.X, tl.Y);
            } else {
                move(br.X, br.Y + 1);
                line(z.X - 1, z.Y + 1);
                move(a.X - 1, a.Y + 1);
                line(bl.X - 1, bl.Y + 1);
            }
            break;
        case toRight:
            pen();
            if (full) {
                move(tl.X, tl.Y);
                line(tr.X, tr.Y);
                line(a.X, a.Y);
                move(z.X, z.Y);
                line(br.X, br.Y);
                line(bl.X, bl.Y);
                line(tl.X, tl.Y);
            } else {
                move(tr.X + 1, tr.Y);
                line(a.X + 1, a.Y);
                move(z.X + 1, z.Y);
                line(br.X + 1, br.Y + 1);
            }
            break;
        }
        return;
    }
    // Round and square corners: the selected tab is wider, so its joints need one more pixel.
    switch (tabOrientation_) {
    case toTop:
        if (shadowCase) {
            pen();
            move(bl.X, bl.Y - 2);
            line(tl.X, tl.Y);
            line(a.X, a.Y);
            move(z.X, z.Y);
            line(tr.X - 2, tr.Y);
            line(br.X - 2, br.Y - 2);
            line(bl.X - 1, bl.Y - 2);
            shadow();
            pen();
            // shadow() has left the pen elsewhere, so it goes back to Z. The step to Z.X + 1 then
            // colors just one pixel, Z itself.
            move(z.X, z.Y);
            line(z.X, z.Y);
            line(z.X + 1, z.Y);
        } else if (full) {
            // opPen sets only the color and leaves the pen position alone, so it may follow the
            // move, but it must come before the first line.
            move(bl.X, bl.Y);
            pen();
            line(tl.X, tl.Y);
            line(a.X, a.Y);
            move(z.X, z.Y);
            line(tr.X, tr.Y);
            line(br.X, br.Y);
            line(bl.X - 1, bl.Y);
            move(z.X, z.Y);
            line(z.X, z.Y);
            line(z.X + 1, z.Y);
        } else {
            pen();
            move(tl.X, tl.Y);
            line(a.X, a.Y);
            move(z.X, z.Y);
            line(tr.X + 1, tr.Y);
            move(z.X, z.Y);
            line(z.X, z.Y);
            line(z.X + 1, z.Y);
        }
        break;
    case toLeft:
        if (full) {
            move(bl.X, bl.Y);
            pen();
            line(a.X, a.Y);
            move(z.X, z.Y);
            line(tl.X, tl.Y);
            line(tr.X, tr.Y);
            line(br.X, br.Y);
            line(bl.X - 1, bl.Y);
        } else {
            move(bl.X - 1, bl.Y);
            pen();
            line(a.X - 1, a.Y);
            move(z.X - 1, z.Y);
            line(tl.X - 1, tl.Y);
        }
        break;
    case toBottom:
        if (full) {
            move(bl.X, bl.Y);
            pen();
            line(tl.X, tl.Y);
            line(tr.X, tr.Y);
            line(br.X, br.Y);
            line(z.X - 1, z.Y);
            move(a.X - 1, a.Y);
            line(bl.X, bl.Y);
        } else {
            pen();
            move(br.X, br.Y + 1);
            line(z.X - 1, z.Y + 1);
            // The recipe takes the joint's height from Z here.
            move(a.X - 1, z.Y + 1);
            line(bl.X - 1, bl.Y + 1);
        }
        break;
    case toRight:
        if (full) {
            move(bl.X, bl.Y);
            pen();
            line(tl.X, tl.Y);
            line(tr.X + 1, tr.Y);
            move(tr.X, tr.Y);
            line(a.X, a.Y);
            move(z.X, z.Y);
            line(br.X, br.Y);
            line(bl.X - 1, bl.Y);
        } else {
            pen();
            move(tr.X + 1, tr.Y);
            line(a.X + 1, a.Y);
            move(z.X + 1, z.Y);
            line(br.X + 1, br.Y + 1);
        }
        break;
    }
}

// Runs the list twice: once to see whether there are shadows, since only they need a copy of the
// parent's background, and once to draw. The operands of opStart are skipped here; that opcode
// only refreshes the frame color.
void TWcCustomTabControl::ReplayFrameCommands(TCanvas* canvas) {
    TColor frameColor = AdjustedFlatColor();
    const auto& list = frameCommands_;
    // Each step must advance by the full length of a command, or a coordinate would be read as an
    // opcode.
    auto width = [](int opcode) { return opcode >= opStart ? 3u : 1u; };
    bool shadows = false;
    for (std::size_t i = 0; i < list.size(); i += width(list[i]))
        if (list[i] == opShadow30 || list[i] == opShadow15) shadows = true;
    std::unique_ptr<TBitmap> background;
    if (shadows) {
        // As large as the client area, so that shadow pixels can be looked up at the same
        // coordinates they are drawn at.
        background = std::make_unique<TBitmap>(std::max(clientWidth(), 1), std::max(clientHeight(), 1));
        background->SetPixelFormat(pf32bit);
        DrawParentBackground(this, background->Canvas(), false);
    }
    for (std::size_t i = 0; i < list.size(); i += width(list[i])) {
        switch (list[i]) {
        case opPen: canvas->Pen()->SetColor(frameColor); break;
        case opStart: frameColor = AdjustedFlatColor(); break;
        case opMove: canvas->MoveTo(list[i + 1], list[i + 2]); break;
        case opLine: canvas->LineTo(list[i + 1], list[i + 2]); break;
        case opShadow30:
        case opShadow15: {
            const std::uint8_t weight = list[i] == opShadow30 ? 30 : 15;
            const TPoint from = canvas->PenPos();
            const int x = list[i + 1], y = list[i + 2];
            HDC source = background->Canvas()->Handle();
            // The color underneath comes from the untouched background and not from the canvas.
            // Both ends of a run are included, so corners are met twice, yet they come out no
            // darker.
            auto darken = [&](int px, int py) {
                // The mask keeps the 24 color bits. Outside the bitmap GetPixel returns
                // CLR_INVALID, which the mask turns into white.
                const TColor under = static_cast<TColor>(GetPixel(source, px, py) & 0xFFFFFF);
                canvas->SetPixel(px, py, BlendColors(clBlack, under, weight));
            };
            // A run is either vertical or horizontal: when x differs, only the row of the start
            // point is darkened, so a slanting shadow can't be recorded.
            if (x == from.X) {
                for (int py = std::min(from.Y, y); py <= std::max(from.Y, y); ++py) darken(x, py);
            } else {
                for (int px = std::min(from.X, x); px <= std::max(from.X, x); ++px) darken(px, from.Y);
            }
            // SetPixel does not move the pen, so the end point is set by hand; the next shadow
            // command starts from it.
            canvas->MoveTo(x, y);
            break;
        }
        default: break;
        }
    }
}

// ---- one tab -------------------------------------------------------------------------------------

void TWcCustomTabControl::paintTabBackground(TCanvas* canvas, int index, const TRect& rect) {
    // When DoPaintTabBackground sets this, none of the colors below are worked out or painted.
    bool handled = false;
    DoPaintTabBackground(canvas, index, rect, handled);
    if (handled) return;
    const TWcTabData* tab = tabs_.Items(index);
    TColor base, light, dark;
    if (useColoredTabs_) {
        base = tab->Color;
        light = LighterColor(base, 20);
        // If the lightened tab color is close to white, the gradient ends in clBtnFace instead of
        // the darkened tab color.
        dark = ColorsLookAlike(light, clWhite) ? clBtnFace : DarkerColor(base, 40);
    } else {
        base = Color();
        light = tabColors_.Unselected();
        dark = tabColors_.Shadow();
    }
    if (hotTrack_ && hotTrackStyle_ == htsTab && index == hotTab_) {
        if (hotTrackColorSource_ == htcsTabColor) {
            dark = DarkerColor(dark, 30);
        } else if (hotTrackColorType_ == htctActual) {
            light = LighterColor(hotTrackColor_, 60);
            dark = hotTrackColor_;
        } else {
            dark = ContrastHueColor(hotTrackColor_, 140);
            light = LighterColor(dark, 60);
        }
    }
    canvas->Brush()->SetStyle(bsSolid);
    // The selected tab is filled with plain base, so the hot-track colors set above have no effect
    // on it.
    if (index == tabIndex_) {
        canvas->Brush()->SetColor(base);
        canvas->FillRect(rect);
    } else if (useGradients_ && FullColorDisplay) {
        // From the outer edge to the card side.
        switch (tabOrientation_) {
        case toTop: FillGradient(canvas, rect, gdHorizontalEnd, light, dark, 1); break;
        case toBottom: FillGradient(canvas, rect, gdHorizontalEnd, dark, light, 1); break;
        case toLeft: FillGradient(canvas, rect, gdVerticalEnd, light, dark, 1); break;
        case toRight: FillGradient(canvas, rect, gdVerticalEnd, dark, light, 1); break;
        }
    } else {
        canvas->Brush()->SetColor(light);
        canvas->FillRect(rect);
    }
}

// Gives the area for image and text inside the tab's shape, in client coordinates, with margins
// that keep clear of slants and cut corners.
TRect TWcCustomTabControl::TabContentsRect(int index) {
    const TRect tab = GetTabRect(index);
    const int l = tab.Left, t = tab.Top, r = tab.Right, b = tab.Bottom;
    const int w = r - l, h = b - t;
    const int c = cutCornerSize_;
    // Half the slant's depth. Since it is used as 2 * d, an odd depth loses a pixel: 21 gives 10
    // and then 20.
    const int d = horizontalBar() ? h / 2 : w / 2;
    const bool vertical = textOrientation_ == orVertical;
    const int side = tabOrientation_;  // toTop, toLeft, toBottom, toRight
    TRect result;
    // The arguments go top, bottom, left, right, which is not the order of the orientation values.
    // A new style must list its rectangles in this order.
    auto pick = [&](TRect top, TRect bottom, TRect left, TRect right) {
        switch (side) {
        case toTop: return top;
        case toBottom: return bottom;
        case toLeft: return left;
        default: return right;
        }
    };
    switch (tabStyle_) {
    case tsSingleSlant:
        result = pick({l + 4, t + 3, r - 2 * d, b - 1}, {l + 4, t + 2, r - 2 * d, b - 2},
                      {l + 3, t + 2 + 2 * d, r - 1, b - 2}, {l + 2, t + 4, r - 2, b - 2 * d});
        break;
    case tsDoubleSlant:
        // A top tab from (0, 0) to (100, 20) gives (20, 3) to (82, 19): the slant takes the tab's
        // height on both sides, less two pixels on the right.
        result = pick({l + h, t + 3, r + 2 - h, b - 1}, {l + h, t + 2, r + 2 - h, b - 2},
                      {l + 3, t + w, r - 1, b + 4 - w}, {l + 2, t + w, r - 2, b + 4 - w});
        break;
    case tsBackSlant:
        result = pick({l + 2 * d, t + 3, r - 4, b - 1}, {l + 2 * d, t, r - 4, b - 4},
                      {l + 3, t + 2, r - 1, b - 2 - 2 * d}, {l + 2, t + 2 * d, r - 2, b - 4});
        break;
    case tsCutCorner:
        // The cut size is taken off both ends along the direction of the text, so the contents
        // stay centered although only one corner is cut.
        if (!vertical)
            result = pick({l + c + 3, t + 4, r - c - 3, b - 1}, {l + c + 3, t + 2, r - c - 3, b - 3},
                          {l + c + 6, t + 4, r - 1, b - 4}, {l + 2, t + 4, r - c - 5, b - 4});
        else
            result = pick({l + 4, t + c + 4, r - 4, b - 1}, {l + 4, t + 2, r - 4, b - c - 3},
                          {l + 6, t + c + 3, r - 1, b - c - 3}, {l + 2, t + c + 3, r - 5, b - c - 3});
        break;
    case tsRoundCorners:
    case tsSquareCorners:
        result = vertical ? TRect{l + 2, t + 4, r - 2, b - 4} : TRect{l + 4, t + 2, r - 4, b - 2};
        break;
    }
    // Applies to every tab and not just the selected one, so contents do not shift when the
    // selection changes.
    if (focusRectsAllowed()) result = result.Inflate(-1, -1);
    return result;
}

void TWcCustomTabControl::paintTabBar(TCanvas* canvas, int index, bool selectedBar) {
    // Growing by one pixel puts the strip partly outside the tab: a top at 10 gives a strip from 9
    // to 15. The clip region that paintTab selects cuts off what lies beyond the shape.
    const TRect grown = GetTabRect(index).Inflate(1, 1);
    TRect strip = grown;
    switch (tabOrientation_) {
    case toTop: strip.Bottom = strip.Top + 6; break;
    case toLeft: strip.Right = strip.Left + 6; break;
    case toBottom: strip.Top = strip.Bottom - 4; break;
    case toRight: strip.Left = strip.Right - 4; break;
    }
    TColor color;
    if (selectedBar) color = tabColors_.HighlightBar();
    else if (hotTrackColorSource_ == htcsTabColor) color = DarkerColor(tabs_.Items(index)->Color, 40);
    else color = hotTrackColorType_ == htctActual ? hotTrackColor_ : ContrastHueColor(hotTrackColor_, 140);
    const TPenStyle oldPen = canvas->Pen()->Style();
    const TColor oldBrush = canvas->Brush()->Color();
    canvas->Pen()->SetStyle(psClear);
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(color);
    canvas->Rectangle(strip);
    // The style must come back, because ReplayFrameCommands sets only the pen's color and would
    // draw an invisible outline with psClear.
    canvas->Pen()->SetStyle(oldPen);
    canvas->Brush()->SetColor(oldBrush);
}

// Lays out image and text, then paints image, bar, caption and focus rectangle in that order, so
// the caption lies on top of the bar. It expects paintTab's clip region to be in place.
void TWcCustomTabControl::paintTabContents(TCanvas* canvas, int index) {
    const TWcTabData* tab = tabs_.Items(index);
    const bool selected = index == tabIndex_;
    const bool horizontal = horizontalBar();
    const bool standard = tabSequence_ == tsStandard;
    const bool horizontalText = textOrientation_ == orHorizontal;
    const TRect contents = TabContentsRect(index);

    // Image and text places.
    const bool hasImage = images_ && tab->ImageIndex != -1;
    // The list's size counts even for a tab without an image; only the margin drops out. With
    // 16-pixel images, a margin of 4 and ipLeft, the text moves by 20 with an image and by 16
    // without.
    const int iw = images_ ? images_->Width() : 0, ih = images_ ? images_->Height() : 0;
    const int m = tab->ImageIndex != -1 ? imageMargin_ : 0;
    TRect text = contents;
    switch (imagePosition_) {
    case ipLeft: text.Left += m + iw; break;
    case ipTop: text.Top += m + ih; break;
    case ipRight: text.Right -= iw + m; break;
    case ipBottom: text.Bottom -= ih + m; break;
    default: break;
    }
    // The 20 pixels are set aside only when the text runs along the bar. They lie at the end of
    // the tab that the sequence points to, for example on the right of a top tab in standard
    // order.
    const bool closeRoom = showCloseButtonOnActiveTab_ && selected && horizontal == horizontalText;
    if (closeRoom) {
        switch (tabOrientation_) {
        case toTop:
        case toBottom: (standard ? text.Right -= 20 : text.Left += 20); break;
        case toLeft: (standard ? text.Top += 20 : text.Bottom -= 20); break;
        case toRight: (standard ? text.Bottom -= 20 : text.Top += 20); break;
        }
    }
    TRect image = contents;
    switch (imagePosition_) {
    case ipLeft: image.Right = image.Left + iw; break;
    case ipTop: image.Bottom = image.Top + ih; break;
    case ipRight: image.Left = image.Right - iw; break;
    case ipBottom: image.Top = image.Bottom - ih; break;
    default: break;
    }
    // The image moves only if it sits at the same end as the close button; at the other end the
    // two do not meet.
    if (closeRoom) {
        if (imagePosition_ == ipLeft && horizontal && !standard && iw > 0) image = image.Offset(20, 0);
        if (imagePosition_ == ipRight && horizontal && standard && iw > 0) image = image.Offset(-20, 0);
        if (imagePosition_ == ipTop && ih > 0 &&
            ((tabOrientation_ == toLeft && standard) || (tabOrientation_ == toRight && !standard)))
            image = image.Offset(0, 20);
        if (imagePosition_ == ipBottom && ih > 0 &&
            ((tabOrientation_ == toLeft && !standard) || (tabOrientation_ == toRight && standard)))
            image = image.Offset(0, -20);
    }
    if (hasImage) {
        int x = image.Left, y = image.Top;
        if (imagePosition_ != ipStretch) {
            // On the image's own side its rectangle is exactly as large as the image, so with
            // ipLeft dx is 0 and only the vertical alignment has an effect.
            const int dx = image.Width() - iw, dy = image.Height() - ih;
            x += imageAlignment_ == haLeft ? 0 : imageAlignment_ == haCenter ? dx / 2 : dx;
            y += imageAlignmentVertical_ == vaTop ? 0 : imageAlignmentVertical_ == vaCenter ? dy / 2 : dy;
        }
        // Without a disabled image of its own the tab passes its state to Draw; with one, the
        // index is switched and the image is drawn as enabled.
        if (tab->DisabledIndex == -1) images_->Draw(canvas, x, y, tab->ImageIndex, tab->Enabled);
        else images_->Draw(canvas, x, y, tab->Enabled ? tab->ImageIndex : tab->DisabledIndex, true);
    }

    // Text colour, and the bars of the hot and the selected tab.
    const bool hot = hotTrack_ && index == hotTab_;
    TWcTextStyle style;
    TColor textColor;
    // Hot comes before selected, so a selected tab under the mouse gets the hot style and the hot
    // bar. A disabled tab gets neither.
    if (tab->Enabled && hot) {
        style = tsHotTrack;
        textColor = textColors_.Selected();
        if (hotTrackStyle_ == htsText)
            textColor = hotTrackColorType_ == htctActual ? hotTrackColor_ : ContrastHueColor(hotTrackColor_, 140);
        if (hotTrackStyle_ == htsTabBar) paintTabBar(canvas, index, false);
    } else if (tab->Enabled && selected) {
        style = tsSelected;
        textColor = textColors_.Selected();
        if (hotTrack_ && hotTrackStyle_ == htsTabBar) paintTabBar(canvas, index, true);
    } else if (tab->Enabled) {
        style = tsUnselected;
        textColor = textColors_.Unselected();
    } else {
        style = tsDisabled;
        textColor = textColors_.Disabled();
    }
    bool colorHandled = false;
    DoGetTextColor(index, style, textColor, colorHandled);

    // drawCaption narrows text to the block the caption takes up, and the focus rectangle below is
    // built from that result. With an empty caption it surrounds the whole text area.
    if (!tab->Caption.empty()) drawCaption(tab->Caption, selected, text, textColor);

    if (selected && showCloseButtonOnActiveTab_) PlaceActiveTabCloseButton(contents);

    if (selected && focusRectsAllowed() && HandleAllocated() && Focused()) {
        TRect focus = text;
        if (horizontal) {
            focus.Left -= 1;
            focus.Right += 1;
            focus.Bottom += 1;
        } else {
            focus.Top -= 1;
            focus.Bottom += 1;
        }
        if (roundOrSquare()) {
            switch (tabOrientation_) {
            case toTop: focus.Top += 1; break;
            case toLeft: focus.Left += 2; break;
            case toBottom: focus.Bottom -= 1; break;
            case toRight: focus.Right -= 2; break;
            }
        }
        canvas->DrawFocusRect(focus);
    }
}

// Draws line by line and piece by piece, so that only the accelerator letter is underlined.
// workFont_ is shared, so its style is changed for the work and put back at the end.
void TWcCustomTabControl::drawCaption(const String& caption, bool selected, TRect& text, TColor color) {
    const bool horizontalText = textOrientation_ == orHorizontal;
    const bool bold = boldCurrentTab_ && selected;
    const bool acceleratorsShown = !(UIState() & uiHideAccel);
    const TFontStyles savedStyle = workFont_.Style();
    if (bold) workFont_.SetStyle(savedStyle + fsBold);
    SelectTabFont(bold);
    const TSize extent = MeasureText(caption, horizontalText);
    // The caption as one block.
    if (horizontalText) {
        if (textAlignmentVertical_ == vaBottom) {
            text.Top = text.Bottom - extent.cy;
        } else if (textAlignmentVertical_ == vaCenter) {
            // A height of 30 and a caption of 13 give a shift of 8 on both sides. If the caption
            // is taller than the area, the shift is negative and the block grows beyond it.
            const int shift = (text.Height() - extent.cy) / 2;
            text.Top += shift;
            text.Bottom -= shift;
        }
    } else if (textAlignment_ == haCenter) {
        // With vertical text the lines stand side by side, so the horizontal alignment moves the
        // block as a whole and the vertical one places each line.
        const int shift = (text.Width() - extent.cx) / 2;
        text.Left += shift;
        text.Right -= shift;
    } else if (tabOrientation_ == toRight) {
        // On the right bar lines are placed from the right edge leftwards, so only haLeft has to
        // move that edge; haRight already fits. For the other bars it is the reverse.
        if (textAlignment_ == haLeft) text.Right = text.Left + extent.cx;
    } else if (textAlignment_ == haRight) {
        text.Left = text.Right - extent.cx;
    }
    const std::vector<String> lines = captionLines(caption);
    int before = 0;  // heights (horizontal text) or widths (vertical text) of the lines so far
    for (const String& line : lines) {
        const TSize size = MeasureText(line, horizontalText);
        int x, y;
        if (horizontalText) {
            const int free = text.Width() - size.cx;
            x = text.Left + (textAlignment_ == haLeft ? 0 : textAlignment_ == haCenter ? free / 2 : free);
            y = text.Top + before;
            before += size.cy;
        } else if (tabOrientation_ == toRight) {
            const int free = text.Height() - size.cy;
            // Here the text runs downwards and each further line lies to the left of the one
            // before. In the last branch it runs upwards and lines go to the right.
            x = text.Right - before;
            y = text.Top + (textAlignmentVertical_ == vaTop ? 0 : textAlignmentVertical_ == vaCenter ? free / 2 : free);
            before += size.cx;
        } else {
            const int free = text.Height() - size.cy;
            x = text.Left + before;
            // Text that runs upwards starts at the bottom. With a height of 100 and a line of 60,
            // vaTop starts 40 above the bottom, so the line ends at the top.
            y = text.Bottom - (textAlignmentVertical_ == vaTop ? free : textAlignmentVertical_ == vaCenter ? free / 2 : 0);
            before += size.cx;
        }
        const CaptionPieces pieces = splitAtAccelerator(line);
        // Goes over pointers because the accelerator is recognized by its address; with copies the
        // underline test would never match.
        for (const String* piece : {&pieces.before, &pieces.accelerator, &pieces.after}) {
            if (piece->empty()) continue;
            const bool underline = piece == &pieces.accelerator && acceleratorsShown;
            if (underline) workFont_.SetStyle(workFont_.Style() + fsUnderline);
            // The underline changes workFont_, so the font is selected anew for each piece, and
            // fontDc_ is read only after that.
            SelectTabFont(bold);
            HDC dc = fontDc_;
            SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(color)));
            SetBkMode(dc, TRANSPARENT);
            const RECT clip = text;
            ExtTextOut(dc, x, y, ETO_CLIPPED, &clip, piece->c_str(), static_cast<UINT>(piece->size()), nullptr);
            // Must be measured before the font is restored. GetTextExtentPoint32 measures along
            // the baseline even for rotated fonts, so cx is also the step for vertical text.
            const SIZE advance = extentOf(dc, *piece);
            RestoreTabFont();
            if (underline) workFont_.SetStyle(workFont_.Style() - fsUnderline);
            if (horizontalText) x += advance.cx;
            else if (tabOrientation_ == toRight) y += advance.cx;
            else y -= advance.cx;
        }
    }
    RestoreTabFont();
    workFont_.SetStyle(savedStyle);
}

// Background and contents are painted inside the tab's region. The outline follows once that clip
// is lifted, as a polygon region leaves out its right and bottom edge pixels and would cut the
// lines.
void TWcCustomTabControl::paintTab(TCanvas* canvas, int index) {
    const TRect rect = GetTabRect(index);
    const TRect clip = canvas->ClipRect();
    if (std::max(rect.Left, clip.Left) >= std::min(rect.Right, clip.Right) ||
        std::max(rect.Top, clip.Top) >= std::min(rect.Bottom, clip.Bottom))
        return;
    if (HRGN region = GetTabRegion(index, rect)) {
        HDC dc = canvas->Handle();
        const int saved = SaveDC(dc);
        if (saved == 0) throw EWcTabControlError("Error saving device context");
        try {
            SelectClipRgn(dc, region);
            paintTabBackground(canvas, index, rect);
            paintTabContents(canvas, index);
        } catch (...) {
            // The clip must not stay behind on the shared bitmap, or later tabs and the card would
            // be cut to this tab's shape.
            RestoreDC(dc, saved);
            throw;
        }
        RestoreDC(dc, saved);
    }
    // Tabs and cards share this list, and it holds only the last one painted. The first operand of
    // opStart is 0 for a tab and 1 for a card, the second its index or row.
    frameCommands_.clear();
    frameCommands_.insert(frameCommands_.end(), {opStart, 0, index});
    RecordTabOutline(index);
    ReplayFrameCommands(canvas);
}

// ---- the card ------------------------------------------------------------------------------------

void TWcCustomTabControl::paintCard(TCanvas* canvas, int row) {
    const TRect card = GetCardRect(row);
    if (card.Right <= card.Left || card.Bottom <= card.Top) return;
    TRect fill = card;
    if (cardVisible_) {
        // FillRect leaves out the right and bottom edges, while the frame runs on them, so the
        // fill grows by one pixel to reach under the lines.
        fill.Right += 1;
        fill.Bottom += 1;
    }
    bool handled = false;
    DoPaintCardBackground(canvas, row, fill, handled);
    if (!handled) {
        const bool colored = useColoredTabs_ && tabIndex_ >= 0 && tabIndex_ < tabs_.Count();
        canvas->Brush()->SetStyle(bsSolid);
        canvas->Brush()->SetColor(colored ? tabs_.Items(tabIndex_)->Color : Color());
        canvas->FillRect(fill);
    }
    // The frame does not depend on handled: a background painted by DoPaintCardBackground still
    // gets one.
    if (!showCardFrame_) return;
    frameCommands_.clear();
    frameCommands_.insert(frameCommands_.end(), {opStart, 1, row});
    RecordCardFrame(row);
    ReplayFrameCommands(canvas);
}

// Everything is drawn into bitmap_ and reaches the screen in a single copy at the end, so no
// half-painted state shows. The layout has to be brought up to date first, because all rectangles
// used below come from it.
void TWcCustomTabControl::Paint() {
    paintedOnce_ = true;
    if (layoutDirty_) CalculateLayout();
    const int w = std::max(clientWidth(), 1);
    const int h = std::max(clientHeight(), 1);
    if (bitmap_.Width() != w || bitmap_.Height() != h) bitmap_.SetSize(w, h);
    TCanvas* canvas = bitmap_.Canvas();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(clBlack);
    const TRect all{0, 0, w, h};
    bool handled = false;
    DoPaintBackground(canvas, all, handled);
    if (!handled) {
        if (transparent_) {
            DrawParentBackground(this, canvas, false);
        } else {
            canvas->Brush()->SetStyle(bsSolid);
            canvas->Brush()->SetColor(backgroundColor_);
            canvas->FillRect(all);
        }
    }
    PlaceBarButtons();
    if (scroller_) scroller_->Invalidate();
    if (closeButton_ && showCloseButton_) closeButton_->Invalidate();
    if (menuButton_ && showMenuButton_) menuButton_->Invalidate();

    const int count = tabs_.Count();
    int cardRow = rowCount_ - 1;
    if (count > 0) {
        // Finds where to start: just before the first visible tab of row 0. With tabs 0 to 2 in
        // row 1 and 3 to 5 in row 0, b becomes 2 and the loop runs 2, 1, 0, 5, 4, 3. If that first
        // tab is 0, or there is none, it starts at the last tab.
        int b = 0;
        for (int i = 0; i < count; ++i)
            if (tabs_.Items(i)->Visible && tabs_.Items(i)->Row == 0) {
                b = i;
                break;
            }
        if (b == 0) b = count;
        b -= 1;
        // From back to front: the tabs of the outer rows first, each row's card before its tabs.
        for (int k = 0; k < count; ++k) {
            // The remainder of a negative number is negative in C++, hence the added count: b = 2
            // and k = 3 give -1 and then 5 of 6.
            const int i = ((b - k) % count + count) % count;
            const TWcTabData* tab = tabs_.Items(i);
            if (!tab->Visible || !IsTabShown(i) || i < firstTab_ || i == tabIndex_) continue;
            // On reaching a row nearer the front, the card of the row just painted is drawn first.
            // In the example, card 1 comes after tab 0 and before tab 5.
            if (tab->Row < cardRow && cardRow > 0) {
                paintCard(canvas, cardRow);
                cardRow = tab->Row;
            }
            paintTab(canvas, i);
        }
        // Still 1 when the loop painted no tab of row 0, for instance because its only tab is the
        // selected one, which the loop skips.
        if (cardRow == 1) paintCard(canvas, 1);
        // Painted after all the others so that it overlaps its neighbors.
        if (tabIndex_ >= 0 && tabIndex_ < count && tabIndex_ >= firstTab_ && IsTabShown(tabIndex_))
            paintTab(canvas, tabIndex_);
    }
    // The button is placed only while the selected tab is painted; if that tab is not shown, it
    // would otherwise stay visible at its old place.
    if (activeCloseButton_ && activeCloseButton_->Visible() &&
        (tabIndex_ < 0 || tabIndex_ >= count || !IsTabShown(tabIndex_)))
        activeCloseButton_->SetVisible(false);
    // The front card comes last, over the lower ends of the tabs; its frame leaves the opening
    // under the selected one.
    paintCard(canvas, 0);
    Canvas()->CopyRect(all, canvas, all);
}
