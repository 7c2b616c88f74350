// The station's windows show their texts whole. Every designed caption, label and button text of
// the main window, the settings dialog's pages and the filter dialog is measured with FreeType on
// the font file that fontconfig finds for the face the platform stands in, and must fit the room
// its control gives it; every control lies inside its parent's client area, so that none is cut
// off. Then the findings a person saw, one by one, on the composed screen.

#include "tests/windows/DialogFixture.h"
#include "tests/windows/DialogSteps.h"

#include "core/main.h"
#include "platform/controls/MessageBox.h"
#include "platform/rtl/Registry.h"
#include "platform/win/ModalLoop.h"
#include "platform/win/NonClient.h"
#include "tests/support/InputInjector.h"
#include "tests/support/ScreenCapture.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

using namespace dialogs_test;
using namespace testing_support;

// Text widths from FreeType on the font file fontconfig picks for a family: an oracle that shares
// nothing with the platform's text code. Advances are whole pixels, as a window system sets them.
class FreeTypeRuler {
public:
    FreeTypeRuler() { FT_Init_FreeType(&library_); }
    ~FreeTypeRuler() {
        for (auto& entry : faces_) FT_Done_Face(entry.second);
        FT_Done_FreeType(library_);
    }
    FreeTypeRuler(const FreeTypeRuler&) = delete;
    FreeTypeRuler& operator=(const FreeTypeRuler&) = delete;

    // The file fontconfig gives for the family, and the width of one line of text in it.
    std::string fileOf(const std::string& family, bool bold) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        std::string file;
        FcChar8* path = nullptr;
        if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) file = reinterpret_cast<char*>(path);
        if (match) FcPatternDestroy(match);
        FcPatternDestroy(pattern);
        return file;
    }

    int width(const std::string& text, const std::string& family, bool bold, int xPixels, int yPixels) {
        FT_Face face = faceOf(family, bold);
        if (!face) return -1;
        FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(xPixels), static_cast<FT_UInt>(yPixels));
        int total = 0;
        for (unsigned char ch : text) {
            if (FT_Load_Char(face, ch, FT_LOAD_TARGET_NORMAL | FT_LOAD_NO_BITMAP) != 0) return -1;
            total += static_cast<int>((face->glyph->advance.x + 32) >> 6);
        }
        return total;
    }

private:
    FT_Face faceOf(const std::string& family, bool bold) {
        const std::string key = family + (bold ? "|bold" : "|regular");
        if (auto found = faces_.find(key); found != faces_.end()) return found->second;
        FT_Face face = nullptr;
        const std::string file = fileOf(family, bold);
        if (file.empty() || FT_New_Face(library_, file.c_str(), 0, &face) != 0) face = nullptr;
        faces_[key] = face;
        return face;
    }

    FT_Library library_ = nullptr;
    std::map<std::string, FT_Face> faces_;
};

// How the windows' designed faces are set on this platform: the 8-point dialog faces in the
// Arial-metric Liberation Sans at their height, set a tenth narrower (10 pixels wide at 11 high).
struct FaceSetting {
    std::string family;
    int xPixels = 0;
    int yPixels = 0;
};

std::optional<FaceSetting> settingOf(TFont& font) {
    const int height = font.Height() < 0 ? -font.Height() : font.Height();
    if (font.Name() == "MS Sans Serif" || font.Name() == "Tahoma")
        return FaceSetting{"Liberation Sans", (height * 10 + 5) / 11, height};
    return std::nullopt;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char ch : text) {
        if (ch == '\r') continue;
        if (ch == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += ch;
        }
    }
    lines.push_back(line);
    return lines;
}

std::string describe(const TRect& rect) {
    std::ostringstream text;
    text << "(" << rect.Left << ", " << rect.Top << ")-(" << rect.Right << ", " << rect.Bottom << ")";
    return text.str();
}

// One designed text in its control: where it may go, and what it takes.
struct Fit {
    std::string window;
    std::string control;
    std::string text;
    int room = 0;
    int needed = 0;    // FreeType's width of the widest line
    int measured = 0;  // the platform's own width, which must agree
};

