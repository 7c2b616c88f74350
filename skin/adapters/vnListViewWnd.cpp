// The list view adapter: colours, thumb tracking, and the header painted from the skin.
#include "skin/adapters/vnListViewWnd.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

#include "platform/controls/ComCtl.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/win/Gdi.h"
#include "platform/win/ObjectInstance.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/graphics/vAlphaGraph.h"
#include "skin/graphics/vGraphUtils.h"

namespace {

// The control kind of a list view's skin data: its visual style stays on from Windows 6 on.
constexpr int kListViewKind = 10;
// Column text: end ellipsis, tabs expanded, one line, centred vertically.
constexpr UINT kColumnTextFlags = 0x8064;

// The buffer starts zeroed, so a failed call gives an empty string. A name longer than 95
// characters is cut.
String className(HWND window) {
    char name[96] = {};
    GetClassName(window, name, sizeof name);
    return name;
}

// A failure while painting a column or serving a header message goes to the application's
// exception handler; the message is then not passed on.
template <class Work>
void guarded(Work work) {
    // Exceptions derived from std::exception stop here, so they do not unwind through the window
    // procedure that called. Without an Application they are dropped without a report.
    try {
        work();
    } catch (const std::exception&) {
        if (Application) Application->HandleException(nullptr);
    }
}

}  // namespace

TvnListViewWnd::TvnListViewWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                               bool repaint)
    : TvnEditWnd(handle, [skinData] {
          // The kind is set inside the argument expression so that it is in place before
          // TvnEditWnd's constructor runs. A statement in this constructor's body would come too
          // late for that.
          if (skinData) skinData->CtrlKind = kListViewKind;
          return skinData;
      }(), manager, section, Unhooked{}) {
    // -1 means no column. HeaderWndProc also uses -2 for the hot column, when the mouse is over
    // the header but beside its columns.
    FHotColumn = -1;
    FDownColumn = -1;
    // The stub turns the system's window procedure call into a call on this object. It captures
    // this, so before the object goes the stub must be freed or given another target.
    FHeaderProcStub = win::MakeObjectInstance([this](HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
        TMessage message{msg, wParam, lParam, 0};
        HeaderWndProc(message);
        return message.Result;
    });
    if (handle) {
        // The colours are kept before the window is hooked. A header that exists already is hooked
        // here, and one created later is taken when its WM_PARENTNOTIFY arrives.
        SaveStdParams();
        if (HWND header = FindWindowEx(handle, nullptr, WC_HEADER, nullptr); header && !FHeaderWnd) hookHeader(header);
        hookWindow(repaint);
    }
}

TvnListViewWnd::~TvnListViewWnd() {
    // The base's destructor no longer reaches this class's RestoreStdParams.
    unhookWhole();
    // RestoreStdParams does the same two steps. Repeating them is harmless, because the fields are
    // set to null once dealt with, and it covers the case where restoring did not run.
    unhookHeader();
    if (FHeaderProcStub) win::FreeObjectInstance(FHeaderProcStub);
    FHeaderProcStub = nullptr;
}

// Null when the host is not a library list view. Callers then ask the window itself through
// messages or fall back to defaults.
TCustomListView* TvnListViewWnd::listView() const {
    return FSkinData ? dynamic_cast<TCustomListView*>(FSkinData->HostControl) : nullptr;
}

// The old procedure is read before the stub replaces it, since callHeader forwards to it.
// FHeaderWnd must be null beforehand, or the earlier header's procedure would be lost.
void TvnListViewWnd::hookHeader(HWND header) {
    FHeaderWnd = header;
    FOldHeaderProc = reinterpret_cast<WNDPROC>(GetWindowLongW(header, GWL_WNDPROC));
    SetWindowLongW(header, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(FHeaderProcStub));
}

