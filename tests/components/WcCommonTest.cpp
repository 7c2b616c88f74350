// Colour arithmetic, frames and glyphs of the component set, checked by values and by pixels.

#include "components/WcCommon.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/win/Metrics.h"
#include "tests/support/TemporaryFolder.h"

namespace {

// Colour functions, border and glyph drawing, text helpers and the colour scheme probe are checked
// against exact values. Drawing tests paint on a small green bitmap and read back single pixels,
// so an untouched pixel shows as green. Scheme tests point the registry at a temporary folder
// through an environment variable, which must be set before the probe runs and restored
// afterwards. The cost of the probe is measured in a forked child, which sends its figures back
// through a pipe.
TEST(WcColours, HslOfPureRedAndBack) {
    std::uint8_t h, s, l;
    // A TColor holds blue, green and red from high to low byte, so 0x0000FF is red. All three
    // results run to 240, which puts a pure colour's lightness in the middle, at 120.
    ColorToHsl240(0x0000FF, h, s, l);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(s, 240);
    EXPECT_EQ(l, 120);
    EXPECT_EQ(Hsl240ToColor(0, 240, 120), 0x0000FF);
    ColorToHsl240(clBtnShadow, h, s, l); // a system colour is resolved first: grey 128
    EXPECT_EQ(s, 0);
    EXPECT_EQ(l, 120);
}

// Lightness is worked on the scale to 240 and clamped at both ends. For the first row 120 + 30 =
// 150, and 150 * 255 / 240 gives 159, which is 0x9F; 120 + 200 stops at 240 (white) and 120 - 200
// at 0 (black). Adjusting by 0 must return the symbolic clBtnFace itself, not its resolved RGB
// value.
TEST(WcColours, ArithmeticTable) {
    struct Case {
        const char* what;
        TColor got;
        TColor expected;
    };
    const Case cases[] = {
        {"lighter shadow by 30 (lightness 120 to 150)", LighterColor(clBtnShadow, 30), 0x9F9F9F},
        {"lightness above 240 is white", LighterColor(clBtnShadow, 200), 0xFFFFFF},
        {"darker to nothing is black", DarkerColor(0x808080, 200), 0x000000},
        {"adjust by 0 keeps the system colour", AdjustColorLightness(clBtnFace, 0), clBtnFace},
        {"adjust by -30 is darker by 30", AdjustColorLightness(0x9F9F9F, -30), DarkerColor(0x9F9F9F, 30)},
        {"blend half of white and black", BlendColors(clWhite, clBlack, 128), 0x808080},
        {"blend with weight 255 is the first", BlendColors(0x0000FF, 0xFF0000, 255), 0x0000FF},
        {"blend with weight 0 is the second", BlendColors(0x0000FF, 0xFF0000, 0), 0xFF0000},
        {"xor per channel", XorColors(0x00FF00, 0x00FFFF), 0x0000FF},
        {"contrast hue of red", ContrastHueColor(0x0000FF, 120), Hsl240ToColor(120, 240, 120)},
    };
    // The row's text is printed on failure, as the loop gives the same source position for all
    // rows.
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
    EXPECT_TRUE(ColorsLookAlike(0x000000, 0x202020));
    EXPECT_FALSE(ColorsLookAlike(0x000000, 0xFFFFFF));
}

TEST(WcColours, OfficeColoursWithoutThemes) {
    TColor start, stop;
    OfficeGradientColors(gcsMSOffice, start, stop);
    // The start comes back as the symbolic system colour, so it is compared without resolving it.
    EXPECT_EQ(start, clWindow);
    EXPECT_EQ(stop, DarkerColor(clBtnFace, 10));
    EXPECT_EQ(OfficeFrameColor(gcsSystem), LighterColor(clBtnShadow, 30));
}

// The current user's colour scheme name, in a registry of the test's own.
class WcColourScheme : public ::testing::Test {
protected:
    // The old value is copied into a string because a later setenv may invalidate the pointer from
    // getenv. Whether the variable existed is kept apart from its text, so that TearDown can unset
    // it instead of leaving it empty.
    void SetUp() override {
        const char* old = std::getenv("QUAYMOR_REGISTRY_DIR");
        hadFolder = old != nullptr;
        previous = old ? old : "";
        registryFolder = testing_support::makeTemporaryFolder("wc-scheme-registry");
        ASSERT_FALSE(registryFolder.empty());
        setenv("QUAYMOR_REGISTRY_DIR", registryFolder.c_str(), 1);
    }
    void TearDown() override {
        std::filesystem::remove_all(registryFolder);
        if (hadFolder)
            setenv("QUAYMOR_REGISTRY_DIR", previous.c_str(), 1);
        else
            unsetenv("QUAYMOR_REGISTRY_DIR");
        // The scheme is a global that a test may change; putting it back to 0 keeps later tests
        // independent of the order they run in.
        XPColorScheme = 0;
    }
    // Writes the value ProbeXPColorScheme looks up, creating the key if needed. A failed
    // ASSERT_TRUE leaves this helper but not the test that called it.
    void setSchemeName(const String& name) {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager", true));
        registry.WriteString("ColorName", name);
    }
    bool hadFolder = false;
    String previous;
    std::string registryFolder;
};

TEST_F(WcColourScheme, SchemeNameChoosesTheOfficeColours) {
    setSchemeName("Metallic");
    EXPECT_EQ(ProbeXPColorScheme(), 2);
    setSchemeName("HomeStead");
    EXPECT_EQ(ProbeXPColorScheme(), 1);
    setSchemeName("NormalColor");
    EXPECT_EQ(ProbeXPColorScheme(), 0);

    win::ScopedPlatformSettings settings;
    settings->themesEnabled = true;
    // The colour functions read this global, not the registry. It is set by hand because the last
    // name probed above stands for scheme 0.
    XPColorScheme = 2;
    TColor start, stop;
    OfficeGradientColors(gcsMSOffice, start, stop);
    EXPECT_EQ(start, 0x00FFF9F9);
    EXPECT_EQ(stop, 0x00D0BCBD);
    EXPECT_EQ(OfficeFrameColor(gcsMSOffice), 0x00B19F9F);
    OfficeGradientColors(gcsSystem, start, stop);
    EXPECT_EQ(start, clWindow) << "only the Office style follows the scheme";
}

// What the colour probe, the first reader of the user's store at start-up, costs a process of its
// own: its CPU time, how far its peak memory rose, the bytes it read, and the scheme it found.
struct ProbeCost {
    // Stays false unless the child's result arrives whole, which is how the parent notices a child
    // that was ended early. The members are plain values, so the struct can cross the pipe as raw
    // bytes.
    bool finished = false;
    double cpuSeconds = 0;
    long peakRiseKb = 0;
    long long bytesRead = 0;
    int scheme = -1;
};

// The field is given with its colon and matched at the start of a line. For "VmRSS:   1234 kB"
// atol skips the blanks, reads 1234 and stops before the unit. A field that is not found gives -1.
long statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

// The rchar figure counts bytes passed to the process by read calls, including those served from
// the page cache, so a store just written is still counted in full.
long long bytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string name;
    long long value = 0;
    while (io >> name >> value)
        if (name == "rchar:")
            return value;
    return -1;
}

