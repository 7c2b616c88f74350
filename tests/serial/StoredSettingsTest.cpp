/*
 * Saves a port's settings to an ini file and to the registry and loads them into a second port.
 * configure sets the values and expectConfigured checks them after the round trip, so the two
 * functions have to change together. The fixture gives each test its own folder, which holds the
 * ini file or the registry's data.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "serial/CPort.h"
#include "tests/support/TemporaryFolder.h"

namespace {

// A port with a non-default value in every stored group.
void configure(TCustomComPort& port) {
    // The test asks for these groups explicitly because a new port stores just the basic one.
    port.SetStoredProps({spBasic, spFlowControl, spBuffer, spTimeouts, spParity, spOthers});
    port.SetPort("/dev/ttyACM0");
    port.SetBaudRate(brCustom);
    port.SetCustomBaudRate(4000);
    port.SetDataBits(dbSeven);
    port.SetEventChar('$');
    port.Parity()->SetBits(prOdd);
    port.Parity()->SetCheck(true);
    port.Buffer()->SetInputSize(2048);
    port.Timeouts()->SetReadTotalConstant(250);
    port.FlowControl()->SetFlowControl(fcHardware);
    // Set after the preset and outside it, so its dotted key has to carry it; the preset still
    // reads as hardware.
    port.FlowControl()->SetControlDTR(dtrEnable);
    port.FlowControl()->SetXonChar(1);
}

// Takes the base class, as configure does, and reads through the getters, so it does not depend on
// where the settings were kept.
void expectConfigured(TCustomComPort& port) {
    EXPECT_EQ(port.Port(), "/dev/ttyACM0");
    EXPECT_EQ(port.BaudRate(), brCustom);
    EXPECT_EQ(port.CustomBaudRate(), 4000);
    EXPECT_EQ(port.DataBits(), dbSeven);
    EXPECT_EQ(port.EventChar(), '$');
    EXPECT_EQ(port.Parity()->Bits(), prOdd);
    EXPECT_TRUE(port.Parity()->Check());
    EXPECT_EQ(port.Buffer()->InputSize(), 2048);
    EXPECT_EQ(port.Timeouts()->ReadTotalConstant(), 250);
    EXPECT_EQ(port.FlowControl()->FlowControl(), fcHardware);
    EXPECT_EQ(port.FlowControl()->ControlDTR(), dtrEnable);
    EXPECT_EQ(port.FlowControl()->XonChar(), 1);
}

class StoredSettings : public ::testing::Test {
protected:
    void SetUp() override {
        folder = testing_support::makeTemporaryFolder("quaymor-serial");
        // A fatal failure in SetUp keeps the test body from running without a folder.
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    String folder;
};

TEST_F(StoredSettings, IniFileRoundTripInTheComponentsSection) {
    const String fileName = folder + "/settings.ini";
    {
        TComPort port(nullptr);
        // The component's name serves as the section name in the ini file.
        port.SetName("ComPort1");
        configure(port);
        TIniFile ini(fileName);
        port.SaveSettingsToIni(&ini);
        EXPECT_EQ(ini.ReadString("ComPort1", "BaudRate", ""), "Custom");
        // Character 1 lies below '!', so it is written as # and its number.
        EXPECT_EQ(ini.ReadString("ComPort1", "FlowControl.XonChar", ""), "#1");
        EXPECT_EQ(ini.ReadInteger("ComPort1", "Buffer.InputSize", 0), 2048);
    }
    TComPort loaded(nullptr);
    // The name has to match the one used for saving, or the load would look in another section.
    loaded.SetName("ComPort1");
    loaded.SetStoredProps({spBasic, spFlowControl, spBuffer, spTimeouts, spParity, spOthers});
    // The first TIniFile is gone by now, so the values have to come from the file and not from its
    // memory.
    TIniFile ini(fileName);
    loaded.LoadSettingsFromIni(&ini);
    expectConfigured(loaded);
}

TEST_F(StoredSettings, IniKeyThatIsMissingKeepsTheCurrentValue) {
    const String fileName = folder + "/settings.ini";
    TIniFile ini(fileName);
    // The one flow control key in the file. XonXoffIn must follow it, while the DSR flow set on
    // the port below has no key and stays on.
    ini.WriteString("ComPort1", "FlowControl.XonXoffIn", "Yes");
    TComPort port(nullptr);
    port.SetName("ComPort1");
    port.SetStoredProps({spFlowControl});
    port.FlowControl()->SetOutDSRFlow(true);
    port.LoadSettingsFromIni(&ini);
    EXPECT_TRUE(port.FlowControl()->OutDSRFlow());
    EXPECT_TRUE(port.FlowControl()->XonXoffIn());
}

TEST_F(StoredSettings, RegistryKeyRoundTripAndMissingNumbersRaise) {
    // Points the registry at the test's folder, so the keys are kept there and go away with it.
    setenv("QUAYMOR_REGISTRY_DIR", folder.c_str(), 1);
    {
        TComPort port(nullptr);
        configure(port);
        TRegistry registry;
        // true lets OpenKey create the key. The load below passes false, so it succeeds only if
        // the save left the key behind.
        ASSERT_TRUE(registry.OpenKey("\\Software\\Quaymor\\Serial", true));
        port.SaveSettingsToRegistry(&registry);
    }
    {
        TComPort loaded(nullptr);
        loaded.SetStoredProps({spBasic, spFlowControl, spBuffer, spTimeouts, spParity, spOthers});
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey("\\Software\\Quaymor\\Serial", false));
        loaded.LoadSettingsFromRegistry(&registry);
        expectConfigured(loaded);
    }
    TComPort port(nullptr);
    port.SetStoredProps({spBuffer});
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("\\Software\\Quaymor\\Empty", true));
    // The buffer group consists of numbers, and reading a number that is missing from the registry
    // raises. An ini file in the same state would keep the current values.
    EXPECT_THROW(port.LoadSettingsFromRegistry(&registry), ERegistryException);
    // Removed so that later tests in this process do not use a folder that TearDown deletes.
    unsetenv("QUAYMOR_REGISTRY_DIR");
}

} // namespace
