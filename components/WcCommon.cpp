/*
 * Supplies shared drawing and system helpers for a set of VCL controls: colour arithmetic, frame
 * and border painting, small glyphs, fonts, monitors and a timer-driven blink list. Colour changes
 * pass through a hue/saturation/lightness form on a 0..240 scale and back to RGB, and the frame
 * code derives its shades from those helpers. Most border routines take a rectangle, paint inward
 * from its edge and return what remains, so calls are chained to build nested frames.
 * StartWcCommonUnit fills the two display globals, and the Office colour functions read the scheme
 * from there. The blink list is one shared object, created on demand and released once it is
 * empty.
 */
#include "components/WcCommon.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/rtl/Math.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/Metrics.h"

// Index of the row used by schemeColors. It stays 0, the default scheme, until StartWcCommonUnit
// stores the probed value.
std::uint8_t XPColorScheme = 0;
bool FullColorDisplay = false;

namespace {

// These helpers expect a plain RGB value with red in the lowest byte. A system colour such as
// clBtnFace must go through ColorToRGB first, or its index would be read as channels.
int red(TColor c) { return c & 0xFF; }
int green(TColor c) { return (c >> 8) & 0xFF; }
int blue(TColor c) { return (c >> 16) & 0xFF; }
TColor rgb(int r, int g, int b) { return static_cast<TColor>(r | (g << 8) | (b << 16)); }

} // namespace

void StartWcCommonUnit() {
    static std::once_flag once;
    // Repeated or concurrent calls run the probes once, and a caller that arrives during the first
    // run waits until both globals are set.
    std::call_once(once, [] {
        FullColorDisplay = IsFullColorDisplay();
        XPColorScheme = ProbeXPColorScheme();
    });
}

const std::vector<String>& FrameStyleNames() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // returned reference.
    static const std::vector<String> names{"fsNone",   "fsFlat",   "fsGroove",     "fsBump",
                                           "fsLowered", "fsButtonDown", "fsRaised", "fsButtonUp",
                                           "fsStatus", "fsPopup",  "fsFlatBold",   "fsFlatRounded"};
    return names;
}

const std::vector<String>& SideNames() {
    static const std::vector<String> names{"sdLeft", "sdTop", "sdRight", "sdBottom"};
    return names;
}

bool ThemesEnabled() { return win::platformSettings().themesEnabled; }

// ---- Colour arithmetic -----------------------------------------------------------------------

void ColorToHsl240(TColor color, std::uint8_t& h, std::uint8_t& s, std::uint8_t& l) {
    // Resolves system colours to the user's current RGB values, so the result can differ after a
    // change of Windows colours.
    const TColor c = ColorToRGB(color);
    const double r = red(c) / 255.0, g = green(c) / 255.0, b = blue(c) / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double light = (mx + mn) / 2;
    double hue = 0, sat = 0;
    // Greys have equal channels. Skipping them avoids a division by zero and leaves hue and
    // saturation at 0, so a grey reports the same hue as pure red.
    if (mx != mn) {
        const double d = mx - mn;
        // The divisor is the widest channel spread possible at this lightness, so a fully
        // saturated colour gives 1 on both the dark and the light side.
        sat = light < 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
        // The largest channel selects a third of the colour circle, and the other two give the
        // offset in it. Pure red gives 0, green 2 and blue 4, which become hues 0, 80 and 160 on
        // the 240 scale.
        if (r == mx)
            hue = (g - b) / d;
        else if (g == mx)
            hue = (b - r) / d + 2;
        else
            hue = (r - g) / d + 4;
        hue /= 6;
        // Reds that lean towards blue come out negative and are moved to the end of the circle.
        // For RGB (255, 0, 128) the hue is about -0.084, then 0.916, stored as 220.
        if (hue < 0) hue += 1;
    }
    h = static_cast<std::uint8_t>(Round(hue * 240));
    s = static_cast<std::uint8_t>(Round(sat * 240));
    l = static_cast<std::uint8_t>(Round(light * 240));
}

std::uint8_t HueOfColor(TColor color) {
    std::uint8_t h, s, l;
    ColorToHsl240(color, h, s, l);
    return h;
}

TColor Hsl240ToColor(std::uint8_t H, std::uint8_t S, int L) {
    // The hue scale divides by 239 so that 239 closes the circle.
    const double h = H / 239.0, s = S / 240.0, l = L / 240.0;
    // m2 becomes the largest channel and m1 below the smallest, with the lightness halfway between
    // them. With zero saturation both equal the lightness, which yields a grey.
    const double m2 = l < 0.5 ? l * (1 + s) : l + s - l * s;
    // Zero lightness is black whatever the hue, and leaving here also keeps the division by m2
    // below from dividing by zero.
    if (m2 <= 0) return clBlack;
    const double m1 = 2 * l - m2;
    // k is the sixth of the colour circle and f the position inside it. Hue 80 gives 480 / 239 =
    // 2.008, so k is 2 and f is 0.008.
    const int k = static_cast<int>(6 * h);
    const double f = 6 * h - k;
    const double v = m2 * ((m2 - m1) / m2) * f;
    // The middle channel climbs from m1 in the even sectors and falls from m2 in the odd ones, so
    // neighbouring sectors meet without a jump.
    const double mid1 = m1 + v, mid2 = m2 - v;
    double r = 0, g = 0, b = 0;
    switch (k) {
    case 0: r = m2; g = mid1; b = m1; break;
    case 1: r = mid2; g = m2; b = m1; break;
    case 2: r = m1; g = m2; b = mid1; break;
    case 3: r = m1; g = mid2; b = m2; break;
    case 4: r = mid1; g = m1; b = m2; break;
    case 5: r = m2; g = m1; b = mid2; break;
    default: break;
    }
    // LighterColor may pass a lightness of up to 255 on the 240 scale, which pushes channels above
    // 1.0. The cap turns those into 255 instead of letting them spill into the next channel's
    // bits. Rounding means a round trip is not exact: pure green (0, 255, 0) at hue 80 returns as
    // (0, 255, 2).
    auto channel = [](double x) { return static_cast<int>(Round(std::min(x, 1.0) * 255)); };
    return rgb(channel(r), channel(g), channel(b));
}

