// Recolouring a loaded skin (hue, saturation, brightness) and replacing single images of it.

#include <algorithm>
#include <functional>
#include <memory>

#include "platform/vcl/Jpeg.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vAlphaGraph.h"
#include "skin/graphics/vGraphUtils.h"

namespace {

using ColorChange = std::function<TColor(TColor)>;

// A colour equal to kColorNotSet passes through untouched, because changing the marker would turn
// an unset colour into a real one.
void changeUnlessNotSet(TColor& color, const ColorChange& change) {
    if (color != kColorNotSet) color = change(color);
}

// Color and GlowColor are changed unconditionally, while the font and the four TC colours may be
// unset and go through the guard. The state's GradientArray is not touched here: changeSections
// copies it in afterwards, already changed.
void changeState(TvGenState& state, const ColorChange& change) {
    state.Color = change(state.Color);
    state.GlowColor = change(state.GlowColor);
    for (TColor* c : {&state.FontColor, &state.TCLeft, &state.TCTop, &state.TCRight, &state.TCBottom})
        changeUnlessNotSet(*c, change);
}

// Every section's colours; with `states` also the colours of its two drawing states. The states
// draw with the section's gradients, which follow the change in any case.
void changeSections(TvSkinManager* manager, const ColorChange& change, bool states) {
    for (TvGeneralData& g : manager->SkinSections()) {
        for (TColor* c : {&g.Color, &g.HotColor, &g.GlowColor, &g.HotGlowColor}) *c = change(*c);
        for (TColor* c : {&g.FontColor, &g.TCLeft, &g.TCTop, &g.TCRight, &g.TCBottom, &g.HotFontColor, &g.HotTCLeft,
                          &g.HotTCTop, &g.HotTCRight, &g.HotTCBottom})
            changeUnlessNotSet(*c, change);
        // GradientData holds five semicolon-separated words per gradient piece, so 10 words give 2
        // pieces and 7 words give 1. The loop is also bounded by the size of GradientArray, so a
        // longer string cannot index past its end.
        const std::size_t pieces = static_cast<std::size_t>(WordCount(g.GradientData, {';'}) / 5);
        for (std::size_t i = 0; i < pieces && i < g.GradientArray.size(); ++i) {
            g.GradientArray[i].Color1 = change(g.GradientArray[i].Color1);
            g.GradientArray[i].Color2 = change(g.GradientArray[i].Color2);
        }
        for (TvGradPie& piece : g.HotGradientArray) {
            piece.Color1 = change(piece.Color1);
            piece.Color2 = change(piece.Color2);
        }
        if (states) {
            changeState(g.Props[0], change);
            changeState(g.Props[1], change);
        }
        // The copies must come after both gradient loops, so that the states receive the changed
        // colours and each colour is changed once. With fewer than two states, the second one
        // draws with the normal gradient instead of the hot one.
        g.Props[0].GradientArray = g.GradientArray;
        g.Props[1].GradientArray = g.StateCount >= 2 ? g.HotGradientArray : g.GradientArray;
    }
}

// The sections with their states, and the skin's shadow and border colours.
void changeSectionsAndShadows(TvSkinManager* manager, const ColorChange& change) {
    changeSections(manager, change, true);
    TvSkinData* data = manager->SkinData();
    data->Shadow1Color = change(data->Shadow1Color);
    data->BorderColor = change(data->BorderColor);
}

// Visits just the images that have a bitmap of their own. Entries without one are cut from the
// master bitmap by SrcRect and follow its change, so the callers treat the master separately.
template <typename Visit>
void forEachOwnBitmap(TvSkinManager* manager, Visit visit) {
    TvMaskArray& images = manager->SkinImages();
    for (std::size_t i = 0; i < images.size(); ++i)
        if (images[i].ImageBitmap) visit(static_cast<int>(i), images[i].ImageBitmap);
}

// These two names are kept whenever BIKeepHue is not 0; the list below joins them only when it is
// exactly 1.
const char* const kKeptAlways[] = {"BICONCLOSE", "SICONCLOSE"};
const char* const kKeptWithAll[] = {"BICONMAX", "BICONMIN", "BICONNORM", "BICONHELP",
                                    "SICONMAX", "SICONMIN", "SICONNORM"};

}  // namespace

