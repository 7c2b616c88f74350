/*
 * Turns key messages into characters. The text that a device reported for a press waits in one
 * shared table under the low byte of its scan code. A translation looks there first and otherwise
 * works the character out from the virtual key and the thread's key state, as a US keyboard would.
 * The text must therefore be recorded before the key message is translated, and it stays until
 * another text comes for the same code. A mutex guards the table, so the two steps may run on
 * different threads.
 */
#include "platform/win/Keyboard.h"

#include <array>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/rtl/SysUtils.h"

namespace win {

namespace {

// An empty optional means that no text has come for the code; an empty string means that the press
// typed nothing, and it is returned as it is.
struct ReportedTexts {
    std::mutex mutex;
    std::array<std::optional<std::u32string>, 256> byScanCode;
};

ReportedTexts& reported() {
    static ReportedTexts texts;
    return texts;
}

struct UsKey {
    int virtualKey;
    char plain;
    char shifted;
};

constexpr UsKey usPunctuation[] = {
    {VK_SPACE, ' ', ' '},       {VK_OEM_1, ';', ':'},      {VK_OEM_PLUS, '=', '+'},  {VK_OEM_COMMA, ',', '<'},
    {VK_OEM_MINUS, '-', '_'},   {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},     {VK_OEM_3, '`', '~'},
    {VK_OEM_4, '[', '{'},       {VK_OEM_5, '\\', '|'},     {VK_OEM_6, ']', '}'},     {VK_OEM_7, '\'', '"'},
    {VK_OEM_102, '\\', '|'},    {VK_MULTIPLY, '*', '*'},   {VK_ADD, '+', '+'},       {VK_SUBTRACT, '-', '-'},
    {VK_DECIMAL, '.', '.'},     {VK_DIVIDE, '/', '/'},     {VK_RETURN, '\r', '\r'},  {VK_ESCAPE, 0x1B, 0x1B},
    {VK_BACK, 0x08, 0x08},      {VK_TAB, '\t', '\t'},
};

} // namespace

void recordKeyText(UINT scanCode, const std::string& text) {
    std::u32string characters = Utf8ToUtf32(text);
    ReportedTexts& texts = reported();
    std::lock_guard lock(texts.mutex);
    texts.byScanCode[scanCode & 0xFF] = std::move(characters);
}

char32_t usLayoutCharacter(int virtualKey, bool shift) {
    // Letter keys have the codes of the capitals: 'C' (67) without Shift gives 67 - 65 + 97 = 99,
    // 'c'.
    if (virtualKey >= 'A' && virtualKey <= 'Z') return static_cast<char32_t>(shift ? virtualKey : virtualKey - 'A' + 'a');
    if (virtualKey >= '0' && virtualKey <= '9') {
        static const char shiftedDigits[] = ")!@#$%^&*(";
        return static_cast<char32_t>(shift ? shiftedDigits[virtualKey - '0'] : virtualKey);
    }
    if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD0 + 9) return static_cast<char32_t>('0' + virtualKey - VK_NUMPAD0);
    for (const UsKey& key : usPunctuation)
        if (key.virtualKey == virtualKey) return static_cast<char32_t>(shift ? key.shifted : key.plain);
    return 0;
}

std::u32string keyCharacters(WPARAM virtualKey, LPARAM keyData) {
    // Bits 16 to 23 hold the scan code; 0 means none and skips the table.
    const UINT scanCode = static_cast<UINT>((keyData >> 16) & 0xFF);
    if (scanCode) {
        ReportedTexts& texts = reported();
        std::lock_guard lock(texts.mutex);
        if (const auto& text = texts.byScanCode[scanCode]) return *text;
    }
    char32_t character = usLayoutCharacter(static_cast<int>(virtualKey), GetKeyState(VK_SHIFT) < 0);
    if (GetKeyState(VK_CONTROL) < 0) {
        // Ctrl+C gives 'c' - 'a' + 1 = 3, with or without Shift.
        if (character >= U'a' && character <= U'z') character = character - U'a' + 1;
        else if (character >= U'A' && character <= U'Z') character = character - U'A' + 1;
    }
    return character ? std::u32string(1, character) : std::u32string();
}

} // namespace win
