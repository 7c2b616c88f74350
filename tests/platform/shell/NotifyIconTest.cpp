// What the notification area hands to the window system's backend, and a tray that appears on
// the display: the area forgets its icons and the top-level windows hear "TaskbarCreated".

#include "platform/shell/NotifyIcon.h"
#include "platform/win/Backend.h"
#include "platform/win/Gdi.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Checks what the notification area passes on to the installed window-system backend and what
// happens when a tray appears. The fixture installs a backend that appends each call to the
// fixture's own list, so a test can send requests through Shell_NotifyIconW and then compare the
// list with them. The area is shared by the whole process, so a test's icon has to be deleted
// again before the earlier backend returns. The second test announces a tray directly and counts
// the messages a hidden window receives.
struct IconCall {
    bool removed = false;
    HWND owner = nullptr;
    UINT id = 0;
    UINT callbackMessage = 0;
    bool iconChanged = false;
    HICON icon = nullptr;
};

// Keeps only a reference to the list, so the list must outlive the backend. The fixture owns the
// list and takes this backend out in TearDown, before its members go.
class RecordingBackend : public win::Backend {
public:
    explicit RecordingBackend(std::vector<IconCall>& calls) : calls_(calls) {}
    void notifyIconChanged(const win::NotifyIconView& view) override {
        calls_.push_back(IconCall{false, view.owner, view.id, view.callbackMessage, view.iconChanged, view.icon});
    }
    // The fields not named in the braces keep their defaults, so a removal is recorded with no
    // callback message, no changed picture and a null icon.
    void notifyIconRemoved(HWND owner, UINT id) override { calls_.push_back(IconCall{true, owner, id}); }

private:
    std::vector<IconCall>& calls_;
};

class NotifyIconBackend : public ::testing::Test {
protected:
    void SetUp() override { previous_ = win::installBackend(std::make_unique<RecordingBackend>(calls_)); }
    void TearDown() override {
        // Deletes the icon a test may have left. The answer is ignored because the request fails
        // where the test has already deleted it.
        NOTIFYICONDATAW data = record(0);
        Shell_NotifyIconW(NIM_DELETE, &data);
        win::installBackend(std::move(previous_));
    }
    // The icon and the callback message are filled in whatever the flags say. A request with
    // NIF_TIP alone therefore still has a handle in hIcon, which must not count as a new picture.
    NOTIFYICONDATAW record(UINT flags) const {
        NOTIFYICONDATAW data;
        data.cbSize = NOTIFYICONDATAW_BALLOON_SIZE;
        data.hWnd = owner;
        data.uID = 7;
        data.uFlags = flags;
        data.uCallbackMessage = 9250;
        data.hIcon = icon;
        return data;
    }

    HWND owner = reinterpret_cast<HWND>(0x1234);
    HICON icon = reinterpret_cast<HICON>(0x5678);
    std::vector<IconCall> calls_;
    std::unique_ptr<win::Backend> previous_;
};

TEST_F(NotifyIconBackend, AddChangeAndRemoveReachTheBackendWithThePictureOnlyWhenOneIsCarried) {
    NOTIFYICONDATAW data = record(NIF_MESSAGE | NIF_ICON);
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
    data = record(NIF_TIP);
    ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
    data = record(NIF_ICON);
    data.hIcon = reinterpret_cast<HICON>(0x9abc);
    ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
    // Refused requests do not reach the backend.
    ASSERT_FALSE(Shell_NotifyIconW(NIM_ADD, &data));
    data = record(0);
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
    ASSERT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &data));

    // Six requests were made after the first add was accepted or refused in turn: the second add
    // and the modify after the delete fail, which leaves add, two changes and one removal.
    ASSERT_EQ(calls_.size(), 4u);
    const struct {
        bool removed;
        bool iconChanged;
        HICON icon;
    } expected[] = {
        {false, true, icon},
        {false, false, icon},  // the tip alone keeps the picture
        {false, true, reinterpret_cast<HICON>(0x9abc)},
        {true, false, nullptr},
    };
    for (std::size_t i = 0; i < calls_.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls_[i].removed, expected[i].removed);
        EXPECT_EQ(calls_[i].owner, owner);
        EXPECT_EQ(calls_[i].id, 7u);
        if (calls_[i].removed) continue;
        EXPECT_EQ(calls_[i].callbackMessage, 9250u);
        EXPECT_EQ(calls_[i].iconChanged, expected[i].iconChanged);
        if (expected[i].iconChanged) {
            EXPECT_EQ(calls_[i].icon, expected[i].icon);
        }
    }
}

LRESULT countTaskbarCreated(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Registering the same text again gives the same number, so this matches the message the
    // platform sends.
    static const UINT taskbarCreated = RegisterWindowMessage("TaskbarCreated");
    if (message == taskbarCreated) {
        ++*reinterpret_cast<int*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
        return 0;
    }
    // Messages sent during creation arrive before the counter's address is stored, so they must
    // not touch it.
    return DefWindowProc(hwnd, message, wParam, lParam);
}

TEST_F(NotifyIconBackend, ANewTrayHoldsNoIconsAndTheHiddenTopLevelWindowsAreTold) {
    WNDCLASS windowClass;
    windowClass.lpfnWndProc = countTaskbarCreated;
    windowClass.lpszClassName = "QuaymorTaskbarListener";
    RegisterClass(&windowClass);
    HWND listener = CreateWindowEx(0, "QuaymorTaskbarListener", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                   nullptr);
    int told = 0;
    SetWindowLongPtr(listener, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&told));
    NOTIFYICONDATAW data = record(NIF_MESSAGE | NIF_ICON);
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));

    win::notifyAreaAppeared();
    EXPECT_EQ(shell::NotificationArea::current().iconCount(), 0u);
    // Empties the queue before the count is read, so that a posted message is counted too.
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    EXPECT_EQ(told, 1);
    // The icon can be added again, as the program does when told.
    EXPECT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));

    DestroyWindow(listener);
    UnregisterClass("QuaymorTaskbarListener", nullptr);
}

} // namespace
