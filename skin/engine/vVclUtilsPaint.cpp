// Painting control trees into bitmaps: a form about to fade in, or the graphic children of a
// skinned container drawn over its cache without flicker.

#include <memory>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "skin/engine/vConst.h"
#include "skin/engine/vVclUtils.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vnBorderForm.h"
#include "skin/graphics/vGraphUtils.h"

// Renders VCL controls into device contexts by two routes. SkinPaintTo walks a control tree
// recursively, moving the DC's viewport origin for each child and undoing that through SavedDC, so
// every level draws as if its own corner were 0,0. PaintControls handles the windowless children
// of one owner: it lays their backgrounds into an off-screen picture, paints them over these, then
// copies the finished rectangles to the target DC. The flag below is up while PaintControls runs,
// and it is shared by all owners, so a nested call for any of them returns at once.
bool vnGraphPainting = false;

namespace {

// Brackets WM_PRINT with two SCMD_PRINTMODE messages, the first carrying the DC and the second 0.
// The real window message goes out only if bySend is set and a handle exists; otherwise Perform
// delivers it straight to the control object, which also serves controls without a window.
void printSkinned(TControl* control, HDC dc, bool bySend) {
    SendAMessage(control, SCMD_PRINTMODE, reinterpret_cast<LPARAM>(dc));
    auto* windowed = dynamic_cast<TWinControl*>(control);
    if (bySend && windowed && windowed->HandleAllocated())
        SendMessage(windowed->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(dc), 0);
    else
        control->Perform(WM_PRINT, reinterpret_cast<WPARAM>(dc), 0);
    SendAMessage(control, SCMD_PRINTMODE, 0);
}

bool answersSkinned(TWinControl* control) {
    // Without an allocated handle the answer is false and no message is sent.
    return control->HandleAllocated() && SendAMessage(control->Handle(), SCMD_ISSKINNED) != 0;
}

// The provider draws its form inside an extended border window: the picture is the border
// window's, larger than the form, and its client must come out opaque.
bool borderWindowInUse(const TvSkinProvider* provider) {
    const TvnBorderForm* border = provider->BorderForm();
    return border && border->BorderWindow;
}

}  // namespace