// Adds user and system time, so work done in the kernel for reading files counts too.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A process of its own gives the probe a fresh memory peak and a CPU limit that cannot hit the
// test program. The result has its default values, with finished false, if the pipe fails or the
// child ends without reporting.
ProbeCost probeInAChild() {
    int ends[2];
    if (pipe(ends) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        // A reader that takes minutes is ended long before: the bound is far below a minute.
        const rlimit cpu{20, 20};
        // On reaching the limit the kernel ends the child by a signal, before it has written
        // anything to the pipe.
        setrlimit(RLIMIT_CPU, &cpu);
        // The peak of the child's memory starts again from what it holds now.
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = statusKb("VmRSS:");
        const double cpuBefore = cpuSeconds();
        // Taken last before the probe, so that reading the status file above is not charged to it;
        // afterwards the byte count is likewise taken before the status file is read again.
        const long long readBefore = bytesReadSoFar();
        ProbeCost cost;
        cost.scheme = ProbeXPColorScheme();
        cost.cpuSeconds = cpuSeconds() - cpuBefore;
        cost.bytesRead = bytesReadSoFar() - readBefore;
        // The peak is compared, not the final size, so memory the probe has already released still
        // counts.
        cost.peakRiseKb = statusKb("VmHWM:") - before;
        cost.finished = true;
        [[maybe_unused]] const ssize_t written = ::write(ends[1], &cost, sizeof cost);
        // Leaves at once, without exit handlers or flushing copied output buffers, and keeps the
        // child from going on with the remaining tests.
        _exit(0);
    }
    // The parent's copy of the write end must be closed, or the read below would never see the end
    // of the pipe when the child dies silently.
    close(ends[1]);
    ProbeCost cost;
    // At end of file read returns 0, and the result is set back to its defaults.
    if (read(ends[0], &cost, sizeof cost) != static_cast<ssize_t>(sizeof cost))
        cost = ProbeCost{};
    close(ends[0]);
    // Collects the ended child so that it does not stay behind as a zombie.
    waitpid(child, nullptr, 0);
    return cost;
}

