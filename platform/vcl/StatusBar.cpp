// The class library's status bar over the native "msctls_statusbar32".

#include "platform/controls/ComCtl.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ComCtrlsSupport.h"
#include "platform/vcl/Forms.h"

// ---- TStatusPanel -----------------------------------------------------------------------------

TStatusPanel::TStatusPanel(TCollection* collection) : TCollectionItem(collection) {}

// An unchanged value returns early and spares the bar a refresh. Changed(false) reports a change
// to this panel alone, and the report ends in TStatusPanels::Update.
void TStatusPanel::SetText(const String& value) {
    if (value == text_) return;
    text_ = value;
    Changed(false);
}

void TStatusPanel::SetWidth(int value) {
    if (value == width_) return;
    width_ = value;
    // Passes true, unlike the other setters, because a new width also moves the edges of the
    // panels to the right of this one.
    Changed(true);
}

void TStatusPanel::SetAlignment(TAlignment value) {
    if (value == alignment_) return;
    alignment_ = value;
    Changed(false);
}

void TStatusPanel::SetBevel(TStatusPanelBevel value) {
    if (value == bevel_) return;
    bevel_ = value;
    Changed(false);
}

void TStatusPanel::SetStyle(TStatusPanelStyle value) {
    if (value == style_) return;
    style_ = value;
    Changed(false);
}

// ---- TStatusPanels ----------------------------------------------------------------------------

TStatusPanels::TStatusPanels(TCustomStatusBar* statusBar) : TCollection(ItemClass<TStatusPanel>()), statusBar_(statusBar) {}

// The item is of no account for the bar: whether one panel or the whole collection changed,
// updatePanels sends the complete set again.
void TStatusPanels::Update(TCollectionItem* item) {
    TCollection::Update(item);
    statusBar_->updatePanels();
}

TPersistent* TStatusPanels::GetOwner() { return statusBar_; }

// ---- TCustomStatusBar -------------------------------------------------------------------------

TCustomStatusBar::TCustomStatusBar(TComponent* owner) : TWinControl(owner), panels_(this) {
    // The width can start at 0 because alignment to the bottom stretches the bar across its
    // parent; the height of 19 is what counts.
    setBoundsFields(0, 0, 0, 19);
    align_ = alBottom;
    controlStyle_ = TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
    canvas_.SetControl(this);
}

TCustomStatusBar::~TCustomStatusBar() { canvas_.SetControl(nullptr); }

void TCustomStatusBar::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    CreateSubClass(params, STATUSCLASSNAME);
    // The control places itself (Align); the window keeps the bounds it is given.
    params.Style |= CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER;
    // A grip only where it sizes something: on a form that can be sized.
    auto* form = dynamic_cast<TCustomForm*>(Parent());
    // The grip is decided while the window is being created and looks at the direct parent alone,
    // so a bar placed on a panel gets none even if the form around it can be sized.
    const bool sizeable = form && (form->BorderStyle() == bsSizeable || form->BorderStyle() == bsSizeToolWin);
    if (sizeGrip_ && sizeable) params.Style |= SBARS_SIZEGRIP;
}

void TCustomStatusBar::CreateWnd() {
    TWinControl::CreateWnd();
    // Panels and texts set before the window existed were skipped by updatePanels, so they are
    // sent now; this also refills the bar after its window is recreated.
    updatePanels();
}

namespace {

// What a panel's window text is: alignment through tabs.
String partText(const TStatusPanel* panel) {
    // The native bar centres text after one leading tab and right-aligns it after two, so the
    // alignment needs no flag of its own.
    switch (panel->Alignment()) {
    case taCenter: return "\t" + panel->Text();
    case taRightJustify: return "\t\t" + panel->Text();
    default: return panel->Text();
    }
}

// Collects the drawing bits that updatePanels combines with the panel's index. A bevel other than
// pbNone and pbRaised adds no bit and gets the native sunken border.
WPARAM partFlags(const TStatusPanel* panel) {
    WPARAM flags = 0;
    if (panel->Bevel() == pbNone) flags |= SBT_NOBORDERS;
    if (panel->Bevel() == pbRaised) flags |= SBT_POPOUT;
    if (panel->Style() == psOwnerDraw) flags |= SBT_OWNERDRAW;
    return flags;
}

} // namespace

