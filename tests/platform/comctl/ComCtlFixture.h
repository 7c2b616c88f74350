#pragma once
// Common controls on the headless desktop: the parent of the standard controls' tests, which
// here also records the notifications (WM_NOTIFY) it receives and may answer them, the fixed
// test font, and image lists of solid colours.

#include <functional>
#include <optional>
#include <vector>

#include "platform/controls/ComCtl.h"
#include "tests/platform/controls/ControlsFixture.h"

namespace testing_support {

class ComCtlTest : public ControlsTest {
protected:
    struct Note {
        HWND from = nullptr;
        UINT code = 0;
    };
    void SetUp() override {
        ControlsTest::SetUp();
        // 16 pixels high, 8 wide per character, ascent 12.
        font = CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "QuaymorTestFixed");
        parentClass.setHandler([this](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
            if (onMessage)
                if (std::optional<LRESULT> answer = onMessage(hwnd, message, wParam, lParam)) return answer;
            if (message == WM_NOTIFY) {
                auto& header = *reinterpret_cast<NMHDR*>(lParam);
                notes.push_back(Note{header.hwndFrom, header.code});
                if (onNotify) return onNotify(header);
            }
            if (message == WM_DRAWITEM && onDrawItem) {
                onDrawItem(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
                return TRUE;
            }
            return std::nullopt;
        });
    }
    void TearDown() override {
        ControlsTest::TearDown();
        DeleteObject(font);
        for (HIMAGELIST list : lists) ImageList_Destroy(list);
    }
    // The notification codes the parent received from `from`, in order.
    std::vector<UINT> codesFrom(HWND from) const {
        std::vector<UINT> codes;
        for (const Note& note : notes)
            if (note.from == from) codes.push_back(note.code);
        return codes;
    }
    // A list of `colors.size()` images of cx x cy pixels, each of one colour; freed by the fixture.
    HIMAGELIST solidImages(int cx, int cy, const std::vector<COLORREF>& colors) {
        HIMAGELIST list = ImageList_Create(cx, cy, ILC_COLOR24, static_cast<int>(colors.size()), 1);
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        for (COLORREF color : colors) {
            HBITMAP bitmap = CreateCompatibleBitmap(screen, cx, cy);
            HGDIOBJ old = SelectObject(dc, bitmap);
            HBRUSH brush = CreateSolidBrush(color);
            RECT all = Rect(0, 0, cx, cy);
            FillRect(dc, &all, brush);
            DeleteObject(brush);
            SelectObject(dc, old);
            ImageList_Add(list, bitmap, nullptr);
            DeleteObject(bitmap);
        }
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
        lists.push_back(list);
        return list;
    }
    // What a control should show at a point of its client area, and why.
    struct PixelProbe {
        POINT at;
        COLORREF color;
        const char* what;
    };
    static void expectPixels(HWND hwnd, const std::vector<PixelProbe>& probes) {
        for (const PixelProbe& p : probes) EXPECT_EQ(pixel(hwnd, p.at), p.color) << p.what;
    }
    // A control's pixel at a point of its client area.
    static COLORREF pixel(HWND hwnd, POINT client) { return screenPixel(onScreen(hwnd, client)); }
    static COLORREF sys(int index) { return GetSysColor(index); }
    // Repaints a control now.
    static void repaint(HWND hwnd) {
        InvalidateRect(hwnd, nullptr, TRUE);
        UpdateWindow(hwnd);
    }

    HFONT font = nullptr;
    std::vector<Note> notes;
    std::function<std::optional<LRESULT>(NMHDR&)> onNotify;
    std::function<void(DRAWITEMSTRUCT&)> onDrawItem;
    // Asked first about every message of the parent.
    SpyHandler onMessage;
    std::vector<HIMAGELIST> lists;
};

} // namespace testing_support