// Stores as large as a hand or a program could make them, each with the scheme's value last: the
// probe reads a store within the limits once, refuses one past them without reading it, and takes
// under a second of CPU and 64 MB either way (the reader of old took minutes, or gigabytes).
TEST_F(WcColourScheme, TheProbeReadsAStoreOnceAndALargeOneCostsLittle) {
    const std::string folder = std::getenv("QUAYMOR_REGISTRY_DIR");
    std::filesystem::create_directories(folder);
    const std::string file = folder + "/user-registry.txt";
    // Appended after the bulk of the store, so finding it means getting through everything before
    // it.
    const std::string scheme = "[Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager]\nColorName=sz:Metallic\n";
    struct Case {
        const char* name;
        std::function<void(std::ofstream&)> write;
        bool read;
    };
    const Case cases[] = {
        {"50 MB of keys and values",
         [](std::ofstream& out) {
             // The shift binds tighter than the comparison, so writing stops once the file has
             // reached 50 * 1048576 bytes.
             for (int i = 0; out.tellp() < 50 << 20; ++i)
                 out << "[Software\\Maker\\Program" << i << "\\Window]\nLeft=dword:" << i << "\nCaption=sz:Main\n\n";
         },
         false},
        {"keys nested 10,000 deep in 20 KB",
         [](std::ofstream& out) {
             // One "a" and 9,999 more give 10,000 levels in about 20,000 bytes; the file is small,
             // so its size alone is no reason to refuse it.
             out << "[a";
             for (int i = 1; i < 10000; ++i)
                 out << "\\a";
             out << "]\n";
         },
         false},
        {"50,000 keys",
         [](std::ofstream& out) {
             // Comes to about 439,000 bytes, within the 1 MB checked below.
             for (int i = 0; i < 50000; ++i)
                 out << "[K" << i << "]\n";
         },
         true},
        {"one key of 50,000 values",
         [](std::ofstream& out) {
             // The same key is opened again by the scheme text that follows, so its values are
             // spread over two sections of the file.
             out << "[Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager]\n";
             for (int i = 0; i < 50000; ++i)
                 out << "v" << i << "=sz:\n";
         },
         true},
    };
    for (const Case& c : cases) {
        {
            // The inner block closes the stream, which puts all bytes on disk before the size is
            // taken. Truncating removes the store of the previous case.
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            c.write(out);
            out << scheme;
        }
        const std::uintmax_t size = std::filesystem::file_size(file);
        if (c.read) {
            // Guards the case itself: a store meant to be read has to stay within 1 MB.
            ASSERT_LE(size, 1u << 20) << c.name;
        }
        // Written long ago, as a store is that a station starts beside.
        std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
        const ProbeCost cost = probeInAChild();
        EXPECT_TRUE(cost.finished) << c.name << ": ended by the bound on its CPU time";
        // A child that was cut off has only default figures, and comparing them would add
        // misleading failures.
        if (!cost.finished)
            continue;
        // Metallic is scheme 2. A refused store yields 0, the same as NormalColor.
        EXPECT_EQ(cost.scheme, c.read ? 2 : 0) << c.name;
        EXPECT_LT(cost.cpuSeconds, 1.0) << c.name;
        EXPECT_LT(cost.peakRiseKb, 64 * 1024) << c.name;
        // Read once: the probe asks three times.
        EXPECT_LT(cost.bytesRead, c.read ? static_cast<long long>(2 * size) : 64 * 1024) << c.name;
        // Together with the upper bound of twice the size, this shows that the store was read
        // completely, and not a second time.
        if (c.read) {
            EXPECT_GE(cost.bytesRead, static_cast<long long>(size)) << c.name;
        }
    }
    std::filesystem::remove(file);
}

