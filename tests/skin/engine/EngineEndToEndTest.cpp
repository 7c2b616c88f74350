// The engine end to end on the headless desktop: a new skin reaching a control through a plain
// panel, a control painting its skinned parent's cache as its background, and the glow that the
// mouse brings up around a control.

#include <gtest/gtest.h>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vnGlow.h"
#include "tests/skin/engine/Probe.h"
#include "tests/skin/support/TestSkin.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/InputInjector.h"
#include "tests/support/MessageSpy.h"
#include "tests/support/ScreenCapture.h"

using namespace testskin;
using testing_support::MessageLog;
using testing_support::MessageRecord;
using testing_support::MessageSpy;
using testing_support::screenPixel;

namespace {

constexpr COLORREF kWhite = 0x00FFFFFF;

// The skin commands (wParam's high word) a window received, with their lParam.
std::vector<std::pair<WORD, LPARAM>> skinCommands(const MessageLog& log, HWND window) {
    std::vector<std::pair<WORD, LPARAM>> commands;
    for (const MessageRecord& record : log.records())
        if (record.hwnd == window && record.message == SM_SKINCMD)
            commands.emplace_back(HIWORD(record.wParam), record.lParam);
    return commands;
}

// A 32-bit pixel (0xAARRGGBB) as the screen shows it (0x00BBGGRR).
COLORREF asScreen(std::uint32_t pixel) {
    return ((pixel & 0xFF) << 16) | (pixel & 0xFF00) | ((pixel >> 16) & 0xFF);
}

class EngineEndToEndTest : public testing_support::DesktopFixture {
protected:
    EngineSkin skin;
    Owned<TForm> form{new TForm(nullptr)};
    void SetUp() override {
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 400, 300);
        form->SetColor(0x00FFFFFF);
    }
    void TearDown() override {
        ClearGlows(true);
        form.reset();
        DesktopFixture::TearDown();
    }
    static TPoint screenOf(TControl* control, int x, int y) { return control->ClientToScreen(TPoint(x, y)); }
};

TEST_F(EngineEndToEndTest, ANewSkinReachesAControlThroughAPlainPanel) {
    skin.manager->SkinData()->SkinActive = false;
    skin.manager->SetActiveValue(false);
    auto* panel = new TPanel(form.get());
    panel->SetBounds(10, 10, 250, 200);
    panel->SetParent(form.get());
    auto* probe = new TProbe(form.get(), panel, TRect(20, 30, 80, 60), "PROBE");
    form->Show();
    testing_support::pumpMessages();
    ASSERT_EQ(probe->SkinData()->SectionIndex, -1) << "no active skin yet";

    MessageLog log;
    MessageSpy spy(probe->Handle(), log);
    skin.manager->SetActiveValue(true);
    skin.manager->SkinData()->SkinActive = true;
    const LPARAM manager = reinterpret_cast<LPARAM>(skin.manager.get());
    TMessage message{SM_SKINCMD, SkinCommand(SCMD_NEWSKIN), manager, 0};
    SkinBroadCast(form.get(), message);

    // Asked whether it takes part, then told of the new skin with the manager.
    EXPECT_EQ(skinCommands(log, probe->Handle()),
              (std::vector<std::pair<WORD, LPARAM>>{{SCMD_ISSKINNED, 0}, {SCMD_NEWSKIN, manager}}));
    EXPECT_EQ(probe->SkinData()->SectionIndex, ProbeSection);
    probe->Invalidate();
    testing_support::pumpMessages();
    EXPECT_EQ(screenPixel(screenOf(probe, 30, 15)), static_cast<COLORREF>(kProbeColor));
}

