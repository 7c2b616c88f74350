// Tab outlines, their hit shapes and the double-buffered paint of the bar and the card.

#include <algorithm>

#include "components/WcTabs.h"
#include "components/WcGraphics.h"

std::vector<TPoint> TWcCustomTabControl::TabOutline(int index) {
    const TRect raw = GetRawTabRect(index);
    const int l = raw.Left, t = raw.Top, r = raw.Right, b = raw.Bottom;
    const int h = b - t;
    const int c = cutCornerSize_;
    std::vector<TPoint> local;
    switch (tabStyle_) {
    case tsSingleSlant:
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
    if (region == region_) return;
    if (region_) DeleteObject(region_);
    region_ = region;
}

HRGN TWcTabRegionCache::Find(const TRect& key) const {
    for (const auto& item : items_)
        if (item->Key == key) return item->Region();
    return nullptr;
}

void TWcTabRegionCache::Add(const TRect& key, HRGN region) {
    auto found = std::find_if(items_.begin(), items_.end(), [&](const auto& item) { return item->Key == key; });
    if (found != items_.end()) {
        std::rotate(items_.begin(), found, found + 1);
        if (region && region != items_.front()->Region()) DeleteObject(region);
    } else {
        auto item = std::make_unique<TWcTabRegionCacheItem>();
        item->Key = key;
        item->SetRegion(region);
        items_.insert(items_.begin(), std::move(item));
    }
    if (capacity_ != -1 && Count() > capacity_) items_.pop_back();
}

void TWcTabRegionCache::SetCapacity(int value) {
    if (value < -1 || value == 0) throw EWcTabControlError("Capacity must be -1 (to cache all regions) or > 0");
    capacity_ = value;
    if (capacity_ != -1)
        while (Count() > capacity_) items_.pop_back();
}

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

bool TWcCustomTabControl::PointInTabShape(int index, const TPoint& p) {
    HRGN region = GetTabRegion(index, GetTabRect(index));
    return region && PtInRegion(region, p.X, p.Y) != 0;
}

void TWcCustomTabControl::drawPolyline(TCanvas* canvas, const std::vector<TPoint>& points, TColor color) {
    if (points.empty()) return;
    canvas->Pen()->SetColor(color);
    canvas->MoveTo(points.front().X, points.front().Y);
    for (std::size_t i = 1; i < points.size(); ++i) canvas->LineTo(points[i].X, points[i].Y);
}

namespace {

// The colour the card (and the selected tab joined to it) is filled with.
TColor cardColor(TWcCustomTabControl* control) {
    if (auto* pages = dynamic_cast<TWcPageControl*>(control))
        if (pages->ActivePage() && pages->TabIndex() >= 0) return pages->ActivePage()->Color();
    if (control->UseColoredTabs() && control->TabIndex() >= 0) return control->Tabs()->Items(control->TabIndex())->Color;
    return control->Color();
}

} // namespace

void TWcCustomTabControl::paintTab(TCanvas* canvas, int index) {
    const TWcTabData* tab = tabs_.Items(index);
    const bool selected = index == tabIndex_;
    const bool hot = index == hotTab_ && hotTrack_ && !selected && tab->Enabled;
    std::vector<TPoint> outline = TabOutline(index);
    const TRect rect = GetTabRect(index);
    bool handled = false;
    DoPaintTabBackground(canvas, index, rect, handled);
    if (!handled) {
        TColor fill = selected ? cardColor(this) : (useColoredTabs_ ? tab->Color : tabColors_.Unselected());
        if (hot && hotTrackStyle_ == htsTab) {
            const TColor base = hotTrackColorSource_ == htcsHotTrackColorProp ? hotTrackColor_ : fill;
            fill = BlendColors(base, fill, 60);
        }
        canvas->Brush()->SetStyle(bsSolid);
        canvas->Brush()->SetColor(fill);
        canvas->Pen()->SetColor(fill);
        canvas->Polygon(outline);
    }
    drawPolyline(canvas, outline, AdjustedFlatColor());
    if (hot && hotTrackStyle_ == htsTabBar && outline.size() >= 2) {
        canvas->Pen()->SetColor(hotTrackColor_);
        canvas->MoveTo(outline[1].X, outline[1].Y);
        canvas->LineTo(outline[outline.size() - 2].X, outline[outline.size() - 2].Y);
    }

    TWcTextStyle style = selected ? tsSelected : tsUnselected;
    if (!tab->Enabled) style = tsDisabled;
    else if (hot) style = tsHotTrack;
    TColor textColor = style == tsDisabled   ? textColors_.Disabled()
                       : style == tsSelected ? textColors_.Selected()
                       : style == tsHotTrack && hotTrackStyle_ == htsText ? hotTrackColor_
                                                                          : textColors_.Unselected();
    bool colorHandled = false;
    DoGetTextColor(index, style, textColor, colorHandled);

    TRect contents = rect.Inflate(-3, -3);
    if (selected) {
        PlaceActiveTabCloseButton(contents);
        // The caption keeps the button's room free.
        if (showCloseButtonOnActiveTab_ && activeCloseButton_ && activeCloseButton_->Visible()) {
            if (horizontalBar()) {
                if (tabSequence_ == tsStandard) contents.Right -= 20;
                else contents.Left += 20;
            } else if ((tabOrientation_ == toLeft) == (tabSequence_ == tsStandard)) {
                contents.Top += 20;
            } else {
                contents.Bottom -= 20;
            }
        }
    }
    if (tab->Caption.empty() || contents.Width() <= 0 || contents.Height() <= 0) return;
    HDC dc = canvas->Handle();
    SelectTabFont(boldCurrentTab_ && selected);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(textColor));
    if (textOrientation_ == orHorizontal) {
        UINT format = DT_NOCLIP | DT_SINGLELINE;
        format |= textAlignment_ == haLeft ? DT_LEFT : textAlignment_ == haRight ? DT_RIGHT : DT_CENTER;
        format |= textAlignmentVertical_ == vaTop ? DT_TOP : textAlignmentVertical_ == vaBottom ? DT_BOTTOM : DT_VCENTER;
        RECT r = contents;
        DrawText(dc, tab->Caption.c_str(), static_cast<int>(tab->Caption.size()), &r, format);
    } else {
        const TSize size = MeasureText(tab->Caption, false);
        const int x = tabOrientation_ == toRight ? contents.Left + (contents.Width() + size.cx) / 2
                                                 : contents.Left + (contents.Width() - size.cx) / 2;
        const int y = tabOrientation_ == toRight ? contents.Top + (contents.Height() - size.cy) / 2
                                                 : contents.Top + (contents.Height() + size.cy) / 2;
        TextOut(dc, x, y, tab->Caption.c_str(), static_cast<int>(tab->Caption.size()));
    }
    RestoreTabFont();
    if (selected && showFocusRect_ && HandleAllocated() && Focused()) canvas->DrawFocusRect(contents);
}

