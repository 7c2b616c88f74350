// The colour manager of vnPNG: row converters between colour layouts, gamma and palettes.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "skin/graphics/vnPNG.h"

namespace {

bool hasAlpha(TColorScheme s) { return s == csGA || s == csRGBA || s == csBGRA; }
// Grey with alpha counts as indexed on the source side only. The test for targets leaves csGA out,
// so such a source can go to a csG or csIndexed target.
bool isIndexedSource(TColorScheme s) { return s == csIndexed || s == csG || s == csGA; }
bool isIndexedTarget(TColorScheme s) { return s == csIndexed || s == csG; }
bool isRGBFamily(TColorScheme s) { return s == csRGB || s == csRGBA; }
bool isBGRFamily(TColorScheme s) { return s == csBGR || s == csBGRA; }

// The shift works in int, so the cast is what drops the bits above 16. For example, 0x1234 becomes
// 0x3412.
std::uint16_t swap16(std::uint16_t v) { return static_cast<std::uint16_t>((v >> 8) | (v << 8)); }

// Copies the bytes instead of dereferencing a 16-bit pointer, because a sample may start at an odd
// address in a row. The value comes back in the machine's own byte order, and callers swap it when
// coNeedByteSwap is set.
std::uint16_t read16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
void write16(std::uint8_t* p, std::uint16_t v) { std::memcpy(p, &v, 2); }

// The mask bit of the pixel after this one: bit 7 is pixel 0, and the mask repeats every eight.
std::uint8_t nextBit(std::uint8_t bit) { return bit == 1 ? 0x80 : static_cast<std::uint8_t>(bit >> 1); }

}  // namespace

std::uint8_t ClampByte(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

// The product is formed in 32 bits, where even 65535 * 65535 fits. The division truncates and the
// denominator must not be 0. For example, 5 on a scale of 15 moved to a scale of 255 gives 5 * 255
// / 15 = 85.
std::uint16_t MulDiv16(std::uint16_t number, std::uint16_t numerator, std::uint16_t denominator) {
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(number) * numerator / denominator);
}

// Fills the gamma table for the default 8-bit depths, so it holds usable values before a caller
// sets a gamma. The initial changed_ = true makes the first ConvertRow choose a converter.
TColorManager::TColorManager() { SetGamma(1.0f, 2.2f); }

void TColorManager::Error(const String& message) const { throw EColorConversionError(message); }

void TColorManager::SetSourceBitsPerSample(std::uint8_t bits) {
    // Only the range 1 to 16 is checked here. Error throws, so a rejected value leaves the old
    // depth and the chosen converter in place.
    if (bits == 0 || bits > 16) Error("Color depth is invalid. Bits per sample must be 1, 2, 4, 8 or 16.");
    if (bits != sourceBPS_) {
        sourceBPS_ = bits;
        // Choosing the converter is put off until the next ConvertRow, so several settings can
        // change in any order without passing through an unsupported combination. Setting the same
        // value again costs nothing.
        changed_ = true;
    }
}

void TColorManager::SetTargetBitsPerSample(std::uint8_t bits) {
    if (bits == 0 || bits > 16) Error("Color depth is invalid. Bits per sample must be 1, 2, 4, 8 or 16.");
    if (bits != targetBPS_) {
        targetBPS_ = bits;
        changed_ = true;
    }
}

void TColorManager::SetSourceSamplesPerPixel(std::uint8_t samples) {
    // The row converters take their pixel strides from the schemes and options, not from this
    // count. It is used by GetPixelFormat(0).
    if (samples == 0 || samples > 4) Error("Sample count per pixel does not correspond to the given color scheme.");
    if (samples != sourceSPP_) {
        sourceSPP_ = samples;
        changed_ = true;
    }
}

void TColorManager::SetTargetSamplesPerPixel(std::uint8_t samples) {
    // The target count feeds GetPixelFormat and, multiplied by the target depth, the size of the
    // grey palette. The row converters do not read it.
    if (samples == 0 || samples > 4) Error("Sample count per pixel does not correspond to the given color scheme.");
    if (samples != targetSPP_) {
        targetSPP_ = samples;
        changed_ = true;
    }
}

void TColorManager::SetSourceColorScheme(TColorScheme scheme) {
    if (scheme != sourceScheme_) {
        // The scheme is not checked against the target here. A pair that cannot be converted
        // raises in PrepareConversion, when the next row is converted.
        sourceScheme_ = scheme;
        changed_ = true;
    }
}

void TColorManager::SetTargetColorScheme(TColorScheme scheme) {
    if (scheme != targetScheme_) {
        targetScheme_ = scheme;
        changed_ = true;
    }
}

// Builds the table from the sample depths in force at this moment. The depth setters do not
// rebuild it, so set the depths first and call this afterwards.
void TColorManager::SetGamma(float mainGamma, float displayGamma) {
    // A gamma of zero or below falls back to its default, which keeps the division for the
    // exponent defined.
    mainGamma_ = mainGamma > 0 ? mainGamma : 1.0f;
    displayGamma_ = displayGamma > 0 ? displayGamma : 2.2f;
    const double exponent = 1.0 / (static_cast<double>(mainGamma_) * displayGamma_);
    // Depths of 8 bits and more share the 256-entry table, since wider samples are reduced to a
    // byte before the lookup. A 4-bit source fills entries 0 to 15 only, and the others keep their
    // earlier values.
    const int sourceBound = sourceBPS_ >= 8 ? 255 : (1 << sourceBPS_) - 1;
    const int targetBound = targetBPS_ >= 8 ? 255 : (1 << targetBPS_) - 1;
    for (int i = 0; i <= sourceBound; ++i) {
        // Normalises the level to 0..1, applies the exponent and scales to the target range. With
        // gammas 1.0 and 2.2 and 8-bit depths the exponent is about 0.4545, so level 64 becomes
        // 136, while 0 and 255 stay as they are.
        const double v = std::pow(static_cast<double>(i) / sourceBound, exponent) * targetBound;
        gammaTable_[i] = static_cast<std::uint8_t>(std::nearbyint(v));
    }
}

