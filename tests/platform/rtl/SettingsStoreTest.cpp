#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Registry.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

namespace {

class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string made = testing_support::makeTemporaryFolder("quaymor-settings");
        ASSERT_FALSE(made.empty());
        folder = made + "/";
        const char* old = std::getenv("QUAYMOR_REGISTRY_DIR");
        previousRegistryDir = old ? old : "";
        hadRegistryDir = old != nullptr;
        setenv("QUAYMOR_REGISTRY_DIR", (folder + "registry").c_str(), 1);
    }
    void TearDown() override {
        if (hadRegistryDir) setenv("QUAYMOR_REGISTRY_DIR", previousRegistryDir.c_str(), 1);
        else unsetenv("QUAYMOR_REGISTRY_DIR");
        SetRegistryDeviceRoot("");
        EXPECT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
    }
    void write(const String& name, const String& text) { std::ofstream(folder + name, std::ios::binary) << text; }
    String read(const String& name) {
        std::ifstream in(folder + name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The names in the subfolder `name` of the test's folder.
    std::set<std::string> namesIn(const String& name) const {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder + name))
            found.insert(entry.path().filename().string());
        return found;
    }
    // Whether a process was killed while it wrote the store (past its limit on the size of a file).
    static bool killedWritingTheStore() {
        const pid_t child = ::fork();
        if (child == 0) {
            const rlimit limit{64, 64};
            ::signal(SIGXFSZ, SIG_DFL);
            ::setrlimit(RLIMIT_FSIZE, &limit);
            TRegistry reg;
            if (reg.OpenKey("\\Software\\Station", true)) reg.WriteString("Long", String(4096, 'x'));
            ::_exit(0);
        }
        int status = 0;
        return ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
    }
    // Runs `processes` processes at once, each making `changes` changes of its own to the store named
    // by `storeFolder` (of the process's number); whether each ended well.
    static bool changedAtOnce(int processes, int changes, const std::function<String(int)>& storeFolder) {
        std::vector<pid_t> children;
        for (int p = 0; p < processes; ++p) {
            const pid_t child = ::fork();
            if (child == 0) {
                setenv("QUAYMOR_REGISTRY_DIR", storeFolder(p).c_str(), 1);
                try {
                    for (int c = 0; c < changes; ++c) {
                        TRegistry reg;
                        if (!reg.OpenKey("\\Software\\Race", true)) ::_exit(1);
                        reg.WriteInteger("p" + std::to_string(p) + "c" + std::to_string(c), c);
                    }
                } catch (...) {
                    ::_exit(2);
                }
                ::_exit(0);
            }
            children.push_back(child);
        }
        bool allWell = true;
        for (const pid_t child : children) {
            int status = 0;
            allWell = ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 && allWell;
        }
        return allWell;
    }
    String folder;
    String previousRegistryDir;
    bool hadRegistryDir = false;
};

const char* const kSample =
    "; station settings\r\n"
    "[Station]\r\n"
    "Name = North Pier \r\n"
    "Port=0x1F\r\n"
    "Name=Second\r\n"
    "Enabled=1\r\n"
    "Ratio=0.25\r\n"
    "\r\n"
    "[Other]\r\n"
    "Quoted=\"  spaced  \"\r\n"
    "  Bare  \r\n";

} // namespace

TEST_F(SettingsStore, MemIniFileKeepsTheFirstOfTwoEqualNamesAndTheFileOrder) {
    write("a.ini", kSample);
    TMemIniFile ini(folder + "a.ini");
    EXPECT_EQ(ini.ReadString("station", "name", "?"), "North Pier");
    EXPECT_EQ(ini.ReadInteger("Station", "Port", 0), 31);
    EXPECT_TRUE(ini.ReadBool("Station", "Enabled", false));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Station", "Ratio", 0), 0.25);
    EXPECT_EQ(ini.ReadInteger("Station", "Missing", -7), -7);
    TStringList keys;
    ini.ReadSection("Station", &keys);
    EXPECT_EQ(keys.ToVector(), (std::vector<String>{"Name", "Port", "Name", "Enabled", "Ratio"}));
    TStringList sections;
    ini.ReadSections(&sections);
    EXPECT_EQ(sections.ToVector(), (std::vector<String>{"Station", "Other"}));
    EXPECT_TRUE(ini.SectionExists("other"));
    EXPECT_TRUE(ini.ValueExists("Other", "Quoted"));
    EXPECT_FALSE(ini.ValueExists("Other", "Name"));
    EXPECT_EQ(ini.ReadString("Other", "Bare", "default"), "");  // a name without "=" has an empty value

    ini.SetCaseSensitive(true);
    EXPECT_EQ(ini.ReadString("station", "Name", "?"), "?");
    EXPECT_EQ(ini.ReadString("Station", "name", "?"), "?");
    EXPECT_EQ(ini.ReadString("Station", "Name", "?"), "North Pier");
}

