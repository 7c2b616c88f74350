// The registry of skinned forms: a skin change locks the registered forms' drawing, broadcasts to
// every form of the application (plain forms and their skinned controls, registered forms once)
// and unlocks them again.

#include <gtest/gtest.h>

#include "platform/vcl/Forms.h"
#include "skin/controls/vCheckBox.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vStyleSimply.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/forms/vSkinProvider.h"
#include "tests/skin/controls/CheckControlsFixture.h"
#include "tests/support/MessageSpy.h"

namespace checkskin {
namespace {

// A form with a skin provider, as the form skinner makes it: it answers that it is skinned and
// names its provider.
class TSkinnedForm : public TForm {
public:
    explicit TSkinnedForm(TComponent* owner) : TForm(owner) { provider = new TvSkinProvider(this); }
    // None while the provider is being made (it asks the form for one already there).
    TvSkinProvider* provider = nullptr;

protected:
    void WndProc(TMessage& message) override {
        if (message.Msg == SM_SKINCMD && HIWORD(message.WParam) == SCMD_GETPROVIDER && provider) {
            message.Result = reinterpret_cast<LRESULT>(provider);
            return;
        }
        if (message.Msg == SM_SKINCMD && HIWORD(message.WParam) == SCMD_ISSKINNED) {
            message.Result = 1;
            return;
        }
        TForm::WndProc(message);
    }
};

using StyleSimplyFormsTest = CheckFixture;

TEST_F(StyleSimplyFormsTest, SkinChangeLocksBroadcastsAndUnlocks) {
    Owned<TForm> plain{new TForm(Application)};
    plain->SetBorderStyle(bsNone);
    plain->SetBounds(0, 0, 100, 60);
    auto* box = new TvCheckBox(plain.get());
    box->SetParent(plain.get());
    plain->Show();
    Owned<TSkinnedForm> skinned{new TSkinnedForm(Application)};
    skinned->SetBorderStyle(bsNone);
    skinned->SetBounds(120, 0, 100, 60);
    skinned->Show();
    testing_support::pumpMessages();
    // The provider registered its form when it was made.
    ASSERT_EQ(HookedComponents, std::vector<TComponent*>{skinned.get()});

    testing_support::MessageLog log;
    testing_support::MessageSpy formSpy(skinned->Handle(), log);
    testing_support::MessageSpy boxSpy(box->Handle(), log);
    TvSkinManager* manager = skin.manager.get();

    LockForms(manager);
    EXPECT_TRUE(skinned->provider->PaintingLocked);
    EXPECT_FALSE(IsWindowVisible(skinned->Handle())) << "drawing is off while the skin is applied";
    EXPECT_TRUE(InAnimationProcess);
    TMessage refresh = MakeMessage(SM_SKINCMD, SkinCommand(SCMD_REFRESH), reinterpret_cast<LPARAM>(manager), 0);
    AppBroadCastS(refresh);
    UnLockForms(manager, false);

    // What reached each window, leaving out the provider and participation queries.
    auto heard = [&](HWND window) {
        std::vector<std::pair<UINT, WPARAM>> seen;
        for (const testing_support::MessageRecord& r : log.records()) {
            if (r.hwnd != window) continue;
            if (r.message == WM_SETREDRAW) seen.emplace_back(r.message, r.wParam);
            if (r.message == SM_SKINCMD && HIWORD(r.wParam) == SCMD_REFRESH) seen.emplace_back(r.message, SCMD_REFRESH);
        }
        return seen;
    };
    using Heard = std::vector<std::pair<UINT, WPARAM>>;
    // Unlocking without animation turns drawing on in its first pass and again in its second.
    EXPECT_EQ(heard(skinned->Handle()),
              (Heard{{WM_SETREDRAW, 0}, {SM_SKINCMD, SCMD_REFRESH}, {WM_SETREDRAW, 1}, {WM_SETREDRAW, 1}}));
    EXPECT_EQ(heard(box->Handle()), (Heard{{SM_SKINCMD, SCMD_REFRESH}})) << "the plain form's box hears it once";
    EXPECT_TRUE(IsWindowVisible(skinned->Handle()));
    EXPECT_EQ(skinned->provider->Flags & 0x10000u, 0u);
    EXPECT_FALSE(InAnimationProcess);

    IntUnSkinForm(skinned.get());
    EXPECT_TRUE(HookedComponents.empty());
}

}  // namespace
}  // namespace checkskin