// Picks the one row converter that fits the current schemes and depths, and brings the coAlpha
// options into line with the schemes. ConvertRow runs it after a setting has changed.
void TColorManager::PrepareConversion() {
    // Cleared first so that a combination no case below accepts leaves a null pointer, which
    // ConvertRow reports, and not the converter of the previous settings.
    rowConversion_ = nullptr;
    // Indices mean nothing without their palette, so both sides must be indexed or grey, or
    // neither. The throw leaves changed_ set, and the next ConvertRow checks again.
    if (isIndexedSource(sourceScheme_) != isIndexedTarget(targetScheme_))
        Error("Conversion between indexed and non-indexed pixel formats is not supported.");
    // coAlpha always follows the scheme, so a value the caller wrote into either option set is
    // overwritten here. The converters use it to work out how many samples a pixel takes.
    if (hasAlpha(sourceScheme_)) SourceOptions += coAlpha;
    else SourceOptions -= coAlpha;
    if (hasAlpha(targetScheme_)) TargetOptions += coAlpha;
    else TargetOptions -= coAlpha;

    const int sb = sourceBPS_, tb = targetBPS_;
    // A target outside the RGB and BGR families assigns nothing, so the pointer stays null. Alpha
    // does not affect the choice, because the converters read it from the options.
    auto byTarget = [&](TConversionMethod toRGB, TConversionMethod toBGR) {
        if (isRGBFamily(targetScheme_)) rowConversion_ = toRGB;
        else if (isBGRFamily(targetScheme_)) rowConversion_ = toBGR;
    };
    switch (sourceScheme_) {
        case csIndexed:
            if (sb == 16 && tb == 16) rowConversion_ = &TColorManager::RowConvertIndexedBoth16;
            else if (sb == 16) rowConversion_ = &TColorManager::RowConvertIndexedSource16;
            else if (tb == 16) rowConversion_ = &TColorManager::RowConvertIndexedTarget16;
            else rowConversion_ = &TColorManager::RowConvertIndexed8;
            break;
        case csG:
            // Grey up to 8 bits on both sides is handled as packed fields, like indices. Once one
            // side has 16 bits the other needs at least 8, so 4-bit grey to 16-bit grey finds no
            // converter and ConvertRow raises.
            if (sb == 16 || tb == 16) {
                if (sb >= 8 && tb >= 8) rowConversion_ = &TColorManager::RowConvertGray;
            } else {
                rowConversion_ = &TColorManager::RowConvertIndexed8;
            }
            break;
        case csGA:
            // Grey with alpha needs whole bytes on both sides, because RowConvertGray steps over
            // the alpha sample by bytes.
            if ((sb == 8 || sb == 16) && (tb == 8 || tb == 16)) rowConversion_ = &TColorManager::RowConvertGray;
            break;
        case csRGB:
        case csRGBA: byTarget(&TColorManager::RowConvertRGB2RGB, &TColorManager::RowConvertRGB2BGR); break;
        case csBGR:
        case csBGRA: byTarget(&TColorManager::RowConvertBGR2RGB, &TColorManager::RowConvertBGR2BGR); break;
        case csCMYK: byTarget(&TColorManager::RowConvertCMYK2RGB, &TColorManager::RowConvertCMYK2BGR); break;
        case csCIELab: byTarget(&TColorManager::RowConvertCIELAB2RGB, &TColorManager::RowConvertCIELAB2BGR); break;
        case csYCbCr:
            // The chroma tables depend on the source scheme: both chroma samples are centred on
            // 128 here, while csPhotoYCC uses 137 and 156. The two schemes share the same tables,
            // so they are refilled whenever a converter is chosen.
            createYCbCrTables(128, 128);
            byTarget(&TColorManager::RowConvertYCbCr2RGB, &TColorManager::RowConvertYCbCr2BGR);
            break;
        case csPhotoYCC:
            createYCbCrTables(137, 156);
            byTarget(&TColorManager::RowConvertPhotoYCC2RGB, &TColorManager::RowConvertPhotoYCC2BGR);
            break;
        default: break;
    }
    // Cleared last, so that an exception above leaves the choice pending and a half-finished setup
    // is not taken as valid.
    changed_ = false;
}

// Count is the number of target pixels, including those the mask skips. The target moves on for
// every pixel but the source only for selected ones, so the source holds just the selected pixels,
// closely packed. With mask 0x88 and count 16, four source pixels land at 0, 4, 8 and 12, and the
// pixels between them keep their contents.
void TColorManager::ConvertRow(TRowSource source, void* target, unsigned count, std::uint8_t mask) {
    if (changed_) PrepareConversion();
    if (!rowConversion_) Error("Color conversion failed. Could not find a proper method.");
    (this->*rowConversion_)(source, target, count, mask);
}

// ---- Sample functions ----

