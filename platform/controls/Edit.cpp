// The "edit" class: single-line and multi-line text with a caret, a selection, keyboard and
// mouse editing, the clipboard, one level of undo, scrolling, password masking, read-only mode
// and a length limit.
//
// Positions are counted in characters (code points). Lines of a multi-line edit end in CR LF (a
// lone LF ends one too); without ES_AUTOHSCROLL and WS_HSCROLL long lines wrap at spaces inside
// the formatting rectangle. Character advances are the font's own, summed without kerning, so the
// caret and the drawn text always agree; tabs stop every eight average character widths.
//
// A change lays out again only the lines from the changed paragraph on, and the window is then
// brought up to date by what changed: lines scrolled into view are moved on the screen and only
// the lines that changed or came into view are painted. Text that a program adds (EM_REPLACESEL),
// however often, is shown at most once a display frame: the window catches up with its text when
// a frame's time has passed, or sooner when it must paint anyway.

#include "platform/controls/Edit.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cwctype>
#include <map>

#include "platform/controls/ControlSupport.h"
#include "platform/controls/MessageBox.h"
#include "platform/controls/NativeClasses.h"
#include "platform/rtl/SysUtils.h"

namespace controls {

namespace {

// Text added by a program is shown at most this often (milliseconds: 60 frames a second).
constexpr UINT displayFrame = 17;
// The timer that ends a display frame; edits have no timers of their own otherwise.
constexpr UINT_PTR displayFrameTimer = 0xED17;
constexpr int noLine = INT_MAX;

struct Line {
    int start = 0;
    int length = 0;       // characters shown on the line
    int breakLength = 0;  // 2 for CR LF, 1 for LF, 0 for a wrapped line or the last one
    int width = 0;        // pixels of the characters shown
};

// The last change, as what it replaced: undoing puts `removed` back in place of the
// `insertedLength` characters at `at`, and the selection back as it was.
struct UndoRecord {
    int at = 0;
    std::u32string removed;
    int insertedLength = 0;
    int anchor = 0;
    int caret = 0;
};

struct EditState {
    std::u32string text;
    std::size_t utf8Length = 0;  // the text's bytes in UTF-8
    int anchor = 0;  // the fixed end of the selection
    int caret = 0;   // the moving end, where the caret is
    HFONT font = nullptr;
    int lineHeight = 13;
    int averageWidth = 6;
    std::array<int, 128> asciiAdvances;  // -1: not measured yet
    std::map<char32_t, int> advances;    // the other characters measured
    std::vector<Line> lines;
    int widest = 0;  // the longest line's width
    RECT format;
    bool formatSet = false;  // EM_SETRECT/EM_SETRECTNP gave the formatting rectangle
    int leftMargin = 1;
    int rightMargin = 1;
    int firstLine = 0;
    int xOffset = 0;  // pixels scrolled to the left
    int limit = 0x7FFFFFFE;
    bool modified = false;
    char32_t passwordChar = 0;
    bool canUndo = false;
    UndoRecord undo;
    std::string cue;
    bool focused = false;
    bool selectingWithMouse = false;
    int preferredX = -1;  // kept across up and down moves
    // What the window shows, where it may lag behind the text: its scroll position, the first
    // line whose text changed since (noLine: none), and whether all of it is out of date.
    int shownFirstLine = 0;
    int shownXOffset = 0;
    int changedFromLine = noLine;
    bool allChanged = true;
    // A display frame is under way (its timer runs), and changes wait for its end.
    bool inFrame = false;
    bool waitingForFrame = false;
    // The numbers each scroll bar (SB_HORZ, SB_VERT) was last drawn with: maximum, page, position.
    std::array<std::array<int, 3>, 2> drawnBars{{{-1, -1, -1}, {-1, -1, -1}}};

