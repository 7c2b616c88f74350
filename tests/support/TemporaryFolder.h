// A folder of a case's own, made with a unique name below the program's temporary folder
// (tests/support/program/PrivateTempFolder.cpp), so that no two cases, runs or users meet in it.

#pragma once

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace testing_support {

// The new folder's path, or the empty text when it could not be made.
inline std::string makeTemporaryFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

// The names in `folder`.
inline std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

} // namespace testing_support