std::uint8_t TColorManager::ComponentScaleConvert(std::uint16_t v) const {
    // Same as dividing by 257 and dropping the remainder, since 65535 = 255 * 257. So 65535 gives
    // 255, 65534 gives 254, and anything below 257 gives 0.
    return static_cast<std::uint8_t>(MulDiv16(v, 255, 65535));
}
std::uint8_t TColorManager::ComponentScaleGammaConvert(std::uint16_t v) const {
    // Scaling comes before the gamma, because the table is indexed by a byte.
    return gammaTable_[ComponentScaleConvert(v)];
}
std::uint8_t TColorManager::ComponentSwapScaleGammaConvert(std::uint16_t v) const {
    // The bytes must be put in order before scaling, since the scaled result depends almost wholly
    // on the high byte.
    return gammaTable_[ComponentScaleConvert(swap16(v))];
}
std::uint8_t TColorManager::ComponentSwapScaleConvert(std::uint16_t v) const {
    return ComponentScaleConvert(swap16(v));
}
std::uint16_t TColorManager::ComponentSwapConvert(std::uint16_t v) const { return swap16(v); }

// A 16-bit sample made 8-bit as the options ask (swap on the source side, gamma on the target side).
std::uint8_t TColorManager::fromSixteen(std::uint16_t v) const {
    const bool swap = SourceOptions.Contains(coNeedByteSwap), gamma = TargetOptions.Contains(coApplyGamma);
    if (swap) return gamma ? ComponentSwapScaleGammaConvert(v) : ComponentSwapScaleConvert(v);
    return gamma ? ComponentScaleGammaConvert(v) : ComponentScaleConvert(v);
}

// ---- Indexed and grey ----

void TColorManager::RowConvertIndexed8(TRowSource source, void* target, unsigned count, std::uint8_t mask) {
    // Handles packed fields of 1 to 8 bits, with pixel 0 in the highest bits of its byte. Source
    // and target keep separate field counters, because their depths may differ and the mask makes
    // the target run ahead of the source.
    const int sb = sourceBPS_, tb = targetBPS_;
    if (sb < 1 || sb > 8 || tb < 1 || tb > 8) return;
    const auto* s = static_cast<const std::uint8_t*>(source[0]);
    auto* t = static_cast<std::uint8_t*>(target);
    // With equal depths and no skipped pixels the packed bytes are already right. The length
    // rounds up to whole bytes, so five 4-bit pixels copy 3 bytes, including the unused low half
    // of the last one.
    if (sb == tb && mask == 0xFF) {
        std::memcpy(t, s, (static_cast<std::size_t>(count) * sb + 7) / 8);
        return;
    }
    const int sourceFields = 8 / sb, targetFields = 8 / tb;
    const auto sourceMax = static_cast<std::uint16_t>((1 << sb) - 1), targetMax = static_cast<std::uint16_t>((1 << tb) - 1);
    int sourceField = 0, targetField = 0;
    std::uint8_t bit = 0x80;
    for (unsigned i = 0; i < count; ++i) {
        if (mask & bit) {
            // Distance of the field from the low end of the byte. For 2-bit fields, field 0 shifts
            // by 6 and field 3 by 0.
            const int sourceShift = 8 - sb * (sourceField + 1);
            const auto value = static_cast<std::uint16_t>((*s >> sourceShift) & sourceMax);
            // Rescales the index so that the largest source value meets the largest target value:
            // 2 of 3 becomes 10 of 15. CreateColorPalette spreads its entries by the same ratio,
            // and the two must stay in step or pixels will show the wrong colours.
            const auto scaled = static_cast<std::uint8_t>(MulDiv16(value, targetMax, sourceMax));
            const int targetShift = 8 - tb * (targetField + 1);
            *t = static_cast<std::uint8_t>((*t & ~(targetMax << targetShift)) | (scaled << targetShift));
            // The source field advances only inside the mask test, because skipped pixels have no
            // data in the source row.
            if (++sourceField == sourceFields) {
                sourceField = 0;
                ++s;
            }
        }
        // The target field advances for skipped pixels too. Their bits are left alone, so a row
        // can be completed over several calls with different masks.
        if (++targetField == targetFields) {
            targetField = 0;
            ++t;
        }
        bit = nextBit(bit);
    }
}

// Copies 16-bit samples without rescaling, swapping the bytes when the source options ask for it.
// The plain copy applies only when every pixel is selected and no swap is needed.
void TColorManager::RowConvertIndexedBoth16(TRowSource source, void* target, unsigned count, std::uint8_t mask) {
    const auto* s = static_cast<const std::uint8_t*>(source[0]);
    auto* t = static_cast<std::uint8_t*>(target);
    const bool swap = SourceOptions.Contains(coNeedByteSwap);
    if (mask == 0xFF && !swap) {
        std::memcpy(t, s, static_cast<std::size_t>(count) * 2);
        return;
    }
    std::uint8_t bit = 0x80;
    for (unsigned i = 0; i < count; ++i, t += 2) {
        if (mask & bit) {
            const std::uint16_t v = read16(s);
            write16(t, swap ? swap16(v) : v);
            s += 2;
        }
        bit = nextBit(bit);
    }
}

// Reduces 16-bit samples to packed fields of 1 to 8 bits. The swap must come before the scaling,
// and the masked write keeps the neighbouring fields of the target byte.
void TColorManager::RowConvertIndexedSource16(TRowSource source, void* target, unsigned count, std::uint8_t mask) {
    const int tb = targetBPS_;
    if (tb < 1 || tb > 8) return;
    const auto* s = static_cast<const std::uint8_t*>(source[0]);
    auto* t = static_cast<std::uint8_t*>(target);
    const bool swap = SourceOptions.Contains(coNeedByteSwap);
    const int targetFields = 8 / tb;
    const auto targetMax = static_cast<std::uint16_t>((1 << tb) - 1);
    int targetField = 0;
    std::uint8_t bit = 0x80;
    for (unsigned i = 0; i < count; ++i) {
        if (mask & bit) {
            std::uint16_t v = read16(s);
            if (swap) v = swap16(v);
            // Truncating scale in 32 bits. For a 4-bit target, 32768 * 15 / 65535 gives 7, and
            // only 65535 reaches 15.
            const auto scaled = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) * targetMax / 65535);
            const int shift = 8 - tb * (targetField + 1);
            *t = static_cast<std::uint8_t>((*t & ~(targetMax << shift)) | (scaled << shift));
            s += 2;
        }
        if (++targetField == targetFields) {
            targetField = 0;
            ++t;
        }
        bit = nextBit(bit);
    }
}