// The native bar wants right edges, not widths, so the widths are summed up. Panels 50, 80 and 100
// wide give 50, 130 and -1, where -1 lets the last panel reach the end of the bar whatever its own
// width.
void TCustomStatusBar::updatePanels() {
    if (!HandleAllocated()) return;
    std::vector<int> rights;
    int right = 0;
    for (int i = 0; i < panels_.Count(); ++i) {
        right += panels_[i]->Width();
        rights.push_back(i + 1 == panels_.Count() ? -1 : right);
    }
    // Without panels the bar still gets one part, which fills it.
    if (rights.empty()) rights.push_back(-1);
    SendMessage(handle_, SB_SETPARTS, rights.size(), reinterpret_cast<LPARAM>(rights.data()));
    for (int i = 0; i < panels_.Count(); ++i) {
        const TStatusPanel* panel = panels_[i];
        // The index occupies the low byte and the drawing flags the bits above it, so the two can
        // share one parameter.
        const WPARAM which = static_cast<WPARAM>(i) | partFlags(panel);
        if (panel->Style() == psOwnerDraw) {
            // An owner-drawn part takes a caller's value instead of text; the panel's address is
            // passed, and the painting comes back as CN_DRAWITEM.
            SendMessage(handle_, SB_SETTEXT, which, reinterpret_cast<LPARAM>(panel));
        } else {
            const String text = partText(panel);
            SendMessage(handle_, SB_SETTEXT, which, reinterpret_cast<LPARAM>(text.c_str()));
        }
    }
    SendMessage(handle_, SB_SIMPLE, simplePanel_ ? TRUE : FALSE, 0);
    updateSimpleText();
}

void TCustomStatusBar::updateSimpleText() {
    if (HandleAllocated()) SendMessage(handle_, SB_SETTEXT, SB_SIMPLEID, reinterpret_cast<LPARAM>(simpleText_.c_str()));
}

void TCustomStatusBar::SetSimplePanel(bool value) {
    if (value == simplePanel_) return;
    simplePanel_ = value;
    if (HandleAllocated()) SendMessage(handle_, SB_SIMPLE, value ? TRUE : FALSE, 0);
}

void TCustomStatusBar::SetSimpleText(const String& value) {
    if (value == simpleText_) return;
    simpleText_ = value;
    updateSimpleText();
}

void TCustomStatusBar::SetSizeGrip(bool value) {
    if (value == sizeGrip_) return;
    sizeGrip_ = value;
    // The grip is a window style read in CreateParams, so a change takes effect through a new
    // window.
    RecreateWnd();
}

void TCustomStatusBar::DrawPanel(TStatusPanel* panel, const TRect& rect) {
    if (OnDrawPanel) OnDrawPanel(this, panel, rect);
    else canvas_.FillRect(rect);
}

void TCustomStatusBar::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case CN_DRAWITEM: {
        const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(message.LParam);
        const int index = static_cast<int>(draw->itemID);
        // The scope object lends the bar's canvas the DC of this message, so DrawPanel has to run
        // while it is alive. An index outside the collection reaches DrawPanel as a null panel,
        // which an OnDrawPanel handler must expect.
        vcl_internal::CanvasOnDC scope(canvas_, draw->hDC, Font(), clBtnFace);
        DrawPanel(index >= 0 && index < panels_.Count() ? panels_[index] : nullptr, draw->rcItem);
        message.Result = TRUE;
        return;
    }
    default: TWinControl::Dispatch(message); return;
    }
}
