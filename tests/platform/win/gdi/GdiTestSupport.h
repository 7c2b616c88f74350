/*
 * Lets a test draw through GDI and read the result as plain integers, because the DC's bitmap and
 * the pixel pointer refer to the same memory. The constructor joins them and the destructor takes
 * them apart, so handles and pixel references must not outlive the canvas. Filling, counting and
 * masking work on the memory directly, without the DC.
 */
#pragma once
// A memory DC over a top-down 32-bit DIB section, with direct access to its pixels.

#include <cstdint>
#include <string>

#include "platform/win/Gdi.h"

class Canvas32 {
public:
    Canvas32(int width, int height) : width_(width), height_(height) {
        BITMAPINFO bi{};
        bi.bmiHeader.biWidth = width;
        // A negative height puts row 0 at the top, which at() relies on. Rows of 32-bit pixels
        // need no padding, so the stride is exactly width_.
        bi.bmiHeader.biHeight = -height;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        bits_ = static_cast<std::uint32_t*>(bits);
        dc_ = CreateCompatibleDC(nullptr);
        old_ = SelectObject(dc_, bitmap_);
    }
    ~Canvas32() {
        // The bitmap must be out of the DC before DeleteObject can free it.
        SelectObject(dc_, old_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    // A copy would release the same handles twice.
    Canvas32(const Canvas32&) = delete;
    Canvas32& operator=(const Canvas32&) = delete;

    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // No range check: the caller keeps x and y inside. On a canvas 8 wide, (7, 3) is element 3 * 8
    // + 7 = 31.
    std::uint32_t& at(int x, int y) { return bits_[y * width_ + x]; }
    void fill(std::uint32_t px) {
        for (int i = 0; i < width_ * height_; ++i) bits_[i] = px;
    }
    // One character per pixel: '#' where the pixel equals px, '.' elsewhere; rows separated by '\n'.
    std::string mask(std::uint32_t px) const {
        std::string s;
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) s += bits_[y * width_ + x] == px ? '#' : '.';
            s += '\n';
        }
        return s;
    }
    int count(std::uint32_t px) const {
        int n = 0;
        for (int i = 0; i < width_ * height_; ++i) n += bits_[i] == px;
        return n;
    }

private:
    int width_;
    int height_;
    HBITMAP bitmap_ = nullptr;
    std::uint32_t* bits_ = nullptr;
    HDC dc_ = nullptr;
    HGDIOBJ old_ = nullptr;
};