// Widens packed fields of 1 to 8 bits to 16-bit samples, so the target steps two bytes per pixel
// while the source moves to a new byte only after its last field.
void TColorManager::RowConvertIndexedTarget16(TRowSource source, void* target, unsigned count, std::uint8_t mask) {
    const int sb = sourceBPS_;
    if (sb < 1 || sb > 8) return;
    const auto* s = static_cast<const std::uint8_t*>(source[0]);
    auto* t = static_cast<std::uint8_t*>(target);
    const bool swap = SourceOptions.Contains(coNeedByteSwap);
    const int sourceFields = 8 / sb;
    const auto sourceMax = static_cast<std::uint32_t>((1 << sb) - 1);
    int sourceField = 0;
    std::uint8_t bit = 0x80;
    for (unsigned i = 0; i < count; ++i, t += 2) {
        if (mask & bit) {
            const int shift = 8 - sb * (sourceField + 1);
            const std::uint32_t value = (*s >> shift) & sourceMax;
            // Full scale maps to full scale: a 4-bit 5 becomes 5 * 65535 / 15 = 21845. The swap
            // option of the source decides the byte order of the result here, as the source itself
            // has single-byte units.
            const auto wide = static_cast<std::uint16_t>(value * 65535 / sourceMax);
            write16(t, swap ? swap16(wide) : wide);
            if (++sourceField == sourceFields) {
                sourceField = 0;
                ++s;
            }
        }
        bit = nextBit(bit);
    }
}

// Converts grey samples of whole bytes and drops the alpha of a csGA source. Gamma is not applied
// here.
void TColorManager::RowConvertGray(TRowSource source, void* target, unsigned count, std::uint8_t mask) {
    const int sb = sourceBPS_, tb = targetBPS_;
    if ((sb != 8 && sb != 16) || (tb != 8 && tb != 16)) return;
    const auto* s = static_cast<const std::uint8_t*>(source[0]);
    auto* t = static_cast<std::uint8_t*>(target);
    const bool swap = SourceOptions.Contains(coNeedByteSwap);
    // Bytes from one grey sample to the next. For 16-bit grey with alpha this is 4, so the read
    // takes the grey value and steps over the alpha.
    const std::size_t sourceStep = (SourceOptions.Contains(coAlpha) ? 2u : 1u) * (sb / 8);
    const std::size_t targetStep = (TargetOptions.Contains(coAlpha) ? 2u : 1u) * (tb / 8);
    std::uint8_t bit = 0x80;
    for (unsigned i = 0; i < count; ++i, t += targetStep) {
        if (mask & bit) {
            if (sb == 8 && tb == 8) {
                *t = *s;
            } else if (sb == 8) {
                // Equals multiplying by 257, which repeats the byte in both halves: 0xAB becomes
                // 0xABAB. The result reads the same in either byte order.
                write16(t, static_cast<std::uint16_t>(*s * 65535u / 255u));
            } else {
                std::uint16_t v = read16(s);
                if (swap) v = swap16(v);
                if (tb == 8) *t = ComponentScaleConvert(v);
                else write16(t, v);
            }
            s += sourceStep;
        }
        bit = nextBit(bit);
    }
}

// ---- RGB and BGR ----