    EditState() { asciiAdvances.fill(-1); }
};

using EditStates = NativeState<EditState>;

bool multiLine(HWND hwnd) { return (styleOf(hwnd) & ES_MULTILINE) != 0; }
bool readOnly(HWND hwnd) { return (styleOf(hwnd) & ES_READONLY) != 0; }
bool wraps(HWND hwnd) { return multiLine(hwnd) && !(styleOf(hwnd) & (ES_AUTOHSCROLL | WS_HSCROLL)); }

int selectionStart(const EditState& s) { return std::min(s.anchor, s.caret); }
int selectionEnd(const EditState& s) { return std::max(s.anchor, s.caret); }
int length(const EditState& s) { return static_cast<int>(s.text.size()); }

std::size_t utf8Bytes(char32_t ch) { return ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4; }

std::size_t utf8Bytes(const std::u32string& text, std::size_t from, std::size_t count) {
    std::size_t bytes = 0;
    for (std::size_t i = from; i < from + count && i < text.size(); ++i) bytes += utf8Bytes(text[i]);
    return bytes;
}

// Replaces `count` characters at `from` by `inserted`.
void splice(EditState& s, int from, int count, const std::u32string& inserted) {
    const auto at = static_cast<std::size_t>(from);
    const auto removed = static_cast<std::size_t>(count);
    s.utf8Length -= utf8Bytes(s.text, at, removed);
    s.utf8Length += utf8Bytes(inserted, 0, inserted.size());
    s.text.replace(at, removed, inserted);
}

void setWholeText(EditState& s, std::u32string text) {
    s.text = std::move(text);
    s.utf8Length = utf8Bytes(s.text, 0, s.text.size());
}

// ---- Measuring ----------------------------------------------------------------------------------

void measureFont(HWND hwnd, EditState& s) {
    s.asciiAdvances.fill(-1);
    s.advances.clear();
    HDC dc = GetDC(hwnd);
    {
        FontScope scope(dc, fontOrDefault(s.font));
        TEXTMETRIC metrics;
        GetTextMetrics(dc, &metrics);
        s.lineHeight = std::max<int>(1, metrics.tmHeight);
        s.averageWidth = std::max<int>(1, metrics.tmAveCharWidth);
    }
    ReleaseDC(hwnd, dc);
}

int measureAdvance(HWND hwnd, EditState& s, char32_t ch) {
    HDC dc = GetDC(hwnd);
    int width = 0;
    {
        FontScope scope(dc, fontOrDefault(s.font));
        GetCharWidth32(dc, static_cast<UINT>(ch), static_cast<UINT>(ch), &width);
    }
    ReleaseDC(hwnd, dc);
    return width;
}

int advanceOf(HWND hwnd, EditState& s, char32_t ch) {
    if (ch < s.asciiAdvances.size()) {
        int& known = s.asciiAdvances[ch];
        if (known < 0) known = measureAdvance(hwnd, s, ch);
        return known;
    }
    auto found = s.advances.find(ch);
    if (found != s.advances.end()) return found->second;
    const int width = measureAdvance(hwnd, s, ch);
    s.advances[ch] = width;
    return width;
}

char32_t shownChar(const EditState& s, char32_t ch) { return s.passwordChar ? s.passwordChar : ch; }

int tabWidth(const EditState& s) { return 8 * s.averageWidth; }

// Where the character `ch` ends when it starts at `x` pixels into its line.
int advanceFrom(HWND hwnd, EditState& s, int x, char32_t ch) {
    if (ch == U'\t' && !s.passwordChar) return (x / tabWidth(s) + 1) * tabWidth(s);
    return x + advanceOf(hwnd, s, shownChar(s, ch));
}

// The width of `count` characters from `start`, the line beginning at `lineStart` (for tabs).
int widthOf(HWND hwnd, EditState& s, int lineStart, int start, int count) {
    int x = 0;
    for (int i = lineStart; i < start && i < length(s); ++i) x = advanceFrom(hwnd, s, x, s.text[static_cast<std::size_t>(i)]);
    const int from = x;
    for (int i = start; i < start + count && i < length(s); ++i) x = advanceFrom(hwnd, s, x, s.text[static_cast<std::size_t>(i)]);
    return x - from;
}

// ---- Layout -------------------------------------------------------------------------------------

RECT formatRect(HWND hwnd, const EditState& s) {
    if (s.formatSet) return s.format;
    RECT client;
    GetClientRect(hwnd, &client);
    return Rect(client.Left + s.leftMargin, client.Top, std::max(client.Left + s.leftMargin, client.Right - s.rightMargin),
                client.Bottom);
}

// The line holding character `index`: lines cover the text one after the other, a position at
// the end of a wrapped line belonging to the next one.
int lineOfChar(const EditState& s, int index) {
    const auto after = std::upper_bound(s.lines.begin(), s.lines.end(), index,
                                        [](int position, const Line& line) { return position < line.start; });
    return std::max(0, static_cast<int>(after - s.lines.begin()) - 1);
}

Line makeLine(HWND hwnd, EditState& s, int start, int length, int breakLength) {
    return Line{start, length, breakLength, widthOf(hwnd, s, start, start, length)};
}

// Lays the text out again from the paragraph that holds character `from` on; the lines before
// it stay as they are, their text being unchanged.
void layoutFrom(HWND hwnd, EditState& s, int from) {
    if (!multiLine(hwnd)) {
        s.lines.assign(1, makeLine(hwnd, s, 0, length(s), 0));
        s.widest = s.lines.front().width;
        return;
    }
    std::size_t kept = 0;
    if (!s.lines.empty() && from > 0) {
        kept = static_cast<std::size_t>(lineOfChar(s, from));
        // A wrapped paragraph is laid out again from its first line: where a line wraps depends
        // on the words that follow.
        while (kept > 0 && s.lines[kept - 1].breakLength == 0) --kept;
    }
    int start = kept < s.lines.size() ? s.lines[kept].start : 0;
    if (kept >= s.lines.size()) kept = 0;
    s.lines.resize(kept);
    const int width = formatRect(hwnd, s).Width();
    const bool wrap = wraps(hwnd);
    const int total = length(s);
    while (true) {
        int end = start;
        int breakLength = 0;
        while (end < total) {
            const char32_t ch = s.text[static_cast<std::size_t>(end)];
            if (ch == U'\r' && end + 1 < total && s.text[static_cast<std::size_t>(end + 1)] == U'\n') {
                breakLength = 2;
                break;
            }
            if (ch == U'\n') {
                breakLength = 1;
                break;
            }
            ++end;  // a lone CR is shown as a character of the line
        }
        // The paragraph [start, end): wrapped into lines at spaces when it does not fit.
        int lineStart = start;
        while (wrap && lineStart < end && widthOf(hwnd, s, lineStart, lineStart, end - lineStart) > width) {
            int fit = lineStart;
            int x = 0;
            while (fit < end) {
                const int next = advanceFrom(hwnd, s, x, s.text[static_cast<std::size_t>(fit)]);
                if (next > width && fit > lineStart) break;
                x = next;
                ++fit;
            }
            int breakAt = fit;
            if (fit < end && s.text[static_cast<std::size_t>(fit)] == U' ') {
                // Spaces after the last word that fits stay on its line, past the edge.
                while (breakAt < end && s.text[static_cast<std::size_t>(breakAt)] == U' ') ++breakAt;
            } else {
                for (int i = fit; i > lineStart; --i) {
                    if (s.text[static_cast<std::size_t>(i - 1)] == U' ') {
                        breakAt = i;
                        break;
                    }
                }
            }
            s.lines.push_back(makeLine(hwnd, s, lineStart, breakAt - lineStart, 0));
            lineStart = breakAt;
        }
        s.lines.push_back(makeLine(hwnd, s, lineStart, end - lineStart, breakLength));
        if (breakLength == 0) break;
        start = end + breakLength;
        if (start > total) break;
        if (start == total) {
            s.lines.push_back(Line{start, 0, 0, 0});
            break;
        }
    }
    s.widest = 0;
    for (const Line& line : s.lines) s.widest = std::max(s.widest, line.width);
}

void layout(HWND hwnd, EditState& s) { layoutFrom(hwnd, s, 0); }

int visibleLines(HWND hwnd, const EditState& s) {
    return std::max(1, formatRect(hwnd, s).Height() / s.lineHeight);
}

int alignmentOffset(HWND hwnd, EditState& s, const Line& line) {
    const DWORD align = styleOf(hwnd) & (ES_CENTER | ES_RIGHT);
    if (!align) return 0;
    const int free = formatRect(hwnd, s).Width() - line.width;
    if (free <= 0) return 0;
    return align == ES_CENTER ? free / 2 : free;
}

POINT positionOf(HWND hwnd, EditState& s, int index) {
    const RECT format = formatRect(hwnd, s);
    const int lineIndex = lineOfChar(s, index);
    const Line& line = s.lines[static_cast<std::size_t>(lineIndex)];
    const int column = std::min(index - line.start, line.length);
    const int x = format.Left + alignmentOffset(hwnd, s, line) + widthOf(hwnd, s, line.start, line.start, column) - s.xOffset;
    const int y = format.Top + (lineIndex - s.firstLine) * s.lineHeight;
    return POINT{x, y};
}

// The character boundary nearest to a client point.
int charAt(HWND hwnd, EditState& s, POINT point) {
    const RECT format = formatRect(hwnd, s);
    int lineIndex = s.firstLine + (point.Y - format.Top) / s.lineHeight;
    if (point.Y < format.Top) lineIndex = s.firstLine - 1;
    lineIndex = std::clamp(lineIndex, 0, static_cast<int>(s.lines.size()) - 1);
    const Line& line = s.lines[static_cast<std::size_t>(lineIndex)];
    const int target = point.X - format.Left - alignmentOffset(hwnd, s, line) + s.xOffset;
    int x = 0;
    for (int i = 0; i < line.length; ++i) {
        const int next = advanceFrom(hwnd, s, x, s.text[static_cast<std::size_t>(line.start + i)]);
        if (target < x + (next - x + 1) / 2) return line.start + i;
        x = next;
    }
    return line.start + line.length;
}

// ---- Scroll bars and showing --------------------------------------------------------------------

// Tells the scroll bars the text's extent and position; with `redraw`, a bar whose numbers
// changed since it was last drawn is drawn again.
void updateScrollBars(HWND hwnd, EditState& s, bool redraw) {
    const DWORD st = styleOf(hwnd);
    const auto tell = [&](int bar, int maximum, int page, int position) {
        SCROLLINFO info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = 0;
        info.nMax = maximum;
        info.nPage = static_cast<UINT>(page);
        info.nPos = position;
        const std::array<int, 3> numbers{maximum, page, position};
        const bool drawn = redraw && numbers != s.drawnBars[bar];
        if (drawn) s.drawnBars[bar] = numbers;
        SetScrollInfo(hwnd, bar, &info, drawn ? TRUE : FALSE);
    };
    if (st & WS_VSCROLL) tell(SB_VERT, static_cast<int>(s.lines.size()) - 1, visibleLines(hwnd, s), s.firstLine);
    if (st & WS_HSCROLL) tell(SB_HORZ, s.widest, formatRect(hwnd, s).Width(), s.xOffset);
}

void placeCaret(HWND hwnd, EditState& s) {
    if (!s.focused) return;
    const POINT at = positionOf(hwnd, s, s.caret);
    SetCaretPos(at.X, at.Y);
}

// Brings the window up to date with the text: what it shows scrolls on the screen where the
// text scrolled, and the lines that changed are painted again. Lines scrolled are painted at
// once (`paintNow`): a display is not shown lines moved before the ones that come in.
void catchUp(HWND hwnd, EditState& s, bool paintNow = true) {
    const RECT format = formatRect(hwnd, s);
    const int lines = s.firstLine - s.shownFirstLine;
    bool scrolled = false;
    if (s.allChanged || s.xOffset != s.shownXOffset || std::abs(lines) >= visibleLines(hwnd, s) + 1) {
        InvalidateRect(hwnd, nullptr, TRUE);
    } else {
        if (lines != 0) {
            // Painting fills the background itself: nothing needs erasing first.
            ScrollWindowEx(hwnd, 0, -lines * s.lineHeight, &format, &format, nullptr, nullptr, SW_INVALIDATE);
            scrolled = true;
        }
        if (s.changedFromLine != noLine) {
            RECT changed = format;
            changed.Top = std::max(format.Top, format.Top + (s.changedFromLine - s.firstLine) * s.lineHeight);
            // The client below the formatting rectangle shows the end of a line cut in half.
            RECT client;
            GetClientRect(hwnd, &client);
            changed.Bottom = client.Bottom;
            changed.Left = client.Left;
            changed.Right = client.Right;
            if (!changed.IsEmpty()) InvalidateRect(hwnd, &changed, FALSE);
        }
    }
    s.shownFirstLine = s.firstLine;
    s.shownXOffset = s.xOffset;
    s.changedFromLine = noLine;
    s.allChanged = false;
    updateScrollBars(hwnd, s, true);
    placeCaret(hwnd, s);
    if (scrolled && paintNow) UpdateWindow(hwnd);
}

bool behind(const EditState& s) {
    return s.allChanged || s.changedFromLine != noLine || s.firstLine != s.shownFirstLine || s.xOffset != s.shownXOffset;
}

// Shows what changed now, or at the end of the display frame under way.
void show(HWND hwnd, EditState& s) {
    if (s.inFrame) {
        s.waitingForFrame = true;
        return;
    }
    catchUp(hwnd, s);
}

// Shows text a program added: now when no frame is under way, and it begins one, so that more
// text added within it waits for its end.
void showAdded(HWND hwnd, EditState& s) {
    if (s.inFrame) {
        s.waitingForFrame = true;
        return;
    }
    catchUp(hwnd, s);
    s.inFrame = SetTimer(hwnd, displayFrameTimer, displayFrame, nullptr) != 0;
    s.waitingForFrame = false;
}

void frameEnded(HWND hwnd, EditState& s) {
    if (s.waitingForFrame && behind(s)) {
        s.waitingForFrame = false;
        catchUp(hwnd, s);
        return;  // the next frame begins
    }
    s.waitingForFrame = false;
    s.inFrame = false;
    KillTimer(hwnd, displayFrameTimer);
}

void redraw(HWND hwnd, EditState& s) {
    s.allChanged = true;
    show(hwnd, s);
}

// Brings the caret into view (the text's scroll position); true when something scrolled.
bool scrollToCaret(HWND hwnd, EditState& s) {
    bool moved = false;
    const int caretLine = lineOfChar(s, s.caret);
    const int visible = visibleLines(hwnd, s);
    if (multiLine(hwnd)) {
        if (caretLine < s.firstLine) {
            s.firstLine = caretLine;
            moved = true;
        } else if (caretLine >= s.firstLine + visible) {
            s.firstLine = caretLine - visible + 1;
            moved = true;
        }
    }
    const bool scrollsSideways = !multiLine(hwnd) || !wraps(hwnd);
    if (scrollsSideways) {
        const RECT format = formatRect(hwnd, s);
        const Line& line = s.lines[static_cast<std::size_t>(caretLine)];
        const int x = alignmentOffset(hwnd, s, line) + widthOf(hwnd, s, line.start, line.start, s.caret - line.start);
        if (x < s.xOffset) {
            s.xOffset = std::max(0, x - format.Width() / 4);
            moved = true;
        } else if (x >= s.xOffset + format.Width()) {
            s.xOffset = x - format.Width() + std::max(1, format.Width() / 4);
            moved = true;
        }
    }
    return moved;
}

// ---- Changing the text --------------------------------------------------------------------------

// The text changed from character `from` on: the lines from there are laid out again.
void textChanged(HWND hwnd, EditState& s, int from) {
    const int firstChanged = s.lines.empty() ? 0 : lineOfChar(s, std::min(from, length(s)));
    layoutFrom(hwnd, s, from);
    s.firstLine = std::clamp(s.firstLine, 0, std::max(0, static_cast<int>(s.lines.size()) - 1));
    // A line that changed in a wrapped paragraph may move words to the lines before it.
    int changed = std::min(firstChanged, lineOfChar(s, std::min(from, length(s))));
    while (changed > 0 && s.lines[static_cast<std::size_t>(changed - 1)].breakLength == 0) --changed;
    s.changedFromLine = std::min(s.changedFromLine, changed);
    // The scroll bars tell the new extent at once; they are drawn with the window.
    updateScrollBars(hwnd, s, false);
}

void notifyChange(HWND hwnd) {
    notifyParent(hwnd, EN_UPDATE);
    if (IsWindow(hwnd)) notifyParent(hwnd, EN_CHANGE);
}

std::u32string filtered(HWND hwnd, std::u32string text) {
    const DWORD st = styleOf(hwnd);
    if (!multiLine(hwnd)) {
        // A single line keeps what comes before the first line break.
        const std::size_t cut = text.find_first_of(U"\r\n");
        if (cut != std::u32string::npos) text.resize(cut);
    }
    if (st & ES_UPPERCASE)
        for (char32_t& ch : text) ch = static_cast<char32_t>(std::towupper(static_cast<wint_t>(ch)));
    if (st & ES_LOWERCASE)
        for (char32_t& ch : text) ch = static_cast<char32_t>(std::towlower(static_cast<wint_t>(ch)));
    return text;
}

// Replaces the selection by `text` within the limit; false when nothing could be inserted. Text
// `added` by a program is shown at most once a display frame.
bool replaceSelection(HWND hwnd, EditState& s, std::u32string text, bool undoable, bool added = false) {
    text = filtered(hwnd, std::move(text));
    const int from = selectionStart(s), to = selectionEnd(s);
    const int room = s.limit - (length(s) - (to - from));
    bool cut = false;
    if (static_cast<int>(text.size()) > room) {
        text.resize(static_cast<std::size_t>(std::max(0, room)));
        cut = true;
    }
    if (text.empty() && from == to) {
        if (cut) notifyParent(hwnd, EN_MAXTEXT);
        return false;
    }
    if (undoable) {
        s.undo = UndoRecord{from, s.text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)),
                            static_cast<int>(text.size()), s.anchor, s.caret};
        s.canUndo = true;
    }
    splice(s, from, to - from, text);
    s.anchor = s.caret = from + static_cast<int>(text.size());
    s.modified = true;
    s.preferredX = -1;
    textChanged(hwnd, s, from);
    scrollToCaret(hwnd, s);
    if (added) showAdded(hwnd, s);
    else show(hwnd, s);
    notifyChange(hwnd);
    if (!IsWindow(hwnd)) return true;
    if (cut) notifyParent(hwnd, EN_MAXTEXT);
    return true;
}

