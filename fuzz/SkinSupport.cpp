/*
 * Fills a folder with sample pictures, supplies a small options text and runs a skin manager
 * inside the skinning library's lifetime. The constructor starts the library, makes the manager
 * and then points it at the bench's own folder; load sets a name on that manager and drops the
 * messages shown. The destructor undoes this in reverse.
 */
#include "fuzz/SkinSupport.h"

#include "platform/vcl/Jpeg.h"
#include "skin/engine/vnLibrary.h"

#include <filesystem>

namespace fuzz {

namespace {

// The repository's pictures under the names the seeds use.
struct RepositoryPicture {
    const char* source;
    const char* name;
};
constexpr RepositoryPicture repositoryPictures[] = {
    {"resources/images/logo.bmp", "MASTER.BMP"},
    {"resources/images/menu-button.bmp", "BUTTON.BMP"},
    {"resources/images/light-band.png", "GLYPH.PNG"},
};

} // namespace

void writeSkinPictures(const std::string& folder) {
    const std::filesystem::path sources(QUAYMOR_SOURCE_DIR);
    // Overwriting lets a second call on the same folder replace the pictures rather than throw.
    for (const RepositoryPicture& picture : repositoryPictures)
        std::filesystem::copy_file(sources / picture.source, std::filesystem::path(folder) / picture.name,
                                   std::filesystem::copy_options::overwrite_existing);
    TBitmap logo;
    logo.LoadFromFile((sources / "resources/images/logo.bmp").string());
    logo.SetPixelFormat(pf24bit);
    TJPEGImage texture;
    texture.Assign(&logo);
    texture.SaveToFile((std::filesystem::path(folder) / "TEXTURE.JPG").string());
}

std::string warmUpOptions() {
    return "[GLOBALINFO]\r\nVERSION=8.10\r\nMASTERBITMAP=MASTER.BMP\r\n[BUTTON]\r\nSTATES=3\r\n"
           "BORDERSMASK=^0000,0000,0030,0030 0002,0002,0002,0002 3 1 1 2\r\n";
}

SkinBench::SkinBench() {
    InitSkinLibrary();
    manager_ = std::make_unique<TvSkinManager>(nullptr);
    manager_->SetSkinDirectory(skinFolder());
}

SkinBench::~SkinBench() {
    // Reset by hand, since a member is destroyed only after this body, which would be after
    // DoneSkinLibrary.
    manager_.reset();
    DoneSkinLibrary();
}

void SkinBench::load(const std::string& name) {
    manager_->SetSkinName(name);
    forgetShownMessages();
}

} // namespace fuzz
