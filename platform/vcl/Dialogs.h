#pragma once
// The class library's dialogs: message dialogs (a form of class "TMessageForm" made by
// CreateMessageDialog), ShowMessage, InputQuery and InputBox, and the common dialogs for opening
// and saving files, colours and fonts.
//
// Dialogs are shown for real when message boxes are (a display; controls::messageBoxMode()), and
// recorded otherwise: nothing is built, the request is kept for tests (takeDialogRequests), and
// the answer is the script's (setDialogScript) or the dialog's cancel/default answer. The texts
// of ShowMessage are kept either way (takeShownMessages).
//
// Threads: ShowMessage may be called from any thread (another thread's call runs on the main
// thread and waits); everything else on the user-interface thread.

#include <functional>
#include <vector>

// The framework's switch that lets its common dialogs (open, save, font...) take the newest system
// style; true by default.
extern bool UseLatestCommonDialogs;

#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum class TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp, mbClose };
inline constexpr auto mbYes = TMsgDlgBtn::mbYes;
inline constexpr auto mbNo = TMsgDlgBtn::mbNo;
inline constexpr auto mbOK = TMsgDlgBtn::mbOK;
inline constexpr auto mbCancel = TMsgDlgBtn::mbCancel;
inline constexpr auto mbAbort = TMsgDlgBtn::mbAbort;
inline constexpr auto mbRetry = TMsgDlgBtn::mbRetry;
inline constexpr auto mbIgnore = TMsgDlgBtn::mbIgnore;
inline constexpr auto mbAll = TMsgDlgBtn::mbAll;
inline constexpr auto mbNoToAll = TMsgDlgBtn::mbNoToAll;
inline constexpr auto mbYesToAll = TMsgDlgBtn::mbYesToAll;
inline constexpr auto mbHelp = TMsgDlgBtn::mbHelp;
inline constexpr auto mbClose = TMsgDlgBtn::mbClose;
using TMsgDlgButtons = TSet<TMsgDlgBtn>;
inline const TMsgDlgButtons mbYesNo{mbYes, mbNo};
inline const TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline const TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline const TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};

// The message dialog form (class "TMessageForm"): the type's icon and caption ("Warning",
// "Error", "Information", "Confirm"; the application's title for mtCustom), the message, and one
// button per member of `buttons` in the order of TMsgDlgBtn. The first of OK and Yes present is
// the default button, the first of Cancel, No and OK the cancel button. The caller owns the form.
TForm* CreateMessageDialog(const String& message, TMsgDlgType type, TMsgDlgButtons buttons);
// Runs a message dialog modally and answers the modal result of the button that closed it.
int MessageDlg(const String& message, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext);
// The same placed with its top-left corner at (x, y); -1 for either centres it on the screen.
int MessageDlgPos(const String& message, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext, int x, int y);
int MessageDlgPosHelp(const String& message, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext, int x, int y,
                      const String& helpFileName);

// An OK message dialog without icon, captioned with the application's title.
void ShowMessage(const String& text);
void ShowMessagePos(const String& text, int x, int y);
// Format (SysUtils) of the arguments, then ShowMessage.
void ShowMessageFmt(const String& format, std::initializer_list<TVarRec> arguments);

// A dialog with `prompt` above an edit holding `value`; true and the edited text in `value` when
// closed with OK.
bool InputQuery(const String& caption, const String& prompt, String& value);
// The edited text after OK, `defaultValue` after Cancel.
String InputBox(const String& caption, const String& prompt, const String& defaultValue);

// ---- Common dialogs ---------------------------------------------------------------------------

// What the common dialogs share: Execute runs the dialog modally and answers whether it was
// closed with OK; OnShow and OnClose fire around it.
class TCommonDialog : public TComponent {
public:
    explicit TCommonDialog(TComponent* owner) : TComponent(owner) {}
    virtual bool Execute();
    // The dialog's window while it runs, else null.
    HWND Handle() const { return handle_; }
    int HelpContext() const { return helpContext_; }
    void SetHelpContext(int value) { helpContext_ = value; }
    bool Ctl3D() const { return ctl3D_; }
    void SetCtl3D(bool value) { ctl3D_ = value; }
    TNotifyEvent OnShow;
    TNotifyEvent OnClose;

protected:
    virtual void DoShow();
    virtual void DoClose();
    // Runs `form` modally between DoShow and DoClose; true for mrOk.
    bool runForm(TCustomForm* form);

private:
    HWND handle_ = nullptr;
    int helpContext_ = 0;
    bool ctl3D_ = true;
};

enum class TOpenOption {
    ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate, ofAllowMultiSelect,
    ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt, ofShareAware, ofNoReadOnlyReturn,
    ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames, ofOldStyleDialog, ofNoDereferenceLinks, ofEnableIncludeNotify,
    ofEnableSizing, ofDontAddToRecent, ofForceShowHidden
};
using TOpenOptions = TSet<TOpenOption>;

