// The "SysLink" class: its text is parsed into plain runs and links (<A HREF="..." ID="...">
// text </A>), laid out on one line from the top-left corner; links are underlined in the hot-light
// colour and the focused link carries a focus rectangle.

#include "platform/controls/SysLink.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "platform/controls/ControlSupport.h"
#include "platform/controls/NativeClasses.h"

namespace controls {

namespace {

// Shows text with embedded links and tells the parent when one is clicked or chosen with Return.
// The window text goes through parse, which fills the runs and links, then through layout, which
// gives each run its rectangle; painting and hit testing rely on those rectangles. New text
// therefore needs both steps in that order, and a new font needs layout again. Runs refer to links
// by index, as do focusedLink and the notifications, so parse rebuilds both lists together.
struct Run {
    std::string text;
    int link = -1;  // index of the link, -1 for plain text
    RECT bounds;
};

struct Link {
    std::string id;
    std::string url;
    // Holds the lasting state bits. LIS_FOCUSED is added by fillItem from focusedLink when an item
    // is reported.
    UINT state = LIS_ENABLED;
};

struct LinkState {
    HFONT font = nullptr;
    std::vector<Run> runs;
    std::vector<Link> links;
    // Index into links, or -1 for none. It stays set when the window loses the focus, so the same
    // link is current when the focus returns.
    int focusedLink = -1;
};

using LinkStates = NativeState<LinkState>;

// The tag must be given in lower case, since only the text is lowered before comparing. The start
// must not lie past the end of the text, or the unsigned subtraction wraps around.
bool startsWithTag(const std::string& text, std::size_t at, const char* tag) {
    const std::size_t length = std::strlen(tag);
    if (text.size() - at < length) return false;
    for (std::size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != tag[i]) return false;
    return true;
}

// The value of `name="..."` inside an opening tag.
std::string attribute(const std::string& tag, const char* name) {
    // The name is looked up in a lower-case copy, but the value is cut from the original.
    // HREF="Help" is thus found as href and still gives Help with its capital.
    std::string lower = tag;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string key = std::string(name) + "=";
    const std::size_t at = lower.find(key);
    if (at == std::string::npos) return {};
    std::size_t start = at + key.size();
    if (start < tag.size() && (tag[start] == '"' || tag[start] == '\'')) {
        const char quote = tag[start++];
        const std::size_t end = tag.find(quote, start);
        // Without a closing quote the value runs to the end of the tag.
        return tag.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    // An unquoted value ends at the first space or at the end of the tag.
    std::size_t end = start;
    while (end < tag.size() && tag[end] != ' ' && tag[end] != '>') ++end;
    return tag.substr(start, end - start);
}

// Splits the text into runs in reading order: words around one link give three runs with link
// values -1, 0 and -1. Whatever doesn't form a complete link stays in the plain text, brackets
// included. focusedLink is not touched, so the caller has to reset it when the links change.
void parse(LinkState& state, const std::string& text) {
    state.runs.clear();
    state.links.clear();
    std::string plain;
    std::size_t at = 0;
    while (at < text.size()) {
        // The character after the a must be a space or the closing bracket, so longer tag names
        // that begin with a are not taken for links.
        if (startsWithTag(text, at, "<a") && at + 2 < text.size() && (text[at + 2] == '>' || text[at + 2] == ' ')) {
            const std::size_t tagEnd = text.find('>', at);
            const std::size_t close = tagEnd == std::string::npos ? std::string::npos : text.find("</", tagEnd);
            // The first closing tag after the opening one has to be the link's own. If another
            // comes first, the opening tag is kept as plain text.
            if (tagEnd != std::string::npos && close != std::string::npos && startsWithTag(text, close, "</a>")) {
                // The plain text gathered so far goes out before the link, which keeps the runs in
                // order and leaves no empty run.
                if (!plain.empty()) state.runs.push_back(Run{plain, -1, RECT()});
                plain.clear();
                const std::string tag = text.substr(at, tagEnd - at);
                state.links.push_back(Link{attribute(tag, "id"), attribute(tag, "href")});
                state.runs.push_back(Run{text.substr(tagEnd + 1, close - tagEnd - 1),
                                         static_cast<int>(state.links.size()) - 1, RECT()});
                // Skips the four characters of the closing tag.
                at = close + 4;
                continue;
            }
        }
        plain += text[at++];
    }
    if (!plain.empty()) state.runs.push_back(Run{plain, -1, RECT()});
}

// Makes a new font on each call, which the caller must delete.
HFONT underlined(HFONT font) {
    LOGFONT lf;
    GetObject(fontOrDefault(font), sizeof lf, &lf);
    lf.lfUnderline = 1;
    return CreateFontIndirect(&lf);
}

// Places the runs on one line and gives each its rectangle.
void layout(HWND hwnd, LinkState& state) {
    HDC dc = GetDC(hwnd);
    HFONT plain = fontOrDefault(state.font);
    HFONT link = underlined(state.font);
    int x = 0;
    for (Run& run : state.runs) {
        FontScope scope(dc, run.link >= 0 ? link : plain);
        SIZE size;
        GetTextExtentPoint32(dc, run.text.c_str(), static_cast<int>(run.text.size()), &size);
        // Each run starts where the last one ended: widths of 30 and 50 give 0 to 30 and 30 to 80.
        // Nothing wraps, so text wider than the window runs past its edge.
        run.bounds = Rect(x, 0, x + size.cx, size.cy);
        x += size.cx;
    }
    DeleteObject(link);
    ReleaseDC(hwnd, dc);
}

void paintLink(HWND hwnd, HDC dc) {
    LinkState* state = LinkStates::get(hwnd);
    if (!state) return;
    RECT client;
    GetClientRect(hwnd, &client);
    const int saved = SaveDC(dc);
    // The parent is asked even if the background stays unfilled, because its answer can also set
    // the text colour that is read from the DC below.
    HBRUSH brush = parentBrush(hwnd, dc, WM_CTLCOLORSTATIC);
    if (!(styleOf(hwnd) & LWS_TRANSPARENT)) FillRect(dc, &client, brush);
    SetBkMode(dc, TRANSPARENT);
    const COLORREF textColor = GetTextColor(dc);
    HFONT plain = fontOrDefault(state->font);
    HFONT link = underlined(state->font);
    const bool enabled = IsWindowEnabled(hwnd);
    for (const Run& run : state->runs) {
        FontScope scope(dc, run.link >= 0 ? link : plain);
        // A disabled control is grey throughout, links included. Otherwise plain text keeps the
        // colour the parent chose.
        SetTextColor(dc, !enabled ? GetSysColor(COLOR_GRAYTEXT) : run.link >= 0 ? GetSysColor(COLOR_HOTLIGHT) : textColor);
        TextOut(dc, run.bounds.Left, run.bounds.Top, run.text.c_str(), static_cast<int>(run.text.size()));
        if (run.link >= 0 && run.link == state->focusedLink && GetFocus() == hwnd) {
            RECT focus = run.bounds;
            DrawFocusRect(dc, &focus);
        }
    }
    DeleteObject(link);
    RestoreDC(dc, saved);
}

// Returns the link's index, or -1 over plain text and empty space.
int linkAt(const LinkState& state, POINT point) {
    for (const Run& run : state.runs)
        if (run.link >= 0 && run.bounds.Contains(point)) return run.link;
    return -1;
}

void copyText(char* target, std::size_t size, const std::string& text) {
    // Cuts the text to leave room for the ending null: a target of 8 bytes takes 7 characters. The
    // size must be at least 1.
    const std::size_t length = std::min(text.size(), size - 1);
    std::memcpy(target, text.data(), length);
    target[length] = '\0';
}

// Fills every field whatever the item's mask says. The index has to be valid; callers check it or
// get it from linkAt.
void fillItem(const LinkState& state, int index, LITEM& item) {
    item.iLink = index;
    item.state = state.links[static_cast<std::size_t>(index)].state;
    if (index == state.focusedLink) item.state |= LIS_FOCUSED;
    copyText(item.szID, sizeof item.szID, state.links[static_cast<std::size_t>(index)].id);
    copyText(item.szUrl, sizeof item.szUrl, state.links[static_cast<std::size_t>(index)].url);
}

void notifyLink(HWND hwnd, int index, UINT code) {
    LinkState* state = LinkStates::get(hwnd);
    // An index of -1 is quietly dropped, so Return does nothing when no link is current.
    if (!state || index < 0 || index >= static_cast<int>(state->links.size())) return;
    NMLINK notice;
    notice.item.mask = LIF_ITEMINDEX | LIF_STATE | LIF_ITEMID | LIF_URL;
    fillItem(*state, index, notice.item);
    notifyParent(hwnd, notice.hdr, code);
}

} // namespace

LRESULT SysLinkWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    LinkState* state = LinkStates::get(hwnd);
    if (!state && message != WM_NCCREATE) return DefWindowProc(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_NCCREATE: {
        state = LinkStates::attach(hwnd);
        // The default procedure has to store the window text before it can be read back and
        // parsed.
        const LRESULT result = DefWindowProc(hwnd, message, wParam, lParam);
        parse(*state, GetWindowTextString(hwnd));
        return result;
    }
    case WM_CREATE:
        // Measuring waits until WM_CREATE; until then the runs have empty rectangles.
        layout(hwnd, *state);
        return 0;
    case WM_NCDESTROY:
        LinkStates::release(hwnd);
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_SETTEXT: {
        const LRESULT result = DefWindowProc(hwnd, message, wParam, lParam);
        parse(*state, GetWindowTextString(hwnd));
        layout(hwnd, *state);
        // The old index may lie beyond the new list, so the first link becomes current, or none.
        state->focusedLink = state->links.empty() ? -1 : 0;
        InvalidateRect(hwnd, nullptr, TRUE);
        return result;
    }
    case WM_SETFONT:
        state->font = reinterpret_cast<HFONT>(wParam);
        layout(hwnd, *state);
        if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(state->font);
    case WM_GETDLGCODE: return state->links.empty() ? DLGC_STATIC : DLGC_WANTCHARS;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: {
        PaintScope scope(hwnd, wParam);
        paintLink(hwnd, scope.dc());
        return 0;
    }
    case WM_NCHITTEST: {
        POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // Hit-test points come in screen coordinates, while the runs' rectangles are in client
        // coordinates.
        ScreenToClient(hwnd, &point);
        // Only the links take the mouse; the plain text is transparent to it.
        return linkAt(*state, point) >= 0 ? HTCLIENT : HTTRANSPARENT;
    }
    case WM_SETCURSOR: SetCursor(LoadCursor(nullptr, IDC_HAND)); return TRUE;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // A control that has links but no current one, as after creation, starts with the first.
        if (state->focusedLink < 0 && !state->links.empty()) state->focusedLink = 0;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_LBUTTONDOWN: {
        const int link = linkAt(*state, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (link < 0) return 0;
        state->focusedLink = link;
        SetFocus(hwnd);
        return 0;
    }
    case WM_LBUTTONUP: {
        const int link = linkAt(*state, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        // A click counts only when the button comes up over the link made current by the press, so
        // sliding off a link cancels it.
        if (link >= 0 && link == state->focusedLink) notifyLink(hwnd, link, NM_CLICK);
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == static_cast<WPARAM>(VK_RETURN) && !(styleOf(hwnd) & LWS_IGNORERETURN)) {
            notifyLink(hwnd, state->focusedLink, NM_RETURN);
            return 0;
        }
        return DefWindowProc(hwnd, message, wParam, lParam);
    case LM_HITTEST: {
        auto* info = reinterpret_cast<LHITTESTINFO*>(lParam);
        if (!info) return FALSE;
        const int link = linkAt(*state, info->pt);
        if (link < 0) return FALSE;
        fillItem(*state, link, info->item);
        return TRUE;
    }
    case LM_GETITEM:
    case LM_SETITEM: {
        auto* item = reinterpret_cast<LITEM*>(lParam);
        if (!item || item->iLink < 0 || item->iLink >= static_cast<int>(state->links.size())) return FALSE;
        Link& link = state->links[static_cast<std::size_t>(item->iLink)];
        if (message == LM_GETITEM) {
            fillItem(*state, item->iLink, *item);
            return TRUE;
        }
        // Only bits in stateMask change. A state of 2 with mask 4 and new state 4 becomes 6.
        if (item->mask & LIF_STATE) link.state = (link.state & ~item->stateMask) | (item->state & item->stateMask);
        if (item->mask & LIF_ITEMID) link.id = item->szID;
        if (item->mask & LIF_URL) link.url = item->szUrl;
        // The id, address and state don't affect the width of the shown text, so a repaint is
        // enough and layout isn't needed.
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case LM_GETIDEALHEIGHT: return lineHeightOf(state->font);
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace controls
