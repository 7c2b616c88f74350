// Packing and loading a skin of realistic size, and recolouring it: a generated skin folder with
// 60 sections and a 1024 x 1024 master bitmap is packed into one file with PackDir, loaded by a
// skin manager from the packed file, and recoloured with a hue change (which reads the skin
// again). The reference is zlib's own inflate of the same packed entries in the same run.
//
// Then skins of 250, 500 and 1,000 sections that each name the one before as PARENTCLASS, against
// the same number of sections without parents: a chain must cost about what its sections cost, not
// the square or cube of its length. Each ratio line gives a chain's load over the flat skin's.
//
// Build in Release to measure: cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release
// Timings use the steady clock directly: they measure, they do not wait.

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "skin/engine/vSkinManager.h"
#include "skin/engine/vnLibrary.h"
#include "skin/engine/vnSkinPack.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kRuns = 5;        // each timing is the best of this many runs
constexpr int kChainRuns = 3;
constexpr int kSections = 60;
constexpr int kMasterSize = 1024;

void put32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A 24-bit BMP of smooth gradients with a little noise, as skin pictures are: bordered frames of
// colour, not random bytes.
Bytes masterBitmap() {
    std::mt19937 generator(7);
    const std::uint32_t stride = kMasterSize * 3, imageSize = stride * kMasterSize;
    Bytes out = {'B', 'M'};
    put32(out, 54 + imageSize);
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, kMasterSize);
    put32(out, kMasterSize);
    out.insert(out.end(), {1, 0, 24, 0});
    put32(out, 0);
    put32(out, imageSize);
    put32(out, 2835);
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    for (int y = kMasterSize - 1; y >= 0; --y)
        for (int x = 0; x < kMasterSize; ++x) {
            const int cell = (y / 64) * 16 + x / 64, cx = x % 64, cy = y % 64;
            if (cx == 0 && cy == 0) {
                out.insert(out.end(), {255, 0, 255});  // the key colour in every cell's corner
                continue;
            }
            // A frame of 4 pixels around each cell, its inside in steps of 8 pixels, and a little
            // noise on one pixel in sixteen, as anti-aliased edges and dithering give.
            const bool frame = cx < 4 || cy < 4 || cx >= 60 || cy >= 60;
            const int noise = x % 16 == 0 ? static_cast<int>(generator() % 4) : 0;
            const int step = frame ? 0 : (cx / 8 + cy / 8) * 6;
            out.push_back(static_cast<std::uint8_t>((cell * 37 + step + noise) & 0xFF));
            out.push_back(static_cast<std::uint8_t>((cell * 91 + (frame ? 128 : step)) & 0xFF));
            out.push_back(static_cast<std::uint8_t>((cell * 13 + step / 2) & 0xFF));
        }
    return out;
}

// GLOBALINFO and 60 sections, each with colours, a gradient and four images cut from the master.
std::string optionsText() {
    std::string text = "[GLOBALINFO]\r\nVERSION=8.10\r\nMASTERBITMAP=MASTER.BMP\r\nBORDERWIDTH=4\r\n";
    char line[128];
    for (int s = 0; s < kSections; ++s) {
        std::snprintf(line, sizeof line, "[SECTION%02d]\r\n", s);
        text += line;
        if (s > 0) {
            std::snprintf(line, sizeof line, "PARENTCLASS=SECTION%02d\r\n", s / 2);
            text += line;
        }
        std::snprintf(line, sizeof line, "COLOR=%d\r\nHOTCOLOR=%d\r\nFONTCOLOR=%d\r\nSTATES=3\r\n", s * 4099,
                      s * 7919, s * 31);
        text += line;
        std::snprintf(line, sizeof line, "GRADIENTDATA=%d;%d;50;0;0;%d;%d;50;0;0\r\nGRADIENTPERCENT=40\r\n",
                      s * 1000, s * 2000, s * 3000, s * 4000);
        text += line;
        const int cellX = (s % 16) * 64, cellY = (s / 16) * 128;
        std::snprintf(line, sizeof line, "BORDERSMASK=^%04d %04d %04d %04d 0004 0004 0004 0004 3 1 0 0\r\n", cellX / 4,
                      cellY, cellX / 4 + 192, cellY + 128);
        text += line;
        std::snprintf(line, sizeof line, "GLYPHMASK=@%04d %04d %04d %04d 3 1\r\n", cellX / 4, cellY + 512,
                      cellX / 4 + 96, cellY + 512 + 64);
        text += line;
        std::snprintf(line, sizeof line, "PATTERN=~%04d %04d %04d %04d 01 0\r\n", cellX, cellY, cellX + 64,
                      cellY + 64);
        text += line;
        std::snprintf(line, sizeof line, "IMGTOPLEFT=#(%d,%d,%d,%d)(1,0,0,1)\r\n", cellX, cellY + 64, cellX + 16,
                      cellY + 80);
        text += line;
    }
    return text;
}

void writeFile(const std::filesystem::path& path, const void* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// zlib's inflate of every entry of a packed file, each stream ending where zlib says it ends.
std::size_t inflateEntries(const Bytes& packed) {
    std::size_t at = 8, total = 0;
    auto int32 = [&] {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= std::uint32_t(packed[at + static_cast<std::size_t>(i)]) << (8 * i);
        at += 4;
        return v;
    };
    at = 4;
    const std::uint32_t count = int32();
    Bytes out;
    for (std::uint32_t i = 0; i < count; ++i) {
        at += int32();
        const std::uint32_t size = int32();
        out.resize(size + 1);
        z_stream zs{};
        inflateInit(&zs);
        zs.next_in = const_cast<Bytef*>(packed.data() + at);
        zs.avail_in = static_cast<uInt>(packed.size() - at);
        zs.next_out = out.data();
        zs.avail_out = static_cast<uInt>(out.size());
        inflate(&zs, Z_FINISH);
        at += zs.total_in;
        total += zs.total_out;
        inflateEnd(&zs);
    }
    return total;
}

double bestMilliseconds(const std::function<void()>& action, int runs = kRuns) {
    double best = 1e300;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        action();
        const auto end = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(end - start).count());
    }
    return best;
}