// Shifts the hue of the master bitmap, the own bitmaps and the section colours, sparing the title
// buttons that BIKeepHue selects. A spared image inside the master is copied out beforehand and
// pasted back afterwards, and one with its own bitmap is skipped by index.
void ChangeSkinHue(TvSkinManager* manager, int amount) {
    if (amount == 0) return;
    const int keepHue = manager->SkinData()->BIKeepHue;
    std::vector<int> kept;
    struct Saved {
        int index;
        std::unique_ptr<TBitmap> copy;
    };
    std::vector<Saved> saved;
    TBitmap* master = manager->MasterBitmap();
    if (keepHue != 0) {
        std::vector<const char*> names(std::begin(kKeptAlways), std::end(kKeptAlways));
        if (keepHue == 1) names.insert(names.end(), std::begin(kKeptWithAll), std::end(kKeptWithAll));
        for (const char* name : names) {
            const int index = manager->GetMaskIndex("GLOBALINFO", name);
            if (manager->IsValidImgIndex(index) && !manager->SkinImages()[static_cast<std::size_t>(index)].ImageBitmap) {
                // Cut from the master bitmap: its pixels are put back after the shift.
                const TRect& r = manager->SkinImages()[static_cast<std::size_t>(index)].SrcRect;
                std::unique_ptr<TBitmap> copy(CreateBmp32(r.Width(), r.Height()));
                BitBlt(copy->Canvas()->Handle(), 0, 0, r.Width(), r.Height(), master->Canvas()->Handle(), r.Left,
                       r.Top, SRCCOPY);
                saved.push_back(Saved{index, std::move(copy)});
            } else {
                // An image with its own bitmap needs no copy, since the visit further down leaves
                // out the indexes listed here. An index that is not valid ends up here as well.
                kept.push_back(index);
            }
            const int glow = manager->GetMaskIndex("GLOBALINFO", String(name) + "GLOW" + "0");
            if (manager->IsValidImgIndex(glow) && manager->SkinImages()[static_cast<std::size_t>(glow)].ImageBitmap)
                kept.push_back(glow);
        }
    }
    if (master && !master->Empty()) ChangeBmpHUE(master, amount);
    // This has to run after the master's shift, otherwise the restored pixels would be shifted
    // too. The copies are released with the vector.
    for (Saved& s : saved) {
        if (!manager->IsValidImgIndex(s.index)) continue;
        const TRect& r = manager->SkinImages()[static_cast<std::size_t>(s.index)].SrcRect;
        BitBlt(master->Canvas()->Handle(), r.Left, r.Top, r.Width(), r.Height(), s.copy->Canvas()->Handle(), 0, 0,
               SRCCOPY);
    }
    forEachOwnBitmap(manager, [&](int index, TBitmap* bitmap) {
        if (keepHue != 0 && std::find(kept.begin(), kept.end(), index) != kept.end()) return;
        ChangeBmpHUE(bitmap, amount);
    });
    changeSectionsAndShadows(manager, [amount](TColor c) { return ChangeHue(amount, c); });
}

void ChangeSkinSaturation(TvSkinManager* manager, int amount) {
    if (amount == 0) return;
    // Brings any amount into -100 to 100: 150 becomes 49 and -150 becomes -49.
    amount %= 101;  // the remainder keeps the sign
    TBitmap* master = manager->MasterBitmap();
    if (master && !master->Empty()) ChangeBmpSaturation(master, amount);
    forEachOwnBitmap(manager, [&](int, TBitmap* bitmap) { ChangeBmpSaturation(bitmap, amount); });
    changeSectionsAndShadows(manager, [amount](TColor c) { return ChangeSaturation(c, amount); });
}

// Unlike hue and saturation, this passes false for the states, so their own colours stay while
// their gradients still follow, and the shadow and border colours are left alone.
void ChangeSkinBrightness(TvSkinManager* manager, int amount) {
    if (amount == 0) return;
    auto brighten = [amount](TBitmap* bitmap) {
        // The loop below reads each row as 32-bit values, so a bitmap in another pixel format is
        // skipped rather than misread.
        if (!bitmap || bitmap->Empty() || bitmap->PixelFormat() != pf32bit) return;
        for (int y = 0; y < bitmap->Height(); ++y) {
            auto* line = static_cast<std::uint32_t*>(bitmap->ScanLine(y));
            // A pixel of exactly 0x00FF00FF keeps its value; the comparison covers all four bytes,
            // so the same colour with another top byte is changed.
            for (int x = 0; x < bitmap->Width(); ++x)
                if (line[x] != 0x00FF00FFu)
                    line[x] = static_cast<std::uint32_t>(ChangeBrightness(static_cast<TColor>(line[x]), amount));
        }
    };
    brighten(manager->MasterBitmap());
    forEachOwnBitmap(manager, [&](int, TBitmap* bitmap) { brighten(bitmap); });
    changeSections(manager, [amount](TColor c) { return ChangeBrightness(c, amount); }, false);
}