// The window's text room of a control: the width its native drawing leaves for the caption.
// Push buttons draw a 2-pixel face edge and a 2-pixel margin on each side; check boxes and radio
// buttons a 13-pixel box and a 4-pixel gap; group boxes start their caption 9 pixels in and end
// their frame 2 pixels before the right edge.
int roomOf(TControl* control) {
    const int width = control->Width();
    if (dynamic_cast<TButton*>(control)) return width - 8;
    if (dynamic_cast<TCustomCheckBox*>(control) || dynamic_cast<TRadioButton*>(control)) return width - 17;
    if (dynamic_cast<TCustomGroupBox*>(control)) return width - 11;
    auto* label = dynamic_cast<TCustomLabel*>(control);
    if (!label || !label->AutoSize()) return width;
    // An auto-sized label takes its text's width: its room ends at its parent's edge or at the
    // next control to its right on the same rows.
    TWinControl* parent = control->Parent();
    int right = parent->ClientWidth();
    const TRect own = control->BoundsRect();
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* other = parent->Controls(i);
        if (other == control || !other->Visible()) continue;
        const TRect rect = other->BoundsRect();
        if (rect.Left > own.Left && rect.Top < own.Bottom && rect.Bottom > own.Top) right = std::min(right, rect.Left);
    }
    return right - own.Left;
}

bool isDesignedText(TControl* control) {
    if (dynamic_cast<TCustomLabel*>(control)) return !dynamic_cast<TCustomLabel*>(control)->WordWrap();
    return dynamic_cast<TButtonControl*>(control) || dynamic_cast<TCustomGroupBox*>(control);
}

int platformWidth(TFont& font, const std::string& line) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, font.Handle());
    SIZE size{};
    GetTextExtentPoint32(dc, line.c_str(), static_cast<int>(line.size()), &size);
    SelectObject(dc, previous);
    DeleteDC(dc);
    return size.cx;
}

class TextFit : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        main = NewObject<TfrmMain>(Application, folder.path());
    }
    void TearDown() override {
        main->Free();
        DialogFixture::TearDown();
    }

    // Every designed text of a window's controls that show now, and where each control lies.
    void collect(const std::string& window, TWinControl* parent) {
        for (int i = 0; i < parent->ControlCount(); ++i) {
            TControl* control = parent->Controls(i);
            if (!control->Visible()) continue;
            const std::string name = control->Name().empty() ? "\"" + control->Caption() + "\"" : control->Name();
            if (control != main->memoNMEA) {
                const TRect bounds = control->BoundsRect();
                const TRect client = parent->ClientRect();
                if (bounds.Left < client.Left || bounds.Top < client.Top || bounds.Right > client.Right ||
                    bounds.Bottom > client.Bottom)
                    outside.push_back(window + " " + name + " " + describe(bounds) + " lies beyond its parent " +
                                      parent->Name() + " " + describe(client));
            }
            if (isDesignedText(control) && !control->Caption().empty()) {
                Fit fit{window, name, control->Caption(), roomOf(control)};
                TFont& font = *control->Font();
                const std::optional<FaceSetting> setting = settingOf(font);
                if (!setting) {
                    unknownFaces.push_back(window + " " + name + " in " + font.Name());
                } else {
                    for (const std::string& line : linesOf(fit.text)) {
                        const bool bold = font.Style().Contains(fsBold);
                        fit.needed = std::max(fit.needed, ruler.width(line, setting->family, bold, setting->xPixels,
                                                                        setting->yPixels));
                        fit.measured = std::max(fit.measured, platformWidth(font, line));
                    }
                    fits.push_back(fit);
                }
            }
            if (auto* inner = dynamic_cast<TWinControl*>(control)) collect(window, inner);
        }
    }

    // Each page of a page control in turn, as a person opens them.
    void collectPages(const std::string& window, TWcPageControl* pages) {
        for (int i = 0; i < pages->PageCount(); ++i) {
            pages->SetActivePage(pages->Pages(i));
            pumpMessages();
            collect(window + "/" + pages->Pages(i)->Caption(), pages->Pages(i));
        }
    }

    FreeTypeRuler ruler;
    TfrmMain* main = nullptr;
    std::vector<Fit> fits;
    std::vector<std::string> outside;
    std::vector<std::string> unknownFaces;
};