TEST_F(SettingsStore, MemIniFileWritesOnlyOnUpdateFile) {
    TMemIniFile ini(folder + "b.ini");
    ini.WriteString("S", "Text", "value");
    ini.WriteInteger("S", "Count", 3);
    ini.WriteBool("T", "Flag", true);
    EXPECT_FALSE(FileExists(folder + "b.ini"));
    ini.UpdateFile();
    EXPECT_EQ(read("b.ini"), "[S]\r\nText=value\r\nCount=3\r\n\r\n[T]\r\nFlag=1\r\n\r\n");
    ini.DeleteKey("S", "Text");
    ini.EraseSection("T");
    TStringList lines;
    ini.GetStrings(&lines);
    EXPECT_EQ(lines.ToVector(), (std::vector<String>{"[S]", "Count=3", ""}));
    TStringList replacement;
    replacement.SetText("[New]\nA=1\n");
    ini.SetStrings(replacement);
    EXPECT_EQ(ini.ReadString("New", "A", ""), "1");
    EXPECT_EQ(ini.ReadString("S", "Count", "gone"), "gone");
}

TEST_F(SettingsStore, IniFileWritesAtOnceAndKeepsTheRestOfTheFile) {
    write("c.ini", kSample);
    TIniFile ini(folder + "c.ini");
    EXPECT_EQ(ini.ReadString("Other", "Quoted", ""), "  spaced  ");
    EXPECT_EQ(ini.ReadString("STATION", "NAME", ""), "North Pier");
    ini.WriteString("Station", "Port", "80");
    ini.WriteString("Station", "Added", "yes");
    ini.WriteString("Fresh", "Key", "v");
    EXPECT_EQ(read("c.ini"),
              "; station settings\r\n[Station]\r\nName = North Pier \r\nPort=80\r\nName=Second\r\nEnabled=1\r\n"
              "Ratio=0.25\r\nAdded=yes\r\n\r\n[Other]\r\nQuoted=\"  spaced  \"\r\n  Bare  \r\n\r\n[Fresh]\r\nKey=v\r\n");
    TIniFile again(folder + "c.ini");
    EXPECT_EQ(again.ReadInteger("Station", "Port", 0), 80);
    ini.DeleteKey("Station", "Added");
    ini.EraseSection("Other");
    TStringList values;
    again.ReadSectionValues("Fresh", &values);
    EXPECT_EQ(values.ToVector(), (std::vector<String>{"Key=v"}));
    EXPECT_FALSE(again.SectionExists("Other"));
    EXPECT_FALSE(again.ValueExists("Station", "Added"));

    TIniFile nowhere(folder + "missing/folder/x.ini");
    EXPECT_EQ(nowhere.ReadString("A", "B", "default"), "default");
    try {
        nowhere.WriteString("A", "B", "C");
        FAIL();
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message(), "Unable to write to " + folder + "missing/folder/x.ini: " + std::strerror(ENOENT));
    }
}

