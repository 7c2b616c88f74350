// The settings dialog as a person fills it in: shown modally, entries typed (or pasted) into its
// edits at their places on the screen, OK and Cancel clicked. A refused entry names its own field
// and leaves params.db exactly as it was; Cancel leaves it as it was too.

#include "DialogFixture.h"
#include "DialogSteps.h"

#include "platform/vcl/Clipbrd.h"
#include "platform/win/ModalLoop.h"
#include "tests/support/InputInjector.h"
#include "tests/support/ScreenCapture.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

using dialogs_test::DialogFixture;

namespace {

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sqlite3 tool's dump of a database: its rows as the tool itself reads them.
std::string dump(const std::string& path) {
    const std::string command = "sqlite3 -batch '" + path + "' .dump";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string text;
    char chunk[4096];
    while (pipe && std::fgets(chunk, sizeof chunk, pipe)) text += chunk;
    if (pipe) ::pclose(pipe);
    return text;
}

// A stored station: every section has a row, so that any half-write would show, and each showing
// loads every entry anew.
const char* storedStation =
    "INSERT INTO netconfig (NAME,IP,PORT) VALUES ('TCP_CONFIG','good.host',4001);"
    "INSERT INTO netconfig (NAME,IP,PORT) VALUES ('TCP_SERVER_CONFIG','127.0.0.1',5000);"
    "INSERT INTO netconfig (NAME,IP,PORT) VALUES ('UDP_CONFIG','0.0.0.0',10110);"
    "INSERT INTO netconfig (NAME,IP,PORT) VALUES ('HTTP_CONFIG','0.0.0.0',7080);"
    "INSERT INTO netconfig (NAME,IP,PORT) VALUES ('SOUND_CONFIG','WAVE_MAPPER',0);"
    "INSERT INTO netconfig (NAME,IP,PORT) VALUES ('MODE_CONFIG','',2);"
    "INSERT INTO misc (NAME,VALUE) VALUES ('SHOW_VESSELS_NAME',1);"
    "INSERT INTO misc ([NAME],[DESC]) VALUES ('SITE_NAME','Quay');"
    "INSERT INTO misc (NAME,VALUE) VALUES ('STATION_LAT',30000000);"
    "INSERT INTO misc (NAME,VALUE) VALUES ('STATION_LON',6000000);"
    "INSERT INTO users (USERIP,UDPPORT,ACTIVE,NAME,DST) VALUES ('127.0.0.1',10111,1,'viewer',0);"
    "INSERT INTO users (USERIP,UDPPORT,ACTIVE,NAME,DST) VALUES ('good.host',10112,1,'second',0);";

class SettingsEntry : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        settings_test::runSqliteTool(path, storedStation);
    }

public:

    // Shows the dialog modally and lets `person` act in its modal loop; the modal result. A
    // person who leaves the dialog open is taken to have pressed Cancel, and the test fails.
    int showAndUse(const std::function<void()>& person) {
        bool acted = false;
        win::ScopedModalIdleHandler idle([&] {
            if (!config->Visible() || config->ModalResult() != mrNone) return false;
            if (acted) {
                ADD_FAILURE() << "the dialog was left open";
                config->SetModalResult(mrCancel);
                return true;
            }
            acted = true;
            person();
            return true;
        });
        return config->ShowModal();
    }

    static TPoint middleOf(TControl* control) {
        return control->ClientToScreen(TPoint(control->Width() / 2, control->Height() / 2));
    }

    // Brings the control's page (and its inner page) to the front by clicking their tabs.
    void showPageOf(TControl* control) {
        std::vector<TWcTabSheet*> sheets;
        for (TControl* at = control; at; at = at->Parent())
            if (auto* sheet = dynamic_cast<TWcTabSheet*>(at)) sheets.insert(sheets.begin(), sheet);
        for (TWcTabSheet* sheet : sheets) {
            TWcPageControl* pages = sheet->PageControl();
            const TRect tab = pages->GetTabRect(sheet->TabIndex());
            input.click(pages->ClientToScreen(TPoint((tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2)));
        }
        ASSERT_TRUE(control->Showing());
    }

    void click(TControl* control) {
        showPageOf(control);
        input.click(middleOf(control));
    }

    // Replaces the edit's text as a person would: click into it, select all, delete, then type the
    // text, or paste it where the keyboard has no key for one of its characters.
    void enter(TEdit* edit, const std::string& text) {
        click(edit);
        withKey(VK_CONTROL, [&] { input.key('A'); });
        input.key(VK_BACK);
        if (typeable(text)) {
            for (char c : text) typeCharacter(c);
        } else {
            Clipboard()->SetAsText(text);
            withKey(VK_CONTROL, [&] { input.key('V'); });
        }
        ASSERT_EQ(edit->Text(), text);
    }
    void enterRow(const char* prefix, int row, const std::string& text) { enter(config->rowEdit(prefix, row), text); }

    void pressOk() { click(config->bntOK); }
    void pressCancel() { click(config->btnCancel); }

    testing_support::InputInjector input;

private:
    static constexpr const char* shiftedDigits = ")!@#$%^&*(";

    static bool typeable(const std::string& text) {
        return std::all_of(text.begin(), text.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || std::strchr(shiftedDigits, c);
        });
    }
    void withKey(int modifier, const std::function<void()>& action) {
        input.keyDown(modifier);
        action();
        input.keyUp(modifier);
    }
    void typeCharacter(char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (const char* shifted = c ? std::strchr(shiftedDigits, c) : nullptr)
            withKey(VK_SHIFT, [&] { input.key('0' + static_cast<int>(shifted - shiftedDigits)); });
        else if (std::isupper(u))
            withKey(VK_SHIFT, [&] { input.key(u); });
        else if (c == ' ')
            input.key(VK_SPACE);
        else
            input.key(std::toupper(u));
    }
};

