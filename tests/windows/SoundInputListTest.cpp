// The settings dialog's sound input list, from the machine's capture devices: each device it
// offers is one that the station then finds when the settings are loaded.

#include "DialogFixture.h"

#include "core/main.h"

namespace {

class SoundInputList : public testing_support::DesktopFixture {
protected:
    settings_test::TemporaryFolder folder;
    std::string path = folder.file("params.db");
};

TEST_F(SoundInputList, OffersTheDefaultThenEachCaptureDeviceTheStationFinds) {
    settings_test::runSqliteTool(path, settings_test::allTables());
    TfrmConfig* dialog = NewObject<TfrmConfig>(nullptr, path);
    std::vector<String> offered;
    for (int i = 0; i < dialog->cboxSoundDevice->Items()->Count(); ++i)
        offered.push_back(dialog->cboxSoundDevice->Items()->Strings(i));
    dialog->Free();
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ(offered.front(), "WAVE_MAPPER");

    TfrmMain station(folder.path());
    const std::vector<String> devices = station.waveInputDeviceNames();
    for (std::size_t item = 1; item < offered.size(); ++item) {
        SCOPED_TRACE(offered[item]);
        EXPECT_LE(offered[item].size(), 31u);
        settings_test::runSqliteTool(path, "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('',5,'MODE_CONFIG');"
                                           "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('" +
                                               offered[item] + "',0,'SOUND_CONFIG');");
        station.loadSettings();
        // The station opens the device by its number in the same enumeration.
        ASSERT_LT(station.port, devices.size()) << "the station finds the offered device";
        EXPECT_EQ(devices[station.port], offered[item]);
    }
}

} // namespace
