// Text measuring and cutting, button glyph layout and the small arrows of buttons.
#include <algorithm>
#include <utility>

#include "platform/win/Gdi.h"
#include "skin/graphics/vGraphUtils.h"

int vnDrawText(HDC dc, const String& text, TRect& r, UINT flags) {
    return DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, flags);
}

namespace {

// Drops the last whole character of a UTF-8 text.
void dropLastCharacter(String& text) {
    std::size_t n = text.size();
    while (n > 0) {
        --n;
        if ((static_cast<unsigned char>(text[n]) & 0xC0) != 0x80) break;
    }
    text.resize(n);
}

}  // namespace

String CutText(TCanvas* canvas, const String& text, int maxWidth) {
    String result = maxWidth > 0 ? text : String();
    if (result.empty() || canvas->TextWidth(result) <= maxWidth) return result;
    while (!result.empty() && canvas->TextWidth(result + "...") > maxWidth) dropLastCharacter(result);
    if (!result.empty()) result += "...";
    return result;
}

void CalcButtonLayout(const TRect& client, TPoint glyphSize, TSize textSize, TButtonLayout layout, TAlignment alignment,
                      int margin, int spacing, TPoint& glyphPos, TRect& textBounds, UINT biDiFlags) {
    if (biDiFlags & DT_RIGHT) {
        if (layout == blGlyphLeft)
            layout = blGlyphRight;
        else if (layout == blGlyphRight)
            layout = blGlyphLeft;
    }
    const TPoint cs{client.Width(), client.Height()};
    textBounds = TRect{0, 0, textSize.cx, textSize.cy};
    TPoint textPos;
    const bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
    if (horizontal) {
        glyphPos.Y = (cs.Y - glyphSize.Y + 1) / 2;
        textPos.Y = (cs.Y - textSize.cy + 1) / 2;
    } else {
        glyphPos.X = (cs.X - glyphSize.X + 1) / 2;
        textPos.X = (cs.X - textSize.cx + 1) / 2;
    }
    if (textSize.cx == 0 || glyphSize.X == 0) spacing = 0;
    // Sizes along the axis the glyph and text share.
    const int extent = horizontal ? cs.X : cs.Y;
    const int glyph = horizontal ? glyphSize.X : glyphSize.Y;
    const int text = horizontal ? textSize.cx : textSize.cy;
    if (margin == -1) {
        if (spacing < 0) {
            margin = (extent - (glyph + text)) / 3;
            spacing = margin;
        } else {
            const int total = glyph + text + spacing;
            margin = alignment == taCenter ? (extent - total + 1) / 2 : 2;
        }
    } else if (spacing < 0) {
        const int total = extent - margin - glyph;
        spacing = (total - text) / 2;
    }
    switch (layout) {
    case blGlyphLeft:
        if (alignment == taLeftJustify) {
            glyphPos.X = margin;
            textPos.X = margin + glyphSize.X + spacing;
            textBounds.Right = std::min(textSize.cx, client.Right - margin - textPos.X);
        } else if (alignment == taRightJustify) {
            textPos.X = cs.X - margin - textSize.cx;
            glyphPos.X = textPos.X - spacing - glyphSize.X;
        } else {
            glyphPos.X = std::max(margin, (cs.X - textSize.cx - spacing - glyphSize.X) / 2);
            textPos.X = glyphPos.X + glyphSize.X + spacing;
        }
        break;
    case blGlyphRight:
        if (alignment == taLeftJustify) {
            glyphPos.X = margin + textSize.cx + spacing;
            textPos.X = margin;
        } else if (alignment == taRightJustify) {
            glyphPos.X = cs.X - margin - glyphSize.X;
            textPos.X = glyphPos.X - spacing - textSize.cx;
        } else {
            textPos.X = (cs.X - textSize.cx - spacing - glyphSize.X) / 2;
            glyphPos.X = textPos.X + textSize.cx + spacing;
        }
        break;
    case blGlyphTop:
        glyphPos.Y = (cs.Y - glyphSize.Y - spacing - textSize.cy) / 2;
        textPos.Y = glyphPos.Y + glyphSize.Y + spacing;
        break;
    case blGlyphBottom:
        glyphPos.Y = cs.Y - glyphSize.Y - (cs.Y - glyphSize.Y - spacing - textSize.cy) / 2;
        textPos.Y = glyphPos.Y - spacing - textSize.cy;
        break;
    }
    glyphPos.X += client.Left;
    glyphPos.Y += client.Top;
    textBounds = textBounds.Offset(client.Left + textPos.X, client.Top + textPos.Y);
}

void DrawColorArrow(TCanvas* canvas, TColor color, const TRect& r, int direction) {
    if (!canvas) return;
    if (direction == 4) {
        const int x0 = r.Left + (r.Width() - 3) / 2, y0 = r.Top + (r.Height() - 6) / 2;
        for (int i = 0; i <= 3; ++i)
            for (int y = y0 + i; y <= y0 + 6 - i; ++y) canvas->SetPixel(x0 + i, y, color);
    } else if (direction == 8) {
        // One pixel further left and up than plain centring.
        const int x0 = r.Left + (r.Width() - 6) / 2 - 1, y0 = r.Top + (r.Height() - 3) / 2 - 1;
        for (int i = 0; i <= 3; ++i)
            for (int x = x0 + i; x <= x0 + 7 - i; ++x) canvas->SetPixel(x, y0 + i, color);
    }
}
