#pragma once
// The library's dialogs: message boxes and input boxes that take on the skin, and the file and
// picture dialogs with a few defaults changed, and the colour dialog that shows the library's own
// skinned colour chooser whenever a skin manager exists.
//
// The message functions show the system message box, which the dialog hook skins while a skin
// manager skins standard dialogs; a position asked for is handed to that hook for the time of one
// box. They return the pressed button's identifier (1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore,
// 6 Yes, 7 No), or 0 when the box could not be shown.
//
// Threads: the user-interface thread.

#include <initializer_list>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtDlgs.h"

// ---- Message and input boxes -------------------------------------------------------------------

// The box of `message` with the caption (the type's own when empty), the type's icon, the buttons'
// standard set and a Help button when asked; X and Y (screen) place it, -1 leaves that to the
// system. The help-file name is not used.
int vMessageDlgPosHelp(const String& caption, const String& message, TMsgDlgType type, TMsgDlgButtons buttons,
                       int helpContext, int x, int y, const String& helpFileName);
int vMessageDlg(const String& message, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext);
int vMessageDlg(const String& caption, const String& message, TMsgDlgType type, TMsgDlgButtons buttons,
                int helpContext);
int vMessageDlgPos(const String& message, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext, int x, int y);
int vMessageDlgPos(const String& caption, const String& message, TMsgDlgType type, TMsgDlgButtons buttons,
                   int helpContext, int x, int y);
// An OK box without icon.
void vShowMessagePos(const String& message, int x, int y);
void vShowMessagePos(const String& caption, const String& message, int x, int y);
void vShowMessage(const String& message);
void vShowMessage(const String& caption, const String& message);
void vShowMessageFmt(const String& format, std::initializer_list<TVarRec> arguments);
void vShowMessageFmt(const String& caption, const String& format, std::initializer_list<TVarRec> arguments);
// True when the user confirmed; `value` is then the text entered.
bool vInputQuery(const String& caption, const String& prompt, String& value);
// The text entered after OK, `defaultValue` after Cancel.
String vInputBox(const String& caption, const String& prompt, const String& defaultValue);
// The class library's message dialog form; the caption is not used. The caller owns the form.
TForm* vCreateMessageDialog(const String& caption, const String& message, TMsgDlgType type, TMsgDlgButtons buttons);

// ---- File and picture dialogs ------------------------------------------------------------------

enum TvZipShowing { zsAsFolder, zsAsFile };

class TvOpenDialog : public TOpenDialog {
public:
    explicit TvOpenDialog(TComponent* owner) : TOpenDialog(owner) {}
    // Kept for the designer; nothing in the library reads it.
    TvZipShowing ZipShowing = zsAsFolder;
};

class TvSaveDialog : public TSaveDialog {
public:
    using TSaveDialog::TSaveDialog;
};

// The filter starts as the one of every registered picture format and is stored only when it was
// changed from that.
class TvOpenPictureDialog : public TOpenPictureDialog {
public:
    explicit TvOpenPictureDialog(TComponent* owner);
    bool IsFilterStored() const;

protected:
    // No preview update while the dialog is being destroyed.
    void DoSelectionChange() override;
};

class TvSavePictureDialog : public TSavePictureDialog {
public:
    explicit TvSavePictureDialog(TComponent* owner);
    bool IsFilterStored() const;
};

// ---- Colour dialog -----------------------------------------------------------------------------

// The host's colour dialog, shown as the library's colour form (vColorDialog.h) while a skin
// manager exists and StandardDlg is off. In that form CustomColors and MainColors hold one colour
// a line as RRGGBB (the first word of the line counts); CustomColors gets the additional
// palette's lines back after every run, cancelled or not. Options: without cdFullOpen the form
// opens narrow with "Define colors" enabled (unless cdPreventFullOpen); cdShowHelp shows Help.
class TvColorDialog : public TColorDialog {
public:
    explicit TvColorDialog(TComponent* owner);
    ~TvColorDialog() override;
    bool Execute() override;
    // The main palette's colours; empty keeps the form's own 48.
    TStrings* MainColors() const { return mainColors_; }
    void SetMainColors(TStrings* value);
    bool StandardDlg = false;
    // OnShow, as the form fires it when it is shown; OnClose after it closed.
    using TColorDialog::DoShow;
    using TColorDialog::DoClose;

private:
    TStringList* mainColors_;
};
