// Rows of params.db of any type and size, read by the station's settings load, by the
// forwarder's load of the destinations at Start and by the settings dialog's load. The input is a list of rows: a byte choosing the
// table (its value mod 3: users, misc, netconfig) and how often a users row is repeated (1, or 8
// to 4096 times, so that long destination lists are reached), then one value per column of the
// table, each a type byte followed by its data:
//   0 a 64-bit integer (8 bytes)     1 a small integer (1 signed byte)   2 a real (8 bytes)
//   3 a text (a length byte, then that many bytes)                       4 a blob (the same)
//   5 NULL                           6 a huge text or blob: a size in 4-byte units (2 bytes, up
//                                      to 256 kB) and the byte it repeats (odd sizes make a blob)
//   7 one of the station's key names (a byte choosing it)
// A row the table's constraints refuse (NULL where NOT NULL, a name given twice) is left out.
// Every message the loads show, and the destinations' report, must stay a few short lines.

#include "core/main.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/InputReader.h"
#include "platform/rtl/Clock.h"
#include "platform/vcl/Dialogs.h"
#include "windows/configuration.h"

#include <iterator>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

using fuzz::fault;
using fuzz::InputReader;

constexpr const char* keyNames[] = {
    "MODE_CONFIG",   "TCP_CONFIG",       "UDP_CONFIG",        "SERIAL_CONFIG",  "TCP_SERVER_CONFIG",
    "SOUND_CONFIG",  "HTTP_CONFIG",      "CLOSE_TO_TRAY",     "START_DOWN",     "AUTO_CONNECT",
    "SHOW_HINT",     "VDM_ONLY",         "CHANNEL_C",         "HTTP_ENABLED",   "HTTP_ONLY_LOCALHOST",
    "PURGE_SNAPSHOT", "USE_KMZ",         "EXPORT_KML",        "EXPORT_KML_INTERVAL", "SHOW_VESSELS_NAME",
    "STATION_LAT",   "STATION_LON",      "SITE_NAME",         "ENABLE_FTP",     "FTP_HOST",
    "FTP_PORT",      "FTP_USER",         "FTP_PASS",          "FTP_RDIR",       "WAVE_MAPPER",
};

struct Table {
    const char* insert;
    int columns;
};
constexpr Table tables[] = {
    {"INSERT INTO users VALUES (?,?,?,?,?,?,?,?,?,?)", 10},
    {"INSERT INTO misc VALUES (?,?,?)", 3},
    {"INSERT INTO netconfig VALUES (?,?,?)", 3},
};
// Rows and bytes of values written for one input at most, whatever the repeats ask for.
constexpr int rowLimit = 20000;
constexpr std::size_t byteLimit = 2 << 20;
// What a message to the operator may hold.
constexpr std::size_t messageLineLimit = 32;
constexpr std::size_t messageByteLimit = 8192;


