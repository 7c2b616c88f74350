// The system's libraries by name: present ones answer with the platform's functions, absent ones
// (themes, composition, flat scroll bars) answer nothing until a test switches a fake on.

#include "platform/shell/DynLibs.h"
#include "platform/win/Gdi.h"
#include "platform/win/ImageList.h"
#include "platform/win/Resources.h"
#include "platform/win/SystemLibraries.h"
#include "platform/win/WinCtrls.h"

#include <gtest/gtest.h>

namespace {

// Checks how libraries and their functions are found by name through LoadLibraryA, GetModuleHandle
// and GetProcAddress. The helper turns a function's address into the untyped pointer used for
// comparisons and for the tables of fakes. A fake library is registered by a scoped object and
// stands in for its name until the scope ends, so each test looks both inside and after that
// scope. A last test asks the kernel functions about the running process.
template <typename F>
void* address(F* function) {
    return reinterpret_cast<void*>(function);
}

TEST(SystemLibraries, PresentLibrariesAnswerWithThePlatformsFunctionsWhateverTheSpellingOfTheirName) {
    struct Case {
        const char* library;
        const char* function;
        void* expected;
    };
    // Library names match in either case and with or without the extension. A null in the last
    // column means that the library loads but does not offer that function.
    const Case cases[] = {
        {"kernel32", "IsDebuggerPresent", address(&IsDebuggerPresent)},
        {"KERNEL32.DLL", "IsWow64Process", address(&IsWow64Process)},
        {"user32.dll", "GetScrollBarInfo", address(&GetScrollBarInfo)},
        {"msimg32", "GradientFill", address(&GradientFill)},
        {"comctl32", "ImageList_Create", address(&ImageList_Create)},
        // Exported names are matched exactly.
        {"kernel32", "isdebuggerpresent", nullptr},
        // Linux has no flat scroll bars: code that binds them keeps the plain bars.
        {"comctl32", "InitializeFlatSB", nullptr},
        {"comctl32", "UninitializeFlatSB", nullptr},
    };
    for (const Case& c : cases) {
        const HMODULE module = LoadLibraryA(c.library);
        ASSERT_NE(module, nullptr) << c.library;
        EXPECT_EQ(GetModuleHandle(c.library), module) << c.library;
        EXPECT_EQ(GetProcAddress(module, c.function), c.expected) << c.library << " " << c.function;
        // Freeing a system library leaves it loaded.
        EXPECT_EQ(FreeLibrary(module), TRUE);
        EXPECT_EQ(GetModuleHandle(c.library), module);
    }
}

TEST(SystemLibraries, ThemesAndCompositionAreAbsentUntilATestSwitchesAFakeOn) {
    for (const char* name : {"UXTHEME", "uxtheme.dll", "DWMAPI.DLL", "dwmapi"}) {
        EXPECT_EQ(LoadLibraryA(name), nullptr) << name;
        EXPECT_EQ(GetModuleHandle(name), nullptr) << name;
    }
    // Static because a member function of a local struct cannot use the ordinary local variables
    // of the function around it.
    static int compositionCalls = 0;
    struct Fake {
        static long isCompositionEnabled(BOOL* enabled) {
            ++compositionCalls;
            *enabled = TRUE;
            return 0;
        }
    };
    {
        // The fake is registered with its extension and looked up without it below, so both
        // spellings must lead to the same module.
        win::ScopedSystemLibrary dwm("DWMAPI.DLL", {{"DwmIsCompositionEnabled", address(&Fake::isCompositionEnabled)}});
        const HMODULE module = LoadLibraryA("dwmapi");
        ASSERT_EQ(module, dwm.handle());
        auto bound = reinterpret_cast<long (*)(BOOL*)>(GetProcAddress(module, "DwmIsCompositionEnabled"));
        ASSERT_NE(bound, nullptr);
        BOOL enabled = FALSE;
        EXPECT_EQ(bound(&enabled), 0);
        EXPECT_EQ(enabled, TRUE);
        EXPECT_EQ(compositionCalls, 1);
        // A fake offers only the functions in its table.
        EXPECT_EQ(GetProcAddress(module, "DwmSetWindowAttribute"), nullptr);
        // Switching on one fake leaves the other library absent.
        EXPECT_EQ(LoadLibraryA("UXTHEME"), nullptr);
    }
    EXPECT_EQ(LoadLibraryA("DWMAPI.DLL"), nullptr);
}

TEST(SystemLibraries, AFakeHidesThePresentLibraryOfItsNameForItsLifeOnly) {
    // The library is found without a LoadLibraryA call in this test. Its handle is kept to tell it
    // from the fake and to check that it comes back.
    const HMODULE real = GetModuleHandle("comctl32");
    ASSERT_NE(real, nullptr);
    static int flatCalls = 0;
    struct Fake {
        static BOOL initializeFlatSB(HWND) { return ++flatCalls > 0; }
    };
    {
        win::ScopedSystemLibrary flat("comctl32", {{"InitializeFlatSB", address(&Fake::initializeFlatSB)}});
        EXPECT_EQ(GetModuleHandle("COMCTL32.DLL"), flat.handle());
        EXPECT_NE(flat.handle(), real);
        EXPECT_NE(GetProcAddress(flat.handle(), "InitializeFlatSB"), nullptr);
        // The fake replaces the real library and does not add to it, so a function missing from
        // its table is not looked up in the real one.
        EXPECT_EQ(GetProcAddress(flat.handle(), "ImageList_Create"), nullptr);
    }
    EXPECT_EQ(GetModuleHandle("comctl32"), real);
    EXPECT_EQ(GetProcAddress(real, "InitializeFlatSB"), nullptr);
}

TEST(SystemLibraries, KernelAnswersForThisProcess) {
    // Starts as TRUE so that the FALSE expected below must have been written by the call.
    BOOL wow64 = TRUE;
    EXPECT_EQ(IsWow64Process(GetCurrentProcess(), &wow64), TRUE);
    EXPECT_EQ(wow64, FALSE);
    // A null process handle is refused.
    EXPECT_EQ(IsWow64Process(nullptr, &wow64), FALSE);
    // The test runner does not trace its tests.
    EXPECT_EQ(IsDebuggerPresent(), FALSE);
}

}  // namespace
