#pragma once
// The adapters of foreign grids: a grid paints its cells itself; the adapter keeps the edit
// adapter's border and skinned scroll bars and recolours the grid through its published
// properties, addressed by name. It keeps the grid's own colours when it is hooked, gives the
// properties values derived from the skin, and puts the kept values back when the skin goes.
// Properties a grid does not have are skipped.
//
// Threads: the user-interface thread only.

#include <array>

#include "skin/adapters/vnEditWnd.h"

class TvnGridWnd : public TvnEditWnd {
public:
    TvnGridWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
               bool repaint = true);
    ~TvnGridWnd() override;

    void SaveStdParams() override;
    void RestoreStdParams() override;
    void SetSkinParams() override;
    void vnWndProc(TMessage& message) override;

    // The grid's own colours, one slot per property (the title and fixed fonts share one).
    std::array<TColor, 14> FSavedGridColors{};

protected:
    TvnGridWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section, Unhooked);
    TObject* grid() const;
};

class TvnGridEhWnd : public TvnGridWnd {
public:
    TvnGridEhWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                 bool repaint = true);
    ~TvnGridEhWnd() override;

    void SaveStdParams() override;
    void RestoreStdParams() override;
    void SetSkinParams() override;
    void vnWndProc(TMessage& message) override;

    bool FSavedFixed3D = false;
    TColor FSavedEvenRowColor = 0;
    TColor FSavedOddRowColor = 0;
    // "BrightColor", "DataHorzColor", "DataVertColor", "DarkColor" of "GridLineParams".
    std::array<TColor, 4> FSavedLineColors{};
    TColor FSavedDetailColor = 0;
};