void TColorManager::rowConvertColour(TRowSource source, void* target, unsigned count, std::uint8_t mask,
                                     bool sourceBlueFirst, bool targetBlueFirst) {
    // Shared body of the four RGB and BGR converters. It reorders channels, changes the depth,
    // applies swap and gamma, and carries alpha across when both sides have it. Depths other than
    // 8 and 16 write nothing.
    const int sb = sourceBPS_, tb = targetBPS_;
    if ((sb != 8 && sb != 16) || (tb != 8 && tb != 16)) return;
    const bool sourceAlpha = SourceOptions.Contains(coAlpha), targetAlpha = TargetOptions.Contains(coAlpha);
    // More than one source pointer means one plane per channel, so a single pointer is read as
    // interleaved pixels.
    const bool planar = source.size() > 1;
    const bool swap = SourceOptions.Contains(coNeedByteSwap), gamma = TargetOptions.Contains(coApplyGamma);
    const std::size_t sourceBytes = static_cast<std::size_t>(sb / 8), targetBytes = static_cast<std::size_t>(tb / 8);
    // Samples per source pixel (1 in every plane of planar data) and per target pixel.
    const std::size_t sourceIncrement = planar ? 1 : (sourceAlpha ? 4 : 3);
    const std::size_t targetIncrement = targetAlpha ? 4 : 3;
    // Without alpha in the source, the alpha sample of a target pixel is stepped over and keeps
    // what it held. The caller must fill it if the value matters.
    const bool copyAlpha = sourceAlpha && targetAlpha;
    // Where red, green and blue sit among the first three samples of a pixel.
    const int sourcePos[3] = {sourceBlueFirst ? 2 : 0, 1, sourceBlueFirst ? 0 : 2};
    // Reading and writing both go through these position tables, indexed by colour. For RGB to
    // BGR, red is read at position 0 and written at position 2.
    const int targetPos[3] = {targetBlueFirst ? 2 : 0, 1, targetBlueFirst ? 0 : 2};

    const std::uint8_t* planes[4] = {};
    if (planar) {
        // At most four planes are taken. Entries for planes that were not passed stay null, and
        // sampleAt then returns null so that the channel is skipped.
        for (std::size_t p = 0; p < std::min<std::size_t>(source.size(), 4); ++p)
            planes[p] = static_cast<const std::uint8_t*>(source[p]);
    }
    const auto* interleaved = static_cast<const std::uint8_t*>(source[0]);
    auto* t = static_cast<std::uint8_t*>(target);
    // Counts selected pixels only, so it is the position in the packed source row, while i is the
    // position in the target.
    std::size_t sourceIndex = 0;
    auto sampleAt = [&](int channel) -> const std::uint8_t* {
        // channel: 0..2 by source position, 3 alpha
        if (planar) return planes[channel] ? planes[channel] + sourceIndex * sourceBytes : nullptr;
        return interleaved + (sourceIndex * sourceIncrement + static_cast<std::size_t>(channel)) * sourceBytes;
    };
    std::uint8_t bit = 0x80;
    for (unsigned i = 0; i < count; ++i, t += targetIncrement * targetBytes) {
        if (mask & bit) {
            for (int c = 0; c < 3; ++c) {
                const std::uint8_t* s = sampleAt(sourcePos[c]);
                std::uint8_t* d = t + static_cast<std::size_t>(targetPos[c]) * targetBytes;
                if (!s) continue;
                if (sb == 8 && tb == 8) {
                    *d = gamma ? gammaTable_[*s] : *s;
                } else if (sb == 8) {
                    // Gamma is applied while the sample is still a byte, because the table has 256
                    // entries. Widening then multiplies by 257.
                    const std::uint8_t v = gamma ? gammaTable_[*s] : *s;
                    const auto wide = static_cast<std::uint16_t>(v * 65535u / 255u);
                    write16(d, swap ? swap16(wide) : wide);
                } else if (tb == 8) {
                    *d = fromSixteen(read16(s));
                } else {
                    // Samples that stay 16-bit are only swapped. They skip the gamma table, which
                    // takes byte indices.
                    const std::uint16_t v = read16(s);
                    write16(d, swap ? swap16(v) : v);
                }
            }
            // Alpha is copied or rescaled but never goes through the gamma table, since it is a
            // coverage value and not a brightness. A planar source without a fourth plane leaves
            // the target alpha untouched.
            if (copyAlpha) {
                const std::uint8_t* s = sampleAt(3);
                std::uint8_t* d = t + 3 * targetBytes;
                if (s) {
                    if (sb == 8 && tb == 8) {
                        *d = *s;
                    } else if (sb == 8) {
                        const auto wide = static_cast<std::uint16_t>(*s * 65535u / 255u);
                        write16(d, swap ? swap16(wide) : wide);
                    } else if (tb == 8) {
                        *d = swap ? ComponentSwapScaleConvert(read16(s)) : ComponentScaleConvert(read16(s));
                    } else {
                        const std::uint16_t v = read16(s);
                        write16(d, swap ? swap16(v) : v);
                    }
                }
            }
            ++sourceIndex;
        }
        bit = nextBit(bit);
    }
}

void TColorManager::RowConvertRGB2BGR(TRowSource s, void* t, unsigned n, std::uint8_t m) { rowConvertColour(s, t, n, m, false, true); }
void TColorManager::RowConvertRGB2RGB(TRowSource s, void* t, unsigned n, std::uint8_t m) { rowConvertColour(s, t, n, m, false, false); }
void TColorManager::RowConvertBGR2BGR(TRowSource s, void* t, unsigned n, std::uint8_t m) { rowConvertColour(s, t, n, m, true, true); }
void TColorManager::RowConvertBGR2RGB(TRowSource s, void* t, unsigned n, std::uint8_t m) { rowConvertColour(s, t, n, m, true, false); }

// ---- CMYK, CIELab, YCbCr ----

namespace {

// Writes red, green and blue (8-bit values) in the target order, widened for 16-bit targets.
void writeColour(std::uint8_t* t, const int rgb[3], int targetBits, bool targetBlueFirst) {
    // Maps each target position to a colour index. Callers pass values already limited to 0..255,
    // so the narrowing casts lose nothing, and widening turns 200 into 51400.
    const int order[3] = {targetBlueFirst ? 2 : 0, 1, targetBlueFirst ? 0 : 2};
    for (int k = 0; k < 3; ++k) {
        const int c = order[k];
        if (targetBits == 8) t[k] = static_cast<std::uint8_t>(rgb[c]);
        else write16(t + 2 * k, static_cast<std::uint16_t>(rgb[c] * 65535 / 255));
    }
}

}  // namespace

