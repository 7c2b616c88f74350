#pragma once
// What every harness needs around the code it feeds: the headless window system, a folder of its
// own for files that the code under test reads, and the records of message boxes emptied after
// each input so that a long run does not grow them.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fuzz {

// The headless window system, whatever the environment asks for: a harness shows nothing.
void prepareWindowSystem();

// A fresh folder below the system's temporary folder, removed with its contents when the object
// goes. A harness that keeps one to the end deletes it in the handler that
// closeAtExitAfterWarmUp arranges.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The folder with a final separator.
    std::string withSeparator() const { return path_.string() + "/"; }

private:
    std::filesystem::path path_;
};

void writeFile(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> readFile(const std::filesystem::path& path);

// Forgets the message boxes and messages shown since the last call.
void forgetShownMessages();

// For a harness that keeps objects of the window system to the end: runs one ordinary input
// (`warmUp`) so that every part of the system that is made on first use exists, then has `close`
// run at exit. Exit undoes the process's parts in the reverse order of their making; made now,
// after them, `close` runs first, while the window system and the libraries are still whole.
void closeAtExitAfterWarmUp(const std::function<void()>& warmUp, void (*close)());

} // namespace fuzz

// The two entry points of a harness, as libFuzzer calls them and as the replay driver does.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