TEST_F(SettingsStore, RegistryRoundTripThroughTheUserStore) {
    {
        TRegistry reg;
        EXPECT_EQ(reg.RootKey(), HKEY_CURRENT_USER);
        EXPECT_FALSE(reg.OpenKey("Software\\Maker\\Program", false));
        ASSERT_TRUE(reg.OpenKey("Software\\Maker\\Program", true));
        EXPECT_NE(reg.CurrentKey(), nullptr);
        reg.WriteString("Title", "Line one\nA=B \\ end");
        reg.WriteInteger("Count", -42);
        reg.WriteBool("Enabled", true);
        const std::uint8_t blob[] = {0, 1, 0xFE, 0xFF};
        reg.WriteBinaryData("Blob", blob, 4);
        reg.WriteFloat("Ratio", 0.5);
        ASSERT_TRUE(reg.OpenKey("Sub", true));  // relative to the open key
        EXPECT_EQ(reg.CurrentPath(), "Software\\Maker\\Program\\Sub");
        reg.CloseKey();
    }
    EXPECT_TRUE(FileExists(folder + "registry/user-registry.txt"));
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\software\\maker\\PROGRAM"));
    EXPECT_EQ(reg.ReadString("title"), "Line one\nA=B \\ end");
    EXPECT_EQ(reg.ReadInteger("Count"), -42);
    EXPECT_TRUE(reg.ReadBool("Enabled"));
    EXPECT_DOUBLE_EQ(reg.ReadFloat("Ratio"), 0.5);
    std::uint8_t blob[8] = {};
    EXPECT_EQ(reg.ReadBinaryData("Blob", blob, 8), 4);
    EXPECT_EQ(blob[3], 0xFF);
    EXPECT_EQ(reg.GetDataSize("Title"), 19);  // with the terminating zero
    EXPECT_EQ(reg.GetDataType("Count"), rdInteger);
    EXPECT_EQ(reg.ReadString("Missing"), "");
    EXPECT_TRUE(reg.ValueExists("Count"));
    EXPECT_FALSE(reg.ValueExists("Missing"));
    TStringList names;
    reg.GetValueNames(&names);
    EXPECT_EQ(names.ToVector(), (std::vector<String>{"Title", "Count", "Enabled", "Blob", "Ratio"}));
    reg.GetKeyNames(&names);
    EXPECT_EQ(names.ToVector(), (std::vector<String>{"Sub"}));
    EXPECT_TRUE(reg.HasSubKeys());
    try {
        reg.ReadInteger("Missing");
        FAIL();
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), "Failed to get data for 'Missing'");
    }
    try {
        reg.ReadInteger("Title");
        FAIL();
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), "Invalid data type for 'Title'");
    }
    EXPECT_THROW(reg.WriteString("Title", "x"), ERegistryException);  // opened read-only

    ASSERT_TRUE(reg.OpenKey("\\Software\\Maker\\Program", false));
    EXPECT_TRUE(reg.DeleteValue("Count"));
    EXPECT_FALSE(reg.DeleteValue("Count"));
    EXPECT_TRUE(reg.KeyExists("Sub"));
    EXPECT_TRUE(reg.DeleteKey("\\Software\\Maker"));
    EXPECT_FALSE(reg.KeyExists("\\Software\\Maker\\Program\\Sub"));
    EXPECT_TRUE(reg.KeyExists("\\Software"));
}

// Names and values that look like the file's own marks: a name in brackets (a line in brackets
// heads a key) and an empty binary value, saved and read back.
TEST_F(SettingsStore, RegistryNamesThatLookLikeKeysAndEmptyValuesSurviveASave) {
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\Station", true));
        reg.WriteString("[Window]", "[Left]");
        reg.WriteBinaryData("Nothing", nullptr, 0);
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Station"));
    EXPECT_EQ(reg.ReadString("[Window]"), "[Left]");
    std::uint8_t none[1] = {7};
    EXPECT_EQ(reg.ReadBinaryData("Nothing", none, 0), 0);
    EXPECT_EQ(none[0], 7);
    TStringList names;
    reg.GetKeyNames(&names);
    EXPECT_TRUE(names.ToVector().empty()) << "the name became a key";
    // A file written before names in brackets were escaped reads as it always did.
    write("registry/user-registry.txt", "[Software\\Station]\nTitle=sz:[North]\n\\[b]=sz:c\n");
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Station"));
    EXPECT_EQ(reg.ReadString("Title"), "[North]");
    EXPECT_EQ(reg.ReadString("[b]"), "c");
}

