// The program's start-up in one process: the application titled, the three forms created in
// order into their form variables, the dialogs reaching each other through them, and the whole
// entry with the component set's units started before and finished after it.

#include "program/winmain.h"

#include "components/WcTableUnits.h"
#include "core/main.h"
#include "platform/rtl/SysUtils.h"
#include "serial/ComUnits.h"
#include "tests/support/DesktopFixture.h"
#include "windows/configuration.h"
#include "windows/filter.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class ProgramForms : public testing_support::DesktopFixture {
protected:
    void TearDown() override {
        program::freeForms();
        DesktopFixture::TearDown();
    }
    static int indexAmongTheApplicationsComponents(TComponent* component) {
        for (int index = 0; index < Application->ComponentCount(); ++index)
            if (Application->Components(index) == component)
                return index;
        return -1;
    }
};

TEST_F(ProgramForms, TheThreeFormsAreMadeInOrderIntoTheirVariables) {
    program::initializeApplication();
    EXPECT_EQ(Application->Title(), "AIS Quaymor 1.4");
    program::createForms();
    ASSERT_NE(frmMain, nullptr);
    ASSERT_NE(frmConfig, nullptr);
    ASSERT_NE(frmFilter, nullptr);
    EXPECT_EQ(Application->MainForm(), frmMain);
    const int main = indexAmongTheApplicationsComponents(frmMain);
    const int config = indexAmongTheApplicationsComponents(frmConfig);
    const int filter = indexAmongTheApplicationsComponents(frmFilter);
    EXPECT_GE(main, 0);
    EXPECT_LT(main, config);
    EXPECT_LT(config, filter);
    EXPECT_EQ(frmMain->Caption(), "AIS Quaymor 1.5.1");
    EXPECT_EQ(frmConfig->Caption(), "AIS Quaymor Configuration");
    EXPECT_EQ(frmFilter->Caption(), "Output filter");
    EXPECT_FALSE(frmConfig->Visible());
    EXPECT_FALSE(frmFilter->Visible());

    // The filter dialog reads and writes the settings dialog's rows through its variable.
    frmConfig->rowEdit("edtLatMin", 4)->SetTextProperty("12.5");
    frmConfig->rowEdit("edtMsgFlags", 4)->SetTextProperty("6");
    frmFilter->takeDestination(4);
    EXPECT_EQ(frmFilter->edtLatMin->Text(), "12.5");
    EXPECT_EQ(frmFilter->messageMask, 6u);

    program::freeForms();
    EXPECT_EQ(frmMain, nullptr);
    EXPECT_EQ(frmConfig, nullptr);
    EXPECT_EQ(frmFilter, nullptr);
}

TEST_F(ProgramForms, TheEntryRunsBetweenTheComponentSetsStartUpAndFinish) {
    ResetWcTableUnits();
    // The entry keeps params.db, and the lock that keeps the folder to one station, beside the
    // program: this test's own folder.
    const std::string params = ExecutableFolder() + "params.db";
    const bool existed = std::filesystem::exists(params);
    const std::string lock = ExecutableFolder() + "quaymor.lock";
    const bool lockExisted = std::filesystem::exists(lock);
    // Once the loop runs, the main window is closed as a person would close it.
    TThread::ForceQueue(nullptr, [] {
        EXPECT_EQ(WcTableUnitsState().startCount, 1);
        EXPECT_EQ(WcTableUnitsState().finishCount, 0);
        EXPECT_NE(ComTerminalFont(), nullptr) << "the serial library's units are started too";
        ASSERT_NE(frmMain, nullptr);
        frmMain->Close();
    });
    EXPECT_EQ(program::WinMain(), 0);
    EXPECT_EQ(WcTableUnitsState().startCount, 1);
    EXPECT_EQ(WcTableUnitsState().finishCount, 1);
    EXPECT_EQ(ComTerminalFont(), nullptr);
    EXPECT_EQ(frmMain, nullptr) << "the forms are freed when the loop ends";
    EXPECT_EQ(frmConfig, nullptr);
    if (!existed)
        std::filesystem::remove(params);
    if (!lockExisted)
        std::filesystem::remove(lock);
}

} // namespace
