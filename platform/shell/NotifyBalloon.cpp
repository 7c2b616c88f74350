/*
 * Measures a balloon's content, places it beside its icon and shows it in a popup window that
 * paints itself from a stored copy. showBalloonWindow drives this: layout first, since the
 * position needs the size, then the window, then the stored content and the timer. Each window
 * owns a heap record, made at WM_NCCREATE and freed at WM_NCDESTROY, through which
 * showBalloonWindow hands the content to the painting code. A time-out or a click is only reported
 * to the notification area; the window procedure does not destroy the window itself.
 */
#include "platform/shell/NotifyBalloon.h"

#include "platform/shell/NotifyIcon.h"
#include "platform/win/Metrics.h"
#include "platform/win/SysColors.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace shell {

namespace {

constexpr const char* balloonClassName = "NotifyIconBalloon";
// Timer ids are per window, so setting this one again replaces the timer that is running.
constexpr UINT_PTR timeoutTimer = 1;

// The shell keeps a balloon up at least this long, so that it can be read, and at most this long.
constexpr UINT shortestTimeout = 10000;
constexpr UINT longestTimeout = 30000;

// Layout: room inside the frame's outer edge, the kind's picture, the gaps after it and below the
// title, and the widest text before it wraps.
constexpr int padding = 8;
constexpr int pictureSize = 16;
constexpr int pictureGap = 6;
constexpr int titleGap = 6;
// The title's share of this width includes the picture and its gap, so neither row passes 8 + 320
// and a balloon is at most 336 pixels wide.
constexpr int widestText = 320;
// Room between the balloon and its icon, and between the balloon and the edges of the screen (or
// of the work area, without a tray).
constexpr int placeGap = 4;

// Both formats serve for measuring and for drawing; if the two differed, the text would not fit
// the rectangle measured for it. DT_NOPREFIX keeps an "&" in a program's text as it is.
constexpr UINT titleFormat = DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
constexpr UINT textFormat = DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX;

// The pictures' colours.
constexpr COLORREF infoBlue = RGB(0, 92, 204);
constexpr COLORREF warningYellow = RGB(255, 200, 0);
constexpr COLORREF warningEdge = RGB(160, 110, 0);
constexpr COLORREF errorRed = RGB(204, 24, 24);
constexpr COLORREF pictureWhite = RGB(255, 255, 255);
constexpr COLORREF pictureBlack = RGB(0, 0, 0);

// What a balloon window shows; held in its extra bytes.
struct Shown {
    BalloonContent content;
    BalloonLayout layout;
};

// Null once WM_NCDESTROY has cleared the slot, so callers check the result.
Shown* shownOf(HWND hwnd) { return reinterpret_cast<Shown*>(GetWindowLongPtr(hwnd, 0)); }

// The system's message font, in bold for the title.
HFONT createMessageFont(bool bold) {
    NONCLIENTMETRICS metrics;
    SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    if (bold) metrics.lfMessageFont.lfWeight = FW_BOLD;
    // Every call makes a new font, which the caller must delete once it is no longer selected into
    // a device context.
    return CreateFontIndirect(&metrics.lfMessageFont);
}

// Measures `text` in `font` with `format`, within `width`.
RECT measure(HDC dc, HFONT font, const String& text, UINT format, int width) {
    // DT_CALCRECT draws nothing and adjusts this rectangle instead: wrapped text extends the
    // bottom from 0 to the height it needs.
    RECT rect = Rect(0, 0, width, 0);
    HGDIOBJ previous = SelectObject(dc, font);
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &rect, format | DT_CALCRECT);
    SelectObject(dc, previous);
    // A single line is measured at its full length whatever the width given. A title of 500 pixels
    // with room for 298 is cut to 298 here, and drawing it then ends it with an ellipsis.
    rect.Right = std::min(rect.Right, width);
    return rect;
}

