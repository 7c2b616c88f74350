// A skinned MDI parent: the maximized child's buttons on the parent's skinned menu line and what
// they do, the skinned MDI client (its background from the form image and its scroll bars), and
// the window menu's list of children.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/Mdi.h"
#include "platform/win/Metrics.h"
#include "platform/win/ModalLoop.h"
#include "skin/adapters/vnMDIWnd.h"
#include "skin/adapters/vnSBUtils.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vSkinMenus.h"
#include "skin/forms/vMDIForm.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vnFormAnimations.h"
#include "tests/skin/forms/FormFixture.h"
#include "tests/skin/titlebar/TitleBarTestSkin.h"
#include "tests/support/InputInjector.h"

namespace titlebartest {
namespace {

using formtest::colorRef;
using testing_support::InputInjector;
using testing_support::screenPixel;
using testing_support::windowPixel;
using namespace testskin;

constexpr int kFrameLeft = 100, kFrameTop = 100, kFrameWidth = 400, kFrameHeight = 300;

class SkinnedMdi : public testing_support::DesktopFixture {
protected:
    void SetUp() override {
        settings->menuFontFace = "QuaymorTestFixed";
        skin = std::make_unique<TitleBarSkin>(extendedBorders);
        frame = new TForm(nullptr);
        frame->SetCaption("Frame");
        frame->SetFormStyle(fsMDIForm);
        menu = new TMainMenu(frame);
        auto* file = new TMenuItem(frame);
        file->SetCaption("File");
        window = new TMenuItem(frame);
        window->SetCaption("Window");
        auto* cascade = new TMenuItem(frame);
        cascade->SetCaption("Cascade");
        window->Add(cascade);
        menu->Items()->Add(file);
        menu->Items()->Add(window);
        frame->SetMenu(menu);
        frame->SetWindowMenu(window);
        frame->SetBounds(kFrameLeft, kFrameTop, kFrameWidth, kFrameHeight);
        provider = new TvSkinProvider(frame);
        provider->SetShowAppIcon(false);
        Application->SetMainForm(frame);
        frame->Show();
        testing_support::pumpMessages();
    }
    void TearDown() override {
        for (TForm* child : children) child->Free();
        Application->SetMainForm(nullptr);
        frame->Free();
        skin.reset();
        CaptionBtnDown = false;
        DesktopFixture::TearDown();
    }
    // A child with a provider of its own, 120 x 90 at (10, 10) of the client; `prepare` runs
    // before the provider is made.
    TForm* child(const char* caption, const std::function<void(TForm*)>& prepare = nullptr, bool show = true) {
        auto* form = new TForm(nullptr);
        form->SetFormStyle(fsMDIChild);
        form->SetPosition(poDesigned);
        form->SetBounds(10, 10, 120, 90);
        form->SetCaption(caption);
        if (prepare) prepare(form);
        new TvSkinProvider(form);
        if (show) form->Show();
        else form->HandleNeeded();
        testing_support::pumpMessages();
        children.push_back(form);
        return form;
    }
    TvSkinProvider* providerOf(TForm* form) {
        return reinterpret_cast<TvSkinProvider*>(form->Perform(SM_SKINCMD, MAKEWPARAM(0, SCMD_GETPROVIDER), 0));
    }
    static TMenuItem* addItem(TForm* owner, TMainMenu* menu, const char* caption, int group) {
        auto* item = new TMenuItem(owner);
        item->SetCaption(caption);
        item->SetGroupIndex(group);
        menu->Items()->Add(item);
        return item;
    }
    HWND hwnd() const { return frame->Handle(); }
    // An off-screen picture of `width` x `height` filled with `marker`, then `paint` drawing
    // into its DC: the pixel at `probe` afterwards.
    static COLORREF paintedPixel(int width, int height, COLORREF marker, POINT probe, const std::function<void(HDC)>& paint) {
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP target = CreateCompatibleBitmap(screen, width, height);
        ReleaseDC(nullptr, screen);
        HGDIOBJ old = SelectObject(dc, target);
        HBRUSH brush = CreateSolidBrush(marker);
        const RECT all{0, 0, width, height};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        paint(dc);
        const COLORREF pixel = GetPixel(dc, probe.X, probe.Y);
        SelectObject(dc, old);
        DeleteObject(target);
        DeleteDC(dc);
        return pixel;
    }
    LRESULT hitAt(int x, int y) {
        return SendMessage(hwnd(), WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(kFrameLeft + x), static_cast<WORD>(kFrameTop + y)));
    }