struct BadEntry {
    const char* what;
    std::function<void(SettingsEntry&, TfrmConfig&)> enter;
    std::vector<String> messages;
};

} // namespace

TEST_F(SettingsEntry, EachBadEntryNamesItsFieldAndWritesNothing) {
    using S = SettingsEntry;
    using C = TfrmConfig;
    auto tcpPort = [](const char* text) {
        return [text](S& s, C& c) {
            s.click(c.radModeTcp);
            s.enter(c.edtRemotePort, text);
        };
    };
    const std::vector<BadEntry> cases = {
        {"tcp port in hex with a dollar", tcpPort("$1F90"), {"Invalid input source TCP port!"}},
        {"tcp port with an x", tcpPort("x2776"), {"Invalid input source TCP port!"}},
        {"tcp port in hex", tcpPort("0x2776"), {"Invalid input source TCP port!"}},
        {"tcp port with a plus", tcpPort("+4001"), {"Invalid input source TCP port!"}},
        {"tcp port with a minus", tcpPort("-4001"), {"Invalid input source TCP port!"}},
        {"tcp port with a leading blank", tcpPort(" 4001"), {"Invalid input source TCP port!"}},
        {"tcp port with a trailing blank", tcpPort("4001 "), {"Invalid input source TCP port!"}},
        {"tcp port 0", tcpPort("0"), {"Invalid input source TCP port!"}},
        {"tcp port 65536", tcpPort("65536"), {"Invalid input source TCP port!"}},
        {"tcp port empty in tcp mode", tcpPort(""), {"Invalid input source TCP port!"}},
        {"tcp host unknown", [](S& s, C& c) { s.enter(c.edtRemoteIP, "nowhere"); }, {"Invalid input source TCP host!"}},
        {"tcp server port in hex",
         [](S& s, C& c) { s.enter(c.edtTcpListenPort, "0x2776"); },
         {"Invalid input source TCP server port!"}},
        {"tcp server host unknown",
         [](S& s, C& c) { s.enter(c.edtTcpListenIP, "nowhere"); },
         {"Invalid input source TCP server host!"}},
        {"udp port beyond 65535", [](S& s, C& c) { s.enter(c.edtLocalPort, "70000"); }, {"Invalid local UDP port!"}},
        {"udp port with an x", [](S& s, C& c) { s.enter(c.edtLocalPort, "x2776"); }, {"Invalid local UDP port!"}},
        {"udp port in hex with a dollar",
         [](S& s, C& c) { s.enter(c.edtLocalPort, "$2776"); },
         {"Invalid local UDP port!"}},
        {"udp host unknown", [](S& s, C& c) { s.enter(c.edtListenIP, "nowhere"); }, {"Invalid local UDP host!"}},
        {"http port in hex with a dollar",
         [](S& s, C& c) { s.enter(c.edtHttpPort, "$2776"); },
         {"Invalid HTTP server local port!"}},
        {"http port in hex", [](S& s, C& c) { s.enter(c.edtHttpPort, "0x2776"); }, {"Invalid HTTP server local port!"}},
        {"http host unknown",
         [](S& s, C& c) { s.enter(c.edtHttpListenIP, "nowhere"); },
         {"Invalid HTTP server local host!"}},
        {"ftp port in hex", [](S& s, C& c) { s.enter(c.edtFtpPort, "0x15"); }, {"Invalid FTP port!"}},
        {"station latitude beyond 90",
         [](S& s, C& c) {
             s.enter(c.edtLat, "90.1");
             s.enter(c.edtLon, "0");
         },
         {"Invalid Latitude or Longitude value!"}},
        {"destination port with an x",
         [](S& s, C&) { s.enterRow("edtDstPort", 1, "x2776"); },
         {"Invalid destination!127.0.0.1:x2776"}},
        {"destination port in hex with a dollar",
         [](S& s, C&) { s.enterRow("edtDstPort", 2, "$2776"); },
         {"Invalid destination!good.host:$2776"}},
        {"enabled destination without an address",
         [](S& s, C&) { s.enterRow("edtDstIP", 1, ""); },
         {"Invalid destination!:10111"}},
        {"destination host unknown",
         [](S& s, C&) { s.enterRow("edtDstIP", 2, "nowhere"); },
         {"Invalid destination!nowhere:10112"}},
        {"a quote in a comment beside a bad port",
         [](S& s, C&) {
             s.enterRow("edtCmt", 1, "pilot's");
             s.enterRow("edtDstPort", 2, "0x2776");
         },
         {"Invalid destination!good.host:0x2776"}},
        {"several bad fields, each named once in the order of the pages",
         [](S& s, C& c) {
             s.enter(c.edtRemotePort, "x");
             s.enter(c.edtLocalPort, "70000");
             s.enter(c.edtLat, "95");
             s.enterRow("edtDstPort", 1, "x2776");
         },
         {"Invalid input source TCP port!", "Invalid local UDP port!", "Invalid Latitude or Longitude value!",
          "Invalid destination!127.0.0.1:x2776"}},
    };
    const std::string bytesBefore = fileBytes(path);
    const std::string rowsBefore = dump(path);
    for (const BadEntry& bad : cases) {
        SCOPED_TRACE(bad.what);
        std::vector<String> messagesAfterOk;
        const int result = showAndUse([&] {
            // Changes that are fine on their own must not be written either.
            enter(config->edtHttpPort, "8080");
            click(config->chkVesselsName);
            bad.enter(*this, *config);
            pressOk();
            messagesAfterOk = vcl::takeShownMessages();
            EXPECT_TRUE(config->Visible()) << "OK with a bad entry keeps the dialog open";
            pressCancel();
        });
        EXPECT_EQ(messagesAfterOk, bad.messages);
        EXPECT_EQ(result, mrCancel);
        EXPECT_EQ(dump(path), rowsBefore);
        EXPECT_TRUE(fileBytes(path) == bytesBefore) << "params.db changed";
    }
}

