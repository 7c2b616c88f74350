#pragma once
// The file-format helpers of the alpha image list: telling PNG and ICO files by their first bytes
// and filling the alpha of a 32-bit picture that has none. Free functions; UI thread.

#include <cstdint>

#include "platform/vcl/Graphics.h"

enum TvImageFormat : std::uint8_t { ifPNG, ifICO };

// True when the file is longer than `size` bytes (at most 8 are compared) and begins with them.
bool HaveMagic(const String& fileName, const std::uint8_t* signature, int size);
// PNG by its signature whatever the extension; ICO by 0x00 0x00 and the extension "ico".
bool GetImageFormat(const String& fileName, TvImageFormat& format);
// A 32-bit picture without any alpha becomes opaque except where it holds its bottom-left pixel's
// value, which stays fully transparent.
void FillEmptyAlpha(TBitmap* bitmap);
