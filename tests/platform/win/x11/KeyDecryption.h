#pragma once
// An authenticator of the key protocol (XDM-AUTHORIZATION-1) decrypted, as the server decrypts it,
// by the display manager protocol's library: apart from the tests' other units, since that
// library's headers define BOOL and BYTE.

#include <string>

namespace x11_test {

// `authenticator` (a whole number of 8-byte blocks) decrypted with the 8-byte `key`.
std::string decrypted(const std::string& authenticator, const std::string& key);

} // namespace x11_test