TEST_F(TextFit, EveryDesignedTextOfTheThreeWindowsFitsItsControl) {
    main->Show();
    config->Show();
    filter->Show();
    pumpMessages();
    collect("main window", main);
    collect("settings dialog", config);
    collectPages("settings dialog", config->WcPageControl1);
    config->WcPageControl1->SetActivePage(config->gearth);
    collectPages("settings dialog", config->WcPageControl2);
    collect("filter dialog", filter);

    EXPECT_TRUE(unknownFaces.empty()) << "texts in a face the windows are not designed in: " << unknownFaces.front();
    EXPECT_GT(fits.size(), 150u) << "the three windows' texts were all found";
    for (const Fit& fit : fits) {
        EXPECT_GT(fit.needed, 0) << fit.window << " " << fit.control << ": FreeType measured nothing";
        EXPECT_EQ(fit.measured, fit.needed) << fit.window << " " << fit.control << " \"" << fit.text
                                            << "\": the platform sets the face otherwise than designed";
        EXPECT_LE(fit.needed, fit.room) << fit.window << " " << fit.control << " \"" << fit.text << "\" needs "
                                        << fit.needed << " pixels and has " << fit.room;
    }
    for (const std::string& problem : outside) ADD_FAILURE() << problem;
}

// The mode label of the main window, written with a shorter text, shows only that text: nothing of
// the longer one it showed before stays beside it.
TEST_F(TextFit, ModeLabelErasesTheLongerTextItShowedBefore) {
    main->Show();
    pumpMessages();
    TLabel* label = main->lblInputMode;
    label->SetCaption("0.0.0.0:10110<-UDP");
    pumpMessages();
    const TRect before = label->BoundsRect();
    label->SetCaption(":10110<-UDP");
    pumpMessages();
    const TRect after = label->BoundsRect();
    ASSERT_LT(after.Right, before.Right);
    const TPoint origin = main->ClientToScreen(TPoint(0, 0));
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const std::vector<COLORREF> band = captureScreen(
        Rect(origin.X + after.Right, origin.Y + before.Top, origin.X + before.Right, origin.Y + before.Bottom));
    int leftOver = 0;
    for (COLORREF pixel : band) leftOver += pixel != face;
    EXPECT_EQ(leftOver, 0) << "pixels of the old text beside the new one";
}

// The NMEA Dump follows its newest lines: opened with its button and fed past its height, the
// monitor shows the last line added. Each line k holds k characters of the fixed test font (8
// pixels a character, its glyph in columns 1 to 6), so a line is known on the screen by its width.
TEST_F(TextFit, MonitorShowsItsNewestLine) {
    main->Show();
    pumpMessages();
    InputInjector input;
    const TPoint button = main->btnMonitor->ClientToScreen(TPoint(main->btnMonitor->Width() / 2, 10));
    input.click(Point(button.X, button.Y));
    ASSERT_FALSE(main->dumpCollapsed.load()) << "the monitor opened";
    TWcMemo* memo = main->memoNMEA;
    memo->Font()->SetName("QuaymorTestFixed");
    memo->Font()->SetHeight(-16);
    constexpr int lines = 40;
    for (int count = 1; count <= lines; ++count) main->appendDump(std::string(static_cast<std::size_t>(count), 'x'));
    pumpMessages();
    RECT client;
    GetClientRect(memo->Handle(), &client);
    ASSERT_LT(client.Height(), lines * 16) << "more lines than the monitor shows at once";
    const TPoint origin = memo->ClientToScreen(TPoint(0, 0));
    const std::vector<COLORREF> pixels =
        captureScreen(Rect(origin.X, origin.Y, origin.X + client.Width(), origin.Y + client.Height()));
    // The ink's right end of each pixel row, in characters.
    std::set<int> shownLengths;
    for (int y = 0; y < client.Height(); ++y) {
        int last = -1;
        for (int x = 0; x < client.Width(); ++x)
            if (pixels[static_cast<std::size_t>(y * client.Width() + x)] == RGB(0, 0, 0)) last = x;
        if (last >= 0) shownLengths.insert((last + 2) / 8);
    }
    EXPECT_TRUE(shownLengths.count(lines)) << "the newest line is not on the screen";
    EXPECT_FALSE(shownLengths.count(1)) << "the oldest line still shows";
}

// The Output page's group box ends inside the page: its etched bottom edge shows below the last
// destination row.
TEST_F(TextFit, OutputPageGroupBoxShowsItsBottomBorder) {
    config->Show();
    config->WcPageControl1->SetActivePage(config->output);
    pumpMessages();
    auto* group = dynamic_cast<TGroupBox*>(config->FindComponent("grpOutput"));
    ASSERT_NE(group, nullptr);
    const TPoint topLeft = group->ClientToScreen(TPoint(0, 0));
    const int bottom = topLeft.Y + group->Height();
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    for (int x : {topLeft.X + 20, topLeft.X + group->Width() / 2, topLeft.X + group->Width() - 20}) {
        EXPECT_EQ(screenPixel(Point(x, bottom - 2)), shadow) << "x " << x;
        EXPECT_EQ(screenPixel(Point(x, bottom - 1)), highlight) << "x " << x;
    }
}