// Shared body of the CMYK converters. Each colour comes from its own ink and the black ink: cyan
// gives red, magenta green and yellow blue. Target alpha, if there is one, is stepped over and not
// written.
void TColorManager::rowConvertCMYK(TRowSource source, void* target, unsigned count, std::uint8_t mask, bool targetBlueFirst) {
    const int sb = sourceBPS_, tb = targetBPS_;
    if ((sb != 8 && sb != 16) || (tb != 8 && tb != 16)) return;
    // Planar input needs exactly four pointers. Any other number is read as interleaved groups of
    // four samples from the first pointer.
    const bool planar = source.size() == 4;
    const std::size_t sampleBytes = static_cast<std::size_t>(sb / 8);
    auto* t = static_cast<std::uint8_t*>(target);
    const std::size_t targetStep = (TargetOptions.Contains(coAlpha) ? 4u : 3u) * static_cast<std::size_t>(tb / 8);
    const int order[3] = {targetBlueFirst ? 2 : 0, 1, targetBlueFirst ? 0 : 2};
    std::size_t index = 0;
    std::uint8_t bit = 0x80;
    for (unsigned i = 0; i < count; ++i, t += targetStep) {
        if (mask & bit) {
            auto sample = [&](int channel) -> std::uint32_t {
                const auto* p = planar ? static_cast<const std::uint8_t*>(source[static_cast<std::size_t>(channel)]) + index * sampleBytes
                                       : static_cast<const std::uint8_t*>(source[0]) + (index * 4 + static_cast<std::size_t>(channel)) * sampleBytes;
                return sb == 8 ? *p : read16(p);
            };
            const std::uint32_t k = sample(3);
            for (int n = 0; n < 3; ++n) {
                // The order table picks the ink for target position n, so with blue first,
                // position 0 uses yellow.
                const std::uint32_t x = sample(order[n]);
                if (sb == 8) {
                    // This is (255 - x) * (255 - k) / 255 multiplied out. For x = 100 and k = 50
                    // it gives 19 - 100 - 50 + 255 = 124.
                    const std::uint8_t v = ClampByte(static_cast<int>(x * k / 255) - static_cast<int>(x) - static_cast<int>(k) + 255);
                    if (tb == 8) t[n] = v;
                    else write16(t + 2 * n, static_cast<std::uint16_t>(v * 65535u / 255u));
                } else {
                    // The combined ink density in 16-bit range, using the same formula as the
                    // 8-bit case. The colour is its complement, so no ink gives full brightness.
                    const std::uint32_t d = (x + k - x * k / 65535) % 65536;
                    if (tb == 16) write16(t + 2 * n, static_cast<std::uint16_t>((65535 - d) % 65536));
                    else t[n] = ClampByte(255 - static_cast<int>(d * 255 / 65535));
                }
            }
            ++index;
        }
        bit = nextBit(bit);
    }
}

void TColorManager::RowConvertCMYK2BGR(TRowSource s, void* t, unsigned n, std::uint8_t m) { rowConvertCMYK(s, t, n, m, true); }
void TColorManager::RowConvertCMYK2RGB(TRowSource s, void* t, unsigned n, std::uint8_t m) { rowConvertCMYK(s, t, n, m, false); }

// Shared body of the CIELab converters. It goes from Lab to XYZ relative to white, then to linear
// mixtures for red, green and blue, with no gamma step. It accepts only 8-bit interleaved sources
// and otherwise writes nothing.
void TColorManager::rowConvertLab(TRowSource source, void* target, unsigned count, std::uint8_t mask, bool targetBlueFirst) {
    const int tb = targetBPS_;
    if (sourceBPS_ != 8 || (tb != 8 && tb != 16)) return;
    const auto* s = static_cast<const std::uint8_t*>(source[0]);
    auto* t = static_cast<std::uint8_t*>(target);
    const std::size_t targetStep = (TargetOptions.Contains(coAlpha) ? 4u : 3u) * static_cast<std::size_t>(tb / 8);
    const std::size_t sourceStep = SourceOptions.Contains(coAlpha) ? 4 : 3;
    std::uint8_t bit = 0x80;
    for (unsigned i = 0; i < count; ++i, t += targetStep) {
        if (mask & bit) {
            double L = s[0];
            // The formulas below expect lightness from 0 to 100, so a byte range of 0 to 255 is
            // divided by 2.55.
            if (SourceOptions.Contains(coLabByteRange)) L /= 2.55;
            double a, b;
            if (SourceOptions.Contains(coLabChromaOffset)) {
                a = s[1] - 128.0;
                b = s[2] - 128.0;
            } else {
                // Without the offset option the chroma bytes are two's complement, so 0xFF means
                // -1. With the option, 127 means -1.
                a = static_cast<std::int8_t>(s[1]);
                b = static_cast<std::int8_t>(s[2]);
            }
            const double fy = (L + 16) / 116;
            double X, Y, Z;
            // Dark colours use the straight-line part of the Lab curve, the others the cube. The
            // two meet near L = 8, where 8 / 903.3 and (24 / 116) cubed both give about 0.00886,
            // so there is no visible step.
            if (L < 7.9996) {
                Y = L / 903.3;
                X = a / 3893.5 + Y;
                Z = Y - b / 1557.4;
            } else {
                X = std::pow(a / 500 + fy, 3);
                Y = fy * fy * fy;
                Z = std::pow(fy - b / 200, 3);
            }
            // Each row of factors sums to about 1, so neutral colours stay neutral. White, with L
            // = 100 and a = b = 0, has X = Y = Z = 1 and comes out as 255, 255, 255 after
            // rounding.
            const double linear[3] = {2.998 * X - 1.458 * Y - 0.541 * Z, -0.952 * X + 1.893 * Y + 0.059 * Z,
                                      0.099 * X - 0.198 * Y + 1.099 * Z};
            int rgb[3];
            // Lab can describe colours outside the RGB range, which give results below 0 or above
            // 1. Clamping keeps them from wrapping around in a byte.
            for (int c = 0; c < 3; ++c) rgb[c] = ClampByte(static_cast<int>(std::nearbyint(linear[c] * 255)));
            writeColour(t, rgb, tb, targetBlueFirst);
            s += sourceStep;
        }
        bit = nextBit(bit);
    }
}

void TColorManager::RowConvertCIELAB2BGR(TRowSource s, void* t, unsigned n, std::uint8_t m) { rowConvertLab(s, t, n, m, true); }
void TColorManager::RowConvertCIELAB2RGB(TRowSource s, void* t, unsigned n, std::uint8_t m) { rowConvertLab(s, t, n, m, false); }

