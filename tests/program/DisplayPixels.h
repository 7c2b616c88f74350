#pragma once
// The pixels that an X display shows, read from the server as a person sees them. No X headers
// here: the program's own headers and Xlib's clash.

#include <cstdint>
#include <string>

namespace program_test {

class DisplayPixels {
public:
    explicit DisplayPixels(const std::string& displayName);
    ~DisplayPixels();
    DisplayPixels(const DisplayPixels&) = delete;
    DisplayPixels& operator=(const DisplayPixels&) = delete;

    // The pixel at (x, y) of the screen as 0xRRGGBB; 0xFFFFFFFF when it cannot be read.
    std::uint32_t at(int x, int y) const;

private:
    void* display_ = nullptr;
};

} // namespace program_test