// Only the hidden-control branch uses left and top; a visible control is drawn at the DC's current
// origin, which the caller has to shift first. Shifts add up through the recursion: a child at 10
// inside a panel at 20 lands at 30. Nested calls pass a null provider, so the border window
// handling applies to the outermost form alone.
void SkinPaintTo(TBitmap* bitmap, TControl* control, int left, int top, TvSkinProvider* provider) {
    if (!bitmap || !control) return;
    HDC dc = bitmap->Canvas()->Handle();
    // Clips and origins set below (and by a form's printing) end with the call.
    SavedDC whole(dc);
    // A hidden control leaves what lies behind it.
    if (!provider && control->Parent() && !control->Visible()) {
        TvnBGInfo info;
        info.BgRect = TRect{0, 0, control->Width(), control->Height()};
        GetBGInfo(&info, control->Parent(), false);
        if (info.BgKind == btCache && info.BgBitmap)
            BitBlt(dc, left, top, control->Width(), control->Height(), info.BgBitmap->Canvas()->Handle(),
                   info.SourceX + control->Left(), info.SourceY + control->Top(), SRCCOPY);
        else
            FillDC(dc, Bounds(left, top, control->Width(), control->Height()), info.BgColor);
        return;
    }
    // With a border window the picture extends past the form's own width and height, so this clip
    // would cut off the frame.
    if (!provider || !borderWindowInUse(provider)) IntersectClipRect(dc, 0, 0, control->Width(), control->Height());
    auto* windowed = dynamic_cast<TWinControl*>(control);
    if (!windowed) {
        printSkinned(control, dc, false);
        return;
    }
    if (auto* form = dynamic_cast<TCustomForm*>(windowed); form && form->FormStyle() == fsMDIForm) {
        for (int i = 0; i < form->MDIChildCount(); ++i) {
            TCustomForm* child = form->MDIChildren(i);
            SavedDC state(dc);
            OffsetViewportOrgEx(dc, child->Left(), child->Top(), nullptr);
            SkinPaintTo(bitmap, child, child->Left(), child->Top(), nullptr);
        }
    }
    // Declared outside the if so that the shift lasts until the function ends and covers the
    // sheet's children as well as the sheet.
    std::unique_ptr<SavedDC> sheetShift;
    if (auto* sheet = dynamic_cast<TTabSheet*>(windowed); sheet && sheet->BorderWidth() != 0) {
        sheetShift = std::make_unique<SavedDC>(dc);
        OffsetViewportOrgEx(dc, sheet->BorderWidth(), sheet->BorderWidth(), nullptr);
    }
    if (answersSkinned(windowed))
        printSkinned(windowed, dc, true);
    else
        windowed->PaintTo(dc, 0, 0);
    for (int i = 0; i < windowed->ControlCount(); ++i) {
        auto* child = dynamic_cast<TWinControl*>(windowed->Controls(i));
        // Windowless children fail the cast and are skipped here, as are hidden ones.
        if (!child || !child->Visible()) continue;
        SavedDC state(dc);
        if (!(dynamic_cast<TCustomForm*>(child) && !child->Parent()))
            OffsetViewportOrgEx(dc, child->Left(), child->Top(), nullptr);
        SkinPaintTo(bitmap, child, child->Left(), child->Top(), nullptr);
    }
    // Has to follow all painting, since plain GDI drawing does not maintain the alpha channel and
    // would undo an earlier fill. The client rectangle is moved from form to border window
    // coordinates and kept within the bitmap: a bottom of 308 in a bitmap 305 high becomes 304.
    if (provider && borderWindowInUse(provider)) {
        TRect client = control->ClientRect();
        client = client.Offset(provider->OffsetX(), provider->OffsetY());
        if (client.Bottom >= bitmap->Height()) client.Bottom = bitmap->Height() - 1;
        FillAlphaRect(bitmap, client, 255);
    }
}