void setSelection(HWND hwnd, EditState& s, int anchor, int caret) {
    anchor = std::clamp(anchor, 0, length(s));
    caret = std::clamp(caret, 0, length(s));
    if (anchor == s.anchor && caret == s.caret) return;
    s.anchor = anchor;
    s.caret = caret;
    redraw(hwnd, s);
    placeCaret(hwnd, s);
}

// ---- Clipboard ----------------------------------------------------------------------------------

void copySelection(HWND hwnd, EditState& s) {
    if (selectionStart(s) == selectionEnd(s) || s.passwordChar) return;
    const std::string text = Utf32ToUtf8(s.text.substr(static_cast<std::size_t>(selectionStart(s)),
                                                        static_cast<std::size_t>(selectionEnd(s) - selectionStart(s))));
    SetClipboardText(hwnd, text);
}

void paste(HWND hwnd, EditState& s) {
    if (readOnly(hwnd) || !OpenClipboard(hwnd)) return;
    std::string text;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        HGLOBAL memory = static_cast<HGLOBAL>(data);
        text = static_cast<const char*>(GlobalLock(memory));
        GlobalUnlock(memory);
    }
    CloseClipboard();
    if (!text.empty()) replaceSelection(hwnd, s, Utf8ToUtf32(text), true);
}