// A doubled ampersand stands for a literal one, a single one before a letter is dropped, and one
// at the very end stays because it marks no letter.
TEST(WcUtilities, StripAccelerators) {
    EXPECT_EQ(StripAccelerators("A&&B"), "A&B");
    EXPECT_EQ(StripAccelerators("&File"), "File");
    EXPECT_EQ(StripAccelerators("Save &"), "Save &");
    EXPECT_EQ(StripAccelerators(""), "");
}

TEST(WcUtilities, VersionKindsOnTheNtFamilySixPointOne) {
    // Kind 2 is let through here and checked on its own below, where it must be false.
    for (int kind = 0; kind <= 8; ++kind) EXPECT_TRUE(IsWindowsVersionAtLeast(kind) || kind == 2) << kind;
    EXPECT_FALSE(IsWindowsVersionAtLeast(2));
}

// Fills 20 x 20 pixels with green before each test. Right and bottom of a TRect are exclusive, so
// a box ending at 10 has its last column and row at 9.
class WcFrames : public ::testing::Test {
protected:
    WcFrames() {
        bitmap.SetPixelFormat(pf32bit);
        bitmap.SetSize(20, 20);
        canvas()->Brush()->SetColor(0x00FF00);
        canvas()->FillRect(TRect(0, 0, 20, 20));
    }
    TCanvas* canvas() { return bitmap.Canvas(); }
    TColor at(int x, int y) { return canvas()->Pixel(x, y); }
    TBitmap bitmap;
    const TColor background = 0x00FF00;
};

TEST_F(WcFrames, SideLinesWithoutLowerRightColourStillShrinkAllSides) {
    // With clNone the right and bottom lines are not painted, yet the returned rectangle still
    // loses a pixel on those sides: 2..12 becomes 3..11.
    const TRect inner = DrawSideLines(canvas(), TRect(2, 2, 12, 12), clRed, clNone);
    EXPECT_EQ(inner, TRect(3, 3, 11, 11));
    EXPECT_EQ(at(2, 5), clRed);
    EXPECT_EQ(at(5, 2), clRed);
    EXPECT_EQ(at(2, 11), clRed) << "the left side runs to the last row";
    EXPECT_EQ(at(11, 5), background);
    EXPECT_EQ(at(5, 11), background);
}

TEST_F(WcFrames, SideRingsOnChosenSides) {
    // Two rings on the left and bottom move just those sides: left 0 to 2, bottom 10 to 8. The
    // first colour goes to the left, the second to the bottom.
    const TRect inner = DrawSideRings(canvas(), TRect(0, 0, 10, 10), clBlue, clRed, 2, TSides{sdLeft, sdBottom});
    EXPECT_EQ(inner, TRect(2, 0, 10, 8));
    EXPECT_EQ(at(0, 3), clBlue);
    EXPECT_EQ(at(1, 3), clBlue);
    EXPECT_EQ(at(4, 9), clRed);
    EXPECT_EQ(at(4, 8), clRed);
    EXPECT_EQ(at(4, 0), background);
}