// Key paths in the file are named as the interface names them ("/" parts keys too, empty parts
// are dropped), so that a walk of the keys opens each key it lists and comes to an end.
TEST_F(SettingsStore, RegistryKeysOfTheFileAreNamedAsTheInterfaceNamesThem) {
    ASSERT_TRUE(ForceDirectories(folder + "registry"));
    write("registry/user-registry.txt", "[Station\\/]\na=sz:1\n[Other//Inner\\]\nb=sz:2\n");
    TRegistry reg;
    TStringList names;
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\"));
    reg.GetKeyNames(&names);
    EXPECT_EQ(names.ToVector(), (std::vector<String>{"Station", "Other"}));
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Station"));
    EXPECT_EQ(reg.ReadString("a"), "1");
    reg.GetKeyNames(&names);
    EXPECT_TRUE(names.ToVector().empty());
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Other"));
    reg.GetKeyNames(&names);
    EXPECT_EQ(names.ToVector(), (std::vector<String>{"Inner"}));
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Other\\Inner"));
    EXPECT_EQ(reg.ReadString("b"), "2");
}

TEST_F(SettingsStore, RegIniFileSectionsAreSubKeys) {
    TRegIniFile ini("Software\\Maker\\Program");
    ini.WriteString("Window", "Caption", "Main");
    ini.WriteInteger("Window", "Left", 120);
    ini.WriteBool("Options", "Tray", true);
    TRegIniFile again("Software\\Maker\\Program");
    EXPECT_EQ(again.ReadString("Window", "Caption", ""), "Main");
    EXPECT_EQ(again.ReadInteger("Window", "Left", 0), 120);
    EXPECT_EQ(again.ReadInteger("Window", "Top", 7), 7);
    EXPECT_TRUE(again.ReadBool("Options", "Tray", false));
    EXPECT_EQ(again.ReadString("Nowhere", "X", "d"), "d");
    TStringList list;
    again.ReadSections(&list);
    EXPECT_EQ(list.ToVector(), (std::vector<String>{"Window", "Options"}));
    again.ReadSectionValues("Window", &list);
    EXPECT_EQ(list.ToVector(), (std::vector<String>{"Caption=Main", "Left=120"}));
    again.EraseSection("Options");
    again.ReadSections(&list);
    EXPECT_EQ(list.ToVector(), (std::vector<String>{"Window"}));

    // With the root set again, sections are full paths below the root.
    TRegIniFile rooted("");
    rooted.SetRootKey(HKEY_CURRENT_USER);
    EXPECT_EQ(rooted.ReadString("Software\\Maker\\Program\\Window", "Caption", ""), "Main");
    rooted.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_EQ(rooted.ReadString("System\\CurrentControlSet\\Control\\MediaCategories\\{0}", "Name", "none"), "none");
}

TEST_F(SettingsStore, MachineKeysListTheSerialDevicesAndRefuseWrites) {
    const String dev = folder + "dev/";
    ForceDirectories(dev + "serial/by-id");
    ForceDirectories(folder + "sys/class/tty/ttyS0");
    ForceDirectories(folder + "sys/class/tty/ttyS1");
    for (const char* name : {"ttyUSB0", "ttyACM1", "ttyS0", "ttyS1", "tty0", "null"}) write(String("dev/") + name, "");
    write("sys/class/tty/ttyS0/type", "4\n");
    write("sys/class/tty/ttyS1/type", "0\n");  // no UART behind it
    ASSERT_EQ(symlink("../../ttyUSB0", (dev + "serial/by-id/usb-Maker_Receiver-if00").c_str()), 0);
    // A receiver unplugged since: its link leads nowhere and is not listed.
    ASSERT_EQ(symlink("../../ttyUSB7", (dev + "serial/by-id/usb-Maker_Gone-if00").c_str()), 0);
    SetRegistryDeviceRoot(dev);

    TRegistry reg(KEY_READ);
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(reg.OpenKey("SOFTWARE\\Anything", true));
    ASSERT_TRUE(reg.OpenKeyReadOnly("HARDWARE\\DEVICEMAP\\SERIALCOMM"));
    TStringList names;
    reg.GetValueNames(&names);
    EXPECT_EQ(names.ToVector(), (std::vector<String>{"\\Device\\serial\\by-id\\usb-Maker_Receiver-if00",
                                                     "\\Device\\ttyACM1", "\\Device\\ttyS0", "\\Device\\ttyUSB0"}));
    EXPECT_EQ(reg.ReadString("\\Device\\ttyUSB0"), dev + "ttyUSB0");
    // The stable name, as the operator would store it.
    EXPECT_EQ(reg.ReadString("\\Device\\serial\\by-id\\usb-Maker_Receiver-if00"),
              dev + "serial/by-id/usb-Maker_Receiver-if00");
    EXPECT_THROW(reg.WriteString("x", "y"), ERegistryException);
}

