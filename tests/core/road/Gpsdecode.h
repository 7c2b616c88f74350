#pragma once
// gpsdecode (Debian package gpsd-clients), the independent AIS decoder that the station's tests
// take as their oracle: what it makes of a stream of sentences.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace road_test {

inline bool gpsdecodeInstalled() { return std::system("command -v gpsdecode >/dev/null 2>&1") == 0; }

// One JSON object per AIS message that gpsdecode decodes from `lines` (CR LF after each), in
// order; the other sentences it reads are left out. Its complaints go to `complaints`, one line
// each, when given.
inline std::vector<std::string> gpsdecodeAis(const std::vector<std::string>& lines,
                                             std::vector<std::string>* complaints = nullptr) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("quaymor-gpsdecode-" + std::to_string(std::random_device()()));
    fs::create_directories(folder);
    const fs::path input = folder / "sentences.txt";
    const fs::path output = folder / "decoded.json";
    const fs::path errors = folder / "errors.txt";
    {
        std::ofstream file(input, std::ios::binary);
        for (const std::string& line : lines)
            file << line << "\r\n";
    }
    const std::string command = "gpsdecode -s -u -j < '" + input.string() + "' > '" + output.string() + "' 2>'" +
                                errors.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<std::string> objects;
    std::ifstream file(output);
    std::string object;
    while (std::getline(file, object)) {
        if (object.find("\"class\":\"AIS\"") != std::string::npos)
            objects.push_back(object);
    }
    if (complaints) {
        std::ifstream errorFile(errors);
        for (std::string complaint; std::getline(errorFile, complaint);)
            complaints->push_back(complaint);
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return objects;
}

// The value of `field` in one of gpsdecode's objects, as written (a text without its quotes);
// empty when absent.
inline std::string jsonField(const std::string& object, const std::string& field) {
    const std::string key = "\"" + field + "\":";
    std::size_t at = object.find(key);
    if (at == std::string::npos)
        return "";
    at += key.size();
    if (object[at] == '"') {
        const std::size_t end = object.find('"', at + 1);
        return object.substr(at + 1, end - at - 1);
    }
    const std::size_t end = object.find_first_of(",}", at);
    return object.substr(at, end - at);
}

} // namespace road_test
