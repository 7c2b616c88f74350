// What a display's opening shows the server to be let in: the entry for the display in the user's
// authority file (XAUTHORITY, written here by xauth). A server that lets in only the holders of
// its cookie (Xvfb with -auth) lets in the user who has it and refuses one who has another or none,
// in its own words. And what the opening shows a server is what the X protocol's connection
// library shows it: the same cookie, and for a key an authenticator made as the library makes its
// own (the entry's first bytes, this process and the time, encrypted with the key), yet never the
// same authenticator, which the server would take for one seen before.

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win/Backend.h"
#include "tests/platform/win/x11/KeyDecryption.h"
#include "tests/support/BoundedCommand.h"
#include "tests/support/FakeXServer.h"
#include "tests/support/StandardErrorCapture.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/Waits.h"
#include "tests/support/X11Fixture.h"

// After the window system's headers.
#include <xcb/xcb.h>

namespace {

using testing_support::FakeXServer;
using testing_support::PrivateXServer;

constexpr const char* cookieName = "MIT-MAGIC-COOKIE-1";
constexpr const char* keyName = "XDM-AUTHORIZATION-1";

std::string bytesOf(const std::string& hex) {
    std::string bytes;
    for (std::size_t at = 0; at + 1 < hex.size(); at += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
    return bytes;
}

// An authority file of the test's own, its entries added by xauth.
class AuthorityFile {
public:
    AuthorityFile() : folder_(testing_support::makeTemporaryFolder("authority")), path_(folder_ + "/Xauthority") {}
    ~AuthorityFile() { std::filesystem::remove_all(folder_); }
    AuthorityFile(const AuthorityFile&) = delete;
    AuthorityFile& operator=(const AuthorityFile&) = delete;
    const std::string& path() const { return path_; }
    // An entry for the display `display` (":n") of the protocol `name`, with the data `hex`.
    bool add(const std::string& display, const std::string& name, const std::string& hex) const {
        return testing_support::runBounded("xauth -f " + path_ + " add " + display + " " + name + " " + hex, {},
                                           testing_support::mustHappenWithin)
            .succeeded();
    }

private:
    std::string folder_;
    std::string path_;
};

// XAUTHORITY naming `file` for as long as this lives.
class AuthorityInUse {
public:
    explicit AuthorityInUse(const AuthorityFile& file) {
        if (const char* value = std::getenv("XAUTHORITY")) previous_ = value;
        ::setenv("XAUTHORITY", file.path().c_str(), 1);
    }
    ~AuthorityInUse() {
        if (previous_) ::setenv("XAUTHORITY", previous_->c_str(), 1);
        else ::unsetenv("XAUTHORITY");
    }
    AuthorityInUse(const AuthorityInUse&) = delete;
    AuthorityInUse& operator=(const AuthorityInUse&) = delete;

private:
    std::optional<std::string> previous_;
};

// The authorization a setup request shows: its protocol's name and data, each padded to four
// bytes, after the 12 bytes of the request's head, in the byte order its first byte names.
struct Shown {
    std::string name;
    std::string data;
};

Shown shownIn(const std::string& request) {
    const bool little = request.at(0) == 'l';
    const auto card16 = [&](std::size_t at) {
        const auto first = static_cast<unsigned char>(request.at(at));
        const auto second = static_cast<unsigned char>(request.at(at + 1));
        return static_cast<std::size_t>(little ? first | second << 8 : second | first << 8);
    };
    const std::size_t nameLength = card16(6);
    const std::size_t dataLength = card16(8);
    const std::size_t dataAt = 12 + (nameLength + 3) / 4 * 4;
    return {request.substr(12, nameLength), request.substr(dataAt, dataLength)};
}

std::uint32_t bigEndian32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
    return value;
}

TEST(X11DisplayAuthorization, AServerThatLetsInOnlyItsCookiesHoldersLetsInTheUserWithItAndRefusesOthers) {
    if (!PrivateXServer::installed()) GTEST_SKIP() << "Xvfb is not installed";
    const std::string cookie = "00112233445566778899aabbccddeeff";
    // The server takes every entry of its file, whatever display it names.
    AuthorityFile servers;
    ASSERT_TRUE(servers.add(":0", cookieName, cookie)) << "xauth comes with the tests' packages";
    PrivateXServer server;
    PrivateXServer::Options options;
    options.authorizationFile = servers.path();
    ASSERT_TRUE(server.start(options));
    AuthorityFile holders;
    ASSERT_TRUE(holders.add(server.name(), cookieName, cookie));
    AuthorityFile strangers;
    ASSERT_TRUE(strangers.add(server.name(), cookieName, "ffeeddccbbaa99887766554433221100"));
    const AuthorityFile empty;
    {
        const AuthorityInUse used(holders);
        std::string whyNot;
        EXPECT_TRUE(win::createX11Backend(server.name().c_str(), &whyNot)) << whyNot;
    }
    struct Case {
        const AuthorityFile& file;
        std::string told;
    };
    const Case cases[] = {
        {strangers, "the X server refused the connection: Invalid MIT-MAGIC-COOKIE-1 key"},
        {empty, "the X server refused the connection: Authorization required, but no authorization protocol specified"},
    };
    for (const Case& c : cases) {
        const AuthorityInUse used(c.file);
        std::string whyNot;
        EXPECT_FALSE(win::createX11Backend(server.name().c_str(), &whyNot));
        EXPECT_EQ(whyNot, c.told);
    }
}

TEST(X11DisplayAuthorization, TheOpeningShowsTheServerWhatTheConnectionLibraryShowsIt) {
    // It refuses every connection, keeping what each showed.
    FakeXServer server({{FakeXServer::Answer::refuse}, 0, "No protocol specified\n", {}, {}});
    ASSERT_TRUE(server.start());
    const std::string cookie = "0123456789abcdeffedcba9876543210";
    AuthorityFile cookies;
    ASSERT_TRUE(cookies.add(server.name(), cookieName, cookie)) << "xauth comes with the tests' packages";
    // A key's entry: the 8 bytes that the authenticator begins with, then the key.
    const std::string key = "0011223344556677"
                            "8899aabbccddeeff";
    AuthorityFile keys;
    ASSERT_TRUE(keys.add(server.name(), keyName, key));
    const std::time_t before = std::time(nullptr);
    for (const AuthorityFile* file : {&cookies, &keys}) {
        const AuthorityInUse used(*file);
        // The library prints the refusal.
        const testing_support::StandardErrorCapture printed;
        xcb_disconnect(xcb_connect(server.name().c_str(), nullptr));
        EXPECT_FALSE(win::createX11Backend(server.name().c_str()));
    }
    const std::time_t after = std::time(nullptr);
    const std::vector<std::string> requests = server.requestsRead();
    ASSERT_EQ(requests.size(), 4u);

    const Shown libraryCookie = shownIn(requests[0]);
    const Shown ourCookie = shownIn(requests[1]);
    EXPECT_EQ(libraryCookie.name, cookieName);
    EXPECT_EQ(libraryCookie.data, bytesOf(cookie));
    EXPECT_EQ(ourCookie.name, libraryCookie.name);
    EXPECT_EQ(ourCookie.data, libraryCookie.data);

    const Shown libraryKey = shownIn(requests[2]);
    const Shown ourKey = shownIn(requests[3]);
    EXPECT_EQ(libraryKey.name, keyName);
    EXPECT_EQ(ourKey.name, keyName);
    ASSERT_EQ(libraryKey.data.size(), 24u);
    ASSERT_EQ(ourKey.data.size(), 24u);
    const std::string library = x11_test::decrypted(libraryKey.data, bytesOf(key).substr(8));
    const std::string ours = x11_test::decrypted(ourKey.data, bytesOf(key).substr(8));
    // The entry's first 8 bytes, a made-up address (4 bytes) and this process (2) for a local
    // connection, the time (4), then zeros.
    EXPECT_EQ(library.substr(0, 8), bytesOf(key).substr(0, 8));
    EXPECT_EQ(ours.substr(0, 8), library.substr(0, 8));
    EXPECT_EQ(ours.substr(12, 2), library.substr(12, 2));
    EXPECT_EQ(ours.substr(18), std::string(6, '\0'));
    EXPECT_EQ(library.substr(18), std::string(6, '\0'));
    for (const std::string* shown : {&library, &ours}) {
        EXPECT_GE(bigEndian32(*shown, 14), static_cast<std::uint32_t>(before));
        EXPECT_LE(bigEndian32(*shown, 14), static_cast<std::uint32_t>(after));
    }
    EXPECT_NE(ours.substr(8, 4), library.substr(8, 4)) << "the same authenticator as the library's";
}

} // namespace
