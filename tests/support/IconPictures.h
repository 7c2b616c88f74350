#pragma once
// Icons as a display's task bar takes them from a window (EWMH's _NET_WM_ICON: for each picture
// its width, its height and its rows of 0xAARRGGBB), and the pictures of an icon file as the
// Python Imaging Library decodes them, which shares nothing with the program's own decoder.

#include <cstdio>
#include <string>
#include <vector>

namespace testing_support {

struct ListedPicture {
    long width = 0;
    long height = 0;
    std::vector<unsigned long> argb;  // top row first
};

// Equal as a task bar shows them: the same size and opacity everywhere, the same colour wherever
// a pixel shows at all.
inline bool samePicture(const ListedPicture& a, const ListedPicture& b) {
    if (a.width != b.width || a.height != b.height || a.argb.size() != b.argb.size()) return false;
    for (std::size_t i = 0; i < a.argb.size(); ++i) {
        const unsigned long alpha = a.argb[i] >> 24;
        if (alpha != b.argb[i] >> 24) return false;
        if (alpha != 0 && (a.argb[i] & 0xFFFFFF) != (b.argb[i] & 0xFFFFFF)) return false;
    }
    return true;
}

// The pictures in the items of a _NET_WM_ICON property (32-bit values in longs).
inline std::vector<ListedPicture> picturesOfIconItems(const std::vector<long>& items) {
    std::vector<ListedPicture> pictures;
    for (std::size_t at = 0; at + 2 <= items.size();) {
        ListedPicture picture{items[at], items[at + 1], {}};
        at += 2;
        if (picture.width <= 0 || picture.height <= 0) break;
        const std::size_t count = static_cast<std::size_t>(picture.width * picture.height);
        if (at + count > items.size()) break;
        for (std::size_t i = 0; i < count; ++i) picture.argb.push_back(static_cast<unsigned long>(items[at + i]) & 0xFFFFFFFFul);
        at += count;
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

// The pictures of the icon file at `path`, smallest first; none when it cannot be decoded.
inline std::vector<ListedPicture> picturesDecodedByPil(const std::string& path) {
    const std::string script =
        "import sys\n"
        "from PIL import Image\n"
        "icon = Image.open(sys.argv[1])\n"
        "for size in sorted(icon.ico.sizes()):\n"
        "    picture = icon.ico.getimage(size).convert('RGBA')\n"
        "    print(picture.width, picture.height,\n"
        "          ' '.join('%02x%02x%02x%02x' % (a, r, g, b) for (r, g, b, a) in picture.getdata()))\n";
    // Debian's own interpreter, which the project's python3-pil serves.
    FILE* pipe = ::popen(("/usr/bin/python3 -c \"" + script + "\" '" + path + "'").c_str(), "r");
    std::vector<ListedPicture> pictures;
    if (!pipe) return pictures;
    long width = 0;
    long height = 0;
    while (std::fscanf(pipe, "%ld %ld", &width, &height) == 2) {
        ListedPicture picture{width, height, {}};
        unsigned long pixel = 0;
        for (long i = 0; i < width * height && std::fscanf(pipe, "%lx", &pixel) == 1; ++i) picture.argb.push_back(pixel);
        pictures.push_back(std::move(picture));
    }
    ::pclose(pipe);
    return pictures;
}

} // namespace testing_support
