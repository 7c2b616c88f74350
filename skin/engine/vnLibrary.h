#pragma once
// The skinning library's start-up and shut-down: each unit's start-up code, run once in a fixed
// order before the program creates its first window (never through static initialisation, whose
// order between units is not defined and which runs before the program's resources are there).
//
// Order: constants (texts, EmptyCI, vFuchsia), messages (SM_SKINCMD), glows, utilities (kernel32
// bindings), shared control utilities (SetWindowTheme), skin manager (system version, shadow
// images, "/vnver"), the button glyph routines (the skipped window classes), the date routines
// (the year format), the calculator (its close and minimise hints). Shut-down runs in the
// reverse order, beginning with the colour boxes' shared colour dialog.
//
// Threads: the user-interface thread, once at start and once at the end.

// Each unit runs its start-up once however often this is called (a counter per unit).
void InitSkinLibrary();
void DoneSkinLibrary();

// Runs the start-up for its lifetime: a program's entry holds one.
class TSkinLibraryScope {
public:
    TSkinLibraryScope() { InitSkinLibrary(); }
    ~TSkinLibraryScope() { DoneSkinLibrary(); }
    TSkinLibraryScope(const TSkinLibraryScope&) = delete;
    TSkinLibraryScope& operator=(const TSkinLibraryScope&) = delete;
};
