// The station's program: the entry of program/winmain.h with the command line kept for the
// runtime library (the program's own folder tells where the station's folder is).

#include "platform/rtl/SysUtils.h"
#include "program/winmain.h"

int main(int argc, char** argv) {
    InitCommandLine(argc, argv);
    return program::WinMain();
}