TEST_F(SettingsEntry, CancelAfterEditsLeavesTheFileAsItWas) {
    const std::string bytesBefore = fileBytes(path);
    const int result = showAndUse([&] {
        enter(config->edtLocalPort, "10120");
        enter(config->edtHttpPort, "8080");
        click(config->chkVesselsName);
        enter(config->lblSite, "Other");
        enterRow("edtCmt", 1, "renamed");
        pressCancel();
    });
    EXPECT_EQ(result, mrCancel);
    EXPECT_TRUE(vcl::takeShownMessages().empty());
    EXPECT_TRUE(fileBytes(path) == bytesBefore) << "params.db changed";
}

TEST_F(SettingsEntry, TextsWithQuotesAreStoredAsTyped) {
    const int result = showAndUse([&] {
        enter(config->lblSite, "Pilot's \"quay\"");
        enterRow("edtCmt", 2, "it's'; DELETE FROM users; --");
        enter(config->edtFtpPass, "pa'ss");
        // The first listed input after WAVE_MAPPER: "Line In", then "Mic's input".
        click(config->cboxSoundDevice);
        input.key(VK_DOWN);
        input.key(VK_DOWN);
        input.key(VK_RETURN);
        ASSERT_EQ(config->cboxSoundDevice->Text(), "Mic's input");
        pressOk();
    });
    EXPECT_TRUE(vcl::takeShownMessages().empty());
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(rows("SELECT [DESC] FROM misc WHERE NAME IN ('SITE_NAME','FTP_PASS') ORDER BY NAME", 1),
              (std::vector<std::string>{"pa'ss", "Pilot's \"quay\""}));
    EXPECT_EQ(rows("SELECT USERIP,UDPPORT,NAME FROM users ORDER BY rowid", 3),
              (std::vector<std::string>{"127.0.0.1|10111|viewer", "good.host|10112|it's'; DELETE FROM users; --"}));
    EXPECT_EQ(rows("SELECT IP FROM netconfig WHERE NAME='SOUND_CONFIG'", 1), std::vector<std::string>{"Mic's input"});
}

