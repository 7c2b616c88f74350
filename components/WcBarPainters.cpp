// The progress bar's three bar painters, routines of the WcCommon unit.

#include "components/WcCommon.h"
#include "components/WcGraphics.h"
#include "platform/rtl/Math.h"

namespace {

// The part counts appear only when showPercent is set as well: 3 of 12 gives "3 / 12", otherwise
// 25 gives "25%".
String barText(bool showPercent, bool showParts, int percent, std::uint32_t partsComplete,
               std::uint32_t totalParts) {
    if (!showPercent) return "";
    if (showParts) return Format("%u / %u", {partsComplete, totalParts});
    return Format("%u%%", {static_cast<unsigned>(percent)});
}

// The filled part of the bar and the rest beside it.
void splitBar(const TRect& r, TOrientation orientation, int percent, TRect& filled, TRect& rest) {
    // Values of 100 or more fill the whole bar and leave an empty rest. Nothing limits values
    // below 0, so callers must not pass them.
    if (percent >= 100) {
        filled = r;
    } else if (orientation == orVertical) {
        // A vertical bar grows from the bottom: at 25 percent of a height of 200, the filled part
        // is the lowest 50 pixels.
        filled = TRect(r.Left, r.Bottom - static_cast<int>(Round(r.Height() * percent / 100.0)), r.Right, r.Bottom);
    } else {
        filled = TRect(r.Left, r.Top, r.Left + static_cast<int>(Round(r.Width() * percent / 100.0)), r.Bottom);
    }
    rest = orientation == orVertical ? TRect(r.Left, r.Top, r.Right, filled.Top)
                                     : TRect(filled.Right, r.Top, r.Right, r.Bottom);
}

// The text's anchor: centred on half of the rectangle's right edge, as the bar always placed it.
TPoint textAnchor(TCanvas* canvas, const TRect& r) {
    // With this alignment the x passed to TextRect is the middle of the text, not its left edge.
    // The setting stays on the canvas after the call.
    SetTextAlign(canvas->Handle(), TA_CENTER);
    return TPoint(r.Right / 2, r.Top + (r.Height() - canvas->TextHeight("X")) / 2);
}

} // namespace

// Draws the same text twice at one anchor, each time clipped to one part and in the other part's
// colour, so the text changes colour exactly at the bar's edge. TextRect also fills its rectangle
// with the brush, which is what paints the bar itself, even when the text is empty.
void DrawTraditionalBar(TCanvas* canvas, const TRect& r, TOrientation orientation, TColor barColor,
                        TColor backColor, int percent, bool showPercent, bool transparent, bool showParts,
                        std::uint32_t partsComplete, std::uint32_t totalParts) {
    const String text = barText(showPercent, showParts, percent, partsComplete, totalParts);
    canvas->Font()->SetColor(backColor);
    canvas->Brush()->SetColor(barColor);
    canvas->Brush()->SetStyle(bsSolid);
    TRect filled, rest;
    splitBar(r, orientation, percent, filled, rest);
    const TPoint at = textAnchor(canvas, r);
    canvas->TextRect(filled, at.X, at.Y, text);
    canvas->Font()->SetColor(barColor);
    if (transparent) {
        // A clear brush leaves what lies behind the unfilled part visible.
        canvas->Brush()->SetStyle(bsClear);
    } else {
        canvas->Brush()->SetColor(backColor);
    }
    canvas->TextRect(rest, at.X, at.Y, text);
}

