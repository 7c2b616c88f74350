#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

#include "platform/win/Damage.h"
#include "platform/win/Screen.h"
// After the window system's headers, whose names Xlib's macros would otherwise replace.
#include "platform/win/backend/x11/X11Present.h"
#include "platform/win/backend/x11/X11Errors.h"

#include <X11/Xutil.h>

namespace win {

namespace {

// The smallest shared segment made, and the step its size is rounded up to.
constexpr std::size_t segmentQuantum = 1 << 20;
// Each area's pixels start on a cache line of the segment.
constexpr std::size_t areaAlignment = 64;

std::size_t pixelBytes(const RECT& area) {
    return static_cast<std::size_t>(area.Width()) * static_cast<std::size_t>(area.Height()) * 4;
}

std::size_t aligned(std::size_t bytes) { return (bytes + areaAlignment - 1) / areaAlignment * areaAlignment; }

// Opaque pixels: a window that is not blended shows its pixels whole, also on a visual with alpha.
void makeOpaque(std::vector<std::uint32_t>& pixels) {
    for (std::uint32_t& pixel : pixels) pixel |= 0xFF000000u;
}

} // namespace

X11Presenter::X11Presenter(Display* display) : display_(display) {
    int major = 0;
    int minor = 0;
    Bool pixmaps = False;
    shmOffered_ = XShmQueryVersion(display_, &major, &minor, &pixmaps) == True;
}

X11Presenter::~X11Presenter() { releaseSegment(); }

void X11Presenter::releaseSegment() {
    if (!segment_.shmaddr) return;
    XShmDetach(display_, &segment_);
    XSync(display_, False);
    shmdt(segment_.shmaddr);
    segment_ = XShmSegmentInfo{};
    segmentBytes_ = 0;
    segmentUsed_ = 0;
}

bool X11Presenter::sharedRoom(std::size_t bytes) {
    if (!shmOffered_) return false;
    if (segment_.shmaddr && segmentBytes_ >= bytes) return true;
    releaseSegment();
    const std::size_t size = std::max(segmentQuantum, (bytes + segmentQuantum - 1) / segmentQuantum * segmentQuantum);
    const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    void* address = id < 0 ? reinterpret_cast<void*>(-1) : shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        if (id >= 0) shmctl(id, IPC_RMID, nullptr);
        shmOffered_ = false;
        return false;
    }
    segment_.shmid = id;
    segment_.shmaddr = static_cast<char*>(address);
    segment_.readOnly = True;
    // A server on another machine, or in another namespace, cannot reach the segment: it refuses
    // the attachment, and the pixels go through the connection from then on.
    XSync(display_, False);
    const std::uint64_t refusedBefore = expectedErrorCount();
    {
        ErrorsIgnored watch(display_);
        XShmAttach(display_, &segment_);
    }
    // Marked for removal at once: the system frees it when both this process and the server have
    // let go of it, whatever ends them.
    shmctl(id, IPC_RMID, nullptr);
    if (expectedErrorCount() != refusedBefore) {
        shmdt(address);
        segment_ = XShmSegmentInfo{};
        shmOffered_ = false;
        return false;
    }
    segmentBytes_ = size;
    segmentUsed_ = 0;
    return true;
}

bool X11Presenter::put(const X11Drawable& target, const RECT& area, std::uint32_t* pixels) {
    const auto width = static_cast<unsigned>(area.Width());
    const auto height = static_cast<unsigned>(area.Height());
    const std::size_t bytes = pixelBytes(area);
    if (segment_.shmaddr && segmentUsed_ + bytes <= segmentBytes_) {
        char* at = segment_.shmaddr + segmentUsed_;
        XImage* image = XShmCreateImage(display_, target.visual, static_cast<unsigned>(target.depth), ZPixmap, at,
                                        &segment_, width, height);
        const bool fits = image && image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                          image->bytes_per_line == static_cast<int>(width * 4);
        if (fits) {
            std::memcpy(at, pixels, bytes);
            XShmPutImage(display_, target.xwindow, target.gc, image, 0, 0, area.Left, area.Top, width, height, False);
            segmentUsed_ += aligned(bytes);
        }
        if (image) {
            image->data = nullptr;
            XDestroyImage(image);
        }
        if (fits) return true;
    }
    XImage* image = XCreateImage(display_, target.visual, static_cast<unsigned>(target.depth), ZPixmap, 0,
                                 reinterpret_cast<char*>(pixels), width, height, 32, static_cast<int>(width * 4));
    if (!image) return false;
    image->byte_order = LSBFirst;
    XPutImage(display_, target.xwindow, target.gc, image, 0, 0, area.Left, area.Top, width, height);
    image->data = nullptr;  // the pixels belong to the caller
    XDestroyImage(image);
    return true;
}

bool X11Presenter::present(HWND hwnd, const X11Drawable& target, const WholeAdapter& adaptWhole) {
    PresentRecord record;
    record.window = hwnd;
    record.sent = takeDamage(hwnd);
    if (record.sent.empty()) return false;
    bool sent = false;
    if (record.sent.whole || adaptWhole) {
        record.sent = WindowDamage();
        record.sent.whole = true;
        int width = 0;
        int height = 0;
        composeWindow(hwnd, pixels_, &width, &height);
        if (pixels_.empty()) return false;
        if (adaptWhole) adaptWhole(pixels_, width, height);
        else makeOpaque(pixels_);
        const RECT whole = Rect(0, 0, width, height);
        record.sharedMemory = sharedRoom(pixelBytes(whole));
        sent = put(target, whole, pixels_.data());
        record.pixelBytes = pixelBytes(whole);
    } else {
        // Moves first, in order: the areas are drawn over where they leave the server's pixels
        // out of date.
        for (const DamageMove& move : record.sent.moves) {
            XCopyArea(display_, target.xwindow, target.xwindow, target.gc, move.source.Left, move.source.Top,
                      static_cast<unsigned>(move.source.Width()), static_cast<unsigned>(move.source.Height()),
                      move.source.Left + move.offset.X, move.source.Top + move.offset.Y);
            sent = true;
        }
        std::size_t total = 0;
        for (const RECT& area : record.sent.areas) total += aligned(pixelBytes(area));
        record.sharedMemory = total > 0 && sharedRoom(total);
        for (const RECT& area : record.sent.areas) {
            composeWindowArea(hwnd, area, pixels_);
            makeOpaque(pixels_);
            sent = put(target, area, pixels_.data()) || sent;
            record.pixelBytes += pixelBytes(area);
        }
    }
    // The segment is written again at the next present: the server has read it by then.
    if (sent) XSync(display_, False);
    segmentUsed_ = 0;
    if (sent) recordPresent(std::move(record));
    return sent;
}

} // namespace win
