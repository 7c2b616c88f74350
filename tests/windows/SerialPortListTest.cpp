// The settings dialog's COM port list: the serial devices the machine has, read from a device
// folder the test makes, and a stored device that the list does not offer (a receiver unplugged
// for the moment, a pseudo-terminal) shown, chosen and saved unchanged; and its device lists read
// again at each showing.

#include "DialogFixture.h"
#include "DialogSteps.h"

#include "platform/rtl/Registry.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using dialogs_test::DialogSteps;

class SerialPortList : public dialogs_test::DialogFixture {
protected:
    // A machine with a UART at ttyS0 (ttyS1 without one), a USB receiver with its stable name, an
    // ACM modem and a stable name whose receiver is unplugged.
    void SetUp() override {
        std::filesystem::create_directories(dev + "serial/by-id");
        for (const char* name : {"ttyS0", "ttyS1", "ttyUSB0", "ttyACM0", "tty1", "null"}) std::ofstream(dev + name);
        for (const auto& [name, type] : {std::pair{"ttyS0", "4"}, std::pair{"ttyS1", "0"}}) {
            std::filesystem::create_directories(machine.file(std::string("sys/class/tty/") + name));
            std::ofstream(machine.file(std::string("sys/class/tty/") + name + "/type")) << type << "\n";
        }
        std::filesystem::create_symlink("../../ttyUSB0", dev + "serial/by-id/usb-Maker_Receiver-if00");
        std::filesystem::create_symlink("../../ttyUSB5", dev + "serial/by-id/usb-Maker_Unplugged-if00");
        SetRegistryDeviceRoot(dev);
        DialogFixture::SetUp();
    }
    void TearDown() override {
        DialogFixture::TearDown();
        SetRegistryDeviceRoot("");
    }

    // SERIAL_CONFIG as `port` at 4800 baud, and the sound levels shown.
    void storeSerial(const std::string& port) {
        settings_test::runSqliteTool(
            path, "REPLACE INTO netconfig (NAME,IP,PORT) VALUES ('TCP_CONFIG','good.host',4001);"
                  "REPLACE INTO netconfig (NAME,IP,PORT) VALUES ('SOUND_CONFIG','WAVE_MAPPER',10);"
                  "REPLACE INTO netconfig (NAME,IP,PORT) VALUES ('SERIAL_CONFIG','" + port + "',4800);");
    }
    // What the sqlite3 tool reads from params.db for `sql`, one line per row.
    std::string sqliteTool(const std::string& sql) const {
        std::string text;
        if (FILE* pipe = ::popen(("sqlite3 -batch '" + path + "' \"" + sql + "\"").c_str(), "r")) {
            char chunk[512];
            while (std::fgets(chunk, sizeof chunk, pipe)) text += chunk;
            ::pclose(pipe);
        }
        return text;
    }
    std::vector<String> listed() const { return config->cboxComName->Items()->ToVector(); }

    settings_test::TemporaryFolder machine;
    const std::string dev = machine.file("dev") + "/";
};

TEST_F(SerialPortList, OffersTheSerialDevicesFoundAndTheirStableNames) {
    storeSerial(dev + "ttyUSB0");
    DialogSteps looks;
    looks.then([this] {
        EXPECT_EQ(listed(), (std::vector<String>{dev + "serial/by-id/usb-Maker_Receiver-if00", dev + "ttyACM0",
                                                 dev + "ttyS0", dev + "ttyUSB0"}));
        EXPECT_EQ(config->cboxComName->Text(), dev + "ttyUSB0");
    });
    looks.click(config->btnCancel);
    EXPECT_EQ(looks.showAndAct(config), mrCancel);
}

TEST_F(SerialPortList, AStoredDeviceThatIsNotListedIsShownChosenAndSavedUnchanged) {
    const std::string unplugged = dev + "ttyUSB3";
    for (const std::string& stored : {std::string("/dev/pts/7"), unplugged,
                                      dev + "serial/by-id/usb-Maker_Unplugged-if00",
                                      dev + "serial/by-id/usb-Maker_Receiver-if00"}) {
        SCOPED_TRACE(stored);
        storeSerial(stored);
        DialogSteps operatorAtTheDialog;
        operatorAtTheDialog.then([&] {
            EXPECT_EQ(config->cboxComName->Text(), stored) << "the stored device is shown";
            EXPECT_TRUE(config->chkSoundLevels->Checked());
        });
        // An unrelated box unticked, then OK.
        operatorAtTheDialog.click(config->chkSoundLevels).then([&] {
            ASSERT_FALSE(config->chkSoundLevels->Checked());
        });
        operatorAtTheDialog.click(config->bntOK);
        EXPECT_EQ(operatorAtTheDialog.showAndAct(config), mrOk);
        EXPECT_TRUE(vcl::takeShownMessages().empty());
        EXPECT_EQ(sqliteTool("SELECT IP,PORT FROM netconfig WHERE NAME='SERIAL_CONFIG'"), stored + "|4800\n");
        EXPECT_EQ(sqliteTool("SELECT PORT FROM netconfig WHERE NAME='SOUND_CONFIG'"), "0\n") << "OK saved";
        // The list offers the stored device once, beside the devices found.
        EXPECT_EQ(listed().size(), stored.find("Receiver") != std::string::npos ? 4u : 5u);
    }
}