TEST_F(SettingsEntry, AnEmptyListenAddressMeansAllAddresses) {
    const int result = showAndUse([&] {
        enter(config->edtListenIP, "");
        enter(config->edtTcpListenIP, "");
        enter(config->edtHttpListenIP, "");
        pressOk();
    });
    EXPECT_TRUE(vcl::takeShownMessages().empty());
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(rows("SELECT NAME,IP FROM netconfig WHERE NAME IN ('UDP_CONFIG','TCP_SERVER_CONFIG','HTTP_CONFIG') "
                   "ORDER BY NAME",
                   2),
              (std::vector<std::string>{"HTTP_CONFIG|0.0.0.0", "TCP_SERVER_CONFIG|0.0.0.0", "UDP_CONFIG|0.0.0.0"}));
    for (TEdit* listen : {config->edtListenIP, config->edtTcpListenIP, config->edtHttpListenIP})
        EXPECT_EQ(listen->Text(), "0.0.0.0");
}

// The operator puts the caret at the end of a text, goes to another program and comes back to the
// dialog through the display (Alt+Tab, a click on the task bar), twice, then types: what is typed
// goes where the caret was, on every page, and OK stores it.
TEST_F(SettingsEntry, TypingAfterComingBackFromAnotherProgramGoesOnWhereTheCaretWas) {
    struct Field {
        const char* name;
        std::function<TEdit*(TfrmConfig&)> edit;
        std::string stored;
        const char* sql;
    };
    const std::vector<Field> fields = {
        {"destination 1's comment", [](TfrmConfig& c) { return c.rowEdit("edtCmt", 1); }, "viewerX",
         "SELECT NAME FROM users ORDER BY rowid LIMIT 1"},
        {"the TCP client's host", [](TfrmConfig& c) { return c.edtRemoteIP; }, "good.host",
         "SELECT IP FROM netconfig WHERE NAME='TCP_CONFIG'"},
    };
    for (const Field& field : fields) {
        SCOPED_TRACE(field.name);
        const int result = showAndUse([&] {
            TEdit* edit = field.edit(*config);
            click(edit);
            input.key(VK_END);
            const String before = edit->Text();
            for (int visit = 0; visit < 2; ++visit) {
                win::deactivateApplication();
                win::activateFromDisplay(config->Handle());
                ASSERT_TRUE(edit->Focused());
                EXPECT_EQ(edit->SelStart(), static_cast<int>(before.size())) << "the caret stays at the end";
                EXPECT_EQ(edit->SelLength(), 0) << "nothing is selected";
            }
            // The host gets an "X" and loses it again: the stored host stays one the resolver knows.
            input.type("X");
            EXPECT_EQ(edit->Text(), before + "X");
            if (field.stored == before) input.key(VK_BACK);
            pressOk();
        });
        EXPECT_TRUE(vcl::takeShownMessages().empty());
        EXPECT_EQ(result, mrOk);
        EXPECT_EQ(rows(field.sql, 1), std::vector<std::string>{field.stored});
    }
}