void undo(HWND hwnd, EditState& s) {
    if (!s.canUndo) return;
    // Undoing twice puts the change back: the record becomes the change undone.
    UndoRecord& record = s.undo;
    std::u32string inserted = s.text.substr(static_cast<std::size_t>(record.at), static_cast<std::size_t>(record.insertedLength));
    splice(s, record.at, record.insertedLength, record.removed);
    record.insertedLength = static_cast<int>(record.removed.size());
    record.removed = std::move(inserted);
    std::swap(s.anchor, record.anchor);
    std::swap(s.caret, record.caret);
    s.modified = true;
    textChanged(hwnd, s, record.at);
    scrollToCaret(hwnd, s);
    show(hwnd, s);
    notifyChange(hwnd);
}

// ---- Keyboard -----------------------------------------------------------------------------------

bool isWordChar(char32_t ch) { return ch != U' ' && ch != U'\t' && ch != U'\r' && ch != U'\n'; }

int wordLeft(const EditState& s, int from) {
    int i = from;
    while (i > 0 && !isWordChar(s.text[static_cast<std::size_t>(i - 1)])) --i;
    while (i > 0 && isWordChar(s.text[static_cast<std::size_t>(i - 1)])) --i;
    return i;
}

int wordRight(const EditState& s, int from) {
    int i = from;
    while (i < length(s) && isWordChar(s.text[static_cast<std::size_t>(i)])) ++i;
    while (i < length(s) && !isWordChar(s.text[static_cast<std::size_t>(i)])) ++i;
    return i;
}

// The position one line up or down (`lines` may be a page), keeping the remembered column.
int verticalMove(HWND hwnd, EditState& s, int lines) {
    const int line = lineOfChar(s, s.caret);
    const int target = std::clamp(line + lines, 0, static_cast<int>(s.lines.size()) - 1);
    if (s.preferredX < 0) s.preferredX = positionOf(hwnd, s, s.caret).X;
    const RECT format = formatRect(hwnd, s);
    const int y = format.Top + (target - s.firstLine) * s.lineHeight + s.lineHeight / 2;
    const int keep = s.preferredX;
    const int at = charAt(hwnd, s, POINT{keep, y});
    return at;
}