TEST_F(SerialPortList, TheOperatorMayPickAnotherAndTheUnlistedOneLeavesTheList) {
    storeSerial("/dev/pts/7");
    DialogSteps picksTheFirst;
    picksTheFirst.click(config->cboxComName).then([this] { ASSERT_TRUE(config->cboxComName->DroppedDown()); });
    picksTheFirst.keys({VK_HOME, VK_RETURN}).click(config->bntOK);
    EXPECT_EQ(picksTheFirst.showAndAct(config), mrOk);
    EXPECT_EQ(sqliteTool("SELECT IP FROM netconfig WHERE NAME='SERIAL_CONFIG'"),
              dev + "serial/by-id/usb-Maker_Receiver-if00\n");

    // Shown again, the list holds only the devices found.
    DialogSteps looks;
    looks.then([this] { EXPECT_EQ(listed().size(), 4u); }).click(config->btnCancel);
    EXPECT_EQ(looks.showAndAct(config), mrCancel);
}

// A receiver plugged in while the station runs is offered the next time the dialog opens; one
// unplugged is no longer offered.
TEST_F(SerialPortList, EachShowingOffersTheDevicesPluggedInSince) {
    storeSerial(dev + "ttyUSB0");
    DialogSteps looks;
    looks.then([this] { EXPECT_EQ(listed().size(), 4u); }).click(config->btnCancel);
    EXPECT_EQ(looks.showAndAct(config), mrCancel);

    std::ofstream(dev + "ttyUSB1");
    std::filesystem::create_symlink("../../ttyUSB1", dev + "serial/by-id/usb-Maker_Second_Receiver-if00");
    std::filesystem::remove(dev + "ttyACM0");
    DialogSteps looksAgain;
    looksAgain.then([this] {
        EXPECT_EQ(listed(), (std::vector<String>{dev + "serial/by-id/usb-Maker_Receiver-if00",
                                                 dev + "serial/by-id/usb-Maker_Second_Receiver-if00", dev + "ttyS0",
                                                 dev + "ttyUSB0", dev + "ttyUSB1"}));
    });
    looksAgain.click(config->cboxComName).keys({VK_END, VK_RETURN}).click(config->bntOK);
    EXPECT_EQ(looksAgain.showAndAct(config), mrOk);
    EXPECT_EQ(sqliteTool("SELECT IP FROM netconfig WHERE NAME='SERIAL_CONFIG'"), dev + "ttyUSB1\n");
}

// A sound card plugged in while the station runs is offered the next time the dialog opens, after
// the system's default input.
TEST_F(SerialPortList, EachShowingOffersTheSoundInputsPluggedInSince) {
    std::vector<String> inputs{"Line In"};
    TfrmConfig::Environment environment = testEnvironment();
    environment.soundInputNames = [&inputs] { return inputs; };
    auto* dialog = NewObject<TfrmConfig>(nullptr, path, environment);
    const auto offered = [dialog] { return dialog->cboxSoundDevice->Items()->ToVector(); };
    DialogSteps looks;
    looks.then([&] { EXPECT_EQ(offered(), (std::vector<String>{"WAVE_MAPPER", "Line In"})); }).click(dialog->btnCancel);
    EXPECT_EQ(looks.showAndAct(dialog), mrCancel);

    inputs.push_back("USB Audio Device");
    DialogSteps looksAgain;
    looksAgain.then([&] { EXPECT_EQ(offered(), (std::vector<String>{"WAVE_MAPPER", "Line In", "USB Audio Device"})); })
        .click(dialog->btnCancel);
    EXPECT_EQ(looksAgain.showAndAct(dialog), mrCancel);
    dialog->Free();
}

TEST_F(SerialPortList, NoStoredDeviceChoosesTheFirstListed) {
    DialogSteps looks;
    looks.then([this] {
        EXPECT_EQ(config->cboxComName->ItemIndex(), 0);
        EXPECT_EQ(listed().size(), 4u);
    });
    looks.click(config->btnCancel);
    EXPECT_EQ(looks.showAndAct(config), mrCancel);
}

} // namespace