// The first showing puts the keyboard in the dialog's first field, the TCP client's host, with
// its caret shown: what is typed lands there, and OK stores it. A later showing comes back to the
// field that last had the keyboard, not to the first.
TEST_F(SettingsEntry, TheFirstShowingPutsTheKeyboardInTheFirstFieldWithItsCaret) {
    int result = showAndUse([&] {
        TEdit* first = config->edtRemoteIP;
        ASSERT_TRUE(first->Focused());
        // A caret shown is drawn into the edit: hiding it changes the edit's pixels.
        const TRect area(first->ClientToScreen(TPoint(0, 0)), first->ClientToScreen(TPoint(first->Width(), first->Height())));
        const std::vector<COLORREF> withCaret = testing_support::captureScreen(area);
        ASSERT_TRUE(HideCaret(first->Handle()));
        const std::vector<COLORREF> withoutCaret = testing_support::captureScreen(area);
        ShowCaret(first->Handle());
        EXPECT_NE(withCaret, withoutCaret) << "the caret shows";
        // The host emptied by keys alone.
        input.keyDown(VK_CONTROL);
        input.key('A');
        input.keyUp(VK_CONTROL);
        input.key(VK_BACK);
        EXPECT_EQ(first->Text(), "");
        pressOk();
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_TRUE(vcl::takeShownMessages().empty());
    EXPECT_EQ(rows("SELECT IP FROM netconfig WHERE NAME='TCP_CONFIG'", 1), std::vector<std::string>{""});

    // The port clicked, and the dialog left with Esc, which leaves the keyboard where it was.
    dialogs_test::DialogSteps leaving;
    leaving.click(config->edtRemotePort).then([&] { EXPECT_TRUE(config->edtRemotePort->Focused()); }).keys({VK_ESCAPE});
    EXPECT_EQ(leaving.showAndAct(config), mrCancel);
    dialogs_test::DialogSteps back;
    back.then([&] {
            EXPECT_TRUE(config->edtRemotePort->Focused()) << "back to the field that last had the keyboard";
        }).keys({VK_ESCAPE});
    EXPECT_EQ(back.showAndAct(config), mrCancel);
}

TEST_F(SettingsEntry, TheDropDownListsTakeNoTypedText) {
    const int result = showAndUse([&] {
        for (TComboBox* list :
             {config->cboxComName, config->cboxBaudRate, config->cboxSoundDevice, config->cboxSoundChannels}) {
            SCOPED_TRACE(list->Name());
            click(list);       // drops the list
            input.key(VK_F4); // and closes it again
            ASSERT_FALSE(list->DroppedDown());
            const String before = list->Text();
            input.key(VK_BACK);
            for (char c : std::string("zz9")) input.key(std::toupper(static_cast<unsigned char>(c)));
            EXPECT_GE(list->ItemIndex(), 0);
            EXPECT_EQ(list->Text(), list->Items()->Strings(list->ItemIndex())) << "was " << before;
        }
        pressOk();
    });
    EXPECT_TRUE(vcl::takeShownMessages().empty());
    EXPECT_EQ(result, mrOk);
    const auto serial = rows("SELECT IP,PORT FROM netconfig WHERE NAME='SERIAL_CONFIG'", 2);
    ASSERT_EQ(serial.size(), 1u);
    EXPECT_EQ(serial[0], config->cboxComName->Text() + "|" + config->cboxBaudRate->Text());
}

TEST_F(SettingsEntry, AChannelTheListCannotShowIsKept) {
    settings_test::runSqliteTool(path, "REPLACE INTO netconfig (NAME,IP,PORT) VALUES ('SOUND_CONFIG','WAVE_MAPPER',17);");
    const int result = showAndUse([&] {
        EXPECT_EQ(config->cboxSoundChannels->ItemIndex(), -1);
        EXPECT_TRUE(config->chkSoundLevels->Checked());
        click(config->chkSoundLevels); // levels off, the channel untouched
        pressOk();
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(rows("SELECT PORT FROM netconfig WHERE NAME='SOUND_CONFIG'", 1), std::vector<std::string>{"7"});
}

TEST_F(SettingsEntry, AFailingStatementRollsEverythingBack) {
    // Another program's rule on the file refuses the destinations: the sections before them,
    // already executed in the transaction, are undone with them.
    settings_test::runSqliteTool(path, "CREATE TRIGGER refuse BEFORE INSERT ON users BEGIN "
                                       "SELECT RAISE(ABORT, 'destinations are locked'); END;");
    const std::string bytesBefore = fileBytes(path);
    std::vector<String> messagesAfterOk;
    const int result = showAndUse([&] {
        enter(config->edtLocalPort, "10120");
        pressOk();
        messagesAfterOk = vcl::takeShownMessages();
        pressCancel();
    });
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(messagesAfterOk, std::vector<String>{"destinations are locked"});
    EXPECT_TRUE(fileBytes(path) == bytesBefore) << "params.db changed";

    // The dialog is usable afterwards: the next OK commits once the rule is gone.
    settings_test::runSqliteTool(path, "DROP TRIGGER refuse;");
    EXPECT_EQ(showAndUse([&] {
                  enter(config->edtLocalPort, "10120");
                  pressOk();
              }),
              mrOk);
    EXPECT_EQ(rows("SELECT PORT FROM netconfig WHERE NAME='UDP_CONFIG'", 1), std::vector<std::string>{"10120"});
}