// Precomputes what each chroma byte adds to red, green and blue, so that a pixel needs only
// additions. With both offsets 128, a Cr of 255 adds 178 to red and takes 91 from green, a Cb of
// 255 adds 225 to blue and takes 44 from green, and 128 adds nothing.
void TColorManager::createYCbCrTables(float chromaOffsetRed, float chromaOffsetBlue) {
    const double kr = yCbCrCoefficients_[0], kg = yCbCrCoefficients_[1], kb = yCbCrCoefficients_[2];
    for (int i = 0; i < 256; ++i) {
        crToRed_[i] = static_cast<std::int32_t>(std::nearbyint((2 - 2 * kr) * (i - chromaOffsetRed)));
        cbToBlue_[i] = static_cast<std::int32_t>(std::nearbyint((2 - 2 * kb) * (i - chromaOffsetBlue)));
        // The green tables hold already negated values, so the row converter adds them like the
        // others.
        crToGreen_[i] = -static_cast<std::int32_t>(std::nearbyint(kr * (2 - 2 * kr) / kg * (i - chromaOffsetRed)));
        cbToGreen_[i] = -static_cast<std::int32_t>(std::nearbyint(kb * (2 - 2 * kb) / kg * (i - chromaOffsetBlue)));
    }
}

// Shared body of the YCbCr and PhotoYCC converters. Unless both sides are 16-bit, it uses the
// tables that PrepareConversion filled for the current source scheme, so it must be reached
// through ConvertRow.
void TColorManager::rowConvertYCC(TRowSource source, void* target, unsigned count, std::uint8_t mask, bool targetBlueFirst) {
    const int sb = sourceBPS_, tb = targetBPS_;
    if ((sb != 8 && sb != 16) || (tb != 8 && tb != 16)) return;
    const bool planar = source.size() > 1;
    const std::size_t sampleBytes = static_cast<std::size_t>(sb / 8);
    auto* t = static_cast<std::uint8_t*>(target);
    const std::size_t targetStep = (TargetOptions.Contains(coAlpha) ? 4u : 3u) * static_cast<std::size_t>(tb / 8);
    const std::size_t sourceStep = SourceOptions.Contains(coAlpha) ? 4 : 3;
    std::size_t index = 0;
    std::uint8_t bit = 0x80;
    for (unsigned i = 0; i < count; ++i, t += targetStep) {
        if (mask & bit) {
            auto sample = [&](int channel) -> std::uint32_t {
                const auto* p = planar ? static_cast<const std::uint8_t*>(source[static_cast<std::size_t>(channel)]) + index * sampleBytes
                                       : static_cast<const std::uint8_t*>(source[0]) + (index * sourceStep + static_cast<std::size_t>(channel)) * sampleBytes;
                return sb == 8 ? *p : read16(p);
            };
            if (sb == 16 && tb == 16) {
                const double y = sample(0) * 1.3584;
                // The centres are the byte offsets 156 and 137 in 16-bit scale: 156 * 257 = 40092
                // and 137 * 257 = 35209.
                const double c1 = static_cast<double>(sample(1)) - 40092, c2 = static_cast<double>(sample(2)) - 35209;
                const double blue = std::nearbyint(y + 2.2179 * c1), green = std::nearbyint(y - 0.9271435 * c2 - 0.4302726 * c1),
                             red = std::nearbyint(y + 1.8215 * c2);
                const double ordered[3] = {targetBlueFirst ? blue : red, green, targetBlueFirst ? red : blue};
                for (int k = 0; k < 3; ++k) write16(t + 2 * k, static_cast<std::uint16_t>(static_cast<std::int64_t>(ordered[k])));
            } else {
                // Brings 16-bit samples down to a byte, which also keeps the chroma values inside
                // the 256-entry tables.
                auto narrow = [&](std::uint32_t v) { return sb == 16 ? static_cast<int>(v * 255 / 65535) : static_cast<int>(v); };
                const int y = narrow(sample(0)), cb = narrow(sample(1)), cr = narrow(sample(2));
                // Sums can leave the byte range, for example 255 + 178 = 433 for red with both Y
                // and Cr at 255, so each is clamped before it is stored.
                const int rgb[3] = {ClampByte(y + crToRed_[cr]), ClampByte(y + cbToGreen_[cb] + crToGreen_[cr]),
                                    ClampByte(y + cbToBlue_[cb])};
                writeColour(t, rgb, tb, targetBlueFirst);
            }
            ++index;
        }
        bit = nextBit(bit);
    }
}

void TColorManager::RowConvertYCbCr2BGR(TRowSource s, void* t, unsigned n, std::uint8_t m) { rowConvertYCC(s, t, n, m, true); }
void TColorManager::RowConvertYCbCr2RGB(TRowSource s, void* t, unsigned n, std::uint8_t m) { rowConvertYCC(s, t, n, m, false); }
void TColorManager::RowConvertPhotoYCC2BGR(TRowSource s, void* t, unsigned n, std::uint8_t m) { rowConvertYCC(s, t, n, m, true); }
void TColorManager::RowConvertPhotoYCC2RGB(TRowSource s, void* t, unsigned n, std::uint8_t m) { rowConvertYCC(s, t, n, m, false); }

// ---- Palettes and formats ----

