#include "tests/platform/win/x11/KeyDecryption.h"

// The decryption is declared only for a library built with it, as the system's is.
#define HASXDMAUTH 1
#include <X11/Xdmcp.h>

namespace x11_test {

std::string decrypted(const std::string& authenticator, const std::string& key) {
    std::string input = authenticator;
    std::string wrapper = key;
    std::string plain(authenticator.size(), '\0');
    XdmcpUnwrap(reinterpret_cast<unsigned char*>(input.data()), reinterpret_cast<unsigned char*>(wrapper.data()),
                reinterpret_cast<unsigned char*>(plain.data()), static_cast<int>(plain.size()));
    return plain;
}

} // namespace x11_test