// `count` sections with colours and a gradient; with `chained`, each names the one before as its
// parent. Only the first holds an image, so the image lookups of the others walk up the chain.
std::string sectionsText(int count, bool chained) {
    std::string text = "[GLOBALINFO]\r\nVERSION=8.10\r\nMASTERBITMAP=MASTER.BMP\r\n";
    char line[128];
    for (int s = 0; s < count; ++s) {
        std::snprintf(line, sizeof line, "[LINK%04d]\r\n", s);
        text += line;
        if (chained && s > 0) {
            std::snprintf(line, sizeof line, "PARENTCLASS=LINK%04d\r\n", s - 1);
            text += line;
        }
        std::snprintf(line, sizeof line, "COLOR=%d\r\nFONTCOLOR=%d\r\nSTATES=2\r\n", s * 4099, s * 31);
        text += line;
        if (s == 0) text += "BORDERSMASK=^0000 0000 0192 0128 0004 0004 0004 0004 3 1 0 0\r\n";
    }
    return text;
}

// The best time of loading the folder skin `name` (written with `options`) by `manager`.
double folderLoadMilliseconds(TvSkinManager& manager, const std::filesystem::path& folder, const char* name,
                              const std::string& options, const Bytes& master, std::size_t& sections) {
    std::filesystem::create_directories(folder / name);
    writeFile(folder / name / "MASTER.BMP", master.data(), master.size());
    writeFile(folder / name / "Options.dat", options.data(), options.size());
    // Switched off, the manager only takes the name; switching it on reads the skin.
    manager.SetActive(false);
    manager.SetSkinDirectory(folder.string());
    manager.SetSkinName(name);
    double best = 1e300;
    for (int run = 0; run < kChainRuns; ++run) {
        best = std::min(best, bestMilliseconds([&] { manager.SetActive(true); }, 1));
        sections = manager.SkinSections().size();
        manager.SetActive(false);
    }
    return best;
}

}  // namespace

int main() {
    TSkinLibraryScope library;
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "quaymor-bench-skin";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "folder" / "Bench");
    const Bytes master = masterBitmap();
    const std::string options = optionsText();
    writeFile(root / "folder" / "Bench" / "MASTER.BMP", master.data(), master.size());
    writeFile(root / "folder" / "Bench" / "Options.dat", options.data(), options.size());
    const String packedDir = (root / "packed").string();
    std::filesystem::create_directories(root / "packed");

    const double packTime =
        bestMilliseconds([&] { PackDir((root / "folder" / "Bench").string(), packedDir + "/Bench.vsz"); });
    const Bytes packed = readFile(root / "packed" / "Bench.vsz");

    std::size_t inflated = 0;
    const double zlibTime = bestMilliseconds([&] { inflated = inflateEntries(packed); });

    TvSkinManager manager(nullptr);
    manager.SetSkinDirectory(packedDir);
    manager.SetSkinName("Bench");
    std::size_t sections = 0, images = 0;
    // Switching the manager off and on again reads the skin of its name once more.
    const double loadTime = bestMilliseconds([&] {
        manager.SetActive(false);
        manager.SetActive(true);
        sections = manager.SkinSections().size();
        images = manager.SkinImages().size();
    });
    int hue = 0;
    const double hueTime = bestMilliseconds([&] { manager.SetHueOffset(hue += 40); });

    std::printf("packed skin: %zu bytes holding %zu bytes (%d sections, %d x %d master bitmap)\n", packed.size(),
                inflated, kSections, kMasterSize, kMasterSize);
    std::printf("read: %zu sections, %zu images, skin active %s\n", sections, images,
                manager.SkinData()->SkinActive ? "yes" : "NO");
    std::printf("PackDir                %8.2f ms\n", packTime);
    std::printf("zlib inflate (entries) %8.2f ms\n", zlibTime);
    std::printf("load packed skin       %8.2f ms\n", loadTime);
    std::printf("hue change (reload)    %8.2f ms\n", hueTime);
    std::printf("ratio: %.3f (load over zlib's inflate of the same bytes)\n", loadTime / zlibTime);
    const bool packedLoaded = sections == kSections + 1 && manager.SkinData()->SkinActive;

    bool chainsLoaded = true;
    for (const int count : {250, 500, 1000}) {
        TvSkinManager chains(nullptr);
        std::size_t flatSections = 0, chainSections = 0;
        const double flatTime = folderLoadMilliseconds(chains, root / "chains", "Flat", sectionsText(count, false),
                                                       master, flatSections);
        const double chainTime = folderLoadMilliseconds(chains, root / "chains", "Chain", sectionsText(count, true),
                                                        master, chainSections);
        chainsLoaded = chainsLoaded && flatSections == static_cast<std::size_t>(count) + 1 &&
                       chainSections == static_cast<std::size_t>(count) + 1;
        std::printf("%4d sections: flat %8.2f ms, chain of parents %8.2f ms\n", count, flatTime, chainTime);
        std::printf("ratio: %.3f (a chain of %d sections over %d sections without parents)\n", chainTime / flatTime,
                    count, count);
    }
    std::filesystem::remove_all(root);
    return packedLoaded && chainsLoaded ? 0 : 1;
}
