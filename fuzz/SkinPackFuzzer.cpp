// A packed skin file (".vsz") as the skin manager loads it by name from its skin folder: the
// container, its options entry and the pictures in it; then the same file unpacked into a
// folder, as the skin tools do. Mutations seldom leave a zlib stream whole, so an input that
// begins with "plain:" holds its entries unpacked (the entry count, then per entry the name's
// length, the name, the size and the bytes, the numbers as in the file) and is packed here with
// zlib, as the packer does, before it is loaded; any other input is a packed file as it stands.

#include "fuzz/SkinSupport.h"
#include "skin/engine/vnSkinPack.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>
#include <zlib.h>

namespace {

constexpr const char* skinName = "Fuzz";

fuzz::SkinBench* bench = nullptr;
fuzz::ScratchFolder* unpacked = nullptr;
std::filesystem::path packedFile;

void closeBench() {
    delete unpacked;
    unpacked = nullptr;
    delete bench;
    bench = nullptr;
}

constexpr std::string_view plainPrefix = "plain:";

class PlainReader {
public:
    PlainReader(const std::uint8_t* data, std::size_t size) : at_(data), end_(data + size) {}
    bool int32(std::int32_t& value) {
        if (end_ - at_ < 4)
            return false;
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits |= std::uint32_t{at_[i]} << (8 * i);
        value = static_cast<std::int32_t>(bits);
        at_ += 4;
        return true;
    }
    // Up to `count` bytes, fewer where the input ends.
    std::vector<std::uint8_t> bytes(std::int32_t count) {
        const std::size_t taken = std::min<std::size_t>(count < 0 ? 0 : static_cast<std::size_t>(count),
                                                        static_cast<std::size_t>(end_ - at_));
        std::vector<std::uint8_t> out(at_, at_ + taken);
        at_ += taken;
        return out;
    }

private:
    const std::uint8_t* at_;
    const std::uint8_t* end_;
};

void putInt32(std::vector<std::uint8_t>& out, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

// The packed file of a plain input: its numbers as given, each entry's bytes as one zlib stream.
std::vector<std::uint8_t> packedFromPlain(const std::uint8_t* data, std::size_t size) {
    PlainReader plain(data + plainPrefix.size(), size - plainPrefix.size());
    std::vector<std::uint8_t> out = {'V', 'S', 'z', 'f'};
    std::int32_t count = 0;
    if (!plain.int32(count))
        return out;
    putInt32(out, count);
    for (std::int32_t entry = 0; entry < count; ++entry) {
        std::int32_t nameLength = 0;
        std::int32_t unpackedSize = 0;
        if (!plain.int32(nameLength))
            break;
        putInt32(out, nameLength);
        const std::vector<std::uint8_t> name = plain.bytes(nameLength);
        out.insert(out.end(), name.begin(), name.end());
        if (!plain.int32(unpackedSize))
            break;
        putInt32(out, unpackedSize);
        const std::vector<std::uint8_t> content = plain.bytes(unpackedSize);
        uLongf packedSize = compressBound(static_cast<uLong>(content.size()));
        std::vector<std::uint8_t> packed(packedSize);
        compress(packed.data(), &packedSize, content.data(), static_cast<uLong>(content.size()));
        out.insert(out.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packedSize));
    }
    return out;
}

bool isPlain(const std::uint8_t* data, std::size_t size) {
    return size >= plainPrefix.size() && std::memcmp(data, plainPrefix.data(), plainPrefix.size()) == 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::prepareWindowSystem();
    bench = new fuzz::SkinBench;
    unpacked = new fuzz::ScratchFolder("unpacked");
    packedFile = std::filesystem::path(bench->skinFolder()) / (std::string(skinName) + ".vsz");
    fuzz::closeAtExitAfterWarmUp(
        [] {
            const std::string options = fuzz::warmUpOptions();
            std::vector<std::uint8_t> skin(plainPrefix.begin(), plainPrefix.end());
            putInt32(skin, 1);
            putInt32(skin, 11);
            for (const char c : std::string_view("Options.dat"))
                skin.push_back(static_cast<std::uint8_t>(c));
            putInt32(skin, static_cast<std::int32_t>(options.size()));
            skin.insert(skin.end(), options.begin(), options.end());
            LLVMFuzzerTestOneInput(skin.data(), skin.size());
        },
        closeBench);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (isPlain(data, size)) {
        const std::vector<std::uint8_t> packed = packedFromPlain(data, size);
        fuzz::writeFile(packedFile, packed.data(), packed.size());
    } else {
        fuzz::writeFile(packedFile, data, size);
    }
    bench->load(skinName);

    const std::filesystem::path target = unpacked->path() / "skin";
    try {
        UnpackSkinFile(packedFile.string(), target.string());
    } catch (const Exception&) {
        // A damaged entry is refused with an error; the entries before it stay written.
    }
    fuzz::forgetShownMessages();
    std::filesystem::remove_all(target);
    return 0;
}