HPALETTE TColorManager::CreateColorPalette(TRowSource data, TRawPaletteFormat format, unsigned colorCount, bool blueFirst) {
    // LOGPALETTE ends in a variable array of entries, so it is built in a byte buffer with room
    // for 256 of them. CreatePalette makes its own copy, and the buffer can go when the method
    // returns.
    std::vector<std::uint8_t> buffer(sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY), 0);
    auto* palette = reinterpret_cast<LOGPALETTE*>(buffer.data());
    palette->palVersion = 0x300;
    // Colours beyond 256 are ignored.
    unsigned entries = std::min(colorCount, 256u);
    PALETTEENTRY* e = palette->palPalEntry;
    for (unsigned i = 0; i < 256; ++i) e[i] = PALETTEENTRY{};
    // This comparison relies on the order of TRawPaletteFormat, where all 16-bit formats come
    // after the 8-bit ones.
    const bool wide = format >= pfInterlaced16Triple;
    const bool planarFormat = format == pfPlane8Triple || format == pfPlane8Quad || format == pfPlane16Triple || format == pfPlane16Quad;
    // In the quad formats the fourth sample only widens the step between colours. Its value is not
    // read.
    const bool quad = format == pfInterlaced8Quad || format == pfInterlaced16Quad;
    const bool gamma = TargetOptions.Contains(coApplyGamma);
    auto component = [&](const std::uint8_t* p) -> std::uint8_t {
        if (!wide) return gamma ? gammaTable_[*p] : *p;
        return fromSixteen(read16(p));
    };
    const std::size_t sampleBytes = wide ? 2 : 1;
    for (unsigned i = 0; i < entries; ++i) {
        std::uint8_t v[3];
        for (int c = 0; c < 3; ++c) {
            const std::uint8_t* p =
                planarFormat ? static_cast<const std::uint8_t*>(data[static_cast<std::size_t>(c)]) + i * sampleBytes
                             : static_cast<const std::uint8_t*>(data[0]) + (i * (quad ? 4u : 3u) + static_cast<unsigned>(c)) * sampleBytes;
            v[c] = component(p);
        }
        // For planar data the order of the pointers already decides which plane is red, so
        // blueFirst affects interleaved data only.
        if (!planarFormat && blueFirst) std::swap(v[0], v[2]);
        e[i].peRed = v[0];
        e[i].peGreen = v[1];
        e[i].peBlue = v[2];
    }
    // Spreads the entries over the target's index range, as the row conversion rescales indices.
    const unsigned sourceMax = (1u << std::min<unsigned>(sourceBPS_, 16)) - 1, targetMax = (1u << targetBPS_) - 1;
    if (targetBPS_ <= 8 && sourceMax != targetMax && sourceMax > 0) {
        // Works in place, so the direction matters. When shrinking, entry i reads from i or
        // higher, so going upwards reads entries not yet replaced: from 8 to 4 bits, entry 7 takes
        // entry 119.
        if (sourceMax >= targetMax) {
            for (unsigned i = 0; i <= targetMax; ++i) e[i] = e[i * sourceMax / targetMax];
        } else {
            // When growing, entry i reads from i or lower, so the loop must run downwards. From 4
            // to 8 bits, entry 255 takes entry 15 and entry 100 takes entry 5. Running upwards
            // would overwrite low entries that later ones still need.
            for (unsigned i = targetMax + 1; i-- > 0;) e[i] = e[i * sourceMax / targetMax];
        }
        entries = targetMax + 1;
    }
    palette->palNumEntries = static_cast<WORD>(entries);
    return CreatePalette(palette);
}

// Builds an even ramp from black to white, sized by the target depth times its samples per pixel,
// with at most 8 bits. Set both target values before calling.
HPALETTE TColorManager::CreateGrayscalePalette(bool minimumIsWhite) {
    const int bits = std::min(targetBPS_ * targetSPP_, 8);
    const int n = 1 << bits;
    // Whole-number distance between levels: 255 for 2 entries, 17 for 16 and 1 for 256.
    const int step = n > 1 ? 255 / (n - 1) : 255;
    std::vector<std::uint8_t> buffer(sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY), 0);
    auto* palette = reinterpret_cast<LOGPALETTE*>(buffer.data());
    palette->palVersion = 0x300;
    palette->palNumEntries = static_cast<WORD>(n);
    const bool gamma = TargetOptions.Contains(coApplyGamma);
    for (int i = 0; i < n; ++i) {
        const int level = i * step;
        const std::uint8_t grey = gamma ? gammaTable_[level] : static_cast<std::uint8_t>(level);
        // For minimumIsWhite the same levels are stored from the other end, so index 0 becomes the
        // brightest entry.
        PALETTEENTRY& e = palette->palPalEntry[minimumIsWhite ? n - 1 - i : i];
        e.peRed = e.peGreen = e.peBlue = grey;
        e.peFlags = 0;
    }
    return CreatePalette(palette);
}

// Uses only the sample count and depth, not the colour scheme. Combinations without a matching
// bitmap format, such as two samples per pixel, give pfCustom.
TPixelFormat TColorManager::GetPixelFormat(int index) const {
    const int samples = index == 0 ? sourceSPP_ : targetSPP_;
    const int bits = index == 0 ? sourceBPS_ : targetBPS_;
    switch (samples) {
        case 1:
            if (bits == 1) return pf1bit;
            // The next larger packed format is used for 2 and 3 bits, so a 2-bit image gets a
            // 4-bit bitmap and its indices must be rescaled to match.
            if (bits >= 2 && bits <= 4) return pf4bit;
            // Single samples of up to 16 bits are shown in an 8-bit bitmap, so the row conversion
            // has to reduce them.
            if (bits >= 8 && bits <= 16) return pf8bit;
            return pfCustom;
        case 3: return bits >= 1 && bits <= 5 ? pf15bit : pf24bit;
        case 4: return bits >= 8 ? pf32bit : pfCustom;
        default: return pfCustom;
    }
}