    bool extendedBorders = false;
    win::ScopedPlatformSettings settings;
    std::unique_ptr<TitleBarSkin> skin;
    TForm* frame = nullptr;
    TMainMenu* menu = nullptr;
    TMenuItem* window = nullptr;
    TvSkinProvider* provider = nullptr;
    std::vector<TForm*> children;
};

TEST_F(SkinnedMdi, AMaximizedChildsButtonsSitOnTheMenuLineAndItsRestoreButtonRestoresIt) {
    TForm* document = child("Doc");
    ASSERT_NE(provider->MDISupport(), nullptr);
    EXPECT_FALSE(provider->MDIButtonsNeeded());
    SendMessage(document->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    testing_support::pumpMessages();
    ASSERT_EQ(document->WindowState(), wsMaximized);
    ASSERT_TRUE(provider->MDIButtonsNeeded());
    ASSERT_EQ(provider->GetLinesCount(), 1);
    // Buttons of 48 / 3 = 16 by 28 / 2 = 14 (the skin's caption images, the skin having no small
    // ones). The menu line starts at 4 + 19 = 23 and is SM_CYMENU - 1 high; the buttons are
    // centred in it. From x0 = 400 - 4 = 396: close 396 - 16 - 1 = 379, restore 396 - 32 - 2 =
    // 362, minimize 396 - 48 - 3 = 345, one pixel between them.
    const int lineHeight = GetSystemMetrics(SM_CYMENU) - 1;
    const int top = 23 + (lineHeight - 14) / 2;
    EXPECT_EQ(provider->MDIBtnClose.BtnRect, (TRect{379, top, 395, top + 14}));
    EXPECT_EQ(provider->MDIBtnMax.BtnRect, (TRect{362, top, 378, top + 14}));
    EXPECT_EQ(provider->MDIBtnMin.BtnRect, (TRect{345, top, 361, top + 14}));
    // Their pictures: the close image, the restore look (the maximized image "BICONNORM") and
    // the minimize image, each in its first frame.
    struct Case {
        int x;
        FrameButton image;
        LRESULT code;
    };
    for (const Case& c : {Case{379, CloseButton, HTMDICLOSE}, Case{362, NormButton, HTMDIMAX}, Case{345, MinButton, HTMDIMIN}}) {
        EXPECT_EQ(windowPixel(hwnd(), POINT{c.x + 1, top + 1}), colorRef(buttonPixel(c.image, 0, 1, 1))) << c.x;
        EXPECT_EQ(hitAt(c.x + 8, top + 7), c.code) << c.x;
    }
    // Beside the buttons the line is the menu.
    EXPECT_EQ(hitAt(300, top + 7), HTMENU);

    // A click on the restore button restores the child; the buttons leave the line.
    InputInjector input;
    input.click(POINT{kFrameLeft + 370, kFrameTop + top + 7});
    testing_support::pumpMessages();
    EXPECT_EQ(document->WindowState(), wsNormal);
    EXPECT_FALSE(provider->MDIButtonsNeeded());
    EXPECT_FALSE(CaptionBtnDown);
}

// With extended borders the frame lies in the border window, but the menu line stays in the
// parent's own window: the maximized child's buttons there answer the mouse and do their work.
class SkinnedMdiWithBorders : public SkinnedMdi {
protected:
    SkinnedMdiWithBorders() { extendedBorders = true; }
};

TEST_F(SkinnedMdiWithBorders, TheMaximizedChildsButtonsOnTheMenuLineCloseRestoreAndMinimizeIt) {
    ASSERT_NE(provider->BorderForm(), nullptr);
    struct Case {
        const char* what;
        TvCaptionButton TvSkinProvider::*button;
        std::function<bool(TForm*)> done;
    };
    const Case cases[] = {
        {"close", &TvSkinProvider::MDIBtnClose, [](TForm* f) { return !f->Visible(); }},
        {"restore", &TvSkinProvider::MDIBtnMax, [](TForm* f) { return f->WindowState() == wsNormal && f->Visible(); }},
        {"minimize", &TvSkinProvider::MDIBtnMin, [](TForm* f) { return IsIconic(f->Handle()) != 0; }},
    };
    // A press that opened the menu instead would start a menu loop: it is ended and counted.
    int modalSteps = 0;
    win::ScopedModalIdleHandler guard([&] {
        ++modalSteps;
        win::injectKey(VK_ESCAPE, true);
        win::injectKey(VK_ESCAPE, false);
        return true;
    });
    for (const Case& c : cases) {
        int closes = 0;
        TForm* document = child(c.what, [&closes](TForm* form) {
            form->OnClose = [&closes](TObject*, TCloseAction& action) {
                ++closes;
                action = caHide;
            };
        });
        SendMessage(document->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        testing_support::pumpMessages();
        ASSERT_TRUE(provider->MDIButtonsNeeded()) << c.what;
        // The buttons' rectangles are in the form image, which starts 2 + 8 = 10 left of and
        // 1 + 8 = 9 above the parent's window (the skin's border and title beyond the system's,
        // and the shadow).
        const TRect r = ((*provider).*(c.button)).BtnRect;
        ASSERT_GT(r.Width(), 0) << c.what;
        const POINT centre{kFrameLeft + (r.Left + r.Right) / 2 - 10, kFrameTop + (r.Top + r.Bottom) / 2 - 9};
        ASSERT_EQ(WindowFromPoint(centre), hwnd()) << c.what;
        modalSteps = 0;
        InputInjector input;
        input.click(centre);
        testing_support::pumpMessages();
        EXPECT_EQ(modalSteps, 0) << c.what;
        EXPECT_TRUE(c.done(document)) << c.what;
        EXPECT_EQ(closes, c.button == &TvSkinProvider::MDIBtnClose ? 1 : 0) << c.what;
        EXPECT_FALSE(CaptionBtnDown) << c.what;
    }
}

TEST_F(SkinnedMdi, TheMinimizeButtonOfAChildThatCannotMinimizeDoesNothing) {
    TForm* document = child("Doc");
    document->SetBorderIcons(TBorderIcons{biSystemMenu, biMaximize});
    SendMessage(document->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    testing_support::pumpMessages();
    ASSERT_TRUE(provider->MDIButtonsNeeded());
    const TRect minimize = provider->MDIBtnMin.BtnRect;
    SendMessage(hwnd(), WM_NCLBUTTONDOWN, HTMDIMIN, MAKELPARAM(kFrameLeft + minimize.Left + 8, kFrameTop + minimize.Top + 7));
    EXPECT_FALSE(CaptionBtnDown);
    SendMessage(hwnd(), WM_NCLBUTTONUP, HTMDIMIN, MAKELPARAM(kFrameLeft + minimize.Left + 8, kFrameTop + minimize.Top + 7));
    EXPECT_EQ(document->WindowState(), wsMaximized);
}

TEST_F(SkinnedMdi, TheClientShowsTheSkinsAreaAndSkinnedScrollBars) {
    TForm* document = child("Doc");
    const HWND client = frame->ClientHandle();
    ASSERT_NE(provider->MDISupport()->ClientAdapter(), nullptr);
    // The client's background is the "MDIAREA" section of the form image, right of the child.
    RECT r;
    GetWindowRect(client, &r);
    EXPECT_EQ(windowPixel(client, POINT{r.Width() - 40, r.Height() - 40}), colorRef(kMdiAreaColor));
    // A child reaching out of the client brings scroll bars; they are drawn from the skin.
    document->SetBounds(r.Width() - 60, r.Height() - 40, 120, 90);
    testing_support::pumpMessages();
    ASSERT_TRUE(GetWindowLongW(client, GWL_STYLE) & WS_VSCROLL);
    GetWindowRect(client, &r);
    const int column = r.Width() - 2 - GetSystemMetrics(SM_CXVSCROLL) / 2;
    int arrows = 0, tracks = 0;
    for (int y = 2; y < r.Height() / 2; ++y) {
        const COLORREF c = windowPixel(client, POINT{column, y});
        if (c == colorRef(kArrowTop)) ++arrows;
        if (c == colorRef(kTrackBeforeV) || c == colorRef(kTrackAfterV) || c == colorRef(kThumbV)) ++tracks;
    }
    EXPECT_GT(arrows, 0);
    EXPECT_GT(tracks, 0);
}

TEST_F(SkinnedMdi, TheClientsBarsSeeTheFormImageAtTheClientsPlace) {
    // A top panel of 30 pushes the MDI client down; clear tracks show the picture behind them.
    auto* top = new TPanel(frame);
    top->SetAlign(alTop);
    top->SetHeight(30);
    top->SetParent(frame);
    for (const char* name : {"SCROLLBAR1V", "SCROLLBAR2V"}) {
        TvGeneralData& track = skin->manager->SkinSections()[static_cast<std::size_t>(skin->manager->GetSkinIndex(name))];
        track.Transparency = track.Props[0].Transparency = track.Props[1].Transparency = 100;
    }
    TForm* document = child("Doc");
    const HWND client = frame->ClientHandle();
    RECT c, f;
    GetWindowRect(client, &c);
    GetWindowRect(hwnd(), &f);
    // The client starts below the panel.
    ASSERT_EQ(c.Top - f.Top, provider->OffsetY() + 30);
    document->SetBounds(10, c.Height() + 400, 120, 90);
    testing_support::pumpMessages();
    ASSERT_TRUE(GetWindowLongW(client, GWL_STYLE) & WS_VSCROLL);
    // Scrolled to the end, the thumb lies at the bottom: below the top arrow (17) the clear
    // track shows the "MDIAREA" the form image holds at the client's place, not the panel's
    // band 30 pixels above it.
    SendMessage(client, WM_VSCROLL, SB_BOTTOM, 0);
    testing_support::pumpMessages();
    GetWindowRect(client, &c);
    const int column = c.Width() - 2 - GetSystemMetrics(SM_CXVSCROLL) / 2;
    EXPECT_EQ(windowPixel(client, POINT{column, 2 + 17 + 5}), colorRef(kMdiAreaColor));
}

// The client answers a thumb's drag itself: nothing moves while the thumb is dragged; at its
// release the children move once, by 8 pixels for each position step of the drag, counted from
// one before the last position the drag sent.
TEST_F(SkinnedMdi, TheClientScrollsItsChildrenOnlyWhenTheThumbIsReleased) {
    TForm* document = child("Doc");
    const HWND client = frame->ClientHandle();
    RECT r;
    GetWindowRect(client, &r);
    document->SetBounds(10, r.Height() + 100, 120, 90);
    testing_support::pumpMessages();
    ASSERT_TRUE(GetWindowLongW(client, GWL_STYLE) & WS_VSCROLL);
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(client, SB_VERT, &info));
    // Not scrolled yet: the position is the range's start.
    ASSERT_EQ(info.nPos, info.nMin);
    auto top = [&] {
        RECT w;
        GetWindowRect(document->Handle(), &w);
        return w.Top;
    };
    const int before = top();
    SendMessage(client, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 5), 0);
    testing_support::pumpMessages();
    EXPECT_EQ(top(), before);
    // The drag's last position 3: (0 - (3 - 1)) x 8 = -16.
    const int saved = nLastSBPos;
    nLastSBPos = 3;
    SendMessage(client, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 3), 0);
    nLastSBPos = saved;
    testing_support::pumpMessages();
    EXPECT_EQ(top(), before - 16);
}

// Tiling or cascading takes the system-menu style off the active child, whose menu the parent's
// skinned line shows, and makes the menu line be counted anew.
TEST_F(SkinnedMdi, TilingOrCascadingTakesTheSystemMenuStyleOffTheActiveChild) {
    child("One");
    TForm* active = child("Two");
    const HWND client = frame->ClientHandle();
    for (const UINT arrange : {WM_MDITILE, WM_MDICASCADE}) {
        ASSERT_EQ(frame->ActiveMDIChild(), active);
        SetWindowLongW(active->Handle(), GWL_STYLE, GetWindowLongW(active->Handle(), GWL_STYLE) | WS_SYSMENU);
        SendMessage(client, arrange, 0, 0);
        testing_support::pumpMessages();
        EXPECT_FALSE(GetWindowLongW(active->Handle(), GWL_STYLE) & WS_SYSMENU) << arrange;
    }
}

// A plain child is made through the client's creation message; the client offers it to the
// dialog hook at once, so it is skinned before it is first shown.
TEST_F(SkinnedMdi, AChildMadeThroughTheClientIsSkinnedAtOnce) {
    auto* plain = new TForm(nullptr);
    plain->SetFormStyle(fsMDIChild);
    plain->SetBounds(30, 30, 120, 90);
    children.push_back(plain);
    plain->HandleNeeded();
    EXPECT_TRUE(GetBoolMsg(plain->Handle(), SCMD_ISSKINNED));
}

// The client's erase: the skin's area normally; nothing under a maximized child (the erase is
// still answered); swallowed, unanswered, while a window animation runs.
TEST_F(SkinnedMdi, TheClientsEraseLeavesTheAreaToAMaximizedChildAndToAnAnimation) {
    TForm* document = child("Doc");
    const HWND client = frame->ClientHandle();
    constexpr COLORREF kMarker = RGB(1, 2, 3);
    RECT r;
    GetWindowRect(client, &r);
    // Far from the child at (10, 10) of 120 x 90.
    const POINT probe{r.Width() - 40, r.Height() - 40};
    auto erase = [&](LRESULT& result) {
        return paintedPixel(r.Width(), r.Height(), kMarker, probe,
                            [&](HDC dc) { result = SendMessage(client, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0); });
    };
    LRESULT result = 0;
    EXPECT_EQ(erase(result), colorRef(kMdiAreaColor));
    EXPECT_EQ(result, 1);
    InAnimationProcess = true;
    EXPECT_EQ(erase(result), kMarker);
    InAnimationProcess = false;
    EXPECT_EQ(result, 0);
    SendMessage(document->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    testing_support::pumpMessages();
    ASSERT_EQ(document->WindowState(), wsMaximized);
    EXPECT_EQ(erase(result), kMarker);
    EXPECT_EQ(result, 1);
}

TEST_F(SkinnedMdi, TheWindowMenuListsEachChildOnceHoweverOftenItOpens) {
    child("One");
    TForm* two = child("Two");
    auto listed = [&] {
        std::vector<String> captions;
        for (int i = 0; i < window->Count(); ++i)
            if (window->Items(i)->Tag() & 0x200) captions.push_back(window->Items(i)->Caption());
        return captions;
    };
    for (int opening = 0; opening < 2; ++opening) {
        TMessage message = MakeMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(window->Handle()), 0, 0);
        provider->AC_WMInitMenuPopup(message);
        EXPECT_EQ(listed(), (std::vector<String>{"Two", "One"})) << opening;
    }
    // The active child is checked; a click on an entry brings its child to the front.
    for (int i = 0; i < window->Count(); ++i) {
        if (window->Items(i)->Tag() & 0x200) {
            EXPECT_EQ(window->Items(i)->Checked(), window->Items(i)->Caption() == "Two");
        }
    }
    EXPECT_EQ(frame->ActiveMDIChild(), two);
}

TEST_F(SkinnedMdi, AMaximizedChildsMenuItemsAreDrawnOnTheParentsLineByGroup) {
    // The parent: File (group 0) and Window (group 9); the child: Edit (group 5) and Help
    // (group 9). On the line: File, then Edit between the groups, then Help in Window's place.
    window->SetGroupIndex(9);
    TMenuItem* file = menu->Items()->Items(0);
    TMenuItem *edit = nullptr, *help = nullptr;
    TForm* document = child("Doc", [&](TForm* form) {
        auto* own = new TMainMenu(form);
        edit = addItem(form, own, "Edit", 5);
        help = addItem(form, own, "Help", 9);
        form->SetMenu(own);
    });
    SendMessage(document->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    testing_support::pumpMessages();
    ASSERT_TRUE(provider->MenuLineSkinned());
    // The skinned items' drawing, watched.
    struct Drawn {
        TMenuItem* item;
        TRect rect;
    };
    std::vector<Drawn> drawn;
    for (TMenuItem* item : {file, window, edit, help}) {
        ASSERT_TRUE(item->OnAdvancedDrawItem) << item->Caption();
        auto draw = item->OnAdvancedDrawItem;
        item->OnAdvancedDrawItem = [&drawn, item, draw](TObject* sender, TCanvas* canvas, TRect r, TOwnerDrawState state) {
            drawn.push_back({item, r});
            draw(sender, canvas, r, state);
        };
    }
    provider->RepaintMenu();
    testing_support::pumpMessages();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].item, file);
    EXPECT_EQ(drawn[1].item, edit);
    EXPECT_EQ(drawn[2].item, help);
    // One after the other on the line below the caption (frame 4 + caption 19 = 23), one menu
    // height high, each where the menu bar shows it: the bar's item (the child's icon first, at
    // position 0) moved from the screen into the form image by the frame's place (100, 100).
    const HMENU bar = GetMenu(hwnd());
    const int lineHeight = GetSystemMetrics(SM_CYMENU) - 1;
    for (std::size_t i = 1; i < drawn.size(); ++i) {
        const TRect& r = drawn[i].rect;
        EXPECT_GT(r.Width(), 0) << i;
        EXPECT_EQ(r.Left, drawn[i - 1].rect.Right) << i;
        EXPECT_EQ(r.Top, 23) << i;
        EXPECT_EQ(r.Height(), lineHeight) << i;
        RECT shown{};
        ASSERT_TRUE(GetMenuItemRect(hwnd(), bar, static_cast<UINT>(1 + i), &shown));
        EXPECT_EQ(r.Left, shown.Left - kFrameLeft) << i;
        EXPECT_EQ(r.Right, shown.Right - kFrameLeft) << i;
    }
    // On the screen the child's Help shows its caption in the line's black over the line.
    const TRect& helpRect = drawn[2].rect;
    int black = 0;
    for (COLORREF c : testing_support::captureScreen(RECT{kFrameLeft + helpRect.Left, kFrameTop + helpRect.Top,
                                                            kFrameLeft + helpRect.Right, kFrameTop + helpRect.Bottom}))
        if (c == RGB(0, 0, 0)) ++black;
    EXPECT_GT(black, 0);
    // The line stays while only the child's items are visible.
    file->SetVisible(false);
    window->SetVisible(false);
    EXPECT_TRUE(provider->MenuPresent());
    edit->SetVisible(false);
    help->SetVisible(false);
    EXPECT_FALSE(provider->MenuPresent());
}

