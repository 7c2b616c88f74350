// Which state changes fade: a control's own events, or the manager's button events through
// aeGlobalDef.

#include <gtest/gtest.h>

#include "skin/engine/vFade.h"
#include "tests/skin/controls/CheckControlsFixture.h"

namespace checkskin {
namespace {

TEST(FadeTest, EventEnabledFollowsTheControlOrTheManager) {
    // EventEnabled is handed the manager directly, so the skin is built without a form or control.
    CheckSkin skin;
    struct Case {
        const char* what;
        TvnAnimatEvent event;
        TvnAnimatEvents events;
        TvnBtnEvents managerEvents;
        bool expected;
    };
    // In the first row the manager's set is empty, so only the control's own event can give true.
    // In the second the manager does have beMouseEnter, but without aeGlobalDef in the control's
    // set that must not count.
    const Case cases[] = {
        {"the control's own event", aeMouseEnter, {aeMouseEnter}, {}, true},
        {"neither the event nor the default", aeMouseEnter, {aeMouseLeave}, {beMouseEnter}, false},
        {"default, manager has the event", aeMouseUp, {aeGlobalDef}, {beMouseUp}, true},
        {"default, manager lacks the event", aeMouseUp, {aeGlobalDef}, {beMouseEnter}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All rows share one manager, so its events are replaced before each check.
        skin.manager->AnimEffects()->Buttons()->Events = c.managerEvents;
        EXPECT_EQ(EventEnabled(c.event, c.events, skin.manager.get()), c.expected);
    }
}

}  // namespace
}  // namespace checkskin