namespace {

// The limits of the host's registry, from its documentation: keys nest 512 levels deep, a key's
// name has at most 255 characters and a value's name at most 16,383.
String nested(int levels, const String& name = "k") {
    String path;
    for (int i = 0; i < levels; ++i) path += (i ? "\\" : "") + name;
    return path;
}

String repeated(const String& text, std::size_t times) {
    String out;
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

// Keys "[Kn]" of a few bytes each, then a value that tells whether the store was read, up to
// `bytes` in all.
String manyKeys(std::size_t bytes) {
    const String last = "[Last]\nRead=sz:yes\n";
    String text;
    for (int i = 0;; ++i) {
        const String key = "[K" + std::to_string(i) + "]\n";
        if (text.size() + key.size() + last.size() > bytes) break;
        text += key;
    }
    text += last;
    return text + String(bytes - text.size(), '\n');
}

} // namespace

// A store past a limit is told once, in one sentence naming the file and the limit; the store
// then reads as empty and takes no change, and its file stays as it was. A store at each limit
// is read.
TEST_F(SettingsStore, RegistryStorePastALimitIsToldOnceReadsAsEmptyAndIsLeftAsItIs) {
    ASSERT_TRUE(ForceDirectories(folder + "registry"));
    const String file = folder + "registry/user-registry.txt";
    const String told = "The user's settings store " + file + " ";
    const String kept = ", so it is left unread and unchanged and defaults are used instead.\n";
    struct Case {
        const char* name;
        String text;
        String key;       // the key that holds Read=sz:yes
        String sentence;  // "" when the store is read
    };
    const String e = "\xC3\xA9";  // one character of two bytes
    const Case cases[] = {
        {"512 levels", "[" + nested(512) + "]\nRead=sz:yes\n", nested(512), ""},
        {"513 levels", "[A]\nRead=sz:yes\n[" + nested(513) + "]\nx=sz:1\n", "A",
         told + "holds a key nested deeper than the limit of 512 levels (line 3)" + kept},
        {"a key name of 255 characters", "[" + repeated(e, 255) + "]\nRead=sz:yes\n", repeated(e, 255), ""},
        {"a key name of 256 characters", "[Software\\" + repeated("n", 256) + "\\Inner]\n[A]\nRead=sz:yes\n", "A",
         told + "holds a key name longer than the limit of 255 characters (line 1)" + kept},
        {"a value name of 16383 characters", "[A]\n" + repeated("v", 16383) + "=sz:1\nRead=sz:yes\n", "A", ""},
        {"a value name of 16384 characters", "[A]\nRead=sz:yes\n\n" + repeated("v", 16384) + "=dword:1\n", "A",
         told + "holds a value name longer than the limit of 16383 characters (line 4)" + kept},
        {"1 MiB", manyKeys(1 << 20), "Last", ""},
        {"1 MiB and a byte", manyKeys((1 << 20) + 1), "Last", told + "is larger than the limit of 1048576 bytes" + kept},
    };
    for (const Case& c : cases) {
        write("registry/user-registry.txt", c.text);
        testing::internal::CaptureStderr();
        TRegistry reg;
        const bool used = reg.OpenKeyReadOnly("\\" + c.key) && reg.ReadString("Read") == "yes";
        EXPECT_EQ(used, c.sentence.empty()) << c.name;
        // Asked again (the colour probe asks three times), the store is told no more.
        EXPECT_EQ(TRegistry().KeyExists("\\" + c.key), used) << c.name;
        if (c.sentence.empty()) {
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
            continue;
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.sentence) << c.name;
        TStringList names;
        ASSERT_TRUE(reg.OpenKeyReadOnly("\\"));
        reg.GetKeyNames(&names);
        EXPECT_EQ(names.Count(), 0) << c.name;
        EXPECT_FALSE(TRegistry().OpenKey("\\Software\\New", true)) << c.name;
        EXPECT_THROW(TRegistry().CreateKey("\\Software\\New"), ERegistryException) << c.name;
        TRegistry root;
        ASSERT_TRUE(root.OpenKey("\\", false));
        EXPECT_THROW(root.WriteString("Written", "no"), ERegistryException) << c.name;
        EXPECT_FALSE(root.DeleteKey("\\" + c.key)) << c.name;
        EXPECT_EQ(read("registry/user-registry.txt"), c.text) << c.name;
    }

    // A pipe named as the store is not waited on.
    ASSERT_EQ(std::remove(file.c_str()), 0);
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(TRegistry().KeyExists("\\A"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), told + "is not a plain file" + kept);
}

// Keys made through the interface stay within the limits, and the file written holds each key's
// path once, however deep: not every path above it as well.
TEST_F(SettingsStore, RegistryKeysPastTheLimitsAreNotMadeAndDeepKeysCostTheirPathOnce) {
    const String name = repeated("n", 255);
    const String deepest = "\\" + nested(512, name);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(deepest, true));
    reg.WriteString("Deep", "yes");
    EXPECT_FALSE(reg.OpenKey(deepest + "\\more", true));
    EXPECT_THROW(reg.CreateKey(deepest + "\\more"), ERegistryException);
    EXPECT_FALSE(reg.OpenKey("\\Software\\" + name + "n", true));
    ASSERT_TRUE(reg.OpenKey("\\Software", true));
    EXPECT_THROW(reg.WriteString(repeated("v", 16384), "x"), ERegistryException);
    reg.WriteString(repeated("v", 16383), "x");

