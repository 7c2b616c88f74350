// Text output and measurement: TextOut, ExtTextOut, TabbedTextOut, DrawText and the metrics calls.
//
// Glyphs are blended into the destination by their coverage in the text colour; covered pixels get
// alpha 0, uncovered pixels are left alone. Advances are whole pixels, so the extent of a string is
// the sum of its characters' advances (plus the character extra), and drawing places each glyph at
// the pen position of that sum. Rotated fonts advance along their escapement.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/win/FontFace.h"
#include "platform/win/GdiObjects.h"
#include "platform/win/GdiRaster.h"

using namespace gdi;

namespace {

// Resolves the face on first use and keeps it in the font object, so later calls with the same
// font skip the search. The callers take a FontLock before they come here and hold it while they
// use the returned reference.
FontFace& faceOf(DcObj& dc) {
    FontObj* font = dc.s.font.get();
    if (!font->face) font->face = resolveFace(font->lf);
    return *font->face;
}

// `count` is in bytes of UTF-8, and a negative one means the text ends at its null byte. The
// result has one element per character, so its length can be smaller than `count`.
std::u32string decode(const char* text, int count) {
    if (!text) return {};
    const std::size_t n = count < 0 ? std::strlen(text) : static_cast<std::size_t>(count);
    return decodeUtf8(text, n);
}

// One entry per character, in step with `s`. The extra is added to the last character too, so it
// is part of the run's width.
std::vector<std::int32_t> advancesOf(FontFace& face, const std::u32string& s, int extra) {
    std::vector<std::int32_t> out;
    out.reserve(s.size());
    for (char32_t c : s) out.push_back(face.advance(c) + extra);
    return out;
}

std::int32_t sum(const std::vector<std::int32_t>& v) {
    std::int32_t total = 0;
    for (auto a : v) total += a;
    return total;
}

bool isNeutral(char32_t c) {
    return c == ' ' || c == '\t' || c == '.' || c == ',' || c == ':' || c == ';' || c == '!' || c == '?' ||
           c == '-' || c == '(' || c == ')' || c == '"' || c == '\'';
}

// Right-to-left reading of left-to-right text: the neutral characters at either end change sides.
std::u32string rtlOrder(const std::u32string& s) {
    // Splits the text into leading neutrals, core and trailing neutrals: "(abc)." gives "(", "abc"
    // and ")." and comes back as ".)abc(". The core keeps its order and brackets are not mirrored.
    // Text of neutrals alone lands entirely in `lead` and is simply reversed. The length does not
    // change.
    std::size_t a = 0, b = s.size();
    while (a < b && isNeutral(s[a])) ++a;
    while (b > a && isNeutral(s[b - 1])) --b;
    std::u32string lead = s.substr(0, a), core = s.substr(a, b - a), trail = s.substr(b);
    std::reverse(lead.begin(), lead.end());
    std::reverse(trail.begin(), trail.end());
    return trail + core + lead;
}

// A glyph run in surface space: baseline origin and the unit vectors along and below the baseline.
struct Frame {
    double ox, oy, dx, dy, nx, ny;
    PointF at(double u, double v) const { return {ox + dx * u + nx * v, oy + dy * u + ny * v}; }
    Region quad(double u0, double v0, double u1, double v1) const {
        // An unrotated frame gives a plain rectangle on whole pixels; any other angle needs the
        // polygon through the four corners.
        if (dy == 0 && dx == 1) {
            return Region(TRect(static_cast<std::int32_t>(std::lround(ox + u0)), static_cast<std::int32_t>(std::lround(oy + v0)),
                                static_cast<std::int32_t>(std::lround(ox + u1)), static_cast<std::int32_t>(std::lround(oy + v1))));
        }
        return polygonRegion({{at(u0, v0), at(u1, v0), at(u1, v1), at(u0, v1)}}, 1);
    }
};

// Both pointers are borrowed and have to stay valid until drawRun returns. Null means no marks and
// no extra clip.
struct RunOptions {
    bool glyphs = true;                  // false: only underlines of marked characters (prefix-only)
    const std::vector<bool>* marks = nullptr;  // characters to underline (accelerator prefixes)
    const Region* clip = nullptr;        // extra clip in surface pixels
    bool opaque = false;                 // fill the character cells with the background colour
};

void paintCoverage(DcObj& dc, const GlyphImage& g, std::int32_t gx, std::int32_t gy, std::uint32_t color, const Region* clip) {
    if (g.width <= 0 || g.height <= 0) return;
    Region area(TRect(gx, gy, gx + g.width, gy + g.height));
    if (clip) area = area & *clip;
    dc.paint(area, [&](std::int32_t x, std::int32_t y, std::uint32_t d) {
        // The coverage is stored row by row, `width` entries to a row, and is indexed relative to
        // the glyph's own corner; clipping shrinks the area but does not shift this origin.
        const std::uint32_t cov = g.coverage[static_cast<std::size_t>(y - gy) * g.width + (x - gx)];
        if (cov == 0) return d;
        if (cov == 255) return color;
        std::uint32_t out = 0;
        for (int c = 0; c < 24; c += 8) {
            const std::uint32_t t = (color >> c) & 0xFF, b = (d >> c) & 0xFF;
            // Mixes one colour channel, with 127 added so that the division rounds to the nearest
            // value. Text 0 over background 255 at coverage 128 gives (0 + 255 * 127 + 127) / 255
            // = 127. The loop stops at bit 24, which leaves the top byte 0.
            out |= ((t * cov + b * (255 - cov) + 127) / 255) << c;
        }
        return out;
    });
}

void fillShape(DcObj& dc, const Region& shape, std::uint32_t color, const Region* clip) {
    dc.paint(clip ? shape & *clip : shape, [color](std::int32_t, std::int32_t, std::uint32_t) { return color; });
}

// Draws a run whose reference point (logical) is placed by align; returns the run's advance.
std::int32_t drawRun(DcObj& dc, FontFace& face, TPoint ref, const std::u32string& s, const std::vector<std::int32_t>& adv,
                     UINT align, const RunOptions& opt) {
    const TEXTMETRIC& tm = face.metrics();
    const std::int32_t width = sum(adv);
    const double a = face.angle();
    const double c = std::cos(a), sn = std::sin(a);
    // Offset from the reference point to the start of the baseline, in the run's own axes. By
    // default the reference is the top left of the cell, so the baseline lies one ascent below it.
    std::int32_t u0 = 0, v0 = tm.tmAscent;
    // TA_CENTER contains the bit of TA_RIGHT, so the full mask is compared first; a plain bit test
    // would take right-aligned text for centred. A width of 31 gives an offset of -15.
    if ((align & TA_CENTER) == TA_CENTER) u0 = -(width / 2);
    else if (align & TA_RIGHT) u0 = -width;
    // The same holds here, as TA_BASELINE contains the bit of TA_BOTTOM. Bottom alignment lifts
    // the baseline by the descent, so the cell ends at the reference point.
    if ((align & TA_BASELINE) == TA_BASELINE) v0 = 0;
    else if (align & TA_BOTTOM) v0 = -tm.tmDescent;
    const TPoint r = dc.toSurface(ref);
    // Surface rows grow downwards, hence the negative sine: a positive angle turns the text
    // anticlockwise. At 90 degrees the baseline runs straight up and "below the baseline" points
    // right. The origin starts at 0 so that the alignment offset can be rotated by itself before
    // the reference point is added.
    Frame f{0, 0, c, -sn, sn, c};
    const PointF o = f.at(u0, v0);
    f.ox = r.X + o.x;
    f.oy = r.Y + o.y;
    if (a == 0) {  // whole pixels without rotation
        f.ox = r.X + u0;
        f.oy = r.Y + v0;
    }
    // The background of the whole run is filled before the first glyph. Filling it cell by cell
    // would wipe out the parts of a glyph that reach into the next cell.
    if (opt.opaque) fillShape(dc, f.quad(0, -tm.tmAscent, width, tm.tmDescent), toPixel(dc.s.bkColor), opt.clip);
    const std::uint32_t color = toPixel(dc.s.textColor);
    std::int32_t pen = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The position is worked out from the unrounded start and the full pen sum, and rounded
        // only for drawing, so rounding errors do not pile up along a rotated run.
        const PointF p = f.at(pen, 0);
        if (opt.glyphs) {
            const GlyphImage& g = face.glyph(s[i]);
            paintCoverage(dc, g, static_cast<std::int32_t>(std::lround(p.x)) + g.left,
                          static_cast<std::int32_t>(std::lround(p.y)) + g.top, color, opt.clip);
        }
        // Marks are matched by character index and are drawn even when glyphs are off; characters
        // beyond the end of the list count as unmarked.
        if (opt.marks && i < opt.marks->size() && (*opt.marks)[i])
            fillShape(dc, f.quad(pen, face.underlineOffset, pen + adv[i], face.underlineOffset + face.underlineThickness),
                      color, opt.clip);
        pen += adv[i];
    }
    if (opt.glyphs && face.logFont().lfUnderline)
        fillShape(dc, f.quad(0, face.underlineOffset, width, face.underlineOffset + face.underlineThickness), color, opt.clip);
    if (opt.glyphs && face.logFont().lfStrikeOut)
        fillShape(dc, f.quad(0, face.strikeOffset, width, face.strikeOffset + face.strikeThickness), color, opt.clip);
    return width;
}

