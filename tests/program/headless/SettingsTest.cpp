// The program started headless on a params.db that lacks something it reads: what it prints on
// its standard error, and the file it leaves.

#include "tests/program/ProgramSupport.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace program_test;

// A params.db with a column that the station reads renamed by the sqlite3 tool: the program,
// started headless, names the file, the table and the column on its standard error, as it names a
// missing table, and leaves the file byte for byte as it was. A few programs run at a time.
TEST(HeadlessStart, AColumnMissingFromTheSettingsIsNamedOnStandardErrorAndTheFileIsLeftAsItWas) {
    struct Run {
        const settings_test::TableColumn* c;
        settings_test::TemporaryFolder folder;
        std::string bytes;
        std::string expected;
        std::unique_ptr<Program> program;
    };
    constexpr std::size_t atATime = 5;
    UdpSocket destination;
    const std::uint16_t inputPort = nettest::stationPort();
    const auto& columns = settings_test::columnsTheStationReads;
    for (std::size_t first = 0; first < std::size(columns); first += atATime) {
        std::vector<std::unique_ptr<Run>> runs;
        for (std::size_t i = first; i < std::min(first + atATime, std::size(columns)); ++i) {
            auto run = std::make_unique<Run>();
            run->c = &columns[i];
            const std::string params = run->folder.file("params.db");
            settings_test::runSqliteTool(
                params,
                settings_test::allTables() + "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('',2,'MODE_CONFIG');\n" +
                    "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('127.0.0.1'," + std::to_string(inputPort) +
                    ",'UDP_CONFIG');\n" + "REPLACE INTO misc (NAME,VALUE) VALUES ('AUTO_CONNECT',1);\n" +
                    "INSERT INTO users (USERIP,UDPPORT,ACTIVE,NAME,DST) VALUES ('127.0.0.1'," +
                    std::to_string(destination.port()) + ",1,'local',0);\n" + "ALTER TABLE [" + columns[i].table +
                    "] RENAME COLUMN [" + columns[i].column + "] TO [" + columns[i].column + "_OLD];\n");
            run->bytes = fileContent(params);
            run->expected = "Configuration file <" + params + "> not usable: table " + columns[i].table +
                            " has no column " + columns[i].column + ". The station keeps its current settings.\n";
            run->program = std::make_unique<Program>(run->folder);
            run->program->start("", run->folder.file("stderr"));
            runs.push_back(std::move(run));
        }
        const auto told = [](const std::unique_ptr<Run>& run) {
            return fileContent(run->folder.file("stderr")).find(run->expected) != std::string::npos;
        };
        waitUntil([&] { return std::ranges::all_of(runs, told); });
        for (const auto& run : runs)
            EXPECT_TRUE(told(run)) << run->c->table << "." << run->c->column << ": "
                                   << fileContent(run->folder.file("stderr"));
        for (const auto& run : runs) {
            EXPECT_EQ(run->program->stopWith(SIGINT, readyWithinMs), 0) << run->c->table << "." << run->c->column;
            EXPECT_EQ(fileContent(run->folder.file("params.db")), run->bytes) << run->c->table << "." << run->c->column;
        }
    }
}

} // namespace
