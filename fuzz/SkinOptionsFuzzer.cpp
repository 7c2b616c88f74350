// A skin's options file ("Options.dat") read by the skin manager from a skin folder that holds
// the pictures the seeds name: the format version, the images of every form, the textures, the
// sections with their parents, and what the readers make of them.

#include "fuzz/SkinSupport.h"

#include <filesystem>
#include <string>

namespace {

constexpr const char* skinName = "Fuzz";

fuzz::SkinBench* bench = nullptr;
std::filesystem::path optionsFile;

void closeBench() {
    delete bench;
    bench = nullptr;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::prepareWindowSystem();
    bench = new fuzz::SkinBench;
    const std::filesystem::path skin = std::filesystem::path(bench->skinFolder()) / skinName;
    std::filesystem::create_directories(skin);
    fuzz::writeSkinPictures(skin.string());
    optionsFile = skin / "Options.dat";
    fuzz::closeAtExitAfterWarmUp(
        [] {
            const std::string options = fuzz::warmUpOptions();
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(options.data()), options.size());
        },
        closeBench);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::writeFile(optionsFile, data, size);
    bench->load(skinName);
    return 0;
}