TEST_F(EngineEndToEndTest, AControlPaintsItsSkinnedParentsCacheBehindIt) {
    auto* container = new TPanelProbe(form.get(), form.get(), TRect(20, 20, 220, 140), "CONTAINER", 51);
    auto* child = new TProbe(form.get(), container, TRect(15, 25, 55, 55), "CLEAR");
    container->HandleNeeded();
    child->HandleNeeded();
    MessageLog log;
    MessageSpy spy(container->Handle(), log);
    form->Show();
    testing_support::pumpMessages();

    TBitmap* parentCache = container->SkinData()->CacheBitmap;
    TBitmap* childCache = child->SkinData()->CacheBitmap;
    ASSERT_EQ(parentCache->Width(), 200);
    ASSERT_EQ(childCache->Width(), 40);
    // The container's gradient starts with its first colour (red) on its top row and changes
    // downward, so the child's place in it matters.
    EXPECT_EQ(bmptest::rgb(bmptest::px(*parentCache, 5, 0)), 0xFF0000u);
    ASSERT_NE(bmptest::rgb(bmptest::px(*parentCache, 16, 26)), bmptest::rgb(bmptest::px(*parentCache, 16, 1)));
    // The child's pixel (1, 1) is the container's at the child's place plus (1, 1).
    EXPECT_EQ(bmptest::rgb(bmptest::px(*childCache, 1, 1)), bmptest::rgb(bmptest::px(*parentCache, 16, 26)));
    EXPECT_EQ(screenPixel(screenOf(child, 1, 1)), asScreen(bmptest::px(*parentCache, 16, 26)));
    EXPECT_EQ(screenPixel(screenOf(child, 39, 29)), asScreen(bmptest::px(*parentCache, 54, 54)));

    // The container was asked whether the child must wait, then for its background.
    std::vector<WORD> asked;
    for (const auto& [command, lParam] : skinCommands(log, container->Handle()))
        if (command == SCMD_ISWAITING || command == SCMD_GETBGINFO) asked.push_back(command);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), SCMD_GETBGINFO);
    EXPECT_EQ(asked.front(), SCMD_ISWAITING);
}

TEST_F(EngineEndToEndTest, TheMouseBringsUpAClickThroughGlowAroundTheControl) {
    auto* probe = new TProbe(form.get(), form.get(), TRect(100, 80, 160, 110), "PROBEGLOW");
    form->Show();
    testing_support::pumpMessages();
    MessageLog log;
    MessageSpy spy(probe->Handle(), log);

    testing_support::InputInjector input(false);
    input.moveTo(screenOf(probe, 30, 15));
    Application->ProcessMessages();

    const int glowIndex = probe->SkinData()->GlowIndex;
    ASSERT_GE(glowIndex, 0);
    EXPECT_EQ(skinCommands(log, probe->Handle()),
              (std::vector<std::pair<WORD, LPARAM>>{{SCMD_MOUSEENTER, reinterpret_cast<LPARAM>(skin.manager.get())}}));
    const HWND glow = vnGlowList[static_cast<std::size_t>(glowIndex)]->GlowWindow->Handle();
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtr(glow, GWL_EXSTYLE));
    EXPECT_TRUE(exStyle & WS_EX_LAYERED);
    EXPECT_TRUE(exStyle & WS_EX_TRANSPARENT);

    // The ring lies in the 8 pixels around the control; the control shows through the middle.
    const TPoint ring[] = {screenOf(probe, -4, 15), screenOf(probe, 63, 15), screenOf(probe, 30, -4),
                           screenOf(probe, 30, 33), screenOf(probe, -8, -8), screenOf(probe, 67, 37)};
    for (const TPoint& p : ring) EXPECT_EQ(screenPixel(p), kGlowColour) << p.X << "," << p.Y;
    EXPECT_EQ(screenPixel(screenOf(probe, 30, 15)), static_cast<COLORREF>(kProbeColor));
    EXPECT_EQ(screenPixel(screenOf(probe, -9, 15)), kWhite) << "beyond the ring";

    MessageLog formLog;
    MessageSpy formSpy(form->Handle(), formLog);
    input.click(screenOf(probe, -4, 15));
    Application->ProcessMessages();
    EXPECT_EQ(formLog.count(WM_LBUTTONDOWN, form->Handle()), 1) << "the click goes to the form below the glow";

    input.moveTo(TPoint(20, 20));
    Application->ProcessMessages();
    EXPECT_EQ(probe->SkinData()->GlowIndex, -1);
    EXPECT_EQ(screenPixel(screenOf(probe, -4, 15)), kWhite);
}

}  // namespace