    // 512 x 256 characters of path: the paths above it would take 33 MB.
    const String text = read("registry/user-registry.txt");
    EXPECT_LT(text.size(), 2 * 512 * 256u);
    TRegistry again;
    ASSERT_TRUE(again.OpenKeyReadOnly(deepest));
    EXPECT_EQ(again.ReadString("Deep"), "yes");
    ASSERT_TRUE(again.OpenKeyReadOnly(deepest.substr(0, deepest.size() - 256)));
    TStringList names;
    again.GetKeyNames(&names);
    EXPECT_EQ(names.ToVector(), (std::vector<String>{name}));
}

// A change that would take the file past 1 MiB is refused; the file and what is read stay as
// they were.
TEST_F(SettingsStore, RegistryChangeThatWouldTakeTheFilePastItsLimitIsRefused) {
    ASSERT_TRUE(ForceDirectories(folder + "registry"));
    const String text = "[A]\nValue=sz:" + String((1 << 20) - 100, 'x') + "\n";
    write("registry/user-registry.txt", text);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\A", false));
    EXPECT_THROW(reg.WriteString("More", String(200, 'y')), ERegistryException);
    EXPECT_FALSE(reg.ValueExists("More"));
    EXPECT_EQ(read("registry/user-registry.txt"), text);
    reg.WriteString("Short", "z");
    TRegistry other(KEY_READ);
    ASSERT_TRUE(other.OpenKeyReadOnly("\\A"));
    EXPECT_EQ(other.ReadString("Short"), "z");
}

