#pragma once
// The text of the registry's store file, in which a store is kept (see RegistryStore.h):
//
//   [Software\Maker\Program]
//   Name=sz:text          (also expand:, dword:<decimal>, hex:<two hex digits per byte>)
//
// In value names and texts "\\" stands for a backslash, "\e" for '=', "\n" and "\r" for line
// breaks, and a value name that begins with "[" is written "\[". In the line that heads a key,
// "%0A" and "%0D" stand for line breaks in its keys' names and "%25" for "%" (nothing else is an
// escape there, so that a "%" of a file written before reads as it did). The keys above a key are
// made with it when it is read, so a key is written only when it has values or no key below it.
//
// Threads: any thread; a store is used by one thread at a time.

#include <string_view>

#include "platform/rtl/RegistryStore.h"

namespace rtl::registry {

// The store as its file holds it: the keys in tree order, each key's values in their order.
String storeText(const Store& store);
// Reads the store from the text of its file into `store` (an empty one); gives "" or what keeps it
// from being used (a limit, and the line past it).
String parseStore(std::string_view text, Store& store);

} // namespace rtl::registry