Region logicalRectToSurface(DcObj& dc, const RECT& r) {
    TRect s = dc.toSurface(r);
    // A mapping that flips an axis returns the edges in reverse, so they are put in order before
    // the region is built.
    if (s.Left > s.Right) std::swap(s.Left, s.Right);
    if (s.Top > s.Bottom) std::swap(s.Top, s.Bottom);
    return Region(s);
}

}  // namespace

// ---- Metrics ----

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* metrics) {
    auto dc = lookupDc(hdc);
    if (!dc || !metrics) return FALSE;
    FontLock lock;
    *metrics = faceOf(*dc).metrics();
    return TRUE;
}

BOOL GetTextExtentPoint32(HDC hdc, const char* text, int count, SIZE* size) {
    auto dc = lookupDc(hdc);
    if (!dc || !size || (!text && count > 0)) return FALSE;
    FontLock lock;
    FontFace& face = faceOf(*dc);
    *size = {sum(advancesOf(face, decode(text, count), dc->s.charExtra)), face.metrics().tmHeight};
    return TRUE;
}

BOOL GetTextExtentExPoint(HDC hdc, const char* text, int count, int maxExtent, int* fit, int* dx, SIZE* size) {
    auto dc = lookupDc(hdc);
    if (!dc || (!text && count > 0)) return FALSE;
    FontLock lock;
    FontFace& face = faceOf(*dc);
    const auto adv = advancesOf(face, decode(text, count), dc->s.charExtra);
    std::int32_t total = 0;
    int fitting = 0;
    // The loop runs on past the limit because `dx` and `size` describe the whole string. Advances
    // 5, 7 and 6 with a limit of 12 write 5, 12, 18 to `dx` and give a fit of 2. Both `dx` and
    // `fit` go by decoded characters, not bytes.
    for (std::size_t i = 0; i < adv.size(); ++i) {
        total += adv[i];
        if (dx) dx[i] = total;
        if (total <= maxExtent) fitting = static_cast<int>(i) + 1;
    }
    if (fit) *fit = fitting;
    if (size) *size = {total, face.metrics().tmHeight};
    return TRUE;
}