// Key names hold what the file's lines are made of: a line break and a bracketed name that would
// head a key of its own. They come back as they were written, from the file itself, and inject no
// key or value anywhere else; the next change is written as well. A "%" of a file written before
// key names were escaped reads as it did.
TEST_F(SettingsStore, RegistryKeyNamesWithLineBreaksAndBracketsRoundTripWithoutInjectingKeys) {
    const String odd = "Odd\n[Software]\r\nInjected=sz:yes\n50%0A";
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software", true));
        reg.WriteString("Kept", "software's own");
        ASSERT_TRUE(reg.OpenKey("\\Software\\" + odd, true));
        reg.WriteString("Inside", "odd's own");
    }
    // Read from the file itself: written again under another inode, so that nothing is cached.
    const String text = read("registry/user-registry.txt");
    ASSERT_EQ(std::remove((folder + "registry/user-registry.txt").c_str()), 0);
    write("registry/user-registry.txt", text);

    TRegistry reg;
    TStringList names;
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\"));
    reg.GetKeyNames(&names);
    EXPECT_EQ(names.ToVector(), (std::vector<String>{"Software"}));
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software"));
    reg.GetValueNames(&names);
    EXPECT_EQ(names.ToVector(), (std::vector<String>{"Kept"}));
    EXPECT_EQ(reg.ReadString("Kept"), "software's own");
    reg.GetKeyNames(&names);
    EXPECT_EQ(names.ToVector(), (std::vector<String>{odd}));
    ASSERT_TRUE(reg.OpenKey("\\Software\\" + odd, false));
    reg.GetValueNames(&names);
    EXPECT_EQ(names.ToVector(), (std::vector<String>{"Inside"}));
    EXPECT_EQ(reg.ReadString("Inside"), "odd's own");
    reg.WriteString("Next", "written");
    EXPECT_EQ(TRegistry().KeyExists("\\Software\\" + odd), true);

    write("registry/user-registry.txt", "[Software\\100%\\50%25]\na=sz:1\n");
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\100%\\50%"));
    EXPECT_EQ(reg.ReadString("a"), "1");
}

// The store named through a link of the user's own (settings kept in another folder) is written
// to the file the link ends at; the link stays. A store made anew is the user's alone.
TEST_F(SettingsStore, RegistryStoreThatIsALinkIsWrittenThroughToItsTarget) {
    ASSERT_TRUE(ForceDirectories(folder + "registry"));
    ASSERT_TRUE(ForceDirectories(folder + "kept"));
    const String store = folder + "registry/user-registry.txt";
    ASSERT_EQ(::symlink((folder + "kept/settings.txt").c_str(), store.c_str()), 0);
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\Station", true));
        reg.WriteString("Title", "North");
    }
    struct stat info {};
    ASSERT_EQ(::lstat(store.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(::stat((folder + "kept/settings.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(read("kept/settings.txt"), "[Software\\Station]\nTitle=sz:North\n\n");
}

// A process killed while it wrote the store (past its limit on the size of a file) leaves the
// temporary file beside it; the next change, made under the store's lock, when no other process
// writes, removes it, and only it. A read changes nothing.
TEST_F(SettingsStore, RegistryChangeRemovesWhatAKilledWriteOfTheStoreLeft) {
    ASSERT_TRUE(ForceDirectories(folder + "registry"));
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\Station", true));
        reg.WriteString("Kept", "yes");
    }
    ASSERT_TRUE(killedWritingTheStore());
    const auto names = [&] { return namesIn("registry"); };
    std::set<std::string> left = names();
    ASSERT_EQ(left.size(), 3u);
    left.erase("user-registry.txt");
    left.erase("user-registry.txt.lock");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.begin()->rfind(".user-registry.txt.", 0), 0u) << *left.begin();
    write("registry/.user-registry.txt.notmine", "a name alike\n");
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Station"));
        EXPECT_EQ(reg.ReadString("Kept"), "yes");
    }
    EXPECT_EQ(names().count(*left.begin()), 1u) << "a read removes nothing";
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\Station", true));
        reg.WriteString("After", "1");
    }
    EXPECT_EQ(names(), (std::set<std::string>{"user-registry.txt", "user-registry.txt.lock", ".user-registry.txt.notmine"}));
}

