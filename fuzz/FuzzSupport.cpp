/*
 * Sets up and clears away what surrounds a fuzzed input: the window backend, a scratch folder tied
 * to its object's lifetime, whole-file transfers, and message records emptied by taking them and
 * dropping the result.
 */
#include "fuzz/FuzzSupport.h"

#include "platform/controls/MessageBox.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win/Backend.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

namespace fuzz {

void prepareWindowSystem() { win::installBackend(std::make_unique<win::Backend>()); }

ScratchFolder::ScratchFolder(const std::string& name) {
    std::random_device random;
    // Two random numbers keep harnesses of the same name, running side by side, in separate
    // folders.
    path_ = std::filesystem::temp_directory_path() /
            ("quaymor-fuzz-" + name + "-" + std::to_string(random()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
    // With an error code remove_all reports failure instead of throwing, which in a destructor
    // would end the process.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void writeFile(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
    // Truncating keeps a shorter input from leaving the tail of a longer one behind.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void closeAtExitAfterWarmUp(const std::function<void()>& warmUp, void (*close)()) {
    warmUp();
    // atexit passes no arguments, so `close` must find its objects through static storage.
    std::atexit(close);
}

void forgetShownMessages() {
    controls::takeShownMessageBoxes();
    controls::takeBeeps();
    vcl::takeShownMessages();
}

} // namespace fuzz