BOOL GetCharWidth32(HDC hdc, UINT first, UINT last, int* widths) {
    auto dc = lookupDc(hdc);
    if (!dc || !widths || last < first) return FALSE;
    FontLock lock;
    FontFace& face = faceOf(*dc);
    // Writes last - first + 1 entries, which `widths` must have room for. The character extra of
    // the DC is not included, unlike in the extent calls.
    for (UINT c = first; c <= last; ++c) widths[c - first] = face.advance(static_cast<char32_t>(c));
    return TRUE;
}

BOOL GetCharWidth(HDC dc, UINT first, UINT last, int* widths) { return GetCharWidth32(dc, first, last, widths); }

int GetTextFace(HDC hdc, int count, char* face) {
    auto dc = lookupDc(hdc);
    if (!dc) return 0;
    const std::string name = dc->s.font->lf.lfFaceName;
    // Without a buffer the answer is the size needed, terminator included.
    if (!face) return static_cast<int>(name.size()) + 1;
    if (count <= 0) return 0;
    // One byte of `count` is kept for the terminator: a five-letter name with a count of 4 copies
    // three letters and returns 4.
    const std::size_t n = std::min<std::size_t>(name.size(), static_cast<std::size_t>(count - 1));
    std::memcpy(face, name.data(), n);
    face[n] = '\0';
    return static_cast<int>(n) + 1;
}

// ---- Output ----

BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count, const INT* dx) {
    auto dc = lookupDc(hdc);
    if (!dc || (!text && count > 0)) return FALSE;
    FontLock lock;
    // Comes before the test for an empty text, so a call without text can be used to fill a
    // rectangle. The background mode plays no part in this fill.
    if ((options & ETO_OPAQUE) && rect)
        fillShape(*dc, logicalRectToSurface(*dc, *rect), toPixel(dc->s.bkColor), nullptr);
    if (count == 0) return TRUE;
    FontFace& face = faceOf(*dc);
    std::u32string s = decode(text, static_cast<int>(count));
    // The reordering has to precede the advances, which are matched to characters by index.
    if (options & ETO_RTLREADING) s = rtlOrder(s);
    std::vector<std::int32_t> adv = advancesOf(face, s, dc->s.charExtra);
    // The caller's distances replace the font's advances together with the character extra. One
    // entry is read for each decoded character, after any reordering.
    if (dx)
        for (std::size_t i = 0; i < adv.size(); ++i) adv[i] = dx[i];
    // Declared outside the branch because `opt` points to it until drawRun has finished.
    Region clip;
    RunOptions opt;
    if ((options & ETO_CLIPPED) && rect) {
        clip = logicalRectToSurface(*dc, *rect);
        opt.clip = &clip;
    }
    opt.opaque = dc->s.bkMode == OPAQUE;
    const bool updateCp = (dc->s.textAlign & TA_UPDATECP) != 0;
    // With TA_UPDATECP the run starts at the DC's current position and the arguments x and y are
    // ignored.
    const TPoint ref = updateCp ? dc->s.position : TPoint{x, y};
    const std::int32_t width = drawRun(*dc, face, ref, s, adv, dc->s.textAlign, opt);
    if (updateCp) {
        const UINT align = dc->s.textAlign;
        // From position 100, a run 30 wide moves it to 130 when left-aligned and to 70 when
        // right-aligned; centred text leaves it at 100. The centre mask is tested first because it
        // includes the right bit.
        if ((align & TA_CENTER) != TA_CENTER) dc->s.position.X += (align & TA_RIGHT) ? -width : width;
    }
    return TRUE;
}

BOOL TextOut(HDC dc, int x, int y, const char* text, int count) {
    // A negative count would turn into a huge one in the cast to UINT.
    if (count < 0) return FALSE;
    return ExtTextOut(dc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

namespace {

// Advances with tabs expanded: stops every `tabWidth` or at the given positions, measured from origin.
std::vector<std::int32_t> tabbedAdvances(FontFace& face, const std::u32string& s, int extra, std::int32_t start,
                                         int positions, const INT* stops, std::int32_t origin) {
    std::vector<std::int32_t> adv = advancesOf(face, s, extra);
    // Without stops there is one every eight average characters, and a single stop is repeated as
    // an interval. Several stops give 0 here, which sends the loop to the list instead.
    const std::int32_t every = positions == 0 || !stops ? 8 * face.metrics().tmAveCharWidth
                               : positions == 1         ? stops[0]
                                                        : 0;
    std::int32_t x = start;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\t') {
            std::int32_t next = x;
            if (every > 0) {
                // Takes the next multiple of the interval beyond x. With origin 10 and interval
                // 40, x = 55 gives 10 + (45 / 40 + 1) * 40 = 90. An x already on the stop at 50
                // also goes to 90, so the tab still has a width.
                next = origin + ((x - origin) / every + 1) * every;
            } else {
                // Used when x has passed the last stop: the tab is then as wide as a space. The
                // search takes the first entry beyond x, so the stops are expected in ascending
                // order.
                next = x + face.advance(' ');
                for (int k = 0; k < positions; ++k)
                    if (origin + stops[k] > x) {
                        next = origin + stops[k];
                        break;
                    }
            }
            // Replaces the tab's own advance and its character extra, so the next character begins
            // exactly on the stop.
            adv[i] = next - x;
        }
        x += adv[i];
    }
    return adv;
}

}  // namespace

LONG TabbedTextOut(HDC hdc, int x, int y, const char* text, int count, int positions, const INT* stops, int origin) {
    auto dc = lookupDc(hdc);
    if (!dc || (!text && count > 0)) return 0;
    FontLock lock;
    FontFace& face = faceOf(*dc);
    const std::u32string s = decode(text, count);
    // The pen starts at x while the stops count from `origin`, so the same text can get different
    // tab widths at different places.
    const auto adv = tabbedAdvances(face, s, dc->s.charExtra, x, positions, stops, origin);
    RunOptions opt;
    opt.opaque = dc->s.bkMode == OPAQUE;
    const std::int32_t width = drawRun(*dc, face, {x, y}, s, adv, dc->s.textAlign & ~TA_UPDATECP, opt);
    // The width is in the low word and the height in the high word: 120 by 16 gives 0x00100078.
    // Each is cut to 16 bits.
    return static_cast<LONG>(MAKELONG(static_cast<WORD>(width), static_cast<WORD>(face.metrics().tmHeight)));
}