// The amount is in lightness steps of the 240 scale, not in RGB units. Grey (128, 128, 128) has
// lightness 120, so an amount of 50 leaves 70 and gives (74, 74, 74). The result stops at black.
TColor DarkerColor(TColor color, std::uint8_t amount) {
    std::uint8_t h, s, l;
    ColorToHsl240(color, h, s, l);
    return Hsl240ToColor(h, s, std::max(l - amount, 0));
}

TColor LighterColor(TColor color, std::uint8_t amount) {
    std::uint8_t h, s, l;
    ColorToHsl240(color, h, s, l);
    // The sum is an int, so it cannot wrap as a byte would. Anything from 240 up comes out as
    // white.
    return Hsl240ToColor(h, s, std::min(l + amount, 255));
}

TColor AdjustColorLightness(TColor color, int delta) {
    // Only the low eight bits of the size count, so -300 darkens by 44. The same holds for
    // lightening on the next line.
    if (delta < 0) return DarkerColor(color, static_cast<std::uint8_t>(-delta & 0xFF));
    if (delta > 0) return LighterColor(color, static_cast<std::uint8_t>(delta));
    // A zero delta hands the colour back untouched, so a system colour stays symbolic here, while
    // the other two paths return a resolved RGB value.
    return color;
}

TColor BlendColors(TColor color1, TColor color2, std::uint8_t weight) {
    const TColor a = ColorToRGB(color1), b = ColorToRGB(color2);
    // The weight is the share of color1: 255 returns color1, 0 returns color2, and 128 between
    // white and black gives 128 per channel.
    const double w = weight / 255.0;
    auto mix = [w](int c1, int c2) { return static_cast<int>(Round(c1 * w + (1 - w) * c2)); };
    return rgb(mix(red(a), red(b)), mix(green(a), green(b)), mix(blue(a), blue(b)));
}

TColor XorColors(TColor color1, TColor color2) {
    const TColor a = ColorToRGB(color1), b = ColorToRGB(color2);
    // Works on resolved RGB values, so applying the same second colour twice restores the first
    // one.
    return rgb(red(a) ^ red(b), green(a) ^ green(b), blue(a) ^ blue(b));
}

bool ColorsLookAlike(TColor color1, TColor color2) {
    std::uint8_t h1, s1, l1, h2, s2, l2;
    ColorToHsl240(color1, h1, s1, l1);
    ColorToHsl240(color2, h2, s2, l2);
    // Saturation is left out of the comparison. Both limits must hold: black and white share hue 0
    // but lie 240 apart in lightness, so they count as different.
    return std::abs(h1 - h2) < 20 && std::abs(l1 - l2) < 60;
}

TColor ContrastHueColor(TColor color, std::uint8_t lightness) {
    const std::uint8_t h = HueOfColor(color);
    // Moves half way round the hue scale, choosing the direction that stays within the byte range:
    // green at 80 becomes 200 and blue at 160 becomes 40. The source's own saturation and
    // lightness are dropped in favour of full saturation and the given lightness.
    return Hsl240ToColor(static_cast<std::uint8_t>(h < 120 ? h + 120 : h - 120), 240, lightness);
}

bool IsFullColorDisplay() {
    HDC dc = GetDC(nullptr);
    // Releases the screen DC when the function returns, after the capability in the return
    // statement has been read.
    struct Release {
        HDC dc;
        ~Release() { ReleaseDC(nullptr, dc); }
    } release{dc};
    // Windows reports -1 colours for devices deeper than 8 bits per pixel; palette-sized displays
    // return a real count.
    return GetDeviceCaps(dc, NUMCOLORS) == -1;
}

std::uint8_t ProbeXPColorScheme() {
    // Read-only: probing never creates the key.
    TRegistry registry(KEY_READ);
    registry.SetRootKey(HKEY_CURRENT_USER);
    String name;
    try {
        // ValueExists is asked first, so a missing key or value leaves the name empty and the
        // function ends with scheme 0.
        if (registry.OpenKeyReadOnly("\\Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager") &&
            registry.ValueExists("ColorName"))
            name = UpperCase(registry.ReadString("ColorName"));
    } catch (const ERegistryException&) {
        // A name stored as another type (a hand-edited store) names no scheme; it must not keep
        // the windows that ask from being made.
    }
    // The name was upper-cased when read, so the comparison does not depend on the case stored.
    // The numbers returned are row indexes for schemeColors.
    if (name == "HOMESTEAD") return 1;
    if (name == "METALLIC") return 2;
    return 0;
}

