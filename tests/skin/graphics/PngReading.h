#pragma once
// A PNG file as the skin library's reader takes it in: from a stream at its start.

#include <cstdint>
#include <memory>

#include "platform/rtl/Classes.h"
#include "skin/graphics/vnPNG.h"
#include "tests/skin/graphics/PngTestFiles.h"

namespace pngtest {

inline std::unique_ptr<TPNGGraphic> load(const Bytes& file) {
    TMemoryStream stream;
    stream.WriteBuffer(file.data(), static_cast<std::int64_t>(file.size()));
    stream.SetPosition(0);
    auto png = std::make_unique<TPNGGraphic>();
    png->LoadFromStream(&stream);
    return png;
}

}  // namespace pngtest
