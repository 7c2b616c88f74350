#pragma once
// A settings dialog over a params.db in a temporary folder, with a resolver that knows only a few
// names, so that no test reaches the network.

#include "tests/core/settings/TestFiles.h"
#include "tests/support/DesktopFixture.h"

#include "core/database.h"
#include "platform/vcl/Dialogs.h"
#include "windows/configuration.h"
#include "windows/filter.h"

#include <set>
#include <string>
#include <vector>

namespace dialogs_test {

class DialogFixture : public testing_support::DesktopFixture {
protected:
    void SetUp() override {
        settings_test::runSqliteTool(path, settings_test::allTables());
        // The dialogs reach each other through their form variables, as the program leaves them.
        frmConfig = config = NewObject<TfrmConfig>(Application, path, testEnvironment());
        frmFilter = filter = NewObject<TfrmFilter>(Application);
        vcl::takeShownMessages();
    }
    static TfrmConfig::Environment testEnvironment() {
        TfrmConfig::Environment environment;
        environment.resolveHost = [](const String& host) {
            static const std::set<String> known = {"", "0.0.0.0", "127.0.0.1", "good.host", "192.168.1.20"};
            return known.count(host) != 0;
        };
        environment.soundInputNames = [] { return std::vector<String>{"Line In", "Mic's input"}; };
        return environment;
    }
    void TearDown() override {
        filter->Free();
        config->Free();
        DesktopFixture::TearDown();
    }

    // A valid state: the TCP client mode with a known host; the HTTP edits keep their defaults.
    void fillValidInput() {
        config->edtRemoteIP->SetTextProperty("good.host");
        config->edtRemotePort->SetTextProperty("4001");
    }

    void setRow(int row, const String& ip, const String& port, const String& comment) {
        config->rowEdit("edtDstIP", row)->SetTextProperty(ip);
        config->rowEdit("edtDstPort", row)->SetTextProperty(port);
        config->rowEdit("edtCmt", row)->SetTextProperty(comment);
    }

    // Every row of a SELECT of `columns` columns, the columns joined by "|".
    std::vector<std::string> rows(const std::string& sql, int columns) {
        Database database(path, nullptr);
        Query query(database);
        std::vector<std::string> result;
        if (!query.get_result(sql)) return result;
        while (query.next_row()) {
            std::string line;
            for (int column = 0; column < columns; ++column) {
                if (column > 0) line += "|";
                line += query.get_text_at(column);
            }
            result.push_back(line);
        }
        query.close_result();
        return result;
    }

    settings_test::TemporaryFolder folder;
    std::string path = folder.file("params.db");
    TfrmConfig* config = nullptr;
    TfrmFilter* filter = nullptr;
};

} // namespace dialogs_test
