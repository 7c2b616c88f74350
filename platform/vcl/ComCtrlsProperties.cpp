// The published properties of the common controls and grids (registered with the others, see
// PublishedProperties.cpp).

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/TypInfo.h"

namespace vcl_internal {

// Binds the published names of grid, toolbar, status bar, tab, list view, tree view and up-down
// properties to the C++ members behind them. Each call gives a class, a name string and member
// pointers, and the kind of value decides which Register function is used: ordinal, set, string,
// object or event. Enumerated, set and boolean properties also bring the texts for their values.
// No control instance takes part, so nothing is read or set here; the function's whole effect is
// what the Register calls record.
void registerCommonControlProperties() {
    // The list holds texts without numbers, so a name's position is its only tie to a TScrollStyle
    // value: "ssVertical" stands at index 2, counting from 0. Reordering the strings still
    // compiles but pairs names with other values.
    const std::vector<String> scrollStyles{"ssNone", "ssHorizontal", "ssVertical", "ssBoth"};

    // The compiler checks the member pointers against the class but not the string. Renaming an
    // accessor therefore leaves the published name as it is, and a misspelt name builds without
    // complaint.
    RegisterOrdProperty<TCustomGrid, int>("ColCount", &TCustomGrid::ColCount, &TCustomGrid::SetColCount);
    RegisterOrdProperty<TCustomGrid, int>("RowCount", &TCustomGrid::RowCount, &TCustomGrid::SetRowCount);
    RegisterOrdProperty<TCustomGrid, int>("FixedCols", &TCustomGrid::FixedCols, &TCustomGrid::SetFixedCols);
    RegisterOrdProperty<TCustomGrid, int>("FixedRows", &TCustomGrid::FixedRows, &TCustomGrid::SetFixedRows);
    RegisterOrdProperty<TCustomGrid, int>("DefaultColWidth", &TCustomGrid::DefaultColWidth, &TCustomGrid::SetDefaultColWidth);
    RegisterOrdProperty<TCustomGrid, int>("DefaultRowHeight", &TCustomGrid::DefaultRowHeight, &TCustomGrid::SetDefaultRowHeight);
    RegisterOrdProperty<TCustomGrid, int>("GridLineWidth", &TCustomGrid::GridLineWidth, &TCustomGrid::SetGridLineWidth);
    // TColor goes through the ordinal route like the integers, and no list of names is passed with
    // it.
    RegisterOrdProperty<TCustomGrid, TColor>("FixedColor", &TCustomGrid::FixedColor, &TCustomGrid::SetFixedColor);
    RegisterOrdProperty<TCustomGrid, TScrollStyle>("ScrollBars", &TCustomGrid::ScrollBars, &TCustomGrid::SetScrollBars, scrollStyles);
    RegisterOrdProperty<TCustomGrid, bool>("DefaultDrawing", &TCustomGrid::DefaultDrawing, &TCustomGrid::SetDefaultDrawing, BooleanNames());
    // A set property needs one name per element, not per combination. Position counts here too:
    // "goFixedVertLine" is at index 0, "goEditing" at 10 and "goThumbTracking" at 14, so a new
    // option belongs at the place its enumerator has in TGridOption.
    RegisterSetProperty<TCustomGrid, TGridOption>(
        "Options", &TCustomGrid::Options, &TCustomGrid::SetOptions,
        {"goFixedVertLine", "goFixedHorzLine", "goVertLine", "goHorzLine", "goRangeSelect", "goDrawFocusSelected",
         "goRowSizing", "goColSizing", "goRowMoving", "goColMoving", "goEditing", "goTabs", "goRowSelect",
         "goAlwaysShowEditor", "goThumbTracking"});
    // Events are registered with a single member pointer instead of a getter and setter pair; the
    // template argument names the handler type.
    RegisterMethodProperty<TCustomGrid, TDrawCellEvent>("OnDrawCell", &TCustomGrid::OnDrawCell);
    RegisterMethodProperty<TCustomGrid, TSelectCellEvent>("OnSelectCell", &TCustomGrid::OnSelectCell);

    RegisterOrdProperty<TToolBar, bool>("Flat", &TToolBar::Flat, &TToolBar::SetFlat, BooleanNames());
    RegisterOrdProperty<TToolBar, bool>("List", &TToolBar::List, &TToolBar::SetList, BooleanNames());
    RegisterOrdProperty<TToolBar, bool>("ShowCaptions", &TToolBar::ShowCaptions, &TToolBar::SetShowCaptions, BooleanNames());
    RegisterOrdProperty<TToolBar, int>("ButtonWidth", &TToolBar::ButtonWidth, &TToolBar::SetButtonWidth);
    RegisterOrdProperty<TToolBar, int>("ButtonHeight", &TToolBar::ButtonHeight, &TToolBar::SetButtonHeight);
    // These are the elements of a set, so several edges can be present at once, unlike the edge
    // styles below, where a property holds one value.
    RegisterSetProperty<TToolBar, TEdgeBorder>("EdgeBorders", &TToolBar::EdgeBorders, &TToolBar::SetEdgeBorders,
                                               {"ebLeft", "ebTop", "ebRight", "ebBottom"});
    // Shared by EdgeInner and EdgeOuter, which have the same type, so a change to this list
    // reaches both properties.
    const std::vector<String> edges{"esNone", "esRaised", "esLowered"};
    RegisterOrdProperty<TToolBar, TEdgeStyle>("EdgeInner", &TToolBar::EdgeInner, &TToolBar::SetEdgeInner, edges);
    RegisterOrdProperty<TToolBar, TEdgeStyle>("EdgeOuter", &TToolBar::EdgeOuter, &TToolBar::SetEdgeOuter, edges);
    // An object property names two classes: the owner of the property, then the class of the
    // object it refers to.
    RegisterObjectProperty<TToolBar, TCustomImageList>("Images", &TToolBar::Images, &TToolBar::SetImages);
    RegisterMethodProperty<TToolBar, TTBAdvancedCustomDrawEvent>("OnAdvancedCustomDraw", &TToolBar::OnAdvancedCustomDraw);
    RegisterMethodProperty<TToolBar, TTBAdvancedCustomDrawBtnEvent>("OnAdvancedCustomDrawButton",
                                                                    &TToolBar::OnAdvancedCustomDrawButton);

    RegisterOrdProperty<TCustomStatusBar, bool>("SimplePanel", &TCustomStatusBar::SimplePanel, &TCustomStatusBar::SetSimplePanel, BooleanNames());
    RegisterStrProperty<TCustomStatusBar>("SimpleText", &TCustomStatusBar::SimpleText, &TCustomStatusBar::SetSimpleText);
    RegisterOrdProperty<TCustomStatusBar, bool>("SizeGrip", &TCustomStatusBar::SizeGrip, &TCustomStatusBar::SetSizeGrip, BooleanNames());
    RegisterMethodProperty<TCustomStatusBar, TDrawPanelEvent>("OnDrawPanel", &TCustomStatusBar::OnDrawPanel);

    // The order is top, bottom, left, right, which differs from the left, top, right, bottom of
    // the toolbar's EdgeBorders, so the two lists can't be swapped or merged.
    RegisterOrdProperty<TCustomTabControl, TTabPosition>("TabPosition", &TCustomTabControl::TabPosition,
                                                         &TCustomTabControl::SetTabPosition, {"tpTop", "tpBottom", "tpLeft", "tpRight"});
    RegisterOrdProperty<TCustomTabControl, TTabStyle>("Style", &TCustomTabControl::Style, &TCustomTabControl::SetStyle,
                                                      {"tsTabs", "tsButtons", "tsFlatButtons"});
    RegisterOrdProperty<TCustomTabControl, bool>("OwnerDraw", &TCustomTabControl::OwnerDraw, &TCustomTabControl::SetOwnerDraw, BooleanNames());
    RegisterOrdProperty<TCustomTabControl, bool>("MultiLine", &TCustomTabControl::MultiLine, &TCustomTabControl::SetMultiLine, BooleanNames());
    RegisterOrdProperty<TCustomTabControl, bool>("HotTrack", &TCustomTabControl::HotTrack, &TCustomTabControl::SetHotTrack, BooleanNames());
    RegisterObjectProperty<TCustomTabControl, TCustomImageList>("Images", &TCustomTabControl::Images, &TCustomTabControl::SetImages);
    RegisterMethodProperty<TCustomTabControl, TDrawTabEvent>("OnDrawTab", &TCustomTabControl::OnDrawTab);
    RegisterMethodProperty<TCustomTabControl, TNotifyEvent>("OnChange", &TCustomTabControl::OnChange);
    // Registered on TPageControl, not on TCustomTabControl like the tab properties above, because
    // the accessors are taken from TPageControl and deal in TTabSheet.
    RegisterObjectProperty<TPageControl, TTabSheet>("ActivePage", &TPageControl::ActivePage, &TPageControl::SetActivePage);

    RegisterOrdProperty<TCustomListView, TViewStyle>("ViewStyle", &TCustomListView::ViewStyle, &TCustomListView::SetViewStyle,
                                                     {"vsIcon", "vsSmallIcon", "vsList", "vsReport"});
    RegisterOrdProperty<TCustomListView, bool>("RowSelect", &TCustomListView::RowSelect, &TCustomListView::SetRowSelect, BooleanNames());
    RegisterOrdProperty<TCustomListView, bool>("ReadOnly", &TCustomListView::ReadOnly, &TCustomListView::SetReadOnly, BooleanNames());

    RegisterOrdProperty<TCustomTreeView, bool>("ShowLines", &TCustomTreeView::ShowLines, &TCustomTreeView::SetShowLines, BooleanNames());
    RegisterOrdProperty<TCustomTreeView, bool>("ShowButtons", &TCustomTreeView::ShowButtons, &TCustomTreeView::SetShowButtons, BooleanNames());
    RegisterOrdProperty<TCustomTreeView, bool>("ShowRoot", &TCustomTreeView::ShowRoot, &TCustomTreeView::SetShowRoot, BooleanNames());
    RegisterMethodProperty<TCustomTreeView, TTVCustomDrawEvent>("OnCustomDraw", &TCustomTreeView::OnCustomDraw);

    // Min, Max and Increment are registered independently and no limits are passed, so a rule
    // linking them can't be expressed in these calls.
    RegisterOrdProperty<TCustomUpDown, int>("Min", &TCustomUpDown::Min, &TCustomUpDown::SetMin);
    RegisterOrdProperty<TCustomUpDown, int>("Max", &TCustomUpDown::Max, &TCustomUpDown::SetMax);
    RegisterOrdProperty<TCustomUpDown, int>("Increment", &TCustomUpDown::Increment, &TCustomUpDown::SetIncrement);
    RegisterOrdProperty<TCustomUpDown, bool>("Wrap", &TCustomUpDown::Wrap, &TCustomUpDown::SetWrap, BooleanNames());
    // The referenced class is TWinControl, so the property isn't tied to one particular kind of
    // windowed control.
    RegisterObjectProperty<TCustomUpDown, TWinControl>("Associate", &TCustomUpDown::Associate, &TCustomUpDown::SetAssociate);
}

} // namespace vcl_internal
