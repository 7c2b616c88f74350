#pragma once
// Small stateless helpers that nearly every painting routine of the skinning library uses.
// Any thread.

#include <cstdint>
#include <set>

#include "platform/rtl/Types.h"
#include "platform/rtl/SysUtils.h"
#include "skin/engine/vConst.h"

// A set of separator characters of an 8-bit text.
using TSysCharSet = std::set<char>;

// Right - Left; 0 instead of a negative value when noNegative is set.
std::int32_t WidthOf(const TRect& r, bool noNegative = false);
// Bottom - Top; 0 instead of a negative value when noNegative is set.
std::int32_t HeightOf(const TRect& r, bool noNegative = false);
// A valid cache info over `bitmap` with the drawn bitmap's origin at (x, y) in it.
TCacheInfo MakeCacheInfo(TBitmap* bitmap, std::int32_t x = 0, std::int32_t y = 0);
// True on Windows 5.1 and later.
bool IsNTFamily();
// Number of words of `text`, a word being a run of characters outside `separators`.
int WordCount(const String& text, const TSysCharSet& separators);
// The n-th word (from 1) by the same rule; empty when there are fewer words.
String ExtractWord(int n, const String& text, const TSysCharSet& separators);

class TControl;
// The control's background colour as RGB: a skinned control's answer to the background-colour
// command, else its Color; 0xFF00FF for nil.
TColor GetControlColor(TControl* control);
// The window's answer to the background-colour command as RGB; 0xFF00FF for no window.
TColor GetControlColor(HWND window);