TEST_F(SkinnedMdi, RestoringAChildRestoresTheOtherMaximizedChildren) {
    // A hidden child whose state was set to maximized while hidden counts as maximized.
    TForm* hidden = child("Hidden", nullptr, false);
    hidden->SetWindowState(wsMaximized);
    ASSERT_EQ(hidden->WindowState(), wsMaximized);
    TForm* document = child("Doc");
    SendMessage(document->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    testing_support::pumpMessages();
    ASSERT_EQ(document->WindowState(), wsMaximized);
    SendMessage(document->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    testing_support::pumpMessages();
    EXPECT_EQ(document->WindowState(), wsNormal);
    EXPECT_EQ(hidden->WindowState(), wsNormal);
}

TEST_F(SkinnedMdi, TheKeyboardMenuCommandNeverReachesASkinnedChild) {
    int keyMenus = 0;
    TForm* document = child("Doc", [&](TForm* form) {
        TWndMethod own = form->WindowProc;
        form->WindowProc = [&keyMenus, own](TMessage& message) {
            if (message.Msg == WM_SYSCOMMAND && (message.WParam & 0xFFF0) == SC_KEYMENU) ++keyMenus;
            own(message);
        };
    });
    SendMessage(document->Handle(), WM_SYSCOMMAND, SC_KEYMENU, 'f');
    EXPECT_EQ(keyMenus, 0);
    // Any other command goes on to the child.
    SendMessage(document->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    testing_support::pumpMessages();
    EXPECT_TRUE(IsIconic(document->Handle()));
}

TEST_F(SkinnedMdi, ClosingTheLastChildRedrawsTheWholeClient) {
    TForm* first = child("One");
    const HWND client = frame->ClientHandle();
    RECT r;
    GetClientRect(client, &r);
    // A stray picture in the client, far from the child: only a whole redraw takes it away.
    const POINT stray{r.Right - 30, r.Bottom - 30};
    auto scribble = [&] {
        const HDC dc = GetDC(client);
        const HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
        const RECT spot{stray.X - 5, stray.Y - 5, stray.X + 5, stray.Y + 5};
        FillRect(dc, &spot, brush);
        DeleteObject(brush);
        ReleaseDC(client, dc);
    };
    TForm* second = child("Two");
    scribble();
    ASSERT_EQ(windowPixel(client, stray), RGB(255, 0, 0));
    // Another child left: the client keeps what it shows.
    children.erase(std::find(children.begin(), children.end(), second));
    second->Free();
    testing_support::pumpMessages();
    EXPECT_EQ(windowPixel(client, stray), RGB(255, 0, 0));
    // The last one: the client is drawn anew, its area from the skin.
    children.erase(std::find(children.begin(), children.end(), first));
    first->Free();
    testing_support::pumpMessages();
    EXPECT_EQ(windowPixel(client, stray), colorRef(kMdiAreaColor));
}

TEST_F(SkinnedMdi, AChildsOutlineIsDrawnOverTheParentsClientArea) {
    TForm* document = child("Doc");
    providerOf(document)->ResizeMode = rmBorder;
    // The child's place (10, 10) moved into the parent's client area: right by the parent's
    // frame 4 + Left 100 + BorderWidth 0 + 1 = 105, down by 2 x the frame 4 + Top 100 + caption
    // 19 + one menu line + BorderWidth 0 - 2 = 125 + the line's height.
    const int lineHeight = GetSystemMetrics(SM_CYMENU) - 1;
    const POINT corner{10 + 105, 10 + 125 + lineHeight};
    const COLORREF before = screenPixel(corner);
    RECT r;
    GetWindowRect(document->Handle(), &r);
    const POINT caption{r.Left + 30, r.Top + 11};
    InputInjector input;
    input.press(caption);
    EXPECT_EQ(screenPixel(corner), before ^ 0xFFFFFF);
    input.release(caption);
    EXPECT_EQ(screenPixel(corner), before);
}

// ---- The parent and its children in the form skinner's window procedure ----

TEST_F(SkinnedMdi, AChildWithoutASkinGetsOneWhenItsParentIsShown) {
    auto* plain = new TForm(nullptr);
    plain->SetFormStyle(fsMDIChild);
    plain->SetBounds(30, 30, 120, 90);
    plain->Show();
    testing_support::pumpMessages();
    children.push_back(plain);
    // Whatever skinned it at its creation is taken away again.
    if (TvSkinProvider* runTime = providerOf(plain)) runTime->Free();
    ASSERT_FALSE(GetBoolMsg(plain->Handle(), SCMD_ISSKINNED));
    SendMessage(hwnd(), WM_SHOWWINDOW, 1, 0);
    EXPECT_TRUE(GetBoolMsg(plain->Handle(), SCMD_ISSKINNED));
}

TEST_F(SkinnedMdi, AChildInsideTheParentsClientKeepsOnlyItsCaptionBandWhenItErases) {
    TForm* document = child("Doc");
    TvCommonData* data = providerOf(document)->SkinData();
    // The frame's paint rebuilds the whole picture; an erase leaves only the band.
    SendMessage(document->Handle(), WM_NCPAINT, 1, 0);
    ASSERT_NE(data->CacheBitmap, nullptr);
    ASSERT_EQ(data->CacheBitmap->Height(), 90);
    const HDC dc = GetDC(document->Handle());
    SendMessage(document->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    ReleaseDC(document->Handle(), dc);
    // The frame 4, the caption 19 and the line below them: 24 rows.
    EXPECT_EQ(data->CacheBitmap->Height(), 4 + 19 + 1);
    EXPECT_TRUE(data->BackgroundDirty);
}

TEST_F(SkinnedMdi, TheCaptionOfAMaximizedChildIsDrawnOnItsParent) {
    TForm* document = child("Doc");
    SendMessage(document->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    testing_support::pumpMessages();
    ASSERT_EQ(document->WindowState(), wsMaximized);
    // A stray picture over the parent's caption, between the title and the buttons.
    const POINT spot{250, 11};
    const HDC dc = GetWindowDC(hwnd());
    const HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    const RECT r{spot.X - 5, spot.Y - 5, spot.X + 5, spot.Y + 5};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    ReleaseDC(hwnd(), dc);
    UpdateSkinCaption(providerOf(document));
    // The parent is the active window: its caption shows the active look.
    ASSERT_EQ(GetActiveWindow(), hwnd());
    EXPECT_EQ(windowPixel(hwnd(), spot), colorRef(kTitleHotColor));
}

TEST_F(SkinnedMdi, HoldingAChildsDrawingHoldsItsParentsOnRequest) {
    TForm* document = child("Doc");
    TvSkinProvider* childProvider = providerOf(document);
    for (const bool withParent : {false, true}) {
        ForbidDrawing(childProvider, withParent);
        EXPECT_EQ(childProvider->SkinData()->UpdateLevel, 1) << withParent;
        EXPECT_EQ(provider->SkinData()->UpdateLevel, withParent ? 1 : 0) << withParent;
        PermitDrawing(childProvider, withParent);
        EXPECT_EQ(childProvider->SkinData()->UpdateLevel, 0) << withParent;
        EXPECT_EQ(provider->SkinData()->UpdateLevel, 0) << withParent;
    }
}

TEST_F(SkinnedMdi, TheParentLooksActiveWhileItsMaximizedChildIs) {
    TForm* document = child("Doc");
    TvSkinProvider* childProvider = providerOf(document);
    // A child in its normal size: the parent takes the look the system gives it.
    SendMessage(hwnd(), WM_NCACTIVATE, 0, 0);
    EXPECT_FALSE(provider->FormActive);
    SendMessage(document->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    testing_support::pumpMessages();
    ASSERT_TRUE(provider->MDIButtonsNeeded());
    childProvider->FormActive = true;
    SendMessage(hwnd(), WM_NCACTIVATE, 0, 0);
    EXPECT_TRUE(provider->FormActive);
    childProvider->FormActive = false;
    SendMessage(hwnd(), WM_NCACTIVATE, 0, 0);
    EXPECT_FALSE(provider->FormActive);
}

TEST_F(SkinnedMdi, AParentThatIsNotTheMainFormFliesWhenItIsMinimized) {
    Application->SetMainForm(nullptr);
    skin->manager->AnimEffects()->Minimizing()->Active = true;
    SendMessage(hwnd(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_NE(dynamic_cast<TvnMinTimer*>(provider->AnimTimer), nullptr);
    // 200 ms in ticks of 15: 13 ticks, and the flight is over.
    time.advance(15 * 13);
    EXPECT_TRUE(IsIconic(hwnd()));
}

TEST_F(SkinnedMdi, APrintOfTheParentHoldsItsClientAndAHiddenChildPrintsNothing) {
    TForm* under = child("Under");
    TForm* over = child("Over");
    SendMessage(over->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    testing_support::pumpMessages();
    constexpr COLORREF kMarker = RGB(1, 2, 3);
    auto print = [&](HWND window, POINT probe) {
        return paintedPixel(kFrameWidth, kFrameHeight, kMarker, probe, [&](HDC dc) {
            // The form leaves the DC at its client's origin; the pixel is read as the caller sees it.
            const int saved = SaveDC(dc);
            SendMessage(window, WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_NONCLIENT | PRF_CLIENT);
            RestoreDC(dc, saved);
        });
    };
    // The child under the maximized one: nothing, not even its caption.
    EXPECT_EQ(print(under->Handle(), POINT{60, 11}), kMarker);
    // The parent: its frame, and in its client the MDI client with the skin's area. Without
    // the maximized child the client's area shows: (300, 250) lies far from both children.
    SendMessage(over->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    testing_support::pumpMessages();
    EXPECT_EQ(print(hwnd(), POINT{300, 250}), colorRef(kMdiAreaColor));
}

TEST_F(SkinnedMdi, AChildCaughtInAWindowAnimationLeavesItsFrameToTheSystem) {
    int frames = 0;
    TForm* document = child("Doc", [&frames](TForm* form) {
        TWndMethod own = form->WindowProc;
        form->WindowProc = [&frames, own](TMessage& message) {
            if (message.Msg == WM_NCPAINT) ++frames;
            own(message);
        };
    });
    for (const bool animating : {false, true}) {
        frames = 0;
        InAnimationProcess = animating;
        SendMessage(document->Handle(), WM_NCPAINT, 1, 0);
        InAnimationProcess = false;
        EXPECT_EQ(frames, animating ? 1 : 0) << animating;
    }
}

TEST_F(SkinnedMdi, AnIconicChildShowsItsTitleBandOverItsWholePicture) {
    TForm* document = child("Doc");
    SendMessage(document->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    testing_support::pumpMessages();
    ASSERT_TRUE(IsIconic(document->Handle()));
    TvSkinProvider* childProvider = providerOf(document);
    SendMessage(document->Handle(), WM_NCPAINT, 1, 0);
    TBitmap* image = childProvider->SkinData()->CacheBitmap;
    ASSERT_NE(image, nullptr);
    // Only the caption band: the frame 4, the caption 19 and 2 more rows. Its last row, below
    // the caption band (4 + 19 = 23), shows the title too, not the frame's bottom border.
    ASSERT_EQ(image->Height(), 4 + 19 + 2);
    const TColor title = childProvider->FormActive ? kTitleHotColor : kTitleColor;
    EXPECT_EQ(colorRef(bmptest::px(*image, 60, 24)), colorRef(title));
}

}  // namespace
}  // namespace titlebartest