void DrawSegmentedBar(TCanvas* canvas, const TRect& r, TOrientation orientation, TColor barColor,
                      TColor backColor, int numSegments, int percent, bool themed, bool transparent) {
    // Visual styles are off on this platform: the plain segments serve the themed request too.
    (void)themed;
    const bool vertical = orientation == orVertical;
    const int length = vertical ? r.Height() : r.Width();
    // At least one segment, which also avoids a division by zero below.
    int count = numSegments < 1 ? 1 : numSegments;
    int w = length / count;
    // Short bars get at most 10 segments, so that each stays wide enough to see.
    if (length <= 80 && count > 10) {
        count = 10;
        w = length / 10;
    }
    // Whole-number division can leave room for more segments: a length of 100 with 30 segments
    // gives a width of 3 and 10 pixels over, so 3 more are added. The test of w guards the
    // division when there are more segments than pixels.
    if (w > 0 && (length - w * count) / w > 0) count += (length - w * count) / w;
    // What is still left is shared between both ends: a length of 95 with 10 segments of 9 leaves
    // 5 pixels, so the margin is 2.
    const int margin = (length - count * w) / 2;
    if (!transparent) {
        canvas->Pen()->SetStyle(psClear);
        canvas->Brush()->SetColor(backColor);
        canvas->Brush()->SetStyle(bsSolid);
        if (vertical) {
            canvas->FillRect(TRect(r.Left, r.Top, r.Right, r.Top + margin));
            canvas->FillRect(TRect(r.Left, r.Bottom - margin, r.Right, r.Bottom));
        } else {
            canvas->FillRect(TRect(r.Left, r.Top, r.Left + margin, r.Bottom));
            canvas->FillRect(TRect(r.Right - margin, r.Top, r.Right, r.Bottom));
        }
    }
    canvas->Pen()->SetColor(backColor);
    // The outline in the background colour forms the gaps between segments. A transparent bar has
    // no outline, so its segments are cut by a pixel at the left and top instead.
    canvas->Pen()->SetStyle(transparent ? psClear : psSolid);
    canvas->Brush()->SetColor(barColor);
    canvas->Brush()->SetStyle(bsSolid);
    // A segment lights up only when it is fully reached: 25 percent of 10 segments lights 2.
    const int lit = static_cast<int>(Trunc(percent * count / 100.0));
    // Segments count from 1, starting at the left or, in a vertical bar, at the bottom.
    auto segment = [&](int i) {
        TRect s = vertical ? TRect(r.Left, r.Top + margin + w * (count - i), r.Right, r.Top + margin + w * (count - i) + w)
                           : TRect(r.Left + margin + w * (i - 1), r.Top, r.Left + margin + w * i, r.Bottom);
        if (transparent) {
            s.Left += 1;
            s.Top += 1;
        }
        return s;
    };
    // The second test stops at the last segment when percent is above 100.
    for (int i = 1; i <= lit && i <= count; ++i) canvas->Rectangle(segment(i));
    if (!transparent) {
        canvas->Brush()->SetColor(backColor);
        for (int i = lit + 1; i <= count; ++i) canvas->Rectangle(segment(i));
    }
    // Puts the pen back to solid, so that later drawing on this canvas has visible lines again.
    if (transparent) canvas->Pen()->SetStyle(psSolid);
}

void DrawGradientBar(TCanvas* canvas, const TRect& r, TOrientation orientation, TColor barColor,
                     TColor barColorStop, TColor backColor, TColor backColorStop, TGradientDirection direction,
                     int percent, bool showPercent, bool transparent, bool showParts, std::uint32_t partsComplete,
                     std::uint32_t totalParts) {
    const String text = barText(showPercent, showParts, percent, partsComplete, totalParts);
    TRect filled, rest;
    splitBar(r, orientation, percent, filled, rest);
    const TPoint at = textAnchor(canvas, r);
    // Each gradient must come before its text, which would otherwise be painted over.
    FillGradient(canvas, filled, direction, barColor, barColorStop, 1);
    // The clear brush keeps TextRect from filling its rectangle over the gradient.
    canvas->Brush()->SetStyle(bsClear);
    if (!text.empty()) {
        canvas->Font()->SetColor(backColor);
        canvas->TextRect(filled, at.X, at.Y, text);
    }
    if (!transparent) FillGradient(canvas, rest, direction, backColor, backColorStop, 1);
    canvas->Brush()->SetStyle(bsClear);
    if (!text.empty()) {
        canvas->Font()->SetColor(barColor);
        canvas->TextRect(rest, at.X, at.Y, text);
    }
}
