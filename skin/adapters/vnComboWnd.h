#pragma once
// The adapters of combo boxes that are not skinning-library controls.
//
// TvnComboBoxWnd lets the combo box paint its field and text itself and paints over it a 3-pixel
// border from the section's cache and a skinned drop button; the drop-down list gets a
// TvnComboListWnd when it first asks for its colours. TvnComboListWnd skins a drop-down list (or
// the list of a simple combo box): a 1-pixel border, skinned scroll bars and the section's
// colours; the library's own combo boxes use it for their lists too. TvnWWComboBoxWnd adapts a
// foreign combo control given as an object: its drop button follows the control's style, and a
// list box the control creates later gets an edit adapter of its own.
//
// Threads: the user-interface thread.

#include "platform/vcl/StdCtrls.h"
#include "skin/adapters/vnEditWnd.h"

class TvnComboListWnd;

// Some combo box's drop-down list is open (shared by all combo adapters).
extern bool bListDropped;

class TvnComboBoxWnd : public TvnEditWnd {
public:
    TvnComboBoxWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                   bool repaint = true);
    ~TvnComboBoxWnd() override;
    void vnWndProc(TMessage& message) override;

    // The drop button in window coordinates.
    virtual TRect ButtonRect();
    // The height of one state of the skin's combo glyph; 16 without one.
    int ButtonHeight();
    void PaintButton(HDC dc);
    void RepaintButton();
    // Draws the field's text into the cache (for printing).
    void PaintText();
    // The cache of a simple combo box: its field with the frame.
    void PrepareSimple();
    void Invalidate();
    bool DroppedDown() const { return bListDropped; }

    HWND FDropListHandle = nullptr;
    TvnComboListWnd* FListAdapter = nullptr;  // owned
    bool FPreparingList = false;

protected:
    TvnComboBoxWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section, Unhooked);

private:
    void listAsksForColours(TMessage& message);
    void print(TMessage& message);
    void paint(TMessage& message);
    bool simpleStyle() const;
    HWND editWindow() const;
    HBRUSH listBrush_ = nullptr;  // the list's background, made once
};

class TvnComboListWnd : public TvnEditWnd {
public:
    // A list that is not a simple combo box's is made one pixel wider.
    TvnComboListWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                    bool repaint, bool simpleList);
    ~TvnComboListWnd() override;
    void vnWndProc(TMessage& message) override;

    bool FTracking = false;  // between the list's start- and end-of-tracking notifications
    bool FSimpleList = false;

private:
    // False when the cache was left to the simple combo box's own preparation.
    void prepareListCache();
    void paintStripBelow();
};

class TvnWWComboBoxWnd : public TvnComboBoxWnd {
public:
    TvnWWComboBoxWnd(TWinControl* control, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                     bool repaint = true);
    ~TvnWWComboBoxWnd() override;
    void vnWndProc(TMessage& message) override;
    TRect ButtonRect() override;

    TCustomListBox* FInnerListBox = nullptr;
    TvnScrollWnd* FInnerListAdapter = nullptr;     // owned
    TvCommonData* FInnerListSkinData = nullptr;    // owned
    bool FShowButton = true;

private:
    void adaptInnerList();
};

// Whether a foreign combo control shows a drop button: not for a combo box of a style without one.
bool GetShowButton(TWinControl* control);
// The text of a combo box's item, read into a buffer of the length the window gives for it;
// empty for an item the window does not know.
String ComboItemText(HWND combo, int index);
