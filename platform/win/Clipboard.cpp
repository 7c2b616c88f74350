// The clipboard and the movable memory it trades in. One clipboard for the process; on the X11
// backend, text set here is offered as the display's CLIPBOARD selection, and text another
// program holds there is what GetClipboardData answers while this program owns nothing newer.

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <vector>

#include "platform/win/Backend.h"
#include "platform/win/WinCtrls.h"
#include "platform/win/WindowManager.h"

namespace {

// Keeps one clipboard for the process, a map from format to memory block behind a mutex, and the
// heap blocks that GlobalAlloc hands out as handles. A thread opens the clipboard, empties, fills
// or reads it, then closes it; emptying, setting and getting data fail on a thread that does not
// have it open. Closing sends changed text to the backend, and getting text first asks the backend
// whether another program has newer text. A block in the map belongs to the clipboard, which frees
// it when it is replaced or emptied.
struct Memory {
    std::vector<std::uint8_t> bytes;
    int locks = 0;
};

Memory* memoryOf(HGLOBAL handle) { return reinterpret_cast<Memory*>(handle); }

struct Clipboard {
    ~Clipboard() {
        for (auto& [format, memory] : data) delete memoryOf(memory);
    }
    std::mutex mutex;
    // The thread that has it open, and the window it was opened for.
    DWORD openThread = 0;
    HWND openWindow = nullptr;
    HWND owner = nullptr;
    std::map<UINT, HGLOBAL> data;
    DWORD sequence = 1;
    // Cleared by OpenClipboard and set by each change, so that opening only to read does not
    // publish the text again on close.
    bool changedSinceOpen = false;
    // Set while the data here is newer than what other programs of the display hold.
    bool ownText = false;
};

Clipboard& clipboard() {
    static Clipboard instance;
    return instance;
}

bool isText(UINT format) { return format == CF_TEXT || format == CF_OEMTEXT || format == CF_UNICODETEXT; }

// The text in a block of its own; null when no block could be had.
HGLOBAL textMemory(const std::string& text) {
    // One byte more for the terminating zero: "abc" takes a block of 4.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    void* bytes = memory ? GlobalLock(memory) : nullptr;
    if (!bytes) {
        if (memory) GlobalFree(memory);
        return nullptr;
    }
    std::memcpy(bytes, text.c_str(), text.size() + 1);
    GlobalUnlock(memory);
    return memory;
}

std::string textOf(HGLOBAL memory) {
    const auto* bytes = static_cast<const char*>(GlobalLock(memory));
    if (!bytes) return {};
    // Reading stops at the first zero or at the end of the block, so a block without a terminating
    // zero is not read past its size.
    std::string text(bytes, strnlen(bytes, GlobalSize(memory)));
    GlobalUnlock(memory);
    return text;
}

void freeAll(Clipboard& board) {
    for (auto& [format, memory] : board.data) GlobalFree(memory);
    board.data.clear();
}

// Read with the board's mutex held. An openThread of 0 means closed and matches no thread.
bool openHere(const Clipboard& board) { return board.openThread == GetCurrentThreadId(); }

} // namespace

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes) {
    (void)flags;  // memory always starts zeroed
    // A block that cannot be had is null, as the caller checks, not an exception through it.
    try {
        auto memory = std::make_unique<Memory>();
        memory->bytes.assign(bytes, 0);
        // From here the handle is the only owner, until GlobalFree or a successful
        // SetClipboardData takes the block.
        return reinterpret_cast<HGLOBAL>(memory.release());
    } catch (const std::length_error&) {
        // A size beyond what a vector can ever hold throws this rather than bad_alloc.
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* GlobalLock(HGLOBAL handle) {
    Memory* memory = memoryOf(handle);
    if (!memory) return nullptr;
    // Locks are only counted: the bytes do not move, so the pointer holds until the block is
    // freed.
    ++memory->locks;
    return memory->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL handle) {
    Memory* memory = memoryOf(handle);
    if (!memory || memory->locks == 0) return FALSE;
    // FALSE is also the normal answer to the last unlock: after two locks the first unlock gives
    // TRUE, the second FALSE.
    return --memory->locks > 0 ? TRUE : FALSE;
}

std::size_t GlobalSize(HGLOBAL handle) {
    Memory* memory = memoryOf(handle);
    return memory ? memory->bytes.size() : 0;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
    delete memoryOf(handle);
    return nullptr;
}

BOOL OpenClipboard(HWND owner) {
    Clipboard& board = clipboard();
    std::lock_guard lock(board.mutex);
    // The thread that has it open may open it again. Opens are not counted, so one CloseClipboard
    // ends them all.
    if (board.openThread && !openHere(board)) return FALSE;
    board.openThread = GetCurrentThreadId();
    board.openWindow = owner;
    board.changedSinceOpen = false;
    return TRUE;
}

BOOL CloseClipboard() {
    Clipboard& board = clipboard();
    // The text is copied under the lock and sent after it is released: the mutex is not recursive,
    // and a backend calling back into the clipboard would block on it.
    std::string published;
    bool publish = false;
    {
        std::lock_guard lock(board.mutex);
        if (!openHere(board)) return FALSE;
        board.openThread = 0;
        board.openWindow = nullptr;
        if (board.changedSinceOpen) {
            auto text = board.data.find(CF_TEXT);
            // An emptied clipboard, or one holding only other formats, sends nothing to the
            // backend.
            publish = text != board.data.end();
            if (publish) published = textOf(text->second);
        }
    }
    if (publish) win::backend().clipboardTextSet(published);
    return TRUE;
}

BOOL EmptyClipboard() {
    Clipboard& board = clipboard();
    std::lock_guard lock(board.mutex);
    if (!openHere(board)) return FALSE;
    freeAll(board);
    board.owner = board.openWindow;
    board.ownText = true;
    board.changedSinceOpen = true;
    ++board.sequence;
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    Clipboard& board = clipboard();
    std::lock_guard lock(board.mutex);
    if (!openHere(board) || !data) return nullptr;
    HGLOBAL memory = static_cast<HGLOBAL>(data);
    // The text formats are one text here: each name gives the same bytes.
    const UINT key = isText(format) ? CF_TEXT : format;
    auto found = board.data.find(key);
    // Setting the same handle again must not free the block that is about to be stored.
    if (found != board.data.end() && found->second != memory) GlobalFree(found->second);
    board.data[key] = memory;
    board.ownText = true;
    board.changedSinceOpen = true;
    ++board.sequence;
    return data;
}

BOOL PutClipboardText(const std::string& text) {
    // Fails unless this thread has the clipboard open, so callers open it first or use
    // SetClipboardText.
    if (!EmptyClipboard()) return FALSE;
    HGLOBAL memory = textMemory(text);
    if (!memory) return FALSE;
    if (SetClipboardData(CF_TEXT, memory)) return TRUE;
    // A refused block still belongs to the caller, so it is freed here.
    GlobalFree(memory);
    return FALSE;
}

BOOL SetClipboardText(HWND owner, const std::string& text) {
    if (!OpenClipboard(owner)) return FALSE;
    const BOOL put = PutClipboardText(text);
    // Closing publishes the text, and it is done after a failure too, or the clipboard would stay
    // locked to this thread.
    CloseClipboard();
    return put;
}

HANDLE GetClipboardData(UINT format) {
    Clipboard& board = clipboard();
    const UINT key = isText(format) ? CF_TEXT : format;
    std::string others;
    if (key == CF_TEXT && win::backend().clipboardTextOfOthers(others)) {
        std::lock_guard lock(board.mutex);
        if (!openHere(board)) return nullptr;
        // Another program copied since: its text replaces ours.
        freeAll(board);
        board.owner = nullptr;
        board.ownText = false;
        HGLOBAL memory = textMemory(others);
        if (memory) board.data[CF_TEXT] = memory;
        // The block stays the clipboard's: the caller may lock and read it but must not free it.
        return memory;
    }
    std::lock_guard lock(board.mutex);
    if (!openHere(board)) return nullptr;
    auto found = board.data.find(key);
    return found == board.data.end() ? nullptr : found->second;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    Clipboard& board = clipboard();
    const UINT key = isText(format) ? CF_TEXT : format;
    {
        std::lock_guard lock(board.mutex);
        // Answers without the clipboard being open; the backend is asked only for text that is not
        // held here.
        if (board.data.count(key)) return TRUE;
    }
    std::string others;
    return key == CF_TEXT && win::backend().clipboardTextOfOthers(others) ? TRUE : FALSE;
}

int CountClipboardFormats() {
    Clipboard& board = clipboard();
    std::lock_guard lock(board.mutex);
    return static_cast<int>(board.data.size());
}

HWND GetClipboardOwner() {
    Clipboard& board = clipboard();
    std::lock_guard lock(board.mutex);
    return board.owner;
}

HWND GetOpenClipboardWindow() {
    Clipboard& board = clipboard();
    std::lock_guard lock(board.mutex);
    return board.openThread ? board.openWindow : nullptr;
}

DWORD GetClipboardSequenceNumber() {
    Clipboard& board = clipboard();
    std::lock_guard lock(board.mutex);
    // Emptying and setting each add one, so a PutClipboardText that succeeds takes the number from
    // 1 to 3.
    return board.sequence;
}

UINT RegisterClipboardFormat(LPCSTR name) {
    static std::mutex mutex;
    static std::map<std::string, UINT> formats;
    if (!name) return 0;
    std::lock_guard lock(mutex);
    // The size is read before the insertion: the first name gets 0xC000, the second 0xC001. A name
    // already known keeps its number, as emplace then inserts nothing.
    auto [at, inserted] = formats.emplace(name, static_cast<UINT>(0xC000 + formats.size()));
    return at->second;
}