void fill(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
    const RECT rect = Rect(left, top, right, bottom);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

// Draws with a pen and brush of the given colours, then puts the previous ones back.
template <typename Draw>
void withPenAndBrush(HDC dc, COLORREF pen, COLORREF brush, Draw draw) {
    // The old pen and brush must be selected again before the new ones are deleted, as GDI objects
    // must not be deleted while a device context still holds them.
    HPEN newPen = CreatePen(PS_SOLID, 1, pen);
    HBRUSH newBrush = CreateSolidBrush(brush);
    HGDIOBJ oldPen = SelectObject(dc, newPen);
    HGDIOBJ oldBrush = SelectObject(dc, newBrush);
    draw();
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(newBrush);
    DeleteObject(newPen);
}

// The kind's picture, 16 x 16 pixels at (x, y): a blue disc with a white "i", a yellow triangle
// with a black "!", a red disc with a white cross.
void drawPicture(HDC dc, DWORD kind, int x, int y) {
    switch (kind) {
    case NIIF_INFO:
        withPenAndBrush(dc, infoBlue, infoBlue, [&] { Ellipse(dc, x, y, x + 16, y + 16); });
        fill(dc, x + 7, y + 3, x + 9, y + 5, pictureWhite);
        fill(dc, x + 7, y + 6, x + 9, y + 13, pictureWhite);
        break;
    case NIIF_WARNING: {
        // Polygon draws its outline through the corner points themselves, so 15 is the last pixel
        // of the 16; Ellipse takes the edge just past it, hence 16 there.
        const POINT corners[] = {{x + 8, y}, {x + 15, y + 15}, {x, y + 15}};
        withPenAndBrush(dc, warningEdge, warningYellow, [&] { Polygon(dc, corners, 3); });
        fill(dc, x + 7, y + 5, x + 9, y + 11, pictureBlack);
        fill(dc, x + 7, y + 12, x + 9, y + 14, pictureBlack);
        break;
    }
    case NIIF_ERROR:
        withPenAndBrush(dc, errorRed, errorRed, [&] { Ellipse(dc, x, y, x + 16, y + 16); });
        // Two diagonals of 2 x 2 steps from (4, 4) to (11, 11) and from (11, 4) to (4, 11).
        for (int step = 0; step < 6; ++step) {
            // The right and bottom edges are excluded, so each step is a 2 x 2 block that overlaps
            // the one before. Step 0 fills columns 4 and 5 of rows 4 and 5, step 5 columns 9 and
            // 10 of rows 9 and 10.
            fill(dc, x + 4 + step, y + 4 + step, x + 6 + step, y + 6 + step, pictureWhite);
            fill(dc, x + 10 - step, y + 4 + step, x + 12 - step, y + 6 + step, pictureWhite);
        }
        break;
    default: break;
    }
}

// Must name the same kinds as the cases of drawPicture: the layout reserves room for a picture by
// this answer.
bool hasPicture(DWORD kind) { return kind == NIIF_INFO || kind == NIIF_WARNING || kind == NIIF_ERROR; }

void paint(HDC dc, const Shown& shown) {
    const BalloonLayout& layout = shown.layout;
    const RECT whole = Rect(0, 0, layout.size.cx, layout.size.cy);
    // The system colour brushes belong to the system and are not deleted, unlike those that fill
    // makes.
    FillRect(dc, &whole, GetSysColorBrush(COLOR_INFOBK));
    FrameRect(dc, &whole, GetSysColorBrush(COLOR_INFOTEXT));
    if (!layout.picture.IsEmpty()) drawPicture(dc, shown.content.icon, layout.picture.Left, layout.picture.Top);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
    // The rectangle is taken by value because DrawText wants one it may change, while the layout
    // is constant and serves later paints too.
    const auto write = [&](const String& text, RECT rect, UINT format, bool bold) {
        if (text.empty()) return;
        HFONT font = createMessageFont(bold);
        HGDIOBJ previous = SelectObject(dc, font);
        DrawText(dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
        SelectObject(dc, previous);
        DeleteObject(font);
    };
    write(shown.content.title, layout.title, titleFormat, true);
    write(shown.content.text, layout.text, textFormat, false);
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
}

LRESULT balloonProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCCREATE:
        // This message arrives inside CreateWindowEx, so the record exists by the time
        // showBalloonWindow asks for it.
        SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(new Shown));
        return DefWindowProc(hwnd, message, wParam, lParam);
    // The click still arrives as WM_LBUTTONDOWN, but the program the user is working in stays
    // active.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_ERASEBKGND: return 1;  // WM_PAINT covers every pixel
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (const Shown* shown = shownOf(hwnd)) paint(dc, *shown);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_TIMER:
        if (wParam != timeoutTimer) return 0;
        // A window timer repeats until it is killed; without this the time-out would be reported
        // again after each interval.
        KillTimer(hwnd, timeoutTimer);
        NotificationArea::current().balloonEnded(hwnd, NIN_BALLOONTIMEOUT);
        return 0;
    case WM_LBUTTONDOWN:
        NotificationArea::current().balloonEnded(hwnd, NIN_BALLOONUSERCLICK);
        return 0;
    case WM_NCDESTROY:
        // The area is told first, while the record is still there. The slot is then cleared, so
        // that a later message finds null instead of a freed record.
        NotificationArea::current().balloonWindowGone(hwnd);
        delete shownOf(hwnd);
        SetWindowLongPtr(hwnd, 0, 0);
        return DefWindowProc(hwnd, message, wParam, lParam);
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

void registerBalloonClass() {
    // Registration happens once in the process, even when several threads show their first balloon
    // together.
    static std::once_flag registered;
    std::call_once(registered, [] {
        WNDCLASS windowClass;
        windowClass.lpfnWndProc = balloonProcedure;
        // Room for the one pointer that shownOf reads at offset 0.
        windowClass.cbWndExtra = sizeof(LONG_PTR);
        windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
        windowClass.lpszClassName = balloonClassName;
        RegisterClass(&windowClass);
    });
}

} // namespace

