/*
 * Wraps the system clipboard in one object, created on first use. Reading, writing and clearing
 * each run between Open and Close, whose shared count lets them nest inside a caller's own Open. A
 * count still zero after Open means the clipboard was unavailable, and the operation is skipped.
 */
#include "platform/vcl/Clipbrd.h"

#include <cstring>
#include <memory>

#include "platform/win/Windows.h"

namespace {

std::unique_ptr<TClipboard>& instance() {
    static std::unique_ptr<TClipboard> clipboard;
    return clipboard;
}

} // namespace

TClipboard::~TClipboard() {
    // One call is enough at any depth, since only the outermost Open reached the system.
    if (openCount_ > 0) CloseClipboard();
}

void TClipboard::Open() {
    if (openCount_ == 0 && !OpenClipboard(nullptr)) return;
    ++openCount_;
}

void TClipboard::Close() {
    // Makes an unmatched Close harmless, such as the one in Clear after a failed Open.
    if (openCount_ == 0) return;
    if (--openCount_ == 0) CloseClipboard();
}

void TClipboard::Clear() {
    Open();
    if (openCount_ > 0) EmptyClipboard();
    Close();
}

bool TClipboard::HasFormat(UINT format) { return IsClipboardFormatAvailable(format) != FALSE; }

String TClipboard::AsText() {
    String text;
    Open();
    if (openCount_ == 0) return text;
    // The handle still belongs to the clipboard, so it is unlocked but not freed.
    if (auto data = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT))) {
        if (const auto* bytes = static_cast<const char*>(GlobalLock(data))) {
            // The block may be larger than its text; the text ends at the first zero.
            text.assign(bytes, strnlen(bytes, GlobalSize(data)));
            GlobalUnlock(data);
        }
    }
    Close();
    return text;
}

void TClipboard::SetAsText(const String& value) {
    Open();
    if (openCount_ == 0) return;
    PutClipboardText(value);
    Close();
}

TClipboard* Clipboard() {
    auto& clipboard = instance();
    if (!clipboard) clipboard = std::make_unique<TClipboard>();
    return clipboard.get();
}

TClipboard* SetClipboard(TClipboard* clipboard) {
    // Releasing first keeps reset from deleting the object the caller receives.
    TClipboard* previous = instance().release();
    instance().reset(clipboard);
    return previous;
}