void moveCaret(HWND hwnd, EditState& s, int to, bool extend, bool keepColumn = false) {
    to = std::clamp(to, 0, length(s));
    if (!keepColumn) s.preferredX = -1;
    const int anchor = extend ? s.anchor : to;
    if (anchor != s.anchor || to != s.caret) {
        s.anchor = anchor;
        s.caret = to;
        s.allChanged = true;
    }
    scrollToCaret(hwnd, s);
    show(hwnd, s);
}

void deleteForward(HWND hwnd, EditState& s) {
    if (readOnly(hwnd)) return;
    if (selectionStart(s) == selectionEnd(s)) {
        if (s.caret >= length(s)) return;
        int end = s.caret + 1;
        if (s.text[static_cast<std::size_t>(s.caret)] == U'\r' && end < length(s) && s.text[static_cast<std::size_t>(end)] == U'\n') ++end;
        s.anchor = end;
    }
    replaceSelection(hwnd, s, U"", true);
}

void backspace(HWND hwnd, EditState& s) {
    if (readOnly(hwnd)) return;
    if (selectionStart(s) == selectionEnd(s)) {
        if (s.caret == 0) return;
        int start = s.caret - 1;
        if (start > 0 && s.text[static_cast<std::size_t>(start)] == U'\n' && s.text[static_cast<std::size_t>(start - 1)] == U'\r') --start;
        s.anchor = start;
    }
    replaceSelection(hwnd, s, U"", true);
}

bool keyDown(HWND hwnd, EditState& s, WPARAM key) {
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    const int line = lineOfChar(s, s.caret);
    const Line& current = s.lines[static_cast<std::size_t>(line)];
    switch (static_cast<int>(key)) {
    case VK_LEFT:
        if (!shift && selectionStart(s) != selectionEnd(s) && !control) moveCaret(hwnd, s, selectionStart(s), false);
        else moveCaret(hwnd, s, control ? wordLeft(s, s.caret)
                                        : s.caret - ((s.caret >= 2 && s.text[static_cast<std::size_t>(s.caret - 1)] == U'\n' &&
                                                      s.text[static_cast<std::size_t>(s.caret - 2)] == U'\r') ? 2 : 1),
                        shift);
        return true;
    case VK_RIGHT:
        if (!shift && selectionStart(s) != selectionEnd(s) && !control) moveCaret(hwnd, s, selectionEnd(s), false);
        else moveCaret(hwnd, s, control ? wordRight(s, s.caret)
                                        : s.caret + ((s.caret + 1 < length(s) && s.text[static_cast<std::size_t>(s.caret)] == U'\r' &&
                                                      s.text[static_cast<std::size_t>(s.caret + 1)] == U'\n') ? 2 : 1),
                        shift);
        return true;
    case VK_HOME: moveCaret(hwnd, s, control ? 0 : current.start, shift); return true;
    case VK_END: moveCaret(hwnd, s, control ? length(s) : current.start + current.length, shift); return true;
    case VK_UP:
        if (!multiLine(hwnd)) return keyDown(hwnd, s, VK_LEFT);
        moveCaret(hwnd, s, verticalMove(hwnd, s, -1), shift, true);
        return true;
    case VK_DOWN:
        if (!multiLine(hwnd)) return keyDown(hwnd, s, VK_RIGHT);
        moveCaret(hwnd, s, verticalMove(hwnd, s, 1), shift, true);
        return true;
    case VK_PRIOR:
        if (!multiLine(hwnd)) return false;
        moveCaret(hwnd, s, verticalMove(hwnd, s, -visibleLines(hwnd, s)), shift, true);
        return true;
    case VK_NEXT:
        if (!multiLine(hwnd)) return false;
        moveCaret(hwnd, s, verticalMove(hwnd, s, visibleLines(hwnd, s)), shift, true);
        return true;
    case VK_DELETE:
        if (shift) SendMessage(hwnd, WM_CUT, 0, 0);
        else deleteForward(hwnd, s);
        return true;
    case VK_INSERT:
        if (control) SendMessage(hwnd, WM_COPY, 0, 0);
        else if (shift) SendMessage(hwnd, WM_PASTE, 0, 0);
        return true;
    default: return false;
    }
}

void typed(HWND hwnd, EditState& s, WPARAM character) {
    const auto ch = static_cast<char32_t>(character);
    switch (ch) {
    case 0x01: setSelection(hwnd, s, 0, length(s)); return;       // Ctrl+A
    case 0x03: SendMessage(hwnd, WM_COPY, 0, 0); return;          // Ctrl+C
    case 0x16: SendMessage(hwnd, WM_PASTE, 0, 0); return;         // Ctrl+V
    case 0x18: SendMessage(hwnd, WM_CUT, 0, 0); return;           // Ctrl+X
    case 0x1A: SendMessage(hwnd, WM_UNDO, 0, 0); return;          // Ctrl+Z
    case 0x08: backspace(hwnd, s); return;
    default: break;
    }
    if (readOnly(hwnd)) return;
    if (ch == U'\r' || ch == U'\n') {
        if (multiLine(hwnd)) replaceSelection(hwnd, s, U"\r\n", true);
        return;
    }
    if (ch == U'\t') {
        if (multiLine(hwnd)) replaceSelection(hwnd, s, U"\t", true);
        return;
    }
    if (ch < 0x20) return;
    if ((styleOf(hwnd) & ES_NUMBER) && (ch < U'0' || ch > U'9')) {
        MessageBeep(0xFFFFFFFF);
        return;
    }
    replaceSelection(hwnd, s, std::u32string(1, ch), true);
}

// ---- Painting -----------------------------------------------------------------------------------