BalloonLayout balloonLayout(const BalloonContent& content) {
    BalloonLayout layout;
    // A memory device context is enough for measuring, so the layout needs no window and can be
    // known before one is created.
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT titleFont = createMessageFont(true);
    HFONT textFont = createMessageFont(false);
    // The picture and the title share the first row; the text begins below it at the left.
    const bool picture = hasPicture(content.icon);
    // With a picture the title starts at 8 + 16 + 6 = 30, which leaves it 320 - 22 = 298 pixels.
    const int titleLeft = picture ? padding + pictureSize + pictureGap : padding;
    int right = padding;
    int textTop = padding;
    if (picture || !content.title.empty()) {
        RECT title = content.title.empty() ? RECT()
                                           : measure(dc, titleFont, content.title, titleFormat,
                                                     widestText - (titleLeft - padding));
        // The row is as high as the taller of the two, and each is centred in it. A title 20 high
        // puts the picture at 8 + (20 - 16) / 2 = 10 and the text at 8 + 20 + 6 = 34; with neither
        // picture nor title the text starts at 8.
        const int rowHeight = std::max(picture ? pictureSize : 0, title.Height());
        if (picture) layout.picture = Bounds(padding, padding + (rowHeight - pictureSize) / 2, pictureSize, pictureSize);
        if (!content.title.empty()) {
            layout.title = Bounds(titleLeft, padding + (rowHeight - title.Height()) / 2, title.Width(), title.Height());
            right = std::max(right, static_cast<int>(layout.title.Right));
        } else {
            right = std::max(right, static_cast<int>(layout.picture.Right));
        }
        textTop = padding + rowHeight + titleGap;
    }
    const RECT text = measure(dc, textFont, content.text, textFormat, widestText);
    layout.text = Bounds(padding, textTop, text.Width(), text.Height());
    right = std::max(right, static_cast<int>(layout.text.Right));
    // The text's bottom is the lowest edge, and "right" has gathered the rightmost edge of all the
    // parts.
    layout.size = SIZE{right + padding, static_cast<int>(layout.text.Bottom) + padding};
    DeleteObject(textFont);
    DeleteObject(titleFont);
    DeleteDC(dc);
    return layout;
}

POINT balloonPosition(SIZE size, const RECT* iconPlace) {
    if (!iconPlace) {
        RECT work;
        SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
        return POINT{work.Right - placeGap - size.cx, work.Bottom - placeGap - size.cy};
    }
    MONITORINFO monitor;
    GetMonitorInfo(MonitorFromRect(iconPlace, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& screen = monitor.rcMonitor;
    const int middleX = iconPlace->Left + iconPlace->Width() / 2;
    const int middleY = iconPlace->Top + iconPlace->Height() / 2;
    // Within the screen and clear of its edges, as far as the balloon's size allows.
    const auto within = [](int at, int first, int last) { return std::max(first, std::min(at, last)); };
    // When the balloon is larger than the room, "last" falls below "first" and the outer max lets
    // "first" win, so the left or top edge stays visible. std::clamp would not do, as it requires
    // ordered bounds.
    const int x = within(middleX - size.cx / 2, screen.Left + placeGap, screen.Right - placeGap - size.cx);
    const bool above = middleY >= screen.Top + screen.Height() / 2;
    // On a 1920 x 1080 screen, an icon from (1800, 1050) to (1824, 1074) with a balloon of 336 x
    // 80 gives y = 1050 - 4 - 80 = 966. Its centred x of 1644 is pulled back to 1580.
    const int y = above ? iconPlace->Top - placeGap - size.cy : iconPlace->Bottom + placeGap;
    return POINT{x, within(y, screen.Top + placeGap, screen.Bottom - placeGap - size.cy)};
}

// A request of 0 gives 10000, 15000 stays as it is, and 60000 gives 30000.
UINT balloonTimeout(UINT requested) { return std::clamp(requested, shortestTimeout, longestTimeout); }

HWND showBalloonWindow(HWND balloon, const BalloonContent& content, const RECT* iconPlace) {
    registerBalloonClass();
    const BalloonLayout layout = balloonLayout(content);
    const POINT at = balloonPosition(layout.size, iconPlace);
    if (!balloon)
        balloon = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, balloonClassName, "", WS_POPUP,
                                 at.X, at.Y, layout.size.cx, layout.size.cy, nullptr, nullptr, nullptr, nullptr);
    Shown* shown = balloon ? shownOf(balloon) : nullptr;
    // Null when no window could be created or when the one passed in no longer has its record.
    if (!shown) return nullptr;
    // Stored before the window is shown, since painting reads both. The layout must be the one
    // made from this same content.
    shown->content = content;
    shown->layout = layout;
    SetWindowPos(balloon, HWND_TOPMOST, at.X, at.Y, layout.size.cx, layout.size.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // A reused balloon whose size has not changed would otherwise keep the old picture and text.
    // No erase is asked for, because painting fills the whole window.
    InvalidateRect(balloon, nullptr, FALSE);
    // Paints at once instead of when the message queue next runs empty.
    UpdateWindow(balloon);
    // On a reused window this restarts the count, so the new content gets its full time.
    SetTimer(balloon, timeoutTimer, balloonTimeout(content.timeout), nullptr);
    return balloon;
}

} // namespace shell
