#pragma once
// The skinning library's wrapper over zlib. Any thread; a stream record belongs to one user.

#include <zlib.h>

// zlib's stream record as zlib itself declares it. Users start from a record filled with zeros.
using TZStreamRec = z_stream;

// Prepares `stream` for inflating; returns zlib's result code unchanged and raises nothing.
int InflateInit(TZStreamRec& stream);