void paint(HWND hwnd, HDC dc, EditState& s) {
    RECT client;
    GetClientRect(hwnd, &client);
    const bool enabled = IsWindowEnabled(hwnd);
    const int saved = SaveDC(dc);
    HBRUSH brush = parentBrush(hwnd, dc, (readOnly(hwnd) || !enabled) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    FillRect(dc, &client, brush);
    const COLORREF textColor = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    const RECT format = formatRect(hwnd, s);
    IntersectClipRect(dc, format.Left, format.Top, format.Right, format.Bottom);
    FontScope font(dc, fontOrDefault(s.font));
    SetBkMode(dc, TRANSPARENT);
    if (s.text.empty() && !s.cue.empty() && !s.focused) {
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        TextOut(dc, format.Left, format.Top, s.cue.c_str(), static_cast<int>(s.cue.size()));
        RestoreDC(dc, saved);
        return;
    }
    const bool showSelection = s.focused || (styleOf(hwnd) & ES_NOHIDESEL);
    const int selFrom = showSelection ? selectionStart(s) : 0;
    const int selTo = showSelection ? selectionEnd(s) : 0;
    // Only the lines inside what is painted are laid out into glyphs.
    RECT painted;
    if (GetClipBox(dc, &painted) == NULLREGION) {
        RestoreDC(dc, saved);
        return;
    }
    const int visible = visibleLines(hwnd, s) + 1;
    const int firstPainted = s.firstLine + std::max(0, (painted.Top - format.Top) / s.lineHeight);
    const int endPainted = std::min(s.firstLine + visible, s.firstLine + (painted.Bottom - format.Top + s.lineHeight - 1) / s.lineHeight);
    std::u32string shown;
    std::vector<INT> advances;
    for (int index = firstPainted; index < static_cast<int>(s.lines.size()) && index < endPainted; ++index) {
        const Line& line = s.lines[static_cast<std::size_t>(index)];
        const int y = format.Top + (index - s.firstLine) * s.lineHeight;
        const int left = format.Left + alignmentOffset(hwnd, s, line) - s.xOffset;
        // The line in up to three runs: before, inside and after the selection.
        const int cuts[4] = {line.start, std::clamp(selFrom, line.start, line.start + line.length),
                             std::clamp(selTo, line.start, line.start + line.length), line.start + line.length};
        int x = 0;
        for (int run = 0; run < 3; ++run) {
            const int from = cuts[run], to = cuts[run + 1];
            if (from >= to) continue;
            const bool selected = run == 1;
            shown.clear();
            advances.clear();
            const int startX = x;
            for (int i = from; i < to; ++i) {
                const char32_t ch = s.text[static_cast<std::size_t>(i)];
                const int next = advanceFrom(hwnd, s, x, ch);
                shown.push_back(ch == U'\t' && !s.passwordChar ? U' ' : shownChar(s, ch));
                advances.push_back(next - x);
                x = next;
            }
            if (selected) {
                RECT band = Rect(left + startX, y, left + x, y + s.lineHeight);
                FillRect(dc, &band, GetSysColorBrush(COLOR_HIGHLIGHT));
                SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            } else {
                SetTextColor(dc, textColor);
            }
            const std::string utf8 = Utf32ToUtf8(shown);
            ExtTextOut(dc, left + startX, y, 0, nullptr, utf8.c_str(), static_cast<UINT>(utf8.size()), advances.data());
        }
        // The selected line break shows as a narrow band.
        if (selFrom <= line.start + line.length && selTo > line.start + line.length && line.breakLength > 0) {
            const int endX = left + line.width;
            RECT band = Rect(endX, y, endX + s.averageWidth / 2 + 1, y + s.lineHeight);
            FillRect(dc, &band, GetSysColorBrush(COLOR_HIGHLIGHT));
        }
    }
    RestoreDC(dc, saved);
}

// ---- Queries ------------------------------------------------------------------------------------

LRESULT getSel(const EditState& s, WPARAM wParam, LPARAM lParam) {
    const int from = selectionStart(s), to = selectionEnd(s);
    if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(from);
    if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(to);
    if (from > 0xFFFF || to > 0xFFFF) return -1;
    return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(from), static_cast<WORD>(to)));
}

int intArg(WPARAM value) { return static_cast<int>(static_cast<std::intptr_t>(value)); }

void scrollLines(HWND hwnd, EditState& s, int lines) {
    const int last = std::max(0, static_cast<int>(s.lines.size()) - 1);
    const int first = std::clamp(s.firstLine + lines, 0, last);
    if (first == s.firstLine) return;
    s.firstLine = first;
    show(hwnd, s);
}

void scrollColumns(HWND hwnd, EditState& s, int pixels) {
    const int offset = std::clamp(s.xOffset + pixels, 0, std::max(0, s.widest));
    if (offset == s.xOffset) return;
    s.xOffset = offset;
    show(hwnd, s);
}

// SB_ codes of EM_SCROLL and WM_VSCROLL as lines to move.
int linesForScrollCode(HWND hwnd, EditState& s, WORD code, int thumb) {
    switch (code) {
    case SB_LINEUP: return -1;
    case SB_LINEDOWN: return 1;
    case SB_PAGEUP: return -visibleLines(hwnd, s);
    case SB_PAGEDOWN: return visibleLines(hwnd, s);
    case SB_TOP: return -s.firstLine;
    case SB_BOTTOM: return static_cast<int>(s.lines.size()) - s.firstLine;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: return thumb - s.firstLine;
    default: return 0;
    }
}

void replaceAll(HWND hwnd, EditState& s, const std::string& text) {
    // The limit bounds what is typed or inserted, not a text set whole: nothing of it is lost.
    setWholeText(s, filtered(hwnd, Utf8ToUtf32(text)));
    s.lines.clear();
    s.anchor = s.caret = 0;
    s.firstLine = 0;
    s.xOffset = 0;
    s.canUndo = false;
    s.modified = false;
    s.preferredX = -1;
}

} // namespace