namespace {

struct OfficeColors {
    TColor light, medium, dark;
};
const OfficeColors& schemeColors() {
    static const OfficeColors table[3] = {
        {0x00FFEFE3, 0x00EABB99, 0x00BF7F57},
        {0x00EDFFFF, 0x0092C7B8, 0x0077A17F},
        {0x00FFF9F9, 0x00D0BCBD, 0x00B19F9F},
    };
    // XPColorScheme is a writable global, so a value outside the table falls back to the first row
    // instead of reading past the end.
    return table[XPColorScheme < 3 ? XPColorScheme : 0];
}
// Scheme colours need both the Office style and active Windows themes. Themes are asked for on
// each call, so callers take the system-colour branch as soon as the platform settings report them
// off.
bool officeThemed(TWcGradientColorStyle style) { return style == gcsMSOffice && ThemesEnabled(); }

} // namespace

void OfficeGradientColors(TWcGradientColorStyle style, TColor& start, TColor& stop) {
    if (officeThemed(style)) {
        start = schemeColors().light;
        stop = schemeColors().medium;
    } else {
        start = clWindow;
        stop = DarkerColor(clBtnFace, 10);
    }
}

TColor OfficeFrameColor(TWcGradientColorStyle style) {
    return officeThemed(style) ? schemeColors().dark : LighterColor(clBtnShadow, 30);
}

void OfficeBarColors(TWcGradientColorStyle style, TColor& a, TColor& b, TColor& c) {
    if (officeThemed(style)) {
        // The light colour sits between two medium ones, giving a bar that is brightest in its
        // middle colour; the unthemed branch uses the same dark, light, dark order.
        a = schemeColors().medium;
        b = schemeColors().light;
        c = schemeColors().medium;
    } else {
        a = DarkerColor(clBtnFace, 20);
        b = clWindow;
        c = DarkerColor(clBtnFace, 40);
    }
}

// ---- Frames ----------------------------------------------------------------------------------

namespace {

void line(TCanvas* canvas, int x1, int y1, int x2, int y2) {
    canvas->MoveTo(x1, y1);
    canvas->LineTo(x2, y2);
}

// Moves only the edges named in sides, so a frame that omits a side leaves that side's space to
// the content.
TRect shrink(TRect r, TSides sides, int amount) {
    if (sides.Contains(sdLeft)) r.Left += amount;
    if (sides.Contains(sdTop)) r.Top += amount;
    if (sides.Contains(sdRight)) r.Right -= amount;
    if (sides.Contains(sdBottom)) r.Bottom -= amount;
    return r;
}

struct FramePair {
    TColor upperLeft, lowerRight;
};

FramePair frameColors(TFrameStyle style) {
    switch (style) {
    case fsNone: return {clWindow, clWindow};
    case fsFlat: return {cl3DDkShadow, cl3DDkShadow};
    case fsGroove: return {clBtnShadow, clBtnHighlight};
    case fsBump: return {clBtnHighlight, clBtnShadow};
    case fsLowered: return {clBtnShadow, clBtnHighlight};
    case fsRaised: return {cl3DDkShadow, clBtnFace};
    case fsStatus: return {clBtnShadow, clBtnHighlight};
    case fsPopup: return {clBtnHighlight, clBtnShadow};
    case fsFlatBold: return {clBtnShadow, clBtnShadow};
    // The two-ring button styles have no single colour pair. They get theirs from twoRings, which
    // DrawStyledBorder reaches through its default case.
    default: return {clNone, clNone};
    }
}

// Outer and inner ring of the two-ring styles.
bool twoRings(TFrameStyle style, FramePair& outer, FramePair& inner) {
    switch (style) {
    case fsRaised: outer = {cl3DLight, cl3DDkShadow}; inner = {clBtnHighlight, clBtnShadow}; return true;
    case fsLowered: outer = {clBtnShadow, clBtnHighlight}; inner = {cl3DDkShadow, cl3DLight}; return true;
    case fsButtonUp: outer = {clBtnHighlight, cl3DDkShadow}; inner = {cl3DLight, clBtnShadow}; return true;
    case fsButtonDown: outer = {clBtnText, clBtnText}; inner = {clBtnShadow, clBtnShadow}; return true;
    default: return false;
    }
}

// An etched line (groove or bump): two offset rings with their corner pixels set first.
TRect drawEtched(TCanvas* canvas, const TRect& r, TColor ul, TColor lr, TSides sides) {
    const bool left = sides.Contains(sdLeft), top = sides.Contains(sdTop), right = sides.Contains(sdRight),
               bottom = sides.Contains(sdBottom);
    // The two rings below are offset by one pixel and leave gaps at the ends of their lines. These
    // pixels fill them, and the choice of colour depends on whether the adjoining side is drawn,
    // so an open side ends flush with the edge.
    if (right) canvas->SetPixel(r.Right - 1, r.Top, lr);
    if (top && !right) canvas->SetPixel(r.Right - 1, r.Top, ul);
    if (bottom) canvas->SetPixel(r.Left, r.Bottom - 1, lr);
    if (left && !bottom) canvas->SetPixel(r.Left, r.Bottom - 1, ul);
    if (top && !left) canvas->SetPixel(r.Left, r.Top + 1, lr);
    if (left && !top) canvas->SetPixel(r.Left + 1, r.Top, lr);
    if (bottom && !right) canvas->SetPixel(r.Right - 1, r.Bottom - 2, ul);
    if (right && !bottom) canvas->SetPixel(r.Right - 2, r.Bottom - 1, ul);
    DrawSideLines(canvas, TRect(r.Left + 1, r.Top + 1, r.Right, r.Bottom), lr, lr, sides);
    // Drawn after the lower-right colour so that it wins where the rings cross. On the left edge
    // this gives ul in the outer column and lr beside it; on the right edge lr is outermost.
    DrawSideLines(canvas, TRect(r.Left, r.Top, r.Right - 1, r.Bottom - 1), ul, ul, sides);
    // Each drawn side is two pixels wide, one from each ring.
    return shrink(r, sides, 2);
}

} // namespace

