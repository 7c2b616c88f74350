#pragma once
// The home that the passwd database names for a user, as getent prints it: read by a program of
// the system's, not by the code under test.

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

namespace testing_support {

// The home of `user`'s passwd entry; "" when there is no entry.
inline std::string passwdHome(uid_t user) {
    std::string line;
    if (std::FILE* out = ::popen(("getent passwd " + std::to_string(user)).c_str(), "r")) {
        char buffer[1024];
        while (std::fgets(buffer, sizeof buffer, out))
            line += buffer;
        ::pclose(out);
    }
    // name:password:uid:gid:gecos:home:shell
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t end; (end = line.find(':', start)) != std::string::npos; start = end + 1)
        fields.push_back(line.substr(start, end - start));
    return fields.size() >= 6 ? fields[5] : std::string();
}

} // namespace testing_support