TEST_F(WcFrames, LoweredControlBorderIsTheTwoRingBevel) {
    TControlBorder border;
    border.outer = fsLowered;
    const TRect inner = DrawControlBorder(canvas(), TRect(0, 0, 10, 10), border);
    EXPECT_EQ(inner, TRect(2, 2, 8, 8));
    // Columns 0 and 9 belong to the outer ring, 1 and 8 to the inner one; dark is on the left and
    // light on the right, which makes the box look sunken.
    EXPECT_EQ(at(0, 5), ColorToRGB(clBtnShadow));
    EXPECT_EQ(at(9, 5), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(at(1, 5), ColorToRGB(cl3DDkShadow));
    EXPECT_EQ(at(8, 5), ColorToRGB(cl3DLight));
    EXPECT_EQ(at(5, 5), background);
}

TEST_F(WcFrames, FlatBorderUsesTheAdjustedFlatColour) {
    TControlBorder border;
    border.outer = fsFlat;
    border.flatColor = clBtnShadow;
    border.flatColorAdjustment = 30;
    border.borderWidth = 1;
    border.borderColor = clBlue;
    const TRect inner = DrawControlBorder(canvas(), TRect(0, 0, 10, 10), border);
    // One pixel for the flat ring and one for the border width. The outer colour is the shadow's
    // lightness 120 raised by 30, the same 0x9F9F9F as in the colour table.
    EXPECT_EQ(inner, TRect(2, 2, 8, 8));
    EXPECT_EQ(at(0, 0), 0x9F9F9F);
    EXPECT_EQ(at(1, 4), clBlue);
}

TEST_F(WcFrames, GrooveIsAnEtchedLineTwoPixelsWide) {
    const TRect inner = DrawStyledBorder(canvas(), TRect(0, 0, 10, 10), fsGroove);
    EXPECT_EQ(inner, TRect(2, 2, 8, 8));
    EXPECT_EQ(at(0, 4), ColorToRGB(clBtnShadow));
    EXPECT_EQ(at(1, 4), ColorToRGB(clBtnHighlight));
    // Shadow comes before highlight on the right side as well, where a bevel would swap the two;
    // that makes the line look engraved.
    EXPECT_EQ(at(8, 4), ColorToRGB(clBtnShadow));
    EXPECT_EQ(at(9, 4), ColorToRGB(clBtnHighlight));
}

TEST_F(WcFrames, RoundedBoxCutsItsCorners) {
    const TRect inner = DrawRoundedBox(canvas(), TRect(0, 0, 10, 10), clRed);
    EXPECT_EQ(inner, TRect(2, 2, 8, 8));
    // The corner pixel itself stays green; the edge lines start two pixels along, and the pixel at
    // 1, 1 joins them diagonally.
    EXPECT_EQ(at(0, 0), background);
    EXPECT_EQ(at(1, 1), clRed);
    EXPECT_EQ(at(0, 2), clRed);
    EXPECT_EQ(at(2, 0), clRed);
    EXPECT_EQ(at(8, 8), clRed);
    EXPECT_EQ(at(9, 9), background);
}

TEST_F(WcFrames, DownArrowOnSixteenSquare) {
    // The arrow is painted black, so a white brush beforehand shows whether the old colour is
    // restored.
    canvas()->Brush()->SetColor(clWhite);
    DrawArrowGlyph(canvas(), TRect(0, 0, 16, 16), 0, 1, true);
    EXPECT_EQ(at(8, 7), clBlack);
    // The row at 5 is wider than the one at 7, where the tip lies at column 8; rows 3 and 10 are
    // outside the glyph.
    EXPECT_EQ(at(6, 5), clBlack);
    EXPECT_EQ(at(9, 6), clBlack);
    EXPECT_EQ(at(8, 10), background);
    EXPECT_EQ(at(8, 3), background);
    EXPECT_EQ(canvas()->Brush()->Color(), clWhite) << "the brush colour comes back";
    EXPECT_EQ(canvas()->Pen()->Style(), psSolid);
}

TEST_F(WcFrames, CrossGlyphInTheGivenColour) {
    DrawCrossGlyph(canvas(), TRect(0, 0, 16, 16), clRed);
    EXPECT_EQ(at(8, 7), clRed);
    EXPECT_EQ(at(0, 0), background);
}

} // namespace