// A store that is a link of the user's own is written beside the file the link ends at, so that is
// where a killed write leaves its temporary file, and where the next change finds and removes it;
// that change's lock lies there too. Nothing is left beside the link.
TEST_F(SettingsStore, RegistryChangeRemovesWhatAKilledWriteThroughALinkLeftBesideItsTarget) {
    ASSERT_TRUE(ForceDirectories(folder + "registry"));
    ASSERT_TRUE(ForceDirectories(folder + "kept"));
    ASSERT_EQ(::symlink("../kept/settings.txt", (folder + "registry/user-registry.txt").c_str()), 0);
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\Station", true));
        reg.WriteString("Kept", "yes");
    }
    ASSERT_TRUE(killedWritingTheStore());
    std::set<std::string> left = namesIn("kept");
    left.erase("settings.txt");
    left.erase("settings.txt.lock");
    ASSERT_EQ(left.size(), 1u) << "the killed write left its temporary beside the link's target";
    EXPECT_EQ(left.begin()->rfind(".settings.txt.", 0), 0u) << *left.begin();
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\Station", true));
        reg.WriteString("After", "1");
    }
    EXPECT_EQ(namesIn("kept"), (std::set<std::string>{"settings.txt", "settings.txt.lock"}));
    EXPECT_EQ(namesIn("registry"), (std::set<std::string>{"user-registry.txt"}));
    EXPECT_EQ(read("kept/settings.txt"), "[Software\\Station]\nKept=sz:yes\nAfter=sz:1\n\n");
}

// Processes that change the store at the same time each keep the others' changes: every change
// reads the store and writes it whole under a lock that the other processes wait for.
TEST_F(SettingsStore, RegistryChangesOfProcessesAtOnceAreAllKept) {
    ASSERT_TRUE(ForceDirectories(folder + "registry"));
    constexpr int processes = 3;
    constexpr int changes = 40;
    EXPECT_TRUE(changedAtOnce(processes, changes, [&](int) { return folder + "registry"; }));
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Race"));
    TStringList names;
    reg.GetValueNames(&names);
    EXPECT_EQ(names.Count(), processes * changes);
    for (int p = 0; p < processes; ++p)
        for (int c = 0; c < changes; ++c)
            EXPECT_TRUE(reg.ValueExists("p" + std::to_string(p) + "c" + std::to_string(c))) << p << " " << c;
}

// Two store folders whose stores link to one file are one store: processes changing it through
// either name at the same time each keep the others' changes, and none takes another's write under
// way for a killed one's leftover.
TEST_F(SettingsStore, RegistryChangesThroughTwoLinksToOneStoreAreAllKept) {
    ASSERT_TRUE(ForceDirectories(folder + "kept"));
    for (const char* name : {"first", "second"}) {
        ASSERT_TRUE(ForceDirectories(folder + name));
        ASSERT_EQ(::symlink((folder + "kept/settings.txt").c_str(), (folder + name + "/user-registry.txt").c_str()), 0);
    }
    constexpr int processes = 4;
    constexpr int changes = 30;
    EXPECT_TRUE(changedAtOnce(processes, changes, [&](int p) { return folder + (p % 2 == 0 ? "first" : "second"); }));
    setenv("QUAYMOR_REGISTRY_DIR", (folder + "second").c_str(), 1);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Race"));
    TStringList names;
    reg.GetValueNames(&names);
    EXPECT_EQ(names.Count(), processes * changes);
}

// A disk that fills up while the store is written (a tmpfs of one page, in a mount namespace of a
// child process): the change is refused with the file and the C library's words, and the store
// keeps what it held.
TEST_F(SettingsStore, RegistryChangeOnAFullDiskIsRefusedWithTheReasonAndTheStoreKept) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    ASSERT_TRUE(ForceDirectories(folder + "registry"));
    const String store = folder + "registry/user-registry.txt";
    const pid_t child = ::fork();
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(1);
        if (::mount("tmpfs", (folder + "registry").c_str(), "tmpfs", 0, "size=4k") != 0) ::_exit(2);
        const String old = "[A]\nValue=sz:old\n\n";
        std::ofstream(store, std::ios::binary) << old;
        try {
            TRegistry reg;
            if (!reg.OpenKey("\\A", false)) ::_exit(3);
            reg.WriteString("Large", String(64 * 1024, 'x'));
            ::_exit(4);
        } catch (const ERegistryException& e) {
            if (e.Message() != "Failed to write " + store + ": " + std::strerror(ENOSPC)) ::_exit(5);
        }
        std::ifstream in(store, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        ::_exit(s.str() == old ? 0 : 6);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