namespace {

// Decides whether a child is drawn by PaintControls. Hidden children still count at design time,
// and the last test drops those wholly outside the DC's clip region.
bool qualifies(TControl* child, HDC dc) {
    if (dynamic_cast<TWinControl*>(child)) return false;
    if (!child->Visible() && !InState(child, csDesigning)) return false;
    if (child->Width() < 1 || child->Height() < 1) return false;
    if (child->ControlStyle().Contains(TControlStyleItem::csNoDesignVisible) || InState(child, csDestroying)) return false;
    // Tool buttons paint themselves through their bar, except separators and dividers.
    if (auto* tool = dynamic_cast<TToolButton*>(child); tool && tool->Style() < tbsSeparator) return false;
    const RECT bounds = child->BoundsRect();
    return RectVisible(dc, &bounds);
}

// An off-screen picture of the owner's size with a memory DC over it.
class OffscreenPicture {
public:
    OffscreenPicture(int width, int height) {
        HDC screen = GetDC(nullptr);
        // Made from the screen DC because a fresh memory DC holds a monochrome bitmap, and a
        // bitmap compatible with that would have no colours.
        bitmap_ = CreateCompatibleBitmap(screen, width, height);
        dc_ = CreateCompatibleDC(screen);
        ReleaseDC(nullptr, screen);
        previous_ = SelectObject(dc_, bitmap_);
    }
    ~OffscreenPicture() {
        // The old bitmap goes back first, as GDI cannot delete a bitmap still selected into a DC.
        SelectObject(dc_, previous_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    // A copy would release the same GDI handles twice.
    OffscreenPicture(const OffscreenPicture&) = delete;
    OffscreenPicture& operator=(const OffscreenPicture&) = delete;
    HDC dc() const { return dc_; }

private:
    HBITMAP bitmap_ = nullptr;
    HDC dc_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

// Works in the owner's coordinates, with the source offset added for the cached bitmap: a child at
// Left 10 with SourceX 4 is filled from column 14.
void layBackground(HDC dc, TControl* child, const TvnBGInfo& background) {
    const TRect area = child->BoundsRect();
    if (child->ControlStyle().Contains(csOpaque))
        FillDC(dc, area, GetControlColor(child));
    else if (background.BgKind == btCache && background.BgBitmap)
        BitBlt(dc, area.Left, area.Top, area.Width(), area.Height(), background.BgBitmap->Canvas()->Handle(),
               area.Left + background.SourceX, area.Top + background.SourceY, SRCCOPY);
    else
        FillDC(dc, area, background.BgColor);
}

void paintChild(HDC dc, TControl* child, TWinControl* owner) {
    SavedDC state(dc);
    OffsetViewportOrgEx(dc, child->Left(), child->Top(), nullptr);
    IntersectClipRect(dc, 0, 0, child->Width(), child->Height());
    const TControlState before = child->ControlState();
    // Passes the owner's paint-copy state on to the child for this one paint; the saved state is
    // put back afterwards, even when the paint threw a std::exception.
    if (owner->ControlState().Contains(TControlStateItem::csPaintCopy)) {
        TControlState copy = before;
        copy.Include(TControlStateItem::csPaintCopy);
        child->SetControlState(copy);
    }
    try {
        child->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    } catch (const std::exception&) {
        // A child that fails to paint is left out; the others are still shown.
    }
    child->SetControlState(before);
}

}  // namespace

// Draws the owner's qualifying graphic children to dc, moved by offset; the unnamed parameters are
// ignored.
void PaintControls(HDC dc, TWinControl* owner, bool, TPoint offset, HWND, bool checkVisible) {
    if (vnGraphPainting || !owner) return;
    struct Flag {
        // Lowered by the destructor, so each early return below also clears it.
        Flag() { vnGraphPainting = true; }
        ~Flag() { vnGraphPainting = false; }
    } painting;
    if (checkVisible && !owner->Visible() && !InState(owner, csDesigning)) return;
    if (owner->ControlCount() == 0) return;
    RECT clip;
    if (GetClipBox(dc, &clip) == NULLREGION || clip.Right <= clip.Left || clip.Bottom <= clip.Top) {
        SendAMessage(owner, SCMD_SETPARTLYVISIBLE);
        return;
    }
    TvnBGInfo background;
    GetBGInfo(&background, owner, false);
    const auto* form = dynamic_cast<TCustomForm*>(owner);
    const bool mdiForm = form && form->FormStyle() == fsMDIForm;
    std::unique_ptr<OffscreenPicture> picture;
    std::vector<TControl*> painted;
    for (int i = 0; i < owner->ControlCount(); ++i) {
        TControl* child = owner->Controls(i);
        if (!qualifies(child, dc)) continue;
        if (mdiForm && child->Align() != alNone) SendAMessage(child, SCMD_REPAINT);
        // Created at the first qualifying child, so an owner with none costs no bitmap.
        if (!picture) {
            picture = std::make_unique<OffscreenPicture>(owner->Width(), owner->Height());
            // All backgrounds are laid before any child paints; done one by one, a later child's
            // background would wipe out an earlier child it overlaps. Starting at i loses nothing,
            // as the children before it did not qualify.
            for (int j = i; j < owner->ControlCount(); ++j)
                if (qualifies(owner->Controls(j), dc)) layBackground(picture->dc(), owner->Controls(j), background);
        }
        paintChild(picture->dc(), child, owner);
        painted.push_back(child);
    }
    if (!picture) return;
    for (TControl* child : painted) {
        // A child that left the key colour at its corner wants nothing of it shown.
        if (GetPixel(picture->dc(), child->Left(), child->Top()) == 0xFF00FF) continue;
        // The picture uses the owner's coordinates and only the target is shifted: a child at 10
        // with offset.X 3 is copied from column 10 to 13.
        BitBlt(dc, child->Left() + offset.X, child->Top() + offset.Y, child->Width(), child->Height(), picture->dc(),
               child->Left(), child->Top(), SRCCOPY);
    }
}
