#pragma once
// Temporary folders and the sqlite3 command-line tool, for tests on real settings files.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace settings_test {

// A fresh folder below the system's temporary folder, removed with its contents at the end.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() /
                ("quaymor-settings-" + std::to_string(random()) + "-" + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    std::string path() const { return path_.string() + "/"; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Runs `sql` on the database file `database` with the sqlite3 tool; the test fails if the tool does.
inline void runSqliteTool(const std::string& database, const std::string& sql) {
    const std::string script = database + ".sql";
    {
        std::ofstream out(script);
        out << sql << "\n";
    }
    const std::string command = "sqlite3 -batch -bail '" + database + "' < '" + script + "'";
    const int status = std::system(command.c_str());
    std::filesystem::remove(script);
    ASSERT_EQ(status, 0) << "sqlite3 failed on: " << sql;
}

// The three tables of params.db as a new file gets them.
inline const char* usersTable() {
    return "CREATE TABLE [users] ([USERIP] VARCHAR(200)  NOT NULL,[UDPPORT] INTEGER  NOT NULL,"
           "[LAT1] INTEGER DEFAULT '0' NOT NULL,[LON1] INTEGER DEFAULT '0' NOT NULL,"
           "[LAT2] INTEGER DEFAULT '0' NOT NULL,[LON2] INTEGER DEFAULT '0' NOT NULL,"
           "[MSG_FLAGS] INTEGER DEFAULT '33554431' NOT NULL,[ACTIVE] INTEGER DEFAULT '1' NOT NULL,"
           "[NAME] VARCHAR(100)  NULL,[DST] INTEGER DEFAULT '30' NOT NULL)";
}
inline const char* miscTable() {
    return "CREATE TABLE [misc] ([NAME] VARCHAR(20) UNIQUE NULL,[VALUE] INTEGER  NULL,"
           "[DESC] VARCHAR(200) NULL)";
}
inline const char* netconfigTable() {
    return "CREATE TABLE [netconfig] ([IP] VARCHAR(200)  NULL,[PORT] INTEGER  NOT NULL,"
           "[NAME] VARCHAR(20)  UNIQUE NOT NULL)";
}

inline std::string allTables() {
    return std::string(usersTable()) + ";\n" + miscTable() + ";\n" + netconfigTable() + ";\n";
}

// Each column that the station reads: the forwarder's of users, the settings' of misc and
// netconfig.
struct TableColumn {
    const char* table;
    const char* column;
};
inline constexpr TableColumn columnsTheStationReads[] = {
    {"users", "USERIP"}, {"users", "UDPPORT"},  {"users", "LAT1"},      {"users", "LON1"},
    {"users", "LAT2"},   {"users", "LON2"},     {"users", "MSG_FLAGS"}, {"users", "ACTIVE"},
    {"users", "DST"},    {"misc", "NAME"},      {"misc", "VALUE"},      {"misc", "DESC"},
    {"netconfig", "IP"}, {"netconfig", "PORT"}, {"netconfig", "NAME"},
};

} // namespace settings_test