TRect DrawSideLines(TCanvas* canvas, const TRect& bounds, TColor upperLeft, TColor lowerRight, TSides sides) {
    const TRect& r = bounds;
    // clNone skips the lines of that half, yet the returned rectangle still shrinks as if they had
    // been drawn.
    if (upperLeft != clNone) {
        canvas->Pen()->SetColor(upperLeft);
        if (sides.Contains(sdLeft)) line(canvas, r.Left, r.Top, r.Left, r.Bottom);
        if (sides.Contains(sdTop)) line(canvas, r.Left, r.Top, r.Right, r.Top);
    }
    // Painted second, so the lower-right colour owns the shared top-right and bottom-left corner
    // pixels. LineTo leaves out its end point, which is why lines run to Right and Bottom while
    // the far edges themselves sit at Right - 1 and Bottom - 1.
    if (lowerRight != clNone) {
        canvas->Pen()->SetColor(lowerRight);
        if (sides.Contains(sdRight)) line(canvas, r.Right - 1, r.Top, r.Right - 1, r.Bottom);
        if (sides.Contains(sdBottom)) line(canvas, r.Left, r.Bottom - 1, r.Right, r.Bottom - 1);
    }
    return shrink(r, sides, 1);
}

TRect DrawSideRings(TCanvas* canvas, const TRect& bounds, TColor upperLeft, TColor lowerRight, int count,
                    TSides sides) {
    // DrawSideLines uses whatever pen width is set, so a wider pen left by earlier drawing would
    // spoil the one-pixel rings.
    canvas->Pen()->SetWidth(1);
    TRect r = bounds;
    // Each ring starts from the rectangle left by the one before. Two rings on all sides of (0, 0,
    // 100, 50) return (2, 2, 98, 48), and a count of 0 returns the bounds unchanged.
    for (int i = 0; i < count; ++i) r = DrawSideLines(canvas, r, upperLeft, lowerRight, sides);
    return r;
}

TRect DrawStyledBorder(TCanvas* canvas, const TRect& bounds, TFrameStyle style, TSides sides) {
    const FramePair colors = frameColors(style);
    FramePair outer, inner;
    switch (style) {
    case fsNone: return bounds;
    case fsFlat:
    case fsStatus:
    case fsPopup: return DrawSideLines(canvas, bounds, colors.upperLeft, colors.lowerRight, sides);
    case fsFlatBold: return DrawSideRings(canvas, bounds, colors.upperLeft, colors.lowerRight, 2, sides);
    case fsGroove:
    case fsBump: return drawEtched(canvas, bounds, colors.upperLeft, colors.lowerRight, sides);
    default:
        // A style without two rings, such as fsFlatRounded, draws nothing here and keeps its full
        // bounds.
        if (!twoRings(style, outer, inner)) return bounds;
        // The nested call paints the outer ring first and passes its remaining rectangle to the
        // inner one.
        return DrawSideRings(canvas, DrawSideRings(canvas, bounds, outer.upperLeft, outer.lowerRight, 1, sides),
                             inner.upperLeft, inner.lowerRight, 1, sides);
    }
}

// Follows the shapes of DrawStyledBorder but takes its shades from the given colour instead of the
// system palette. Near white or black the shades run into the ends of the lightness scale, so
// highlights or shadows can merge with the colour itself.
TRect DrawColoredStyledBorder(TCanvas* canvas, const TRect& bounds, TColor c, TFrameStyle style, TSides sides) {
    const TColor d50 = DarkerColor(c, 50), d100 = DarkerColor(c, 100);
    const TColor l40 = LighterColor(c, 40), l50 = LighterColor(c, 50), l100 = LighterColor(c, 100);
    auto rings = [&](FramePair outer, FramePair inner) {
        return DrawSideRings(canvas, DrawSideRings(canvas, bounds, outer.upperLeft, outer.lowerRight, 1, sides),
                             inner.upperLeft, inner.lowerRight, 1, sides);
    };
    switch (style) {
    case fsFlat: return DrawSideRings(canvas, bounds, d50, d50, 1, sides);
    case fsFlatBold: return DrawSideRings(canvas, bounds, d50, d50, 2, sides);
    case fsGroove: return drawEtched(canvas, bounds, d50, l100, sides);
    case fsBump: return drawEtched(canvas, bounds, l100, d50, sides);
    case fsLowered: return rings({d50, l100}, {d100, l50});
    case fsRaised: return rings({l50, d100}, {l100, d50});
    case fsButtonDown: return rings({d100, d100}, {d50, d50});
    case fsButtonUp: return rings({l100, d100}, {l40, d50});
    case fsStatus: return DrawSideRings(canvas, bounds, d50, l100, 1, sides);
    case fsPopup: return DrawSideRings(canvas, bounds, l100, d50, 1, sides);
    // fsNone and fsFlatRounded land here: nothing is painted and the caller keeps the whole
    // rectangle.
    default: return bounds;
    }
}