// Chooses a file to open. Filter is "description|masks|description|masks..." (masks separated by
// ';'), FilterIndex counts from 1.
class TOpenDialog : public TCommonDialog {
public:
    explicit TOpenDialog(TComponent* owner);
    ~TOpenDialog() override;
    bool Execute() override;
    String FileName() const { return fileName_; }
    void SetFileName(const String& value) { fileName_ = value; }
    TStrings* Files() const { return files_; }
    String Filter() const { return filter_; }
    void SetFilter(const String& value) { filter_ = value; }
    int FilterIndex() const { return filterIndex_; }
    void SetFilterIndex(int value) { filterIndex_ = value; }
    String InitialDir() const { return initialDir_; }
    void SetInitialDir(const String& value) { initialDir_ = value; }
    String DefaultExt() const { return defaultExt_; }
    void SetDefaultExt(const String& value) { defaultExt_ = value; }
    String Title() const { return title_; }
    void SetTitle(const String& value) { title_ = value; }
    TOpenOptions Options() const { return options_; }
    void SetOptions(TOpenOptions value) { options_ = value; }
    TNotifyEvent OnSelectionChange;
    TNotifyEvent OnFolderChange;
    TNotifyEvent OnTypeChange;

protected:
    virtual void DoSelectionChange();
    virtual void DoFolderChange();
    virtual void DoTypeChange();
    // Whether this is a save dialog (its kind in requests, its title and checks).
    virtual bool Saving() const { return false; }

private:
    bool runFileForm();

    String fileName_;
    TStringList* files_;
    String filter_;
    int filterIndex_ = 1;
    String initialDir_;
    String defaultExt_;
    String title_;
    TOpenOptions options_{TOpenOption::ofHideReadOnly, TOpenOption::ofEnableSizing};
};

// Chooses a file to save to.
class TSaveDialog : public TOpenDialog {
public:
    explicit TSaveDialog(TComponent* owner) : TOpenDialog(owner) {}

protected:
    bool Saving() const override { return true; }
};

enum class TColorDialogOption { cdFullOpen, cdPreventFullOpen, cdShowHelp, cdSolidColor, cdAnyColor };
using TColorDialogOptions = TSet<TColorDialogOption>;
inline constexpr auto cdFullOpen = TColorDialogOption::cdFullOpen;
inline constexpr auto cdPreventFullOpen = TColorDialogOption::cdPreventFullOpen;
inline constexpr auto cdShowHelp = TColorDialogOption::cdShowHelp;
inline constexpr auto cdSolidColor = TColorDialogOption::cdSolidColor;
inline constexpr auto cdAnyColor = TColorDialogOption::cdAnyColor;

// Chooses a colour among the basic ones and the custom ones; CustomColors holds lines
// "ColorA=RRGGBB" ... "ColorP=RRGGBB" as hexadecimal text.
class TColorDialog : public TCommonDialog {
public:
    explicit TColorDialog(TComponent* owner);
    ~TColorDialog() override;
    bool Execute() override;
    TColor Color() const { return color_; }
    void SetColor(TColor value) { color_ = value; }
    TStrings* CustomColors() const { return customColors_; }
    void SetCustomColors(TStrings* value) { customColors_->Assign(value); }
    TColorDialogOptions Options() const { return options_; }
    void SetOptions(TColorDialogOptions value) { options_ = value; }

private:
    TColor color_ = clBlack;
    TStringList* customColors_;
    TColorDialogOptions options_;
};

enum class TFontDialogOption { fdAnsiOnly, fdTrueTypeOnly, fdEffects, fdFixedPitchOnly, fdForceFontExist, fdNoFaceSel,
                               fdNoOEMFonts, fdNoSimulations, fdNoSizeSel, fdNoStyleSel, fdNoVectorFonts, fdShowHelp,
                               fdWysiwyg, fdLimitSize, fdScalableOnly, fdApplyButton };
using TFontDialogOptions = TSet<TFontDialogOption>;

// Chooses a font: name, size and style.
class TFontDialog : public TCommonDialog {
public:
    explicit TFontDialog(TComponent* owner) : TCommonDialog(owner) {}
    bool Execute() override;
    TFont* Font() { return &font_; }
    void SetFont(TFont* value) { font_.Assign(value); }
    TFontDialogOptions Options() const { return options_; }
    void SetOptions(TFontDialogOptions value) { options_ = value; }
    int MinFontSize() const { return minFontSize_; }
    void SetMinFontSize(int value) { minFontSize_ = value; }
    int MaxFontSize() const { return maxFontSize_; }
    void SetMaxFontSize(int value) { maxFontSize_ = value; }

private:
    TFont font_;
    TFontDialogOptions options_{TFontDialogOption::fdEffects};
    int minFontSize_ = 0;
    int maxFontSize_ = 0;
};

// ---- Recording ----------------------------------------------------------------------------------

namespace vcl {

// One dialog asked for. Kinds: "message", "input", "open", "save", "color", "font".
struct DialogRequest {
    String kind;
    String caption;
    // The message, the prompt, or the file dialog's file name.
    String text;
    TMsgDlgType type = mtCustom;
    TMsgDlgButtons buttons;
    // The input's value, or the file dialog's filter.
    String value;
    TColor color = clBlack;
    int x = -1;
    int y = -1;
};

// The answer of a recorded dialog: the modal result (0: the dialog's own default: the default
// button of a message, Cancel for the others), the text entered or the file chosen, the colour
// chosen, the font chosen (name empty: unchanged).
struct DialogAnswer {
    int result = 0;
    String value;
    TColor color = clBlack;
    String fontName;
    int fontSize = 0;
};
using DialogScript = std::function<DialogAnswer(const DialogRequest&)>;
void setDialogScript(DialogScript script);

// The dialogs asked for since the last call, oldest first; empties the list.
std::vector<DialogRequest> takeDialogRequests();
// The texts of ShowMessage since the program started or the last call, oldest first.
std::vector<String> takeShownMessages();

// A script for a scope (tests); dialogs are recorded inside it whatever the mode.
class ScopedDialogScript {
public:
    explicit ScopedDialogScript(DialogScript script);
    ~ScopedDialogScript();
    ScopedDialogScript(const ScopedDialogScript&) = delete;
    ScopedDialogScript& operator=(const ScopedDialogScript&) = delete;
};

} // namespace vcl