DWORD GetTabbedTextExtent(HDC hdc, const char* text, int count, int positions, const INT* stops) {
    auto dc = lookupDc(hdc);
    if (!dc || (!text && count > 0)) return 0;
    FontLock lock;
    FontFace& face = faceOf(*dc);
    // Measures with both start and origin at 0. The width matches what TabbedTextOut draws when
    // its origin equals its x; with another origin the tabs may come out differently.
    const auto adv = tabbedAdvances(face, decode(text, count), dc->s.charExtra, 0, positions, stops, 0);
    return MAKELONG(static_cast<WORD>(sum(adv)), static_cast<WORD>(face.metrics().tmHeight));
}

// ---- DrawText ----
//
// Layout: "&x" marks x as the accelerator (underlined unless DT_HIDEPREFIX; "&&" is a plain "&";
// DT_NOPREFIX turns this off); lines break at CR LF, LF and CR unless DT_SINGLELINE, and with
// DT_WORDBREAK also after spaces when a word would pass the right edge (trailing spaces of a broken
// line do not count; a word longer than the line stays whole unless DT_EDITCONTROL breaks it).
// Each line is as high as the font's cell. Ellipses replace what does not fit on a line: the end of
// the text's last line (DT_END_ELLIPSIS; earlier lines are cut at the edge), whole words on any line
// (DT_WORD_ELLIPSIS) or the middle of a path, keeping its last component (DT_PATH_ELLIPSIS). DT_VCENTER and DT_BOTTOM place a single line. DT_CALCRECT moves
// the right edge to the widest line and the bottom to the last line, drawing nothing.

namespace {

// `marks` has one entry per character of `text`. Whatever shortens or extends one has to do the
// same to the other, because later steps index both with the same number.
struct Line {
    std::u32string text;
    std::vector<bool> marks;
    bool ellipsised = false;
};

// Measures text for one drawText call. It refers to the face without owning it, so it must not
// outlive the font lock.
class TextLayout {
public:
    TextLayout(FontFace& face, int extra, int tabWidth, bool expandTabs) : face_(face), extra_(extra), tabWidth_(tabWidth), expand_(expandTabs) {}

    std::vector<std::int32_t> advances(const std::u32string& s) const {
        std::vector<std::int32_t> adv = advancesOf(face_, s, extra_);
        std::int32_t x = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            // With stops every 48, a tab at x = 50 is (50 / 48 + 1) * 48 - 50 = 46 wide. The test
            // for a positive tab width also prevents a division by zero. Stops count from the
            // start of the string passed in, so that string has to begin where the line begins.
            if (s[i] == '\t') adv[i] = expand_ && tabWidth_ > 0 ? ((x / tabWidth_) + 1) * tabWidth_ - x : face_.advance(' ') + extra_;
            x += adv[i];
        }
        return adv;
    }
    std::int32_t width(const std::u32string& s) const { return sum(advances(s)); }

private:
    FontFace& face_;
    int extra_;
    int tabWidth_;
    bool expand_;
};

const std::u32string kEllipsis = U"...";

void cut(Line& line, std::size_t keep) {
    line.text.resize(keep);
    line.marks.resize(keep);
}

// Shortens the line until it fits together with the dots. The callers pass only lines that are too
// wide, as the dots are added in any case. If nothing fits, the dots stand alone even when they
// are wider than the space.
void endEllipsis(Line& line, const TextLayout& layout, std::int32_t avail, bool wordsOnly) {
    std::size_t keep = line.text.size();
    auto fits = [&](std::size_t k) { return layout.width(line.text.substr(0, k) + kEllipsis) <= avail; };
    if (wordsOnly) {
        std::size_t k = keep;
        while (k > 0) {
            // Accepts a cut only at the end of a word: the last character kept is no space, and a
            // space or the end follows. "open the file" becomes "open the..." if that fits. When
            // not even the first word fits, k reaches 0 and the cut is made by characters.
            if (line.text[k - 1] != ' ' && (k == line.text.size() || line.text[k] == ' ') && fits(k)) break;
            --k;
        }
        if (k > 0) keep = k;
        else
            while (keep > 0 && !fits(keep)) --keep;
    } else {
        while (keep > 0 && !fits(keep)) --keep;
    }
    cut(line, keep);
    line.text += kEllipsis;
    line.marks.resize(line.text.size(), false);
    line.ellipsised = true;
}