TRect DrawBox(TCanvas* canvas, const TRect& r, TColor color) {
    canvas->Pen()->SetColor(color);
    line(canvas, r.Left, r.Top, r.Left, r.Bottom);
    line(canvas, r.Left, r.Top, r.Right, r.Top);
    line(canvas, r.Right - 1, r.Top, r.Right - 1, r.Bottom);
    line(canvas, r.Left, r.Bottom - 1, r.Right, r.Bottom - 1);
    return TRect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
}

TRect DrawRoundedBox(TCanvas* canvas, const TRect& r, TColor color, TSides sides) {
    const bool l = sides.Contains(sdLeft), t = sides.Contains(sdTop), rt = sides.Contains(sdRight),
               b = sides.Contains(sdBottom);
    canvas->Pen()->SetColor(color);
    // Where two drawn sides meet, both lines stop two pixels short of the corner and a single
    // diagonal pixel joins them. Next to an omitted side the line runs right to the edge.
    const int rowTop = r.Top + (t ? 2 : 0), rowBottom = b ? r.Bottom - 2 : r.Bottom;
    const int colLeft = r.Left + (l ? 2 : 0), colRight = rt ? r.Right - 2 : r.Right;
    if (l) line(canvas, r.Left, rowTop, r.Left, rowBottom);
    if (t) line(canvas, colLeft, r.Top, colRight, r.Top);
    if (rt) line(canvas, r.Right - 1, rowTop, r.Right - 1, rowBottom);
    if (b) line(canvas, colLeft, r.Bottom - 1, colRight, r.Bottom - 1);
    if (l && t) canvas->SetPixel(r.Left + 1, r.Top + 1, color);
    if (t && rt) canvas->SetPixel(r.Right - 2, r.Top + 1, color);
    if (rt && b) canvas->SetPixel(r.Right - 2, r.Bottom - 2, color);
    if (l && b) canvas->SetPixel(r.Left + 1, r.Bottom - 2, color);
    // Two pixels go per drawn side although the line is one wide, because the joining corner
    // pixels lie in the second row and column.
    return TRect(r.Left + (l ? 2 : 0), r.Top + (t ? 2 : 0), r.Right - (rt ? 2 : 0), r.Bottom - (b ? 2 : 0));
}