// Replaces one image of the active skin and returns whether it did so. PATTERN and HOTPATTERN may
// live either as a bitmap in the images or as a JPEG in the textures, and can be added if absent;
// other properties must already have an entry.
bool ChangeImageInSkin(const String& skinSection, const String& propName, const String& fileName,
                       TvSkinManager* manager) {
    if (!manager || !manager->SkinData()->SkinActive || skinSection.empty() || propName.empty() || !FileExists(fileName))
        return false;
    const String p = AnsiUpperCase(propName), s = AnsiUpperCase(skinSection);
    TvMaskArray& images = manager->SkinImages();
    TvPatternArray& textures = manager->SkinTextures();
    // Painting reads images as 32-bit pictures and never outside their bitmap.
    auto make32 = [](TBitmap* bitmap) {
        // A picture that is already 32-bit keeps its alpha; a converted one gets alpha 255 over
        // its whole area.
        if (bitmap->PixelFormat() == pf32bit) return;
        bitmap->SetPixelFormat(pf32bit);
        FillAlphaRect(bitmap, TRect{0, 0, bitmap->Width(), bitmap->Height()}, 255, true);
    };
    // The file is read into a picture of its own first: one that cannot be read raises its error
    // and leaves the skin's image as it was.
    auto loadFile = [&] {
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->LoadFromFile(fileName);
        make32(bitmap.get());
        return bitmap;
    };
    auto loadInto = [&](TvMaskData& md) {
        std::unique_ptr<TBitmap> bitmap = loadFile();
        // An own bitmap stays the same object, for whoever holds it.
        if (md.ImageBitmap) md.ImageBitmap->Assign(bitmap.get());
        else md.ImageBitmap = bitmap.release();
        // The old source rectangle stays if it fits the new bitmap, else the whole bitmap is used.
        // With a rectangle of 64 by 32 at the origin, a 48 by 32 picture resets it to 48 by 32,
        // while a 128 by 64 one leaves it as it was.
        const TRect& r = md.SrcRect;
        if (r.Left < 0 || r.Top < 0 || r.Right > md.ImageBitmap->Width() || r.Bottom > md.ImageBitmap->Height())
            md.SrcRect = TRect{0, 0, md.ImageBitmap->Width(), md.ImageBitmap->Height()};
    };
    // The result points into the images array, so it must be used before anything is added or
    // removed there. Without ignoreCase, the stored names have to be upper case already to match.
    auto findImage = [&](bool ignoreCase) -> TvMaskData* {
        for (TvMaskData& md : images)
            if (ignoreCase ? (AnsiUpperCase(md.KeyName) == p && AnsiUpperCase(md.SectionName) == s)
                           : (md.KeyName == p && md.SectionName == s))
                return &md;
        return nullptr;
    };
    if (p == "PATTERN" || p == "HOTPATTERN") {
        if (AnsiUpperCase(fileName).find(".BMP") != String::npos) {
            if (TvMaskData* md = findImage(true)) {
                loadInto(*md);
                return true;
            }
            std::unique_ptr<TBitmap> bitmap = loadFile();
            TvMaskData md;
            md.ImageBitmap = bitmap.release();
            md.KeyName = p;
            md.SectionName = s;
            md.OwnerManager = manager;
            md.SrcRect = TRect{0, 0, md.ImageBitmap->Width(), md.ImageBitmap->Height()};
            md.FrameCount = 1;
            md.EntryType = itisaTexture;
            // An empty picture is not stored, so its bitmap, already released from the unique_ptr,
            // is deleted here.
            if (md.ImageBitmap->Width() == 0) delete md.ImageBitmap;
            else images.push_back(md);
            // The texture under the same names goes away, so the new bitmap does not compete with
            // an old JPEG.
            for (std::size_t i = 0; i < textures.size(); ++i)
                if (textures[i].KeyName == p && textures[i].SectionName == s) {
                    delete textures[i].Image;
                    // The last entry fills the gap, which changes the order of the array; the loop
                    // ends here because its size has changed.
                    textures[i] = textures.back();
                    textures.pop_back();
                    break;
                }
            return true;
        }
        for (TvPatternData& pattern : textures)
            if (pattern.KeyName == p && pattern.SectionName == s) {
                // The new picture is loaded before the old one is deleted, so a failed load leaves
                // the texture intact.
                auto jpeg = std::make_unique<TJPEGImage>();
                jpeg->LoadFromFile(fileName);
                delete pattern.Image;
                pattern.Image = jpeg.release();
                return true;
            }
        auto jpeg = std::make_unique<TJPEGImage>();
        jpeg->LoadFromFile(fileName);
        // A picture of zero width is not added, and the unique_ptr frees it.
        if (jpeg->Width() != 0) textures.push_back(TvPatternData{jpeg.release(), s, p});
        // The reverse of the bitmap case: an image entry under the same names is removed with its
        // bitmap. The last image moves into its place, so an index taken earlier may now mean
        // another image.
        for (std::size_t i = 0; i < images.size(); ++i)
            if (images[i].KeyName == p && images[i].SectionName == s) {
                delete images[i].ImageBitmap;
                images[i] = images.back();
                images.pop_back();
                break;
            }
        return true;
    }
    if (fileName.find(".BMP") == String::npos) return false;
    TvMaskData* md = findImage(false);
    if (!md) return false;
    loadInto(*md);
    return true;
}