void pathEllipsis(Line& line, const TextLayout& layout, std::int32_t avail) {
    const auto sep = line.text.find_last_of(U"\\/");
    if (sep == std::u32string::npos) {
        endEllipsis(line, layout, avail, false);
        return;
    }
    // The tail begins with the separator itself. "dir\\sub\\file" keeps "\\file" and loses
    // characters before it until the line fits, for example as "dir\\...\\file".
    const std::u32string tail = line.text.substr(sep);
    std::size_t keep = sep;
    while (keep > 0 && layout.width(line.text.substr(0, keep) + kEllipsis + tail) > avail) --keep;
    Line out;
    out.text = line.text.substr(0, keep) + kEllipsis + tail;
    out.marks.assign(line.marks.begin(), line.marks.begin() + static_cast<std::ptrdiff_t>(keep));
    out.marks.resize(keep + kEllipsis.size(), false);
    // The tail's marks are copied from its old place, so an underlined character in the last
    // component stays underlined behind the dots.
    out.marks.insert(out.marks.end(), line.marks.begin() + static_cast<std::ptrdiff_t>(sep), line.marks.end());
    out.ellipsised = true;
    // The loop has used up everything before the tail and the line is still too wide, so the tail
    // is cut at its end as well and the line gets dots on both sides. The marks are dropped here.
    if (layout.width(out.text) > avail) {
        out.text = kEllipsis + tail;
        out.marks.assign(out.text.size(), false);
        endEllipsis(out, layout, avail, false);
    }
    line = std::move(out);
}

std::vector<Line> breakLines(const std::u32string& text, const std::vector<bool>& marks, UINT fmt, const TextLayout& layout,
                             std::int32_t avail) {
    std::vector<Line> lines;
    // No text means no lines, and so a height of 0 in drawText.
    if (text.empty()) return lines;
    std::vector<Line> paragraphs;
    Line current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (c == '\r' || c == '\n') {
            // On a single line the break characters are dropped, not replaced by spaces, so the
            // words around them touch.
            if (fmt & DT_SINGLELINE) continue;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            paragraphs.push_back(std::move(current));
            // The old value has been moved from, so a fresh line is needed before more characters
            // are added.
            current = Line();
            continue;
        }
        current.text += c;
        current.marks.push_back(marks[i]);
    }
    // Also runs when the text ends in a break, so "a\\n" gives two lines, the second one empty.
    paragraphs.push_back(std::move(current));
    if (!(fmt & DT_WORDBREAK) || (fmt & DT_SINGLELINE)) return paragraphs;
    for (auto& p : paragraphs) {
        std::size_t start = 0;
        const std::size_t n = p.text.size();
        if (n == 0) {
            lines.push_back(Line());
            continue;
        }
        while (start < n) {
            // Measured anew for each line because tab widths depend on the distance from the
            // line's start.
            const auto adv = layout.advances(p.text.substr(start));
            std::int32_t x = 0;
            // `end` closes the current line and `next` opens the following one; the spaces between
            // them belong to neither. `lastWordEnd` is the index just behind the last finished
            // word and `lastBreak` the first character of the word after it.
            std::size_t end = n, next = n, lastWordEnd = 0, lastBreak = 0;
            for (std::size_t i = start; i < n; ++i) {
                const bool space = p.text[i] == ' ';
                if (space && i > start && p.text[i - 1] != ' ') lastWordEnd = i;
                if (!space && i > start && p.text[i - 1] == ' ') lastBreak = i;
                x += adv[i - start];
                // Spaces may hang over the edge without causing a break. With characters 10 wide
                // and 50 available, "abc def gh" overflows at the "e": the line becomes "abc" and
                // the next one starts at "def".
                if (!space && x > avail) {
                    if (lastBreak > start) {
                        end = lastWordEnd;
                        next = lastBreak;
                    } else if (fmt & DT_EDITCONTROL) {
                        // Takes at least one character even if it is too wide by itself; otherwise
                        // `start` would stay where it is and the loop would not end.
                        end = next = std::max(i, start + 1);
                    } else {
                        // The word began the line, so no earlier break exists. It is kept whole,
                        // and the spaces after it are skipped so that the next line starts with a
                        // word.
                        std::size_t j = i;
                        while (j < n && p.text[j] != ' ') ++j;
                        end = j;
                        while (j < n && p.text[j] == ' ') ++j;
                        next = j;
                    }
                    break;
                }
            }
            Line l;
            l.text = p.text.substr(start, end - start);
            l.marks.assign(p.marks.begin() + static_cast<std::ptrdiff_t>(start), p.marks.begin() + static_cast<std::ptrdiff_t>(end));
            if (next == n)  // the paragraph's own trailing spaces do not count either
                while (!l.text.empty() && l.text.back() == ' ') cut(l, l.text.size() - 1);
            lines.push_back(std::move(l));
            start = next;
        }
    }
    return lines;
}