// Builds the border from the outside in: outer style, then a plain band of borderWidth, then inner
// style. Each stage paints in the rectangle left by the previous one, so their order fixes the
// layout, and the result is the area left for the content.
TRect DrawControlBorder(TCanvas* canvas, const TRect& bounds, const TControlBorder& border) {
    const TColor flat = AdjustColorLightness(border.flatColor, border.flatColorAdjustment);
    const TSides sides = border.sides;
    TRect r = bounds;
    // Tells the rounded outer frame what lies just inside it: more border when a band or an inner
    // frame follows, otherwise the control's own surface.
    const bool ringWanted = border.borderWidth > 0 || border.inner != fsNone;
    switch (border.outer) {
    case fsFlat: r = DrawSideRings(canvas, r, flat, flat, 1, sides); break;
    case fsFlatBold: r = DrawSideRings(canvas, r, flat, flat, 2, sides); break;
    case fsFlatRounded:
        if (!border.transparent) {
            // The rounded outline leaves its corner pixels unpainted. This ring in the parent's
            // colour shows through there, and the second ring fills the row behind the joining
            // pixels, so both must be painted before the outline.
            const TRect inner = DrawSideRings(canvas, bounds, border.parentColor, border.parentColor, 1, sides);
            const TColor second = ringWanted ? border.borderColor : border.color;
            DrawSideRings(canvas, inner, second, second, 1, sides);
        } else if (ringWanted) {
            // A transparent control leaves the outermost corner pixels as they are, so whatever is
            // already behind it stays visible; only the second ring is filled.
            DrawSideRings(canvas, shrink(bounds, AllSides, 1), border.borderColor, border.borderColor, 1, sides);
        }
        r = DrawRoundedBox(canvas, bounds, flat, sides);
        break;
    case fsPopup:
        // Highlight at the upper left makes the edge look raised; fsStatus swaps the two colours
        // to look sunken. The thickness comes from bevelWidth, unlike the one-pixel version in
        // DrawStyledBorder.
        r = DrawSideRings(canvas, r, border.borderHighlight, border.borderShadow, border.bevelWidth, sides);
        break;
    case fsStatus:
        r = DrawSideRings(canvas, r, border.borderShadow, border.borderHighlight, border.bevelWidth, sides);
        break;
    default: r = DrawStyledBorder(canvas, r, border.outer, sides); break;
    }
    if (border.borderWidth > 0)
        r = DrawSideRings(canvas, r, border.borderColor, border.borderColor, border.borderWidth, sides);
    switch (border.inner) {
    case fsFlat:
        if (border.roundedFlatInner) {
            canvas->Pen()->SetColor(flat);
            // The lines stop one pixel before each corner, which leaves the four corner pixels in
            // the colour beneath. This variant draws and shrinks all four sides, whatever
            // border.sides holds.
            line(canvas, r.Left, r.Top + 1, r.Left, r.Bottom - 1);
            line(canvas, r.Left + 1, r.Top, r.Right - 1, r.Top);
            line(canvas, r.Right - 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
            line(canvas, r.Left + 1, r.Bottom - 1, r.Right - 1, r.Bottom - 1);
            r = shrink(r, AllSides, 1);
        } else {
            r = DrawSideRings(canvas, r, flat, flat, 1, sides);
        }
        break;
    case fsFlatBold: r = DrawSideRings(canvas, r, flat, flat, 2, sides); break;
    case fsFlatRounded: {
        if (!border.transparent) {
            // Here the surroundings are the border band rather than the parent, so the corners are
            // filled with borderColor before the outline is drawn.
            const TRect inner = DrawSideRings(canvas, r, border.borderColor, border.borderColor, 1, sides);
            DrawSideRings(canvas, inner, border.color, border.color, 1, sides);
        } else {
            DrawSideRings(canvas, r, border.borderColor, border.borderColor, 1, sides);
        }
        r = DrawRoundedBox(canvas, r, flat, sides);
        break;
    }
    case fsPopup:
        r = DrawSideRings(canvas, r, border.borderHighlight, border.borderShadow, border.bevelWidth, sides);
        break;
    case fsStatus:
        r = DrawSideRings(canvas, r, border.borderShadow, border.borderHighlight, border.bevelWidth, sides);
        break;
    default: r = DrawStyledBorder(canvas, r, border.inner, sides); break;
    }
    return r;
}

void DrawWindowFrame(TCanvas* canvas, int width, int height, TFrameStyle style, TColor color, TColor frameColor,
                     TSides sides, bool keepEdge) {
    TRect r(0, 0, width, height);
    // Clears a two-pixel edge on all sides, so that omitted sides or a thinner style do not leave
    // pixels of an earlier frame. With keepEdge the existing edge pixels remain.
    if (!keepEdge) r = DrawSideRings(canvas, r, color, color, 2, AllSides);
    // The frame goes over the cleared edge, not inside it, so the rectangle is set back to the
    // full window.
    r = TRect(0, 0, width, height);
    switch (style) {
    case fsFlat: DrawSideLines(canvas, r, frameColor, frameColor, sides); break;
    case fsFlatBold: DrawSideRings(canvas, r, frameColor, frameColor, 2, sides); break;
    default:
        // Compares the symbolic system colour, not its RGB value: a control passed plain white
        // gets shades derived from white even when clWindow is white too.
        if (color == clWindow)
            DrawStyledBorder(canvas, r, style, sides);
        else
            DrawColoredStyledBorder(canvas, r, color, style, sides);
        break;
    }
}

void InvalidateWindowFrame(HWND window, const TRect& rect) {
    HDC dc = GetWindowDC(window);
    RECT box{};
    // A null clip region means no part of the window is visible, for instance when it is covered
    // or hidden, and the repaint is skipped.
    const int kind = GetClipBox(dc, &box);
    ReleaseDC(window, dc);
    // RDW_FRAME has the non-client area repainted where it meets the rectangle, and it only works
    // together with RDW_INVALIDATE.
    if (kind != ERROR && kind != NULLREGION) RedrawWindow(window, &rect, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

// ---- Glyphs and utilities --------------------------------------------------------------------

namespace {

// Vertical centre of a glyph: the upper of the two middle rows for an even height.
int glyphCenterY(const TRect& r) { return r.Top + r.Height() / 2 - (r.Height() % 2 == 0 ? 1 : 0); }

// With visual styles off, the themed arrow colour is the classic button text colour.
TColor themedArrowColor() { return clBtnText; }

} // namespace

// Direction 0 points up, 1 down, 2 left and any other value right. Kind selects the shape: 0 a
// large triangle, 1 a notched arrowhead, any other a small triangle. On return the brush has its
// old colour but a solid style, and the pen style is solid whatever it was before.
void DrawArrowGlyph(TCanvas* canvas, const TRect& rect, int kind, int direction, bool enabled) {
    const TColor saved = canvas->Brush()->Color();
    TColor fill = clBtnShadow;
    if (enabled) {
        if (kind == 0)
            fill = ColorsLookAlike(saved, clBlack) ? cl3DDkShadow : clBlack;
        else if (kind == 1)
            fill = ColorsLookAlike(themedArrowColor(), clWindow) ? cl3DDkShadow : themedArrowColor();
        else
            fill = themedArrowColor();
    }
    canvas->Brush()->SetColor(fill);
    canvas->Brush()->SetStyle(bsSolid);
    // Without an outline the polygon covers only its filled interior, which leaves out the right
    // and bottom boundary pixels; the uneven point offsets below depend on this.
    canvas->Pen()->SetStyle(psClear);
    int cy = glyphCenterY(rect);
    int cx = rect.Left + rect.Width() / 2;
    std::vector<TPoint> points;
    if (kind == 0) {
        if (direction >= 2) cx -= 2;
        switch (direction) {
        case 0: points = {{cx, cy - 4}, {cx + 4, cy + 1}, {cx - 4, cy + 1}}; break;
        case 1: points = {{cx, cy + 2}, {cx - 3, cy - 2}, {cx + 4, cy - 2}}; break;
        case 2: points = {{cx - 2, cy}, {cx + 2, cy - 4}, {cx + 2, cy + 4}}; break;
        default: points = {{cx + 2, cy}, {cx - 2, cy + 4}, {cx - 2, cy - 4}}; break;
        }
    } else if (kind == 1) {
        // A notched arrowhead, drawn for "up" and turned for the other directions.
        const std::vector<TPoint> up{{0, -5}, {4, 0}, {1, 0}, {0, -2}, {-1, 0}, {-4, 0}};
        // Moves the shape back over the centre, since its points run from -5 to 0 along the
        // pointing axis. Pointing up, the tip lands at cy - 1 and the base at cy + 4; for left and
        // right the two axes are exchanged.
        const int shift = 4;
        for (const TPoint& p : up) {
            switch (direction) {
            case 0: points.push_back({cx + p.X, cy + shift + p.Y}); break;
            case 1: points.push_back({cx + p.X, cy - shift - p.Y}); break;
            case 2: points.push_back({cx + shift + p.Y, cy + p.X}); break;
            default: points.push_back({cx - shift - p.Y, cy + p.X}); break;
            }
        }
    } else {
        switch (direction) {
        case 0: points = {{cx, cy - 1}, {cx + 3, cy + 2}, {cx - 3, cy + 2}}; break;
        case 1: points = {{cx, cy + 2}, {cx - 3, cy - 1}, {cx + 3, cy - 1}}; break;
        case 2: points = {{cx - 1, cy}, {cx + 2, cy - 3}, {cx + 2, cy + 3}}; break;
        default: points = {{cx + 2, cy}, {cx - 1, cy + 3}, {cx - 1, cy - 3}}; break;
        }
    }
    canvas->Polygon(points);
    canvas->Pen()->SetStyle(psSolid);
    canvas->Brush()->SetColor(saved);
}

void DrawCrossGlyph(TCanvas* canvas, const TRect& rect, TColor color) {
    const TColor saved = canvas->Brush()->Color();
    canvas->Brush()->SetColor(color);
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Pen()->SetStyle(psClear);
    const int cy = glyphCenterY(rect);
    const int cx = rect.Left + rect.Width() / 2;
    // The small cross reaches 3 pixels to either side of the centre, the large one 4 to the left
    // and 5 to the right, so the large one is kept for rectangles at least 9 wide and 11 high.
    if (rect.Height() <= 10 || rect.Width() < 9)
        canvas->Polygon({{cx, cy - 1}, {cx + 1, cy - 2}, {cx + 3, cy - 2}, {cx + 1, cy}, {cx + 3, cy + 3},
                         {cx + 1, cy + 2}, {cx, cy + 1}, {cx - 3, cy + 3}, {cx - 3, cy + 2}, {cx - 1, cy},
                         {cx - 3, cy - 2}, {cx - 1, cy - 2}, {cx - 1, cy - 1}});
    else
        canvas->Polygon({{cx, cy - 1}, {cx + 2, cy - 3}, {cx + 5, cy - 3}, {cx + 2, cy}, {cx + 5, cy + 4},
                         {cx + 2, cy + 3}, {cx, cy + 1}, {cx - 2, cy + 4}, {cx - 4, cy + 3}, {cx - 1, cy},
                         {cx - 4, cy - 3}, {cx - 1, cy - 3}});
    canvas->Pen()->SetStyle(psSolid);
    canvas->Brush()->SetColor(saved);
}

void DrawThemedCrossGlyph(TCanvas* canvas, const TRect& rect, int kind, bool enabled) {
    // A disabled glyph is drawn in the shadow colour for either kind; the kind matters only when
    // enabled.
    TColor color = clBtnShadow;
    if (enabled) color = kind == 1 ? themedArrowColor() : clBlack;
    DrawCrossGlyph(canvas, rect, color);
}

// The caller owns the returned font handle and must free it with DeleteObject once it is no longer
// selected into a DC.
HFONT CreateRotatedFont(TFont* font, int angle) {
    LOGFONT lf;
    lf.lfHeight = font->Height();
    lf.lfWidth = 0;
    // GDI counts escapement in tenths of a degree, anticlockwise, so an angle of 90 becomes 900
    // and the text runs upwards.
    lf.lfEscapement = angle * 10;
    lf.lfOrientation = 0;
    const TFontStyles style = font->Style();
    lf.lfWeight = style.Contains(fsBold) ? 700 : 400;
    lf.lfItalic = style.Contains(fsItalic);
    lf.lfUnderline = style.Contains(fsUnderline);
    lf.lfStrikeOut = style.Contains(fsStrikeOut);
    lf.lfCharSet = font->Charset();
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfPitchAndFamily = font->Pitch() == fpFixed ? FIXED_PITCH : font->Pitch() == fpVariable ? VARIABLE_PITCH : 0;
    std::strncpy(lf.lfFaceName, font->Name().c_str(), LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

bool IsTrueTypeFont(TFont* font) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font->Handle());
    TEXTMETRIC metrics;
    GetTextMetrics(dc, &metrics);
    // The previous font goes back before the DC is released, so the font handle owned by the TFont
    // is no longer selected anywhere.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return (metrics.tmPitchAndFamily & TMPF_TRUETYPE) != 0;
}

// Removes the markers that underline a shortcut letter and turns a doubled ampersand into a single
// one: "Save && E&xit" becomes "Save & Exit".
String StripAccelerators(const String& text) {
    String result;
    const std::size_t last = text.empty() ? 0 : text.size() - 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An ampersand in last place marks no letter and is kept as text. The check also keeps the
        // look at the next character inside the string.
        if (text[i] == '&' && i < last) {
            if (text[i + 1] == '&') {
                result += '&';
                // Steps over the second ampersand of the pair, which would otherwise be treated as
                // a marker of its own.
                ++i;
            }
            continue;
        }
        result += text[i];
    }
    return result;
}

TRect MonitorWorkArea(HMONITOR monitor) {
    MONITORINFO info;
    GetMonitorInfo(monitor, &info);
    return info.rcWork;
}

TRect MonitorBounds(HMONITOR monitor) {
    MONITORINFO info;
    GetMonitorInfo(monitor, &info);
    return info.rcMonitor;
}

HMONITOR MonitorFromScreenPoint(const TPoint& point) {
    // The point is tested against the monitor bounds in the platform settings first, so one that
    // lies on none of them returns null rather than the nearest monitor.
    for (const win::MonitorSettings& monitor : win::platformSettings().monitors)
        if (TRect(monitor.bounds).Contains(point)) return MonitorFromPoint(point, MONITOR_DEFAULTTONULL);
    return nullptr;
}

bool IsWindowsVersionAtLeast(int kind) {
    // The platform is of the NT family.
    const int major = static_cast<int>(win::platformSettings().majorVersion);
    const int minor = static_cast<int>(win::platformSettings().minorVersion);
    switch (kind) {
    case 0:
    case 1: return major > 3;
    case 2: return major > 3 && minor > 9;
    case 3: return (major >= 4 && minor >= 90) || major > 4;
    case 4: return major > 4;
    // The minor number counts only within major version 5: 5.0 fails, 5.1 passes, and 6.0 passes
    // through the second half.
    case 5: return (major == 5 && minor > 0) || major > 5;
    case 6: return (major > 4 && minor > 1) || major > 5;
    case 7: return major > 5;
    case 8: return major > 5 && minor > 0;
    default: return false;
    }
}

int DrawTextInRect(TCanvas* canvas, const String& text, TRect& rect, UINT flags) {
    // The length of -1 makes DrawText stop at the terminating null. The rectangle is passed by
    // address, so with DT_CALCRECT the caller gets the measured size back in it; the return value
    // is the text height.
    return DrawText(canvas->Handle(), text.c_str(), -1, &rect, flags);
}

void InvalidateTransparentChildren(TWinControl* panel) {
    for (int i = 0; i < panel->ControlCount(); ++i) {
        TControl* child = panel->Controls(i);
        // Looks the property up by name at run time, so unrelated control classes can take part
        // without a common base. Children without a readable Transparent property are skipped, and
        // only direct children are visited.
        const TPropInfo* info = GetPropInfo(child, "Transparent");
        if (info && info->GetOrd && info->GetOrd(child) != 0) child->Invalidate();
    }
}

// No designer runs inside the program, so nothing is ever told.
void NotifyDesignerModified(TComponent*) {}

// ---- Blinking list ---------------------------------------------------------------------------

namespace {
// Holds the single shared list. It is empty until RequireBlinkingControls fills it and again after
// FreeBlinkingListIfEmpty.
std::unique_ptr<TWcBlinkingControlsList>& blinkingList() {
    static std::unique_ptr<TWcBlinkingControlsList> list;
    return list;
}
} // namespace

TWcBlinkingControlsList::TWcBlinkingControlsList() : timer_(NewObject<TTimer>(nullptr)) {
    // This interval lasts only until the first tick, which replaces it with the on or off
    // interval.
    timer_->SetInterval(500);
    timer_->SetOnTimer([this](TObject* sender) { tick(sender); });
    timer_->SetEnabled(true);
}

// The timer callback holds a bare pointer to this list, so it is switched off before the members
// go away.
TWcBlinkingControlsList::~TWcBlinkingControlsList() { timer_->SetEnabled(false); }

// Keeps a plain pointer and does not own the control, which must be removed before it is
// destroyed. Duplicates are not filtered: a control added twice is asked and told twice on each
// tick.
void TWcBlinkingControlsList::Add(TControl* control) { controls_.push_back(control); }

void TWcBlinkingControlsList::Remove(TControl* control) {
    // Drops every entry for the control, including repeated ones, and does nothing when it is not
    // in the list.
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
}

// Flips one phase shared by all listed controls, so they blink in step, and sets the timer to the
// length of the phase just begun.
void TWcBlinkingControlsList::tick(TObject*) {
    if (blinkState_ == 0) {
        blinkState_ = 1;
        timer_->SetInterval(onInterval_);
    } else {
        blinkState_ = 0;
        timer_->SetInterval(offInterval_);
    }
    // Iterates over a copy, because a control may call Add or Remove while handling a message, and
    // that would invalidate iterators into the live list. A control added meanwhile joins at the
    // next tick.
    const std::vector<TControl*> controls = controls_;
    for (TControl* control : controls)
        if (control->Perform(CM_WCQUERYBLINKING, 0, 0) == 1) control->Perform(CM_WCBLINK, blinkState_, 0);
}

// Returns null while no list exists. It suits callers that only want to remove a control and
// should not start the timer; RequireBlinkingControls creates the list when needed.
TWcBlinkingControlsList* BlinkingControls() { return blinkingList().get(); }

TWcBlinkingControlsList* RequireBlinkingControls() {
    if (!blinkingList()) blinkingList() = std::make_unique<TWcBlinkingControlsList>();
    return blinkingList().get();
}

void FreeBlinkingListIfEmpty() {
    // Destroying the list also stops its timer. Pointers obtained earlier are invalid afterwards,
    // so callers should fetch the list anew each time.
    if (blinkingList() && blinkingList()->Count() == 0) blinkingList().reset();
}