void TvnListViewWnd::unhookHeader() {
    if (!FHeaderWnd) return;
    // Given back only while the stub is still the header's procedure; a procedure put over it
    // since keeps the chain.
    if (IsWindow(FHeaderWnd) && reinterpret_cast<WNDPROC>(GetWindowLongW(FHeaderWnd, GWL_WNDPROC)) == FHeaderProcStub)
        SetWindowLongW(FHeaderWnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(FOldHeaderProc));
    else if (IsWindow(FHeaderWnd) && FHeaderProcStub) {
        // The procedure is captured by value, because the stub may now outlive the adapter and
        // must not reach into it.
        const WNDPROC previous = FOldHeaderProc;
        win::ReplaceObjectInstanceTarget(FHeaderProcStub, [previous](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            return previous ? CallWindowProc(previous, h, m, w, l) : DefWindowProc(h, m, w, l);
        });
        // The field is cleared without freeing the stub, which another procedure may still call.
        // The callers' FreeObjectInstance steps test this field and so leave the stub alive.
        FHeaderProcStub = nullptr;
    }
    FHeaderWnd = nullptr;
    FOldHeaderProc = nullptr;
}

LRESULT TvnListViewWnd::callHeader(UINT msg, WPARAM wParam, LPARAM lParam) {
    // After WM_NCDESTROY or unhooking both fields are null, and the answer is 0.
    if (!FOldHeaderProc || !FHeaderWnd) return 0;
    return CallWindowProc(FOldHeaderProc, FHeaderWnd, msg, wParam, lParam);
}