// Turns a laid-out line back into source form, so that drawing the result again marks the same
// characters. The text "A&B" with a marked A becomes "&A&&B".
std::string withPrefixes(const Line& line, bool prefixes) {
    std::u32string out;
    for (std::size_t i = 0; i < line.text.size(); ++i) {
        if (prefixes && line.text[i] == '&') out += U"&&";
        else if (prefixes && line.marks[i]) {
            out += U'&';
            out += line.text[i];
        } else {
            out += line.text[i];
        }
    }
    return encodeUtf8(out);
}

// Strips the prefixes, breaks the text into lines, shortens those that are too wide, and then
// either measures into `rect` or draws. `rect` is written only for DT_CALCRECT. Both callers hold
// the font lock throughout.
int drawText(DcObj& dc, const std::u32string& source, RECT* rect, UINT format, DRAWTEXTPARAMS* params, char* modifiable,
             int byteCount) {
    FontFace& face = faceOf(dc);
    const TEXTMETRIC& tm = face.metrics();
    UINT fmt = format;
    int tabChars = 8;
    if (fmt & DT_TABSTOP) {
        // With DT_TABSTOP, bits 8 to 15 hold the tab length and not flags. They are cleared after
        // reading, or they would be taken for flags: 0x0480 means four characters per tab, and its
        // bit 0x0400 must not act as DT_CALCRECT.
        tabChars = static_cast<int>((fmt >> 8) & 0xFF);
        fmt &= ~0xFF00u;
    }
    if (params && params->iTabLength > 0) tabChars = params->iTabLength;
    const int leftMargin = params ? params->iLeftMargin : 0, rightMargin = params ? params->iRightMargin : 0;
    const std::int32_t lineHeight = tm.tmHeight + ((fmt & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
    const TextLayout layout(face, dc.s.charExtra, tabChars * tm.tmAveCharWidth, (fmt & DT_EXPANDTABS) != 0);

    // Accelerator prefixes.
    std::u32string text;
    std::vector<bool> marks;
    const bool prefixes = !(fmt & DT_NOPREFIX);
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (prefixes && source[i] == '&') {
            // A lone "&" at the very end has nothing to mark and is dropped.
            if (i + 1 >= source.size()) break;
            ++i;
            text += source[i];
            // "&Cut && Paste" becomes "Cut & Paste" with only the C marked; the second "&" of a
            // pair is kept as plain text.
            marks.push_back(source[i] != '&');
            continue;
        }
        text += source[i];
        marks.push_back(false);
    }

    const std::int32_t left = rect->Left + leftMargin;
    const std::int32_t avail = rect->Right - rightMargin - left;
    std::vector<Line> lines = breakLines(text, marks, fmt, layout, avail);
    const UINT ellipsis = fmt & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS);
    // Measuring skips the ellipses so that the rectangle is sized for the full text.
    if (ellipsis && !(fmt & DT_CALCRECT)) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            Line& l = lines[i];
            if (layout.width(l.text) <= avail) continue;
            // An end ellipsis marks the end of the text only; earlier lines are just cut at the edge.
            const bool last = i + 1 == lines.size();
            if (fmt & DT_PATH_ELLIPSIS) pathEllipsis(l, layout, avail);
            else if (fmt & DT_WORD_ELLIPSIS) endEllipsis(l, layout, avail, true);
            else if (last) endEllipsis(l, layout, avail, false);
        }
        if ((fmt & DT_MODIFYSTRING) && modifiable && !lines.empty() && lines.front().ellipsised) {
            const std::string out = withPrefixes(lines.front(), prefixes);
            // DT_MODIFYSTRING asks the caller for room for four characters beyond the text. For 10
            // bytes of text at most 13 bytes and the terminator are written. Only the first line
            // is returned this way.
            const std::size_t room = static_cast<std::size_t>(byteCount) + 4;
            const std::size_t n = std::min(out.size(), room - 1);
            std::memcpy(modifiable, out.data(), n);
            modifiable[n] = '\0';
        }
    }

    const std::int32_t textHeight = static_cast<std::int32_t>(lines.size()) * lineHeight;
    std::int32_t top = rect->Top;
    if (fmt & DT_SINGLELINE) {
        if (fmt & DT_VCENTER) top = rect->Top + (rect->Height() - lineHeight) / 2;
        else if (fmt & DT_BOTTOM) top = rect->Bottom - lineHeight;
    }
    if (fmt & DT_CALCRECT) {
        std::int32_t widest = 0;
        for (const auto& l : lines) widest = std::max(widest, layout.width(l.text));
        // Left and top stay fixed, and the margins are added back because the line widths do not
        // contain them.
        rect->Right = rect->Left + widest + leftMargin + rightMargin;
        rect->Bottom = rect->Top + textHeight;
        return textHeight;
    }

    Region clip;
    RunOptions opt;
    if (!(fmt & DT_NOCLIP)) {
        clip = logicalRectToSurface(dc, *rect);
        opt.clip = &clip;
    }
    // With DT_PREFIXONLY only the underlines are drawn, so the background must not be filled over
    // text that is already there.
    opt.opaque = dc.s.bkMode == OPAQUE && !(fmt & DT_PREFIXONLY);
    opt.glyphs = !(fmt & DT_PREFIXONLY);
    std::size_t drawn = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::int32_t y = top + static_cast<std::int32_t>(i) * lineHeight;
        // An edit control shows no partly visible last line.
        if ((fmt & DT_EDITCONTROL) && i > 0 && y + lineHeight > rect->Bottom) break;
        Line line = lines[i];
        if (fmt & DT_RTLREADING) {
            line.text = rtlOrder(line.text);
            // The marks are tied to the old character positions, so after reordering they are
            // cleared instead of underlining the wrong characters.
            line.marks.assign(line.text.size(), false);
        }
        const auto adv = layout.advances(line.text);
        const std::int32_t w = sum(adv);
        std::int32_t x = left;
        if (fmt & DT_CENTER) x = left + (avail - w) / 2;
        else if (fmt & DT_RIGHT) x = rect->Right - rightMargin - w;
        std::vector<bool> shown = line.marks;
        if (fmt & DT_HIDEPREFIX) shown.assign(shown.size(), false);
        opt.marks = &shown;
        // x and y already are the line's top left corner, so the alignment set in the DC is left
        // out of it.
        drawRun(dc, face, {x, y}, line.text, adv, TA_LEFT | TA_TOP, opt);
        // Counts the characters as laid out: dots of an ellipsis are included, prefix signs and
        // line breaks are not.
        drawn += line.text.size();
    }
    if (params) params->uiLengthDrawn = static_cast<UINT>(drawn);
    // The height then runs from the top of the rectangle to the bottom of the text: an offset of
    // 12 and a line of 16 return 28.
    if (fmt & (DT_VCENTER | DT_BOTTOM)) return (top - rect->Top) + textHeight;
    return textHeight;
}

}  // namespace