// One value for a "?" of an insert, read from the input; bound to every repeat of its row. Gives
// the bytes of a text or blob.
std::size_t bindValue(sqlite3_stmt* statement, int index, InputReader& input) {
    switch (input.byte() % 8) {
    case 0: sqlite3_bind_int64(statement, index, input.number<std::int64_t>()); break;
    case 1: sqlite3_bind_int64(statement, index, input.number<std::int8_t>()); break;
    case 2: sqlite3_bind_double(statement, index, input.number<double>()); break;
    case 3: {
        const std::string text = input.bytes();
        sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return text.size();
    }
    case 4: {
        const std::string blob = input.bytes();
        sqlite3_bind_blob(statement, index, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
        return blob.size();
    }
    case 5: sqlite3_bind_null(statement, index); break;
    case 6: {
        const std::size_t units = input.number<std::uint16_t>();
        const std::string huge(units * 4, static_cast<char>(input.byte()));
        if (units % 2)
            sqlite3_bind_blob(statement, index, huge.data(), static_cast<int>(huge.size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_text(statement, index, huge.data(), static_cast<int>(huge.size()), SQLITE_TRANSIENT);
        return huge.size();
    }
    default: {
        const char* name = keyNames[input.byte() % std::size(keyNames)];
        sqlite3_bind_text(statement, index, name, -1, SQLITE_STATIC);
        break;
    }
    }
    return 8;
}


void checkMessage(const std::string& message) {
    std::size_t lines = 1;
    for (const char c : message)
        lines += c == '\n';
    if (lines > messageLineLimit || message.size() > messageByteLimit)
        fault("A message of " + std::to_string(lines) + " lines and " + std::to_string(message.size()) +
              " bytes:\n" + message.substr(0, 2000));
}

class ParamsStation {
public:
    ParamsStation() {
        fuzz::prepareWindowSystem();
        Main::Initialize();
        window_ = std::make_unique<TfrmMain>(folder_.withSeparator());
        // The first load makes the file with its three tables, as a new station does.
        window_->loadSettings();
        defaults_ = *window_;
        TfrmConfig::Environment machine;
        machine.resolveHost = [](const String&) { return true; };
        machine.soundInputNames = [] { return std::vector<String>{"Line In", "Microphone"}; };
        dialog_ = NewObject<TfrmConfig>(nullptr, window_->paramsPath, machine);
        if (sqlite3_open((folder_.withSeparator() + "params.db").c_str(), &writer_) != SQLITE_OK)
            fault("params.db cannot be opened");
        execute("PRAGMA synchronous=OFF");
        for (const Table& table : tables) {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(writer_, table.insert, -1, &statement, nullptr);
            inserts_.push_back(statement);
        }
    }
    ~ParamsStation() {
        for (sqlite3_stmt* statement : inserts_)
            sqlite3_finalize(statement);
        sqlite3_close(writer_);
        dialog_->Free();
        window_.reset();
        Main::Finalize();
    }
    ParamsStation(const ParamsStation&) = delete;
    ParamsStation& operator=(const ParamsStation&) = delete;

    void write(InputReader& input) {
        execute("BEGIN");
        execute("DELETE FROM users");
        execute("DELETE FROM misc");
        execute("DELETE FROM netconfig");
        int written = 0;
        std::size_t bytes = 0;
        while (!input.done()) {
            const std::uint8_t choice = input.byte();
            const std::size_t table = choice % 3;
            // Only the destinations are many; a name given twice is refused anyway.
            const int shift = (choice / 3) % 16;
            const int repeats = table != 0 || shift < 12 ? 1 : 1 << ((shift - 11) * 3);
            sqlite3_stmt* statement = inserts_[table];
            std::size_t rowBytes = 0;
            for (int column = 1; column <= tables[table].columns; ++column)
                rowBytes += bindValue(statement, column, input);
            for (int i = 0; i < repeats && written < rowLimit && bytes + rowBytes <= byteLimit; ++i, ++written) {
                bytes += rowBytes;
                sqlite3_step(statement); // a row the constraints refuse is left out
                sqlite3_reset(statement);
            }
            sqlite3_clear_bindings(statement);
        }
        execute("COMMIT");
    }

    void load() {
        static_cast<TStationSettings&>(*window_) = defaults_;
        window_->loadSettings();
        {
            std::lock_guard lock(window_->stationMutex);
            window_->forwarder->load();
            const auto& report = window_->forwarder->loadReport();
            if (report.size() > Quaymor::reportedRowLimit + 2)
                fault("A destination report of " + std::to_string(report.size()) + " lines");
            std::string joined;
            for (const std::string& line : report)
                joined += line + "\r\n";
            checkMessage(joined);
        }
        // The settings dialog reads the same rows when it is shown.
        dialog_->loadSettings();
        for (const String& message : vcl::takeShownMessages())
            checkMessage(message);
        fuzz::forgetShownMessages();
    }

private:
    void execute(const char* sql) {
        if (sqlite3_exec(writer_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fault(std::string(sql) + ": " + sqlite3_errmsg(writer_));
    }

    rtl::ScopedVirtualClock clock_;
    fuzz::ScratchFolder folder_{"params"};
    std::unique_ptr<TfrmMain> window_;
    TStationSettings defaults_;
    TfrmConfig* dialog_ = nullptr; // freed as the class library frees its windows
    sqlite3* writer_ = nullptr;
    std::vector<sqlite3_stmt*> inserts_;
};

ParamsStation* theStation = nullptr;

void closeTheStation() {
    delete theStation;
    theStation = nullptr;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    theStation = new ParamsStation;
    fuzz::closeAtExitAfterWarmUp(
        [] {
            const std::uint8_t warmUp[] = {2, 7, 0, 1, 2, 7, 0};
            LLVMFuzzerTestOneInput(warmUp, sizeof warmUp);
        },
        closeTheStation);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    InputReader input(data, size);
    theStation->write(input);
    theStation->load();
    return 0;
}
