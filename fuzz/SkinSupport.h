#pragma once
// A skin manager for the skin-file harnesses, with the skinning library started and a skin
// folder of its own. Its pictures are the repository's own (the program's logo, the title bar's
// button, the gauge's light band) and a JPEG made from the logo at start.

#include "fuzz/FuzzSupport.h"
#include "skin/engine/vSkinManager.h"

#include <memory>
#include <string>

namespace fuzz {

class SkinBench {
public:
    SkinBench();
    ~SkinBench();
    SkinBench(const SkinBench&) = delete;
    SkinBench& operator=(const SkinBench&) = delete;

    // The skin folder (without a final separator).
    std::string skinFolder() const { return folder_.path().string(); }
    // Loads the skin `name` from the skin folder, as setting SkinName does; what the load
    // reports goes to the library's error boxes, which are then forgotten.
    void load(const std::string& name);

private:
    ScratchFolder folder_{"skins"};
    std::unique_ptr<TvSkinManager> manager_;
};

// The pictures that the seeds' options name, written into `folder`.
void writeSkinPictures(const std::string& folder);

// A small options file that loads: a version, a master bitmap and one section.
std::string warmUpOptions();

} // namespace fuzz