LRESULT EditWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    EditState* state = EditStates::get(hwnd);
    if (!state && message != WM_NCCREATE) return DefWindowProc(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_NCCREATE: {
        state = EditStates::attach(hwnd);
        const auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
        if (create && create->lpszName && reinterpret_cast<std::uintptr_t>(create->lpszName) >= 0x10000)
            setWholeText(*state, Utf8ToUtf32(create->lpszName));
        if (styleOf(hwnd) & ES_PASSWORD) state->passwordChar = U'*';
        if (!(styleOf(hwnd) & ES_MULTILINE)) state->limit = 30000;
        measureFont(hwnd, *state);
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    case WM_CREATE:
        layout(hwnd, *state);
        updateScrollBars(hwnd, *state, true);
        return 0;
    case WM_NCDESTROY:
        EditStates::release(hwnd);
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_SETTEXT: {
        replaceAll(hwnd, *state, lParam ? reinterpret_cast<const char*>(lParam) : "");
        textChanged(hwnd, *state, 0);
        redraw(hwnd, *state);
        // A single line tells its parent of the change; a multi-line edit does not.
        if (!multiLine(hwnd)) notifyChange(hwnd);
        return TRUE;
    }
    case WM_GETTEXT: {
        if (wParam == 0 || !lParam) return 0;
        const std::string text = Utf32ToUtf8(state->text);
        const std::size_t count = std::min<std::size_t>(text.size(), wParam - 1);
        std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(count), reinterpret_cast<char*>(lParam));
        reinterpret_cast<char*>(lParam)[count] = '\0';
        return static_cast<LRESULT>(count);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(state->utf8Length);
    case WM_SETFONT: {
        state->font = reinterpret_cast<HFONT>(wParam);
        measureFont(hwnd, *state);
        layout(hwnd, *state);
        updateScrollBars(hwnd, *state, true);
        if (state->focused) {
            CreateCaret(hwnd, nullptr, 1, state->lineHeight);
            placeCaret(hwnd, *state);
            ShowCaret(hwnd);
        }
        if (LOWORD(lParam)) redraw(hwnd, *state);
        return 0;
    }
    case WM_GETFONT: return reinterpret_cast<LRESULT>(state->font);
    case WM_SIZE:
        if (!state->formatSet) {
            layout(hwnd, *state);
            updateScrollBars(hwnd, *state, true);
            redraw(hwnd, *state);
        }
        return 0;
    case WM_ERASEBKGND: {
        RECT client;
        GetClientRect(hwnd, &client);
        HDC dc = reinterpret_cast<HDC>(wParam);
        FillRect(dc, &client, parentBrush(hwnd, dc, (readOnly(hwnd) || !IsWindowEnabled(hwnd)) ? WM_CTLCOLORSTATIC
                                                                                               : WM_CTLCOLOREDIT));
        return 1;
    }
    case WM_PAINT:
    case WM_PRINTCLIENT: {
        // A window that paints shows its text as it is now, frame or not.
        if (message == WM_PAINT && !wParam && behind(*state)) catchUp(hwnd, *state, false);
        PaintScope scope(hwnd, wParam);
        paint(hwnd, scope.dc(), *state);
        return 0;
    }
    case WM_ENABLE: redraw(hwnd, *state); return 0;
    case WM_TIMER:
        if (wParam != displayFrameTimer) return DefWindowProc(hwnd, message, wParam, lParam);
        frameEnded(hwnd, *state);
        return 0;
    case WM_SETFOCUS:
        state->focused = true;
        CreateCaret(hwnd, nullptr, 1, state->lineHeight);
        placeCaret(hwnd, *state);
        ShowCaret(hwnd);
        redraw(hwnd, *state);
        notifyParent(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        state->focused = false;
        DestroyCaret();
        redraw(hwnd, *state);
        notifyParent(hwnd, EN_KILLFOCUS);
        return 0;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        if (multiLine(hwnd)) code |= DLGC_WANTALLKEYS;
        // A multi-line edit in a dialog leaves Escape to the dialog.
        if (const auto* msg = reinterpret_cast<const MSG*>(lParam);
            msg && msg->message == WM_KEYDOWN && msg->wParam == static_cast<WPARAM>(VK_ESCAPE))
            code &= ~DLGC_WANTALLKEYS;
        return code;
    }
    case WM_CHAR: typed(hwnd, *state, wParam); return 0;
    case WM_KEYDOWN:
        if (keyDown(hwnd, *state, wParam)) return 0;
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus(hwnd);
        if (!IsWindow(hwnd) || GetFocus() != hwnd) return 0;
        state = EditStates::get(hwnd);
        const int at = charAt(hwnd, *state, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (message == WM_LBUTTONDBLCLK) {
            // A double click selects the word under the mouse.
            int from = at, to = at;
            while (from > 0 && isWordChar(state->text[static_cast<std::size_t>(from - 1)])) --from;
            while (to < length(*state) && isWordChar(state->text[static_cast<std::size_t>(to)])) ++to;
            setSelection(hwnd, *state, from, to);
            return 0;
        }
        moveCaret(hwnd, *state, at, (wParam & MK_SHIFT) != 0);
        state->selectingWithMouse = true;
        SetCapture(hwnd);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (state->selectingWithMouse && GetCapture() == hwnd) {
            const int at = charAt(hwnd, *state, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            moveCaret(hwnd, *state, at, true);
        }
        return 0;
    case WM_LBUTTONUP:
        if (state->selectingWithMouse) {
            state->selectingWithMouse = false;
            if (GetCapture() == hwnd) ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED: state->selectingWithMouse = false; return 0;
    case WM_MOUSEWHEEL: {
        if (!multiLine(hwnd)) return 0;
        const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        scrollLines(hwnd, *state, -3 * notches);
        return 0;
    }
    case WM_VSCROLL: {
        const int lines = linesForScrollCode(hwnd, *state, LOWORD(wParam), HIWORD(wParam));
        scrollLines(hwnd, *state, lines);
        if (LOWORD(wParam) != SB_ENDSCROLL) notifyParent(hwnd, EN_VSCROLL);
        return 0;
    }
    case WM_HSCROLL: {
        const RECT format = formatRect(hwnd, *state);
        int pixels = 0;
        switch (LOWORD(wParam)) {
        case SB_LINELEFT: pixels = -state->averageWidth; break;
        case SB_LINERIGHT: pixels = state->averageWidth; break;
        case SB_PAGELEFT: pixels = -format.Width(); break;
        case SB_PAGERIGHT: pixels = format.Width(); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: pixels = HIWORD(wParam) - state->xOffset; break;
        default: break;
        }
        scrollColumns(hwnd, *state, pixels);
        if (LOWORD(wParam) != SB_ENDSCROLL) notifyParent(hwnd, EN_HSCROLL);
        return 0;
    }
    case WM_CUT:
        if (readOnly(hwnd)) return 0;
        copySelection(hwnd, *state);
        replaceSelection(hwnd, *state, U"", true);
        return 0;
    case WM_COPY: copySelection(hwnd, *state); return 0;
    case WM_PASTE: paste(hwnd, *state); return 0;
    case WM_CLEAR:
        if (!readOnly(hwnd)) replaceSelection(hwnd, *state, U"", true);
        return 0;
    case WM_UNDO:
    case EM_UNDO:
        undo(hwnd, *state);
        return state->canUndo ? TRUE : FALSE;
    case EM_CANUNDO: return state->canUndo ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER: state->canUndo = false; return 0;
    case EM_GETSEL: return getSel(*state, wParam, lParam);
    case EM_SETSEL: {
        int from = intArg(wParam);
        int to = static_cast<int>(lParam);
        if (from < 0) {
            // Only the selection goes; the caret stays.
            setSelection(hwnd, *state, state->caret, state->caret);
            return 0;
        }
        if (to < 0 || to > length(*state)) to = length(*state);
        from = std::min(from, length(*state));
        state->preferredX = -1;
        setSelection(hwnd, *state, from, to);
        if (!multiLine(hwnd) && scrollToCaret(hwnd, *state)) show(hwnd, *state);
        return 0;
    }
    case EM_REPLACESEL:
        replaceSelection(hwnd, *state, Utf8ToUtf32(lParam ? reinterpret_cast<const char*>(lParam) : ""), wParam != 0, true);
        return 0;
    case EM_GETLINECOUNT: return static_cast<LRESULT>(state->lines.size());
    case EM_LINEINDEX: {
        int line = intArg(wParam);
        if (line < 0) line = lineOfChar(*state, state->caret);
        if (line >= static_cast<int>(state->lines.size())) return -1;
        return state->lines[static_cast<std::size_t>(line)].start;
    }
    case EM_LINELENGTH: {
        int index = intArg(wParam);
        if (index < 0) index = selectionStart(*state);
        if (index > length(*state)) return 0;
        return state->lines[static_cast<std::size_t>(lineOfChar(*state, index))].length;
    }
    case EM_LINEFROMCHAR: {
        int index = intArg(wParam);
        if (index < 0) index = selectionStart(*state);
        return lineOfChar(*state, std::min(index, length(*state)));
    }
    case EM_GETLINE: {
        const int line = intArg(wParam);
        if (line < 0 || line >= static_cast<int>(state->lines.size()) || !lParam) return 0;
        const Line& l = state->lines[static_cast<std::size_t>(line)];
        const std::string text = Utf32ToUtf8(state->text.substr(static_cast<std::size_t>(l.start), static_cast<std::size_t>(l.length)));
        // The buffer's first word holds its size; the copy has no terminating zero.
        char* buffer = reinterpret_cast<char*>(lParam);
        const WORD size = *reinterpret_cast<const WORD*>(buffer);
        const std::size_t count = std::min<std::size_t>(text.size(), size);
        std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(count), buffer);
        return static_cast<LRESULT>(count);
    }
    case EM_GETFIRSTVISIBLELINE:
        return multiLine(hwnd) ? state->firstLine : charAt(hwnd, *state, POINT{formatRect(hwnd, *state).Left, 0});
    case EM_LINESCROLL:
        if (!multiLine(hwnd)) return FALSE;
        scrollColumns(hwnd, *state, intArg(wParam) * state->averageWidth);
        scrollLines(hwnd, *state, static_cast<int>(lParam));
        return TRUE;
    case EM_SCROLL: {
        if (!multiLine(hwnd)) return FALSE;
        const int before = state->firstLine;
        scrollLines(hwnd, *state, linesForScrollCode(hwnd, *state, LOWORD(wParam), 0));
        const int moved = state->firstLine - before;
        return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(moved), TRUE));
    }
    case EM_SCROLLCARET:
        scrollToCaret(hwnd, *state);
        show(hwnd, *state);
        return TRUE;
    case EM_POSFROMCHAR: {
        const int index = intArg(wParam);
        if (index < 0 || index > length(*state)) return -1;
        const POINT at = positionOf(hwnd, *state, index);
        return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(at.X), static_cast<WORD>(at.Y)));
    }
    case EM_CHARFROMPOS: {
        const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const int at = charAt(hwnd, *state, point);
        return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(at), static_cast<WORD>(lineOfChar(*state, at))));
    }
    case EM_GETRECT:
        if (lParam) *reinterpret_cast<RECT*>(lParam) = formatRect(hwnd, *state);
        return 0;
    case EM_SETRECT:
    case EM_SETRECTNP:
        if (lParam) {
            state->format = *reinterpret_cast<const RECT*>(lParam);
            state->formatSet = true;
        } else {
            state->formatSet = false;
        }
        layout(hwnd, *state);
        updateScrollBars(hwnd, *state, true);
        // The NP form leaves the window as it is until it paints next.
        if (message == EM_SETRECT) redraw(hwnd, *state);
        placeCaret(hwnd, *state);
        return 0;
    case EM_SETMARGINS:
        if (wParam & EC_LEFTMARGIN) state->leftMargin = LOWORD(lParam) == EC_USEFONTINFO ? 1 : LOWORD(lParam);
        if (wParam & EC_RIGHTMARGIN) state->rightMargin = HIWORD(lParam) == EC_USEFONTINFO ? 1 : HIWORD(lParam);
        layout(hwnd, *state);
        redraw(hwnd, *state);
        return 0;
    case EM_GETMARGINS:
        return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(state->leftMargin), static_cast<WORD>(state->rightMargin)));
    case EM_LIMITTEXT:
        state->limit = wParam == 0 ? 0x7FFFFFFE : static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFE));
        return 0;
    case EM_GETLIMITTEXT: return state->limit;
    case EM_GETMODIFY: return state->modified ? TRUE : FALSE;
    case EM_SETMODIFY: state->modified = wParam != 0; return 0;
    case EM_SETREADONLY: {
        const DWORD st = styleOf(hwnd);
        SetWindowLongPtr(hwnd, GWL_STYLE, static_cast<LONG_PTR>(wParam ? (st | ES_READONLY) : (st & ~ES_READONLY)));
        redraw(hwnd, *state);
        return TRUE;
    }
    case EM_SETPASSWORDCHAR:
        state->passwordChar = static_cast<char32_t>(wParam);
        layout(hwnd, *state);
        redraw(hwnd, *state);
        placeCaret(hwnd, *state);
        return 0;
    case EM_GETPASSWORDCHAR: return static_cast<LRESULT>(state->passwordChar);
    case EM_SETCUEBANNER:
        state->cue = lParam ? reinterpret_cast<const char*>(lParam) : "";
        redraw(hwnd, *state);
        return TRUE;
    case EM_GETCUEBANNER: {
        if (!wParam || !lParam) return FALSE;
        const std::size_t count = std::min<std::size_t>(state->cue.size(), static_cast<std::size_t>(lParam) - 1);
        std::copy(state->cue.begin(), state->cue.begin() + static_cast<std::ptrdiff_t>(count), reinterpret_cast<char*>(wParam));
        reinterpret_cast<char*>(wParam)[count] = '\0';
        return TRUE;
    }
    case EM_SETTABSTOPS:
    case EM_FMTLINES: return TRUE;
    case EM_GETTHUMB: return state->firstLine;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace controls
