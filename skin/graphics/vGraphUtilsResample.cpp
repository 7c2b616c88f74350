// Resampling of vGraphUtils: two separable passes (rows, then columns) with 16.16 integer weights
// computed once per pass from the reconstruction filter.

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "skin/graphics/vGraphUtils.h"

namespace {

// Resizes a bitmap by filtering its rows into a temporary bitmap and then that bitmap's columns
// into the destination. For each pass `contributions` turns the filter into byte offsets and
// weights per destination index, and `applyPass` runs that one list over every row or column, so
// the filter is not evaluated again per line. The table here gives each filter's reach in samples
// and is indexed by `TFilterType`, so its order must follow that enum.
constexpr float kSupport[7] = {0.51f, 1.0f, 1.0f, 1.5f, 2.0f, 3.0f, 2.0f};

float sinc(float t) {
    if (t == 0.0f) return 1.0f;
    const float x = std::numbers::pi_v<float> * t;
    return std::sin(x) / x;
}

// The filter at distance x >= 0; for the box filter `signedDistance` decides.
float filterValue(TFilterType f, float x, float signedDistance) {
    switch (f) {
        // The interval is open at one end, so of two samples lying exactly half a step either side
        // of the centre only the one at +0.5 counts. The reach of 0.51 in the table keeps that
        // sample from being dropped before it gets here.
        case ftBox: return signedDistance > -0.5f && signedDistance <= 0.5f ? 1.0f : 0.0f;
        case ftTriangle: return x < 1.0f ? 1.0f - x : 0.0f;
        case ftHermite: return x < 1.0f ? (2.0f * x - 3.0f) * x * x + 1.0f : 0.0f;
        case ftBell:
            if (x < 0.5f) return 0.75f - x * x;
            if (x < 1.5f) return (x - 1.5f) * (x - 1.5f) / 2.0f;
            return 0.0f;
        case ftSpline:
            if (x < 1.0f) return x * x * (x / 2.0f - 1.0f) + 2.0f / 3.0f;
            if (x < 2.0f) return (2.0f - x) * (2.0f - x) * (2.0f - x) / 6.0f;
            return 0.0f;
        case ftLanczos3: return x < 3.0f ? sinc(x) * sinc(x / 3.0f) : 0.0f;
        case ftMitchell:
            if (x < 1.0f) return x * x * (7.0f / 6.0f * x - 2.0f) + 8.0f / 9.0f;
            if (x < 2.0f) return x * x * (2.0f - 7.0f / 18.0f * x) - 10.0f / 3.0f * x + 16.0f / 9.0f;
            return 0.0f;
    }
    return 0.0f;
}

struct Contribution {
    std::ptrdiff_t offset;  // bytes from the start of the source line
    std::int32_t weight;    // 16.16 fixed point
};
using ContributionList = std::vector<std::vector<Contribution>>;

// For each destination index, the source samples it takes and their weights. Indexes outside the
// source mirror back into it.
ContributionList contributions(int dstSize, int srcSize, std::ptrdiff_t step, TFilterType f) {
    const float support = kSupport[f];
    const float scale = srcSize > dstSize ? static_cast<float>(dstSize) / static_cast<float>(srcSize) : 1.0f;
    // Shrinking widens the filter so that the skipped source samples still count. Going from 10 to
    // 5 samples, scale is 0.5 and a reach of 1 becomes 2 source samples each way.
    const float width = support / scale;
    const auto capacity = static_cast<std::size_t>(2.0f * width + 1.0f);
    ContributionList list(static_cast<std::size_t>(dstSize));
    for (int i = 0; i < dstSize; ++i) {
        auto& entry = list[static_cast<std::size_t>(i)];
        entry.reserve(capacity);
        const float centre = static_cast<float>(i) * static_cast<float>(srcSize) / static_cast<float>(dstSize);
        const int first = static_cast<int>(std::floor(centre - width));
        const int last = static_cast<int>(std::ceil(centre + width));
        for (int j = first; j <= last; ++j) {
            const float d = (centre - static_cast<float>(j)) * scale;
            const float x = std::fabs(d);
            if (!(x < support)) continue;
            const float w = filterValue(f, x, d);
            if (w == 0.0f) continue;
            int source = j;
            // With 10 source samples, j = -2 reads sample 2 and j = 11 reads sample 8.
            if (j < 0) source = -j;
            else if (j >= srcSize) source = 2 * srcSize - 1 - j;
            // A wide support over a small source can reach past the mirrored image too.
            source = std::clamp(source, 0, srcSize - 1);
            // Multiplying by scale makes up for the wider filter. For 10 to 5 samples with the
            // triangle at i = 1, centre is 2 and samples 1, 2 and 3 get 16384, 32768 and 16384,
            // which add up to 65536, or 1.0.
            const auto weight = static_cast<std::int32_t>(std::nearbyint(static_cast<double>(w) * scale * 65536.0));
            entry.push_back({step * source, weight});
        }
    }
    return list;
}

// Filters with negative lobes can push a sum below 0 or above 255, so both ends are cut before the
// shift drops the 16 fraction bits.
std::uint8_t clampSum(std::int32_t sum) {
    if (sum < 0) return 0;
    if (sum > 0xFF0000) return 255;
    return static_cast<std::uint8_t>(sum >> 16);
}

// One pass: every destination sample is the weighted sum of its contributions from `source`.
void applyPass(const ContributionList& list, const std::uint8_t* source, std::uint8_t* target,
               std::ptrdiff_t targetStep, int samples) {
    for (const auto& entry : list) {
        for (int c = 0; c < samples; ++c) {
            std::int32_t sum = 0;
            for (const Contribution& k : entry) sum += source[k.offset + c] * k.weight;
            target[c] = clampSum(sum);
        }
        target += targetStep;
    }
}

// The distance is signed, as rows may be stored bottom up. A single row has no neighbour to
// measure against, and 0 is enough because nothing steps past it.
std::ptrdiff_t rowStride(TBitmap* b) {
    if (b->Height() < 2) return 0;
    return static_cast<std::uint8_t*>(b->ScanLine(1)) - static_cast<std::uint8_t*>(b->ScanLine(0));
}

}  // namespace