// The filter dialog's OK and Cancel show whole: each button's dark lower edge is on the screen,
// inside the dialog.
TEST_F(TextFit, FilterDialogButtonsShowWhole) {
    filter->Show();
    pumpMessages();
    RECT dialog;
    GetClientRect(filter->Handle(), &dialog);
    for (TButton* button : {filter->bntOK, filter->btnCancel}) {
        const TPoint topLeft = button->ClientToScreen(TPoint(0, 0));
        const TPoint inDialog = filter->ScreenToClient(topLeft);
        EXPECT_LE(inDialog.Y + button->Height(), dialog.Bottom) << button->Caption();
        EXPECT_EQ(screenPixel(Point(topLeft.X + button->Width() / 2, topLeft.Y + button->Height() - 1)),
                  GetSysColor(COLOR_3DDKSHADOW))
            << button->Caption() << ": its lower edge";
    }
}

// A short message's box is as wide as its caption needs: the caption shows whole, not "...".
TEST_F(TextFit, MessageBoxIsWideEnoughForItsCaption) {
    const String title = Application->Title();
    Application->SetTitle("AIS Quaymor 1.4");
    controls::ScopedMessageBoxes shown(controls::MessageBoxMode::Shown);
    int captionRoom = -1;
    std::string caption;
    win::ScopedModalIdleHandler answer([&] {
        HWND box = GetActiveWindow();
        if (!box || captionRoom >= 0) return false;
        captionRoom = win::captionTextWidthOf(box);
        caption = GetWindowTextString(box);
        PostMessage(box, WM_CLOSE, 0, 0);
        return true;
    });
    ShowMessage("Invalid FTP port!");
    Application->SetTitle(title);
    ASSERT_EQ(caption, "AIS Quaymor 1.4");
    // The caption font: bold Tahoma of 8 points.
    const int needed = ruler.width(caption, "Liberation Sans", true, 10, 11);
    EXPECT_GE(captionRoom, needed) << "the caption is cut";
}

// Two receivers whose stable device names differ only at their ends, as two of one maker's
// adapters do: clicked open, the settings dialog's serial list shows each name whole, on the
// screen, so that the operator can tell them apart.
TEST_F(TextFit, TheDroppedSerialListShowsEachDeviceNameWhole) {
    const std::string dev = folder.file("dev") + "/";
    std::filesystem::create_directories(dev + "serial/by-id");
    for (const char* device : {"ttyUSB0", "ttyUSB1"}) std::ofstream(dev + device);
    std::filesystem::create_symlink("../../ttyUSB0", dev + "serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    std::filesystem::create_symlink("../../ttyUSB1", dev + "serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BJ-if00-port0");
    SetRegistryDeviceRoot(dev);
    struct DeviceRootRestored {
        ~DeviceRootRestored() { SetRegistryDeviceRoot(""); }
    } restored;

    std::vector<std::string> items;
    RECT list{};
    RECT client{};
    dialogs_test::DialogSteps operatorAtTheDialog;
    operatorAtTheDialog.click(config->cboxComName).then([&] {
        ASSERT_TRUE(config->cboxComName->DroppedDown());
        items = config->cboxComName->Items()->ToVector();
        GetWindowRect(config->cboxComName->ListHandle(), &list);
        GetClientRect(config->cboxComName->ListHandle(), &client);
    });
    operatorAtTheDialog.keys({VK_ESCAPE}).click(config->btnCancel);
    EXPECT_EQ(operatorAtTheDialog.showAndAct(config), mrCancel);

    ASSERT_EQ(items.size(), 4u);
    const std::optional<FaceSetting> setting = settingOf(*config->cboxComName->Font());
    ASSERT_TRUE(setting);
    // An item's text starts 2 pixels into the list's client area.
    for (const std::string& item : items)
        EXPECT_LE(2 + ruler.width(item, setting->family, false, setting->xPixels, setting->yPixels), client.Right)
            << item << " is cut";
    EXPECT_GE(list.Left, 0);
    EXPECT_LE(list.Right, GetSystemMetrics(SM_CXSCREEN)) << "the list lies on the screen";
}

} // namespace
