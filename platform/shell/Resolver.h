#pragma once
// Host-name resolution as the dialogs check it: a text names a host when the resolver returns an
// IPv4 entry for it. Dotted addresses and names are accepted; the empty text stands for the local
// computer and so resolves.
//
// Thread safety: any thread.

#include "platform/rtl/SysUtils.h"

#include <functional>

namespace shell {

// Whether `host` resolves to an IPv4 address (asks the system's resolver; may block).
bool hostResolves(const String& host);

// The resolver a caller uses; tests replace it so that nothing reaches the network.
using HostResolver = std::function<bool(const String& host)>;

} // namespace shell
