// Stored properties read as a window resource gives them: old properties of earlier versions
// mapped or skipped by the components' own readers, published ones set by name, and the tab
// control's own "FixedDimension".

#include <gtest/gtest.h>

#include "components/WcBHints.h"
#include "components/WcCommon.h"
#include "components/WcEdit.h"
#include "components/WcLabel.h"
#include "components/WcPanel.h"
#include "components/WcTabs.h"
#include "platform/vcl/TypInfo.h"

namespace {

// Feeds components with property values in the form a stored resource has, then checks the
// published state they lead to. The helpers build the values: one entry for a boolean or an
// identifier, several for a set. ReadStoredProperties applies them in the order listed, and
// WriteDefinedProperties shows what a component would store itself. The components are created
// without an owner, so the tests free them.
TStoredValue boolean(bool value) { return {value ? vaTrue : vaFalse, "", 0}; }
TStoredValue ident(const char* name) { return {vaIdent, name, 0}; }
// A set carries no count, so a closing entry marks its end: {"sdLeft", "sdTop"} becomes four
// values, vaSet, the two names and the closing one.
std::vector<TStoredValue> set(std::initializer_list<const char*> names) {
    std::vector<TStoredValue> values{{vaSet, "", 0}};
    for (const char* name : names) values.push_back(ident(name));
    values.push_back(ident(""));
    return values;
}

TEST(WcOldProperties, FrameFlatAndFrameFocusStyleMapOntoTheHotFrame) {
    auto& controller = *NewObject<TWcFrameController>(nullptr);
    ReadStoredProperties(&controller, {{"FrameFlat", {boolean(true)}},
                                       {"FrameFocusStyle", {ident("fsGroove")}},
                                       {"FrameFlatStyle", {ident("fsFlatBold")}},
                                       {"Color", {{vaInt32, "", 0x123456}}}});
    EXPECT_TRUE(controller.FrameHotTrack());
    EXPECT_EQ(controller.FrameStyle(), fsStatus);
    // The hot style comes from FrameFocusStyle, although FrameFlatStyle follows it with another
    // value.
    EXPECT_EQ(controller.FrameHotStyle(), fsGroove);
    EXPECT_EQ(controller.Color(), static_cast<TColor>(0x123456));
    // Nothing of them is written back.
    EXPECT_TRUE(WriteDefinedProperties(&controller).empty());

    auto& memo = *NewObject<TWcMemo>(nullptr);
    ReadStoredProperties(&memo, {{"FrameFlat", {boolean(true)}}});
    EXPECT_TRUE(memo.FrameHotTrack());
    EXPECT_EQ(memo.FrameStyle(), fsStatus);
    // Without a stored FrameFocusStyle the hot frame is lowered.
    EXPECT_EQ(memo.FrameHotStyle(), fsLowered);
    memo.Free();
    controller.Free();
}

TEST(WcOldProperties, SkippedPropertiesAreReadToTheirEnd) {
    auto& label = *NewObject<TWcLabel>(nullptr);
    // A skipped set must be consumed through its closing entry, because the next property begins
    // right behind it.
    EXPECT_NO_THROW(ReadStoredProperties(&label, {{"FrameSides", set({"sdLeft", "sdTop"})}}));
    auto& hints = *NewObject<TWcBalloonHints>(nullptr);
    EXPECT_NO_THROW(ReadStoredProperties(&hints, {{"BalloonStyle", {ident("bsStandard")}}, {"Shadow", {boolean(true)}}}));
    // A value of the wrong kind and an unknown name fail as reading a resource does.
    EXPECT_THROW(ReadStoredProperties(&hints, {{"Shadow", {ident("yes")}}}), EReadError);
    EXPECT_THROW(ReadStoredProperties(&hints, {{"NoSuchProperty", {boolean(true)}}}), EReadError);
    hints.Free();
    label.Free();
}

TEST(WcOldProperties, APanelWithGradientsTakesTheGradientLook) {
    auto& panel = *NewObject<TWcPanel>(nullptr);
    ReadStoredProperties(&panel, {{"UseGradients", {boolean(false)}}, {"ThemeAware", {boolean(true)}},
                                  {"FrameSides", set({"sdLeft"})}});
    EXPECT_NE(panel.VisualStyle(), vsGradient);
    // Read into the same panel, so the change of look can come from this one property.
    ReadStoredProperties(&panel, {{"UseGradients", {boolean(true)}}});
    EXPECT_EQ(panel.VisualStyle(), vsGradient);
    panel.Free();
}

TEST(WcOldProperties, TheTabControlStreamsItsRowThicknessItself) {
    auto& tabs = *NewObject<TWcTabControl>(nullptr);
    ReadStoredProperties(&tabs, {{"FixedDimension", {{vaInt8, "", 19}}}});
    EXPECT_EQ(tabs.FixedDimension(), 19);
    const std::vector<TStoredProperty> written = WriteDefinedProperties(&tabs);
    // Unlike the old properties above, this one is also written. The assertion stops the test
    // before an empty list is indexed.
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].Name, "FixedDimension");
    ASSERT_EQ(written[0].Values.size(), 1u);
    EXPECT_EQ(written[0].Values[0].Number, 19);
    tabs.Free();
}

} // namespace