void TvnListViewWnd::repaintHeader() {
    // RDW_UPDATENOW makes the header paint before this returns, so a changed hot column shows at
    // once.
    if (FHeaderWnd) RedrawWindow(FHeaderWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// ---- Parameters ----

void TvnListViewWnd::SaveStdParams() {
    TvnEditWnd::SaveStdParams();
    if (!FHandle) return;
    FSavedColor = static_cast<TColor>(SendMessage(FHandle, LVM_GETBKCOLOR, 0, 0));
    FSavedFontColor = static_cast<TColor>(SendMessage(FHandle, LVM_GETTEXTCOLOR, 0, 0));
}

void TvnListViewWnd::RestoreStdParams() {
    if (FHandle && IsWindow(FHandle)) SendMessage(FHandle, LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(ColorToRGB(clWindowText)));
    // The header gets its procedure back before the stub is freed, otherwise its next message
    // would call freed memory. If another procedure sits on top, unhookHeader clears the field and
    // the free is skipped.
    unhookHeader();
    if (FHeaderProcStub) win::FreeObjectInstance(FHeaderProcStub);
    FHeaderProcStub = nullptr;
    TvnEditWnd::RestoreStdParams();
}

void TvnListViewWnd::SetSkinParams() {
    TvnEditWnd::SetSkinParams();
    if (!FHandle || FDestroyed) return;
    // Only a change is sent: the list repaints on each, and this runs before every paint.
    auto set = [this](UINT get, UINT put, TColor colour) {
        if (static_cast<TColor>(SendMessage(FHandle, get, 0, 0)) != colour)
            SendMessage(FHandle, put, 0, static_cast<LPARAM>(colour));
    };
    // In dialog mode the list takes the system's window colours and the skin's section is not
    // consulted.
    if (FDialogMode) {
        set(LVM_GETBKCOLOR, LVM_SETBKCOLOR, ColorToRGB(clWindow));
        set(LVM_GETTEXTBKCOLOR, LVM_SETTEXTBKCOLOR, ColorToRGB(clWindow));
        set(LVM_GETTEXTCOLOR, LVM_SETTEXTCOLOR, ColorToRGB(clWindowText));
        return;
    }
    // The index is checked before it is used on the default manager's sections. If it does not
    // fit, the list keeps the colours it has.
    if (!DefaultManager || !DefaultManager->IsValidSkinIndex(FSkinData->SectionIndex)) return;
    const TvGeneralData& section = DefaultManager->SkinSections()[static_cast<std::size_t>(FSkinData->SectionIndex)];
    set(LVM_GETBKCOLOR, LVM_SETBKCOLOR, section.Color);
    set(LVM_GETTEXTBKCOLOR, LVM_SETTEXTBKCOLOR, ColorToRGB(section.Color));
    set(LVM_GETTEXTCOLOR, LVM_SETTEXTCOLOR, section.FontColor);
}

// ---- Views and columns ----

TViewStyle TvnListViewWnd::ViewStyle() {
    // A library control is asked directly, a raw window by message. Views without a case of their
    // own, such as tiles, count as vsList.
    if (TCustomListView* list = listView()) return list->ViewStyle();
    switch (SendMessage(FHandle, LVM_GETVIEW, 0, 0)) {
    case LV_VIEW_ICON: return vsIcon;
    case LV_VIEW_DETAILS: return vsReport;
    case LV_VIEW_SMALLICON: return vsSmallIcon;
    default: return vsList;
    }
}

int TvnListViewWnd::AllColWidth() {
    // A raw list view without a library control gives 0.
    TCustomListView* list = listView();
    if (!list) return 0;
    int sum = 0;
    for (int i = 0; i < list->Columns()->Count(); ++i) {
        const auto width = static_cast<int>(SendMessage(FHandle, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(i), 0));
        // A width beyond 999999 either way is taken as unusable and ends the sum. Columns of 100,
        // 150 and 2000000 therefore give 250.
        if (std::abs(width) > 999999) break;
        sum += width;
    }
    return sum;
}

TRect TvnListViewWnd::GetHeaderColumnRect(int position) {
    // Takes a shown position, counted from the left, and not an item index. With an order array of
    // {2, 0, 1}, position 0 gives the rectangle of item 2.
    int index = position;
    if (GetWindowLongW(FHeaderWnd, GWL_STYLE) & HDS_DRAGDROP) {
        const int count = static_cast<int>(SendMessage(FHeaderWnd, HDM_GETITEMCOUNT, 0, 0));
        // The bounds test matters because PaintHeader asks for position 0 even when the header has
        // no items. If the order cannot be read, the position itself serves as the index.
        if (count > 0 && position < count) {
            std::vector<int> order(static_cast<std::size_t>(count));
            if (SendMessage(FHeaderWnd, HDM_GETORDERARRAY, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(order.data())))
                index = order[static_cast<std::size_t>(position)];
        }
    }
    RECT r{};
    SendMessage(FHeaderWnd, HDM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    return r;
}

// ---- The header ----

void TvnListViewWnd::PaintHeader(HDC dc) {
    if (!FHeaderWnd || ViewStyle() != vsReport) return;
    PAINTSTRUCT paint;
    // BeginPaint also validates the header's update region. It runs even when a DC was passed in,
    // because without it WM_PAINT would keep coming.
    HDC paintDC = BeginPaint(FHeaderWnd, &paint);
    // Ends the painting on the way out of the function, also when an exception leaves it.
    struct EndPaintAlways {
        HWND window;
        PAINTSTRUCT* paint;
        ~EndPaintAlways() { EndPaint(window, paint); }
    } ending{FHeaderWnd, &paint};
    HDC target = dc ? dc : paintDC;
    const int count = static_cast<int>(SendMessage(FHeaderWnd, HDM_GETITEMCOUNT, 0, 0));
    int right = 0;
    // A header without columns still makes one pass. Its rectangle stays empty, so nothing is
    // drawn and the whole width is left to the remainder below.
    for (int position = 0; position < std::max(count, 1); ++position) {
        const TRect r = GetHeaderColumnRect(position);
        if (r.Width() > 0 && r.Height() > 0) {
            // The hot and pressed columns are kept as item indexes, so the shown position has to
            // be translated before ColumnSkinPaint compares them.
            const int item = static_cast<int>(SendMessage(FHeaderWnd, HDM_ORDERTOINDEX, static_cast<WPARAM>(position), 0));
            ColumnSkinPaint(r, item, target);
        }
        right = std::max(right, static_cast<int>(r.Right));
    }
    RECT header;
    GetClientRect(FHeaderWnd, &header);
    // The strip right of the last column. With columns ending at 250 in a header 400 wide, it runs
    // from 250 to 400. It is painted as item -2, which has no text but can be hot.
    const TRect rest{right, 0, header.Right, header.Bottom};
    if (rest.Width() > 0 && rest.Height() > 0) ColumnSkinPaint(rest, -2, target);
}

void TvnListViewWnd::ColumnSkinPaint(const TRect& r, int item, HDC dc) {
    guarded([&] {
        TvSkinManager* manager = FSkinData ? FSkinData->GetSkinManager() : nullptr;
        // The column is drawn into a bitmap of its own and copied over in one step at the end, so
        // no half-drawn state shows on the screen.
        std::unique_ptr<TBitmap> picture(CreateBmp32(r.Width(), r.Height()));
        int state = 0;
        // 0 is normal, 1 hot and 2 pressed. While a column is held down no other one is shown hot.
        if (FDownColumn >= 0) state = item == FDownColumn ? 2 : 0;
        else state = item == FHotColumn ? 1 : 0;
        TCustomListView* list = listView();
        const TColor background = list ? ColorToRGB(list->Color()) : ColorToRGB(clWindow);
        const int section = PaintSection(picture.get(), "COLHEADER", "BUTTON", state, manager, r.TopLeft(), background);
        TCanvas* canvas = picture->Canvas();
        if (auto font = reinterpret_cast<HFONT>(SendMessage(FHandle, WM_GETFONT, 0, 0))) {
            // The canvas font gets a copy made from the description, because it deletes the handle
            // it is given and the list view still uses the original.
            LOGFONT description;
            if (GetObject(font, sizeof description, &description)) canvas->Font()->SetHandle(CreateFontIndirect(&description));
        }
        TRect t{4, 1, r.Width() - 4, r.Height() - 1};
        canvas->Brush()->SetStyle(bsClear);
        char text[129] = {};
        HDITEM column;
        column.mask = HDI_TEXT | HDI_FORMAT | HDI_IMAGE | HDI_BITMAP | HDI_ORDER;
        column.pszText = text;
        column.cchTextMax = 128;
        // The strip beside the columns comes in as -2 and skips the text, image and arrow. The
        // zeroed text buffer is one byte longer than the size offered, so the text is terminated.
        if (item >= 0 && SendMessage(FHeaderWnd, HDM_GETITEM, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&column))) {
            TCustomImageList* images = list ? list->SmallImages() : nullptr;
            const bool withImage = images && (column.fmt & (HDF_IMAGE | HDF_OWNERDRAW));
            // The image's width plus a gap of 4: an image 16 wide moves the text by 20. The image
            // is later drawn at the text's left edge less this indent.
            const int indent = withImage ? images->Width() + 4 : 0;
            const TvMaskData* arrow = nullptr;
            if (manager) {
                const int mask = (column.fmt & HDF_SORTDOWN) ? manager->ConstData.MaskArrowBottom
                                 : (column.fmt & HDF_SORTUP) ? manager->ConstData.MaskArrowTop
                                                             : -1;
                if (manager->IsValidImgIndex(mask)) arrow = &manager->SkinImages()[static_cast<std::size_t>(mask)];
            }
            const int arrowWidth = arrow ? WidthOfImage(*arrow) + 6 : 0;
            const int arrowHeight = arrow ? HeightOfImage(*arrow) : 0;
            TSize extent{0, 0};
            vnGetTextExtent(canvas->Handle(), text, extent);
            const int textWidth = extent.cx + 5;
            switch (column.fmt & 0xFF) {
            case HDF_RIGHT:
                // In a column 100 wide the text area runs from 4 to 96. An arrow 8 wide takes 14
                // with its gap, so the text ends at 82 and the arrow fills 88 to 96.
                t.Right -= arrowWidth;
                t.Left = t.Right - textWidth;
                break;
            case HDF_CENTER:
                // Centres image, text and arrow together. With an area 92 wide, a text width of
                // 45, an indent of 20 and no arrow, the left edge moves by 27 / 2 + 20 = 33, from
                // 4 to 37, and the image starts at 17.
                t.Left += (t.Width() - textWidth - arrowWidth - indent) / 2 + indent;
                t.Right = t.Left + textWidth;
                break;
            default:
                t.Left += indent;
                t.Right = t.Left + textWidth;
                break;
            }
            if (arrow)
                DrawSkinGlyph(picture.get(), TPoint{t.Right + 6, (t.Height() - arrowHeight) / 2}, state, 1, *arrow,
                              MakeCacheInfo(picture.get()));
            // A pressed column's text moves one pixel right and down. The arrow has been drawn
            // already and stays put. The image follows through t.Left and the extra pixel in its
            // vertical position.
            if (state == 2) t = TRect{t.Left + 1, t.Top + 1, t.Right + 1, t.Bottom + 1};
            vnWriteTextEx(canvas, text, true, t, kColumnTextFlags, section, state != 0, manager);
            if (withImage && column.iImage >= 0)
                images->Draw(canvas, t.Left - indent, (t.Height() - images->Height()) / 2 + (state == 2 ? 1 : 0),
                             column.iImage, list->Enabled());
        }
        BitBlt(dc, r.Left, r.Top, r.Width(), r.Height(), canvas->Handle(), 0, 0, SRCCOPY);
    });
}

void TvnListViewWnd::HeaderWndProc(TMessage& message) {
    guarded([&] {
        // Outside the report view the header's own procedure gets the message unchanged.
        if (ViewStyle() != vsReport) {
            message.Result = callHeader(message.Msg, message.WParam, message.LParam);
            return;
        }
        switch (message.Msg) {
        case WM_NCDESTROY:
            // The old procedure must see this last message before the fields are cleared, because
            // callHeader needs both of them. With the fields empty, unhookHeader later leaves the
            // dead window alone.
            message.Result = callHeader(message.Msg, message.WParam, message.LParam);
            FHeaderWnd = nullptr;
            FOldHeaderProc = nullptr;
            return;
        case WM_PAINT: PaintHeader(reinterpret_cast<HDC>(message.WParam)); return;
        // Reported as erased, because PaintHeader covers the full width with the columns and the
        // strip beside them.
        case WM_ERASEBKGND: message.Result = 1; return;
        case WM_WINDOWPOSCHANGING:
            if (IsWindowVisible(FHandle)) SendMessage(FHandle, WM_NCPAINT, 0, 0);
            break;
        case WM_NCHITTEST: {
            message.Result = callHeader(message.Msg, message.WParam, message.LParam);
            POINT p{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)};
            ScreenToClient(listView() ? FHandle : FHeaderWnd, &p);
            const int count = static_cast<int>(SendMessage(FHeaderWnd, HDM_GETITEMCOUNT, 0, 0));
            // -2 stands for the header beside its columns. It matches the item PaintHeader gives
            // the remaining strip, so that strip lights up under the mouse.
            int position = -2;
            for (int i = 0; i < count; ++i)
                if (GetHeaderColumnRect(i).Contains(TPoint{p.X, p.Y})) {
                    position = i;
                    break;
                }
            // The hot column is kept as an item index, which differs from the shown position once
            // the columns are reordered.
            const int item = position < 0 ? position
                                          : static_cast<int>(SendMessage(FHeaderWnd, HDM_ORDERTOINDEX,
                                                                         static_cast<WPARAM>(position), 0));
            // Hit tests arrive with mouse movement, so the header is repainted just when the hot
            // item changes.
            if (item != FHotColumn) {
                FHotColumn = item;
                repaintHeader();
            }
            return;
        }
        case WM_LBUTTONUP: FDownColumn = -1; break;
        case WM_LBUTTONDOWN: {
            // The header's own handling comes first. It may end with the header destroyed, hence
            // the test before the next message is sent.
            message.Result = callHeader(message.Msg, message.WParam, message.LParam);
            if (!FHeaderWnd) return;
            HDHITTESTINFO hit;
            hit.pt = POINT{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)};
            SendMessage(FHeaderWnd, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
            // A press on a divider starts resizing, so no column is shown pressed. A press beside
            // the columns gives item -1, which means none as well.
            FDownColumn = (hit.flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN)) ? -1 : hit.iItem;
            InvalidateRect(FHeaderWnd, nullptr, FALSE);
            return;
        }
        default: break;
        }
        message.Result = callHeader(message.Msg, message.WParam, message.LParam);
    });
}

