#include "skin/engine/vnZLibEx.h"

namespace {
// zlib compares only the major version of the text; the record size must be the size of the
// record as this build of zlib lays it out.
constexpr const char* kZLibVersion = "1.2.3";
}  // namespace

int InflateInit(TZStreamRec& stream) {
    return inflateInit_(&stream, kZLibVersion, static_cast<int>(sizeof(TZStreamRec)));
}
