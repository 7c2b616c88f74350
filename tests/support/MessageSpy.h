#pragma once
// Message spies: record what reaches a window procedure, to compare with an expected table.
// A MessageSpy subclasses an existing window and records what reaches the procedure below it;
// a SpyWindowClass is a window class whose procedure records every message from the first one
// (WM_NCCREATE and before), then lets a test handler or DefWindowProc answer.
//
// Threads: records may come from any thread (a log is guarded); create and destroy spies on the
// window's thread.

#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win/WinUser.h"

namespace testing_support {

struct MessageRecord {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

std::string messageName(UINT message);

class MessageLog {
public:
    void add(const MessageRecord& record);
    void clear();
    std::vector<MessageRecord> records() const;
    // The message numbers in order, for one window or all, leaving out the noise that a test
    // does not look at (WM_GETICON, WM_SETCURSOR, WM_NCHITTEST, WM_GETTEXT... unless kept).
    std::vector<UINT> messages(HWND hwnd = nullptr) const;
    std::vector<UINT> messagesAmong(const std::set<UINT>& wanted, HWND hwnd = nullptr) const;
    int count(UINT message, HWND hwnd = nullptr) const;
    // The characters that `hwnd` was typed, as its WM_CHAR messages carry them.
    std::u32string typedInto(HWND hwnd) const;
    std::string describe() const;

private:
    mutable std::mutex mutex_;
    std::vector<MessageRecord> records_;
};

// Compares message sequences and prints both by name when they differ.
::testing::AssertionResult sameMessages(const std::vector<UINT>& actual, const std::vector<UINT>& expected);

// A handler answers a message by returning a result, or std::nullopt to pass it on (to the
// procedure below a spy, to DefWindowProc in a spy window class).
using SpyHandler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

// Paints the whole client area of each window in the colour `colourOf` gives it.
SpyHandler solidPainter(std::function<COLORREF(HWND)> colourOf);

class MessageSpy {
public:
    // With a handler, each recorded message is shown to it first: a result answers the message
    // in place of the procedure below, std::nullopt passes it on (a test looks at a message's
    // DC there, or keeps a message from the window).
    MessageSpy(HWND hwnd, MessageLog& log, SpyHandler handler = {});
    ~MessageSpy();
    MessageSpy(const MessageSpy&) = delete;
    MessageSpy& operator=(const MessageSpy&) = delete;
    WNDPROC procedure() const { return procedure_; }

private:
    HWND hwnd_;
    MessageLog& log_;
    WNDPROC procedure_ = nullptr;
    WNDPROC previous_ = nullptr;
    SpyHandler handler_;
};

class SpyWindowClass {
public:
    explicit SpyWindowClass(MessageLog& log, std::string name = "QuaymorSpyWindow", UINT style = 0);
    ~SpyWindowClass();
    SpyWindowClass(const SpyWindowClass&) = delete;
    SpyWindowClass& operator=(const SpyWindowClass&) = delete;
    const char* name() const { return name_.c_str(); }
    void setHandler(SpyHandler handler) { handler_ = std::move(handler); }
    HWND create(DWORD style, RECT bounds, HWND parent = nullptr, DWORD exStyle = 0, const char* text = "spy");

private:
    LRESULT handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    MessageLog& log_;
    std::string name_;
    SpyHandler handler_;
    WNDPROC procedure_ = nullptr;
};

} // namespace testing_support
