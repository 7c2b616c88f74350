// The serial library's start-up data: the terminal font and the indicator lamps' bitmap names.
#include "serial/ComUnits.h"

#include <memory>

// Both tables are indexed by the same lamp kind, so an entry moved here must move in the unlit
// table too.
const char* const ComLampOnBitmaps[ComLampKinds] = {"LEDREDON",    "LEDGREENON", "LEDBLUEON", "LEDYELLOWON",
                                                    "LEDPURPLEON", "LEDBULBON",  ""};
const char* const ComLampOffBitmaps[ComLampKinds] = {"LEDREDOFF",    "LEDGREENOFF", "LEDBLUEOFF", "LEDYELLOWOFF",
                                                     "LEDPURPLEOFF", "LEDBULBOFF",  ""};

namespace {

int startCount = 0;
std::unique_ptr<TFont> terminalFont;

} // namespace

void StartComUnits() {
    if (startCount++ != 0) return;
    auto font = std::make_unique<TFont>();
    font->SetName("Fixedsys");
    font->SetSize(9);
    font->SetColor(clWhite);
    terminalFont = std::move(font);
}

void FinishComUnits() {
    // After two starts the first finish takes the count from 2 to 1 and keeps the font.
    if (startCount == 0 || --startCount != 0) return;
    terminalFont.reset();
}

// The pointer is borrowed and dangles once the last finish has freed the font.
TFont* ComTerminalFont() { return terminalFont.get(); }