void Stretch(TBitmap* src, TBitmap* dst, int newWidth, int newHeight, TFilterType filter, int) {
    if (newHeight == 0) return;
    const int sw = src->Width(), sh = src->Height();
    if (sw < 2 || sh < 2) throw Exception("Source bitmap is too small");
    const bool wide = src->PixelFormat() == pf32bit;
    const int samples = wide ? 4 : 3;
    const TPixelFormat work = wide ? pf32bit : pf24bit;
    if (sw == newWidth && sh == newHeight) {
        if (dst != src) dst->Assign(src);
        return;
    }
    auto temp = std::make_unique<TBitmap>();
    temp->SetPixelFormat(work);
    temp->SetSize(newWidth, sh);
    // Changes the caller's bitmap too. The passes address pixels as `samples` bytes each, so the
    // format has to match before `ScanLine` is read.
    src->SetPixelFormat(work);

    const ContributionList rows = contributions(newWidth, sw, samples, filter);
    for (int y = 0; y < sh; ++y)
        applyPass(rows, static_cast<const std::uint8_t*>(src->ScanLine(y)), static_cast<std::uint8_t*>(temp->ScanLine(y)),
                  samples, samples);

    // The source is no longer read from here on, so `dst` may be the same bitmap as `src`.
    dst->SetWidth(newWidth);
    dst->SetHeight(newHeight);
    dst->SetPixelFormat(work);
    const std::ptrdiff_t tempStride = rowStride(temp.get());
    const std::ptrdiff_t dstStride = rowStride(dst);
    // Offsets now step by whole rows of `temp`, while the results step by the rows of `dst`; the
    // two strides can differ.
    const ContributionList columns = contributions(newHeight, sh, tempStride, filter);
    auto* tempBase = static_cast<std::uint8_t*>(temp->ScanLine(0));
    auto* dstBase = static_cast<std::uint8_t*>(dst->ScanLine(0));
    for (int x = 0; x < newWidth; ++x)
        applyPass(columns, tempBase + x * samples, dstBase + x * samples, dstStride, samples);
}