// ---- The list view's procedure ----

void TvnListViewWnd::thumbTrack(TMessage& message, bool vertical) {
    // A non-zero LParam carries the full position. The high word of WParam is the substitute and
    // holds 16 bits, so it ends at 65535.
    const int position = message.LParam != 0 ? static_cast<int>(message.LParam) : HIWORD(message.WParam);
    if (vertical && position == nLastSBPos) return;
    int delta = position - nLastSBPos;
    RECT first{};
    // LVM_GETITEMRECT reads from the Left field which part of the item is wanted. In an empty list
    // the call fails, the rectangle stays empty and the scaled distance below becomes 0.
    first.Left = LVIR_BOUNDS;
    const TViewStyle view = ViewStyle();
    if (!vertical && view == vsList) {
        SendMessage(FHandle, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
        delta *= first.Width();
    } else if (vertical && view == vsReport) {
        // In the report view a vertical position counts rows, while LVM_SCROLL takes pixels. From
        // position 10 to 13 with rows 17 high gives 51.
        SendMessage(FHandle, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
        delta *= first.Height();
    }
    SendMessage(FHandle, LVM_SCROLL, vertical ? 0 : static_cast<WPARAM>(delta), vertical ? delta : 0);
}

void TvnListViewWnd::vnWndProc(TMessage& message) {
    if (!FSkinData || FDestroyed || !FSkinData->Skinned()) {
        TvnEditWnd::vnWndProc(message);
        return;
    }
    const UINT msg = message.Msg;
    // The test against 0 keeps an unregistered message number from matching WM_NULL.
    if (SM_SKINCMD != 0 && msg == SM_SKINCMD) {
        switch (HIWORD(message.WParam)) {
        case SCMD_REFRESH:
            if (message.LParam == reinterpret_cast<LPARAM>(FSkinManager)) {
                TvnEditWnd::vnWndProc(message);
                // The header is a window of its own, so a refresh paints it here with a made-up
                // WM_PAINT. It runs after the base has refreshed, so that the new skin is used.
                TMessage paint{WM_PAINT, 0, 0, 0};
                if (!FDestroyed && FHeaderWnd) HeaderWndProc(paint);
                return;
            }
            break;
        case SCMD_GETSKININDEX:
            // Answered in the structure the sender passed in LParam, and the message goes no
            // further.
            if (message.LParam) reinterpret_cast<TvnSectionInfo*>(message.LParam)->SectionIndex = FSkinData->SectionIndex;
            return;
        case SCMD_BEFORESCROLL: message.Result = 1; return;
        default: break;
        }
        TvnEditWnd::vnWndProc(message);
        return;
    }
    switch (msg) {
    case WM_PAINT: SetSkinParams(); break;
    case WM_NCHITTEST:
        // A hit test reaching the list itself means the mouse has left the header, so its hot and
        // pressed columns are cleared. The header is repainted only if there was something to
        // clear.
        if (FHotColumn != -1 || FDownColumn != -1) {
            FHotColumn = FDownColumn = -1;
            repaintHeader();
        }
        break;
    case WM_NCPAINT: message.Result = 0; break;
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (LOWORD(message.WParam) == SB_THUMBTRACK) {
            // Thumb dragging is turned into LVM_SCROLL here. Other scroll codes go straight to the
            // window's previous procedure, so no scroll message of a skinned list reaches
            // TvnEditWnd.
            thumbTrack(message, msg == WM_VSCROLL);
        } else {
            if (msg == WM_VSCROLL) message.LParam = 0;
            message.Result = CallPrevWndProc(FHandle, msg, message.WParam, message.LParam);
        }
        return;
    default: break;
    }
    TvnEditWnd::vnWndProc(message);
    // The base call may have ended with the window destroyed, and the steps below use its handle
    // and the skin data.
    if (FDestroyed) return;
    switch (msg) {
    case WM_STYLECHANGED:
    case LVM_ARRANGE:
    case LVM_INSERTITEMA:
        // These messages can change what there is to scroll, so the bars are recalculated, except
        // while painting is suspended.
        if (!FSkinData->PaintSuspended) UpdateScrolls(this, true);
        break;
    case WM_LBUTTONUP: ReleaseCapture(); break;
    case WM_PARENTNOTIFY:
        // The header can be created after the constructor has run, and LParam then holds the new
        // child's handle. Children of other classes are ignored.
        if (LOWORD(message.WParam) == WM_CREATE && className(reinterpret_cast<HWND>(message.LParam)) == WC_HEADER) {
            // A second header's notice gives the first one back; the new one is taken next time.
            if (FHeaderWnd) unhookHeader();
            else hookHeader(reinterpret_cast<HWND>(message.LParam));
        }
        break;
    case WM_PRINT:
        if (ViewStyle() == vsReport && message.WParam) {
            HDC dc = reinterpret_cast<HDC>(message.WParam);
            const int saved = SaveDC(dc);
            // Moves origin and clipping to the client area, so the header lands in its place
            // inside the printed window. RestoreDC then gives the caller's DC back as it was.
            clipToClient(dc);
            PaintHeader(dc);
            RestoreDC(dc, saved);
        }
        break;
    default: break;
    }
}