int DrawTextEx(HDC hdc, char* text, int count, RECT* rect, UINT format, DRAWTEXTPARAMS* params) {
    auto dc = lookupDc(hdc);
    // Null text is accepted only with a count of 0; a negative count would need its terminator.
    if (!dc || !rect || (!text && count != 0)) return 0;
    FontLock lock;
    const std::size_t bytes = count < 0 ? std::strlen(text) : static_cast<std::size_t>(count);
    // The buffer is passed on in every case, but drawText writes to it only if DT_MODIFYSTRING is
    // set and the first line was shortened.
    return drawText(*dc, decodeUtf8(text ? text : "", bytes), rect, format, params, text,
                    static_cast<int>(bytes));
}

int DrawText(HDC hdc, const char* text, int count, RECT* rect, UINT format) {
    auto dc = lookupDc(hdc);
    if (!dc || !rect || (!text && count != 0)) return 0;
    FontLock lock;
    const std::size_t bytes = count < 0 ? std::strlen(text) : static_cast<std::size_t>(count);
    // The caller's buffer is only written with DT_MODIFYSTRING, which requires a writable one.
    char* writable = (format & DT_MODIFYSTRING) ? const_cast<char*>(text) : nullptr;
    return drawText(*dc, decodeUtf8(text ? text : "", bytes), rect, format, nullptr, writable, static_cast<int>(bytes));
}