void TWcCustomTabControl::paintCard(TCanvas* canvas, int row) {
    const TRect card = GetCardRect(row);
    if (card.Right <= card.Left && card.Bottom <= card.Top && cardVisible_ && tabs_.Count() > 0) return;
    const bool shadowCase = tabOrientation_ == toTop && tabSequence_ == tsStandard && showShadow_;
    const TColor fillColor = row == 0 ? cardColor(this) : tabColors_.Shadow();
    bool handled = false;
    DoPaintCardBackground(canvas, row, card, handled);
    if (!handled) {
        canvas->Brush()->SetStyle(bsSolid);
        canvas->Brush()->SetColor(fillColor);
        canvas->FillRect(shadowCase ? TRect{card.Left, card.Top, card.Right - 1, card.Bottom - 1}
                                    : TRect{card.Left, card.Top, card.Right + 1, card.Bottom + 1});
    }
    if (!showCardFrame_ || !cardVisible_) return;
    const TColor frame = AdjustedFlatColor();
    const TPoint tl{card.Left, card.Top}, tr{card.Right, card.Top}, br{card.Right, card.Bottom},
        bl{card.Left, card.Bottom};
    if (shadowCase) {
        drawPolyline(canvas, {tl, {tr.X - 2, tr.Y}, {br.X - 2, br.Y - 2}, {bl.X, bl.Y - 2}, tl}, frame);
        if (!partialRepaint_) {
            // A darker inner and a lighter outer line along the right and the bottom.
            auto darken = [&](int x, int y, std::uint8_t weight) {
                canvas->SetPixel(x, y, BlendColors(clBlack, canvas->Pixel(x, y), weight));
            };
            for (int y = tr.Y + 1; y <= br.Y - 1; ++y) darken(tr.X - 1, y, 30);
            for (int x = bl.X; x < br.X - 1; ++x) darken(x, br.Y - 1, 30);
            for (int y = tr.Y; y <= br.Y; ++y) darken(tr.X, y, 15);
            for (int x = bl.X; x < br.X; ++x) darken(x, br.Y, 15);
        }
    } else if (showFullFrame_) {
        drawPolyline(canvas, {tl, tr, br, bl, tl}, frame);
    } else {
        drawPolyline(canvas, {tl, tr}, frame);
    }
    // The selected tab joins the card: the stretch of the edge under it stays open.
    if (row == 0 && tabIndex_ >= 0 && IsTabShown(tabIndex_)) {
        const TRect raw = GetRawTabRect(tabIndex_);
        const TPoint a = LocalToClient(TPoint{raw.Left + 1, raw.Bottom});
        const TPoint z = LocalToClient(TPoint{raw.Right, raw.Bottom});
        canvas->Pen()->SetColor(cardColor(this));
        canvas->MoveTo(a.X, a.Y);
        canvas->LineTo(z.X, z.Y);
    }
}

void TWcCustomTabControl::Paint() {
    if (layoutDirty_) CalculateLayout();
    const int w = std::max(clientWidth(), 1);
    const int h = std::max(clientHeight(), 1);
    if (bitmap_.Width() != w || bitmap_.Height() != h) bitmap_.SetSize(w, h);
    TCanvas* canvas = bitmap_.Canvas();
    const TRect all{0, 0, w, h};
    bool handled = false;
    DoPaintBackground(canvas, all, handled);
    if (!handled) {
        if (transparent_ && Parent()) {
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
            const int i = ((b - k) % count + count) % count;
            const TWcTabData* tab = tabs_.Items(i);
            if (!tab->Visible || !IsTabShown(i) || i < firstTab_ || i == tabIndex_) continue;
            if (tab->Row < cardRow && cardRow > 0) {
                paintCard(canvas, cardRow);
                cardRow = tab->Row;
            }
            paintTab(canvas, i);
        }
        if (cardRow == 1) paintCard(canvas, 1);
        if (tabIndex_ >= 0 && tabIndex_ < count && tabIndex_ >= firstTab_ && IsTabShown(tabIndex_))
            paintTab(canvas, tabIndex_);
    }
    if (activeCloseButton_ && activeCloseButton_->Visible() &&
        (tabIndex_ < 0 || tabIndex_ >= count || !IsTabShown(tabIndex_)))
        activeCloseButton_->SetVisible(false);
    paintCard(canvas, 0);
    Canvas()->CopyRect(all, canvas, all);
    partialRepaint_ = false;
}
