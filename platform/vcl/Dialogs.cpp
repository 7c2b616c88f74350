/*
 * Each dialog call builds a request and logs it in one store guarded by a mutex, then takes one of
 * two paths. In recorded mode no form appears: the installed script's answer, or a fallback, is
 * handed straight back to the caller. Otherwise a form is built in code, run modally, read and
 * freed. Message boxes pass through MessageDlgPosHelp, while the open, color and font dialogs
 * share TCommonDialog::runForm, which raises the show and close events. Results are stored in the
 * dialog object, or in the caller's variable, after an OK answer, and control values must be read
 * before the form that owns them is freed.
 */
#include "platform/vcl/Dialogs.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>

#include "platform/controls/MessageBox.h"
#include "platform/rtl/ErrorOutput.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/NonClient.h"
#include "platform/win/Resources.h"

bool UseLatestCommonDialogs = true;

namespace {

// ---- Recording ------------------------------------------------------------------------------

struct Records {
    std::mutex mutex;
    // Filled by ShowMessagePos alone; the other message calls leave a trace in requests but not
    // here.
    std::vector<String> messages;
    // Grows with each dialog in either mode, in the order they were asked for, until
    // takeDialogRequests empties it.
    std::vector<vcl::DialogRequest> requests;
    vcl::DialogScript script;
    // The number of ScopedDialogScript objects alive. Above zero, recorded mode is on whatever
    // messageBoxMode() says.
    int forced = 0;
};

// The store is built at the first call, so it does not depend on the order in which globals of
// other files are initialised.
Records& records() {
    static Records instance;
    return instance;
}

bool recorded() {
    {
        // The lock covers just the read of forced and is released before messageBoxMode() is
        // called. Callers such as record() take the same mutex afterwards, and it is not
        // recursive.
        Records& r = records();
        std::lock_guard lock(r.mutex);
        if (r.forced > 0) return true;
    }
    return controls::messageBoxMode() == controls::MessageBoxMode::Recorded;
}

// Records the request; the script's answer when there is one.
std::optional<vcl::DialogAnswer> record(const vcl::DialogRequest& request) {
    vcl::DialogScript script;
    {
        Records& r = records();
        std::lock_guard lock(r.mutex);
        r.requests.push_back(request);
        // The script is copied under the lock and called after the lock is gone. A script may
        // therefore open another dialog or take the recorded requests itself, which would deadlock
        // if the mutex were still held.
        script = r.script;
    }
    // No script gives nullopt, which is different from an answer whose result is 0. Callers that
    // show a real form also come through here, so an installed script runs for them too, but they
    // ignore what it returns.
    if (!script) return std::nullopt;
    return script(request);
}

// ---- Message dialogs ------------------------------------------------------------------------

struct ButtonSpec {
    TMsgDlgBtn button;
    const char* caption;
    TModalResult result;
};

// The order matters twice: CreateMessageDialog places the buttons from left to right in this
// order, and defaultResultOf takes the first match from it. Help carries mrNone so that pressing
// it leaves the modal dialog open.
constexpr ButtonSpec buttonSpecs[] = {
    {mbYes, "&Yes", mrYes},           {mbNo, "&No", mrNo},                {mbOK, "OK", mrOk},
    {mbCancel, "Cancel", mrCancel},   {mbAbort, "&Abort", mrAbort},       {mbRetry, "&Retry", mrRetry},
    {mbIgnore, "&Ignore", mrIgnore},  {mbAll, "&All", mrAll},             {mbNoToAll, "N&o to All", mrNoToAll},
    {mbYesToAll, "Yes to &All", mrYesToAll}, {mbHelp, "&Help", mrNone},   {mbClose, "&Close", mrClose},
};

String captionOf(TMsgDlgType type) {
    switch (type) {
    case mtWarning: return "Warning";
    case mtError: return "Error";
    case mtInformation: return "Information";
    case mtConfirmation: return "Confirm";
    // A custom dialog borrows the program's title. Application is tested because a recorded dialog
    // may be asked for before the application object exists, and the caption is then empty.
    default: return Application ? Application->Title() : String();
    }
}

LPCSTR iconOf(TMsgDlgType type) {
    switch (type) {
    case mtWarning: return IDI_WARNING;
    case mtError: return IDI_ERROR;
    case mtInformation: return IDI_INFORMATION;
    case mtConfirmation: return IDI_QUESTION;
    default: return nullptr;
    }
}

TModalResult defaultResultOf(TMsgDlgButtons buttons) {
    // OK wins over Yes, and Yes over the rest; after that the table decides. With mbNo and
    // mbCancel, for example, the loop meets No first and returns mrNo. An empty set falls through
    // to mrOk. The same value marks the default button on a real form and answers a recorded
    // dialog that has no script.
    if (buttons.Contains(mbOK)) return mrOk;
    if (buttons.Contains(mbYes)) return mrYes;
    for (const ButtonSpec& spec : buttonSpecs)
        if (buttons.Contains(spec.button)) return spec.result;
    return mrOk;
}

// The message dialog's form; its class name is what skinning code looks for.
class TMessageForm : public TForm {
public:
    explicit TMessageForm(TComponent* owner) : TForm(owner) {}
    // A shared system icon from LoadIcon, so the form must not destroy it. Null means no icon, and
    // the text then starts at the left margin.
    HICON icon = nullptr;
    TRect textRect;
    String message;

protected:
    void Paint() override {
        TForm::Paint();
        // The position 8, 8 has to agree with margin and iconSize in CreateMessageDialog, which
        // leave a 32 pixel column free for it.
        if (icon) DrawIcon(Canvas()->Handle(), 8, 8, icon);
    }
    // Ctrl+C (or Ctrl+Insert) copies what the dialog says, its caption above its message, so that
    // the operator can pass it on word for word; the buttons see the key first otherwise.
    void KeyDown(WORD& key, TShiftState shift) override {
        // Alt is excluded because AltGr arrives as Ctrl+Alt on many keyboards. Setting key to 0
        // marks the key as used, so the focused button does not handle it as well.
        if (shift.Contains(ssCtrl) && !shift.Contains(ssAlt) && (key == 'C' || key == VK_INSERT)) {
            SetClipboardText(Handle(), Caption() + "\n\n" + message);
            key = 0;
            return;
        }
        TForm::KeyDown(key, shift);
    }
};

// ---- Running ----------------------------------------------------------------------------------

// Runs a form of ours modally and frees it.
TModalResult runAndFree(TForm* form) {
    TModalResult result = mrCancel;
    // The form is freed on both ways out. An exception from a handler inside the modal loop goes
    // on to the caller after that, so the form must not be touched once this returns.
    try {
        result = form->ShowModal();
    } catch (...) {
        form->Free();
        throw;
    }
    form->Free();
    return result;
}

TButton* addButton(TForm* form, const String& caption, TModalResult result, int left, int top) {
    auto* button = NewObject<TButton>(form);
    button->SetParent(form);
    button->SetCaption(caption);
    button->SetModalResult(result);
    button->SetBounds(left, top, 75, 25);
    return button;
}

} // namespace

// ---- Message dialogs --------------------------------------------------------------------------

TForm* CreateMessageDialog(const String& message, TMsgDlgType type, TMsgDlgButtons buttons) {
    // Application owns the form, but that only frees it when the program ends. Whoever calls this
    // function frees the form when done with it; MessageDlgPosHelp does so through runAndFree.
    auto* form = NewObject<TMessageForm>(Application);
    form->SetBorderStyle(bsDialog);
    form->SetBorderIcons(TBorderIcons{biSystemMenu});
    form->SetPosition(poScreenCenter);
    form->SetCaption(captionOf(type));
    form->message = message;
    // Without key preview the focused button would get Ctrl+C and TMessageForm::KeyDown would not
    // see it.
    form->SetKeyPreview(true);
    if (LPCSTR icon = iconOf(type)) form->icon = LoadIcon(nullptr, icon);
    // The text wraps at half the screen's width.
    HDC dc = GetDC(nullptr);
    // The text is measured in the form's font, since the screen context starts with another one.
    // The old font goes back before ReleaseDC, because a context must not be returned with a
    // foreign object selected.
    HGDIOBJ old = SelectObject(dc, form->Font()->Handle());
    RECT text = Rect(0, 0, std::max(200, GetSystemMetrics(SM_CXSCREEN) / 2), 0);
    // DT_CALCRECT draws nothing and shrinks or extends the rectangle to the wrapped text, so
    // text.Width() and text.Height() are real sizes from here on. DT_NOPREFIX goes with
    // SetShowAccelChar(false) on the label: an '&' in the message is measured and shown as it
    // stands.
    DrawText(dc, message.c_str(), -1, &text, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    const int margin = 8;
    const int iconSize = form->icon ? 32 : 0;
    // With an icon the text starts at 8 + 32 + 10 = 50, without one at 8.
    const int textLeft = margin + (form->icon ? iconSize + 10 : 0);
    std::vector<const ButtonSpec*> shown;
    for (const ButtonSpec& spec : buttonSpecs)
        if (buttons.Contains(spec.button)) shown.push_back(&spec);
    const int count = static_cast<int>(shown.size());
    // Buttons are 75 wide with gaps of 8, so three take 3 * 75 + 2 * 8 = 241. The max keeps the
    // gap term from going negative when no button was asked for. The widths here must match
    // addButton and the step at the end of the button loop.
    const int buttonsWidth = count * 75 + std::max(0, count - 1) * 8;
    // A short message does not cut the dialog's caption: the dialog is as wide as the caption needs.
    constexpr DWORD dialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    constexpr DWORD dialogExStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
    const int captionWidth = win::captionFitClientWidth(dialogStyle, dialogExStyle, form->Caption().c_str());
    const int clientWidth = std::max({textLeft + text.Width() + margin, buttonsWidth + 2 * margin, captionWidth});
    // The taller of icon and text sets the row. One line of 13 pixels beside an icon gives 32 + 8
    // + 16 = 56, and the client height becomes 56 + 25 + 8 = 89.
    const int buttonTop = std::max(iconSize, text.Height()) + margin + 16;
    form->SetClientWidth(clientWidth);
    form->SetClientHeight(buttonTop + 25 + margin);
    auto* label = NewObject<TLabel>(form);
    label->SetParent(form);
    label->SetWordWrap(true);
    label->SetShowAccelChar(false);
    label->SetBounds(textLeft, margin, text.Width(), text.Height());
    label->SetCaption(message);
    const TModalResult defaultResult = defaultResultOf(buttons);
    // Escape stands for Cancel, else No, else OK. With Yes and No it presses No; a set that holds
    // none of the three gets no cancel button.
    const TModalResult cancelResult = buttons.Contains(mbCancel) ? mrCancel : buttons.Contains(mbNo) ? mrNo : mrOk;
    int left = (clientWidth - buttonsWidth) / 2;
    for (const ButtonSpec* spec : shown) {
        TButton* button = addButton(form, spec->caption, spec->result, left, buttonTop);
        // The mrNone test keeps Help from becoming the default button, even when it is the only
        // one shown.
        if (spec->result == defaultResult && spec->result != mrNone) {
            button->SetDefault(true);
            form->SetActiveControl(button);
        }
        if (spec->result == cancelResult) button->SetCancel(true);
        if (spec->button == mbHelp) {
            button->OnClick = [](TObject* sender) {
                if (!Application) return;
                auto* b = static_cast<TControl*>(sender);
                // The help context is read from the form's Tag at the time of the click, which is
                // why MessageDlgPosHelp can set it after the dialog has been created.
                if (TCustomForm* f = GetParentForm(b)) Application->HelpContext(static_cast<int>(f->Tag()));
            };
        }
        left += 75 + 8;
    }
    return form;
}

int MessageDlgPosHelp(const String& message, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext, int x, int y,
                      const String&) {
    vcl::DialogRequest request;
    request.kind = "message";
    request.caption = captionOf(type);
    request.text = message;
    request.type = type;
    request.buttons = buttons;
    request.x = x;
    request.y = y;
    if (recorded()) {
        const std::optional<vcl::DialogAnswer> answer = record(request);
        // A result of 0 counts as no answer, like a missing script. The message then goes to the
        // error output, so it is not lost although nobody saw a dialog, and the default button's
        // result is returned.
        if (!answer || answer->result == 0) {
            WriteErrorLine(message);
            return defaultResultOf(buttons);
        }
        return answer->result;
    }
    record(request);
    TForm* form = CreateMessageDialog(message, type, buttons);
    form->SetTag(helpContext);
    // Negative coordinates mean unset, and with both unset the dialog stays centred. One given
    // coordinate is enough to leave centring: x = 100 with y = -1 puts the left edge at 100 and
    // keeps the form's own Top.
    if (x >= 0 || y >= 0) {
        form->SetPosition(poDesigned);
        form->SetBounds(x >= 0 ? x : form->Left(), y >= 0 ? y : form->Top(), form->Width(), form->Height());
    }
    return runAndFree(form);
}

int MessageDlgPos(const String& message, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext, int x, int y) {
    return MessageDlgPosHelp(message, type, buttons, helpContext, x, y, String());
}

int MessageDlg(const String& message, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext) {
    return MessageDlgPosHelp(message, type, buttons, helpContext, -1, -1, String());
}

void ShowMessagePos(const String& text, int x, int y) {
    {
        // The text is stored on the calling thread before any hand-over. MessageDlgPos then logs a
        // request for the same text, so one call shows up in both lists. The block ends the lock
        // before recorded() takes it again.
        Records& r = records();
        std::lock_guard lock(r.mutex);
        r.messages.push_back(text);
    }
    // Forms live on the main thread: another thread's message waits for it there (a recorded
    // one needs no form).
    if (!recorded() && TThread::CurrentThreadID() != TThread::MainThreadID()) {
        // The lambda may capture text, x and y by reference because Synchronize returns only after
        // the main thread has run it.
        TThread::Synchronize(nullptr, [&] { MessageDlgPos(text, mtCustom, TMsgDlgButtons{mbOK}, 0, x, y); });
        return;
    }
    MessageDlgPos(text, mtCustom, TMsgDlgButtons{mbOK}, 0, x, y);
}

void ShowMessage(const String& text) { ShowMessagePos(text, -1, -1); }

void ShowMessageFmt(const String& format, std::initializer_list<TVarRec> arguments) {
    ShowMessage(Format(format, arguments));
}

// ---- Input --------------------------------------------------------------------------------------

bool InputQuery(const String& caption, const String& prompt, String& value) {
    vcl::DialogRequest request;
    request.kind = "input";
    request.caption = caption;
    request.text = prompt;
    request.value = value;
    if (recorded()) {
        const std::optional<vcl::DialogAnswer> answer = record(request);
        // Anything but mrOk leaves value as the caller passed it, here and on the form path below.
        // InputBox depends on that.
        if (!answer || answer->result != mrOk) return false;
        value = answer->value;
        return true;
    }
    record(request);
    auto* form = NewObject<TForm>(Application);
    form->SetBorderStyle(bsDialog);
    form->SetPosition(poScreenCenter);
    form->SetCaption(caption);
    form->SetClientWidth(250);
    form->SetClientHeight(96);
    auto* label = NewObject<TLabel>(form);
    label->SetParent(form);
    label->SetBounds(8, 8, 234, 16);
    label->SetCaption(prompt);
    auto* edit = NewObject<TEdit>(form);
    edit->SetParent(form);
    edit->SetBounds(8, 28, 234, 21);
    edit->SetTextProperty(value);
    edit->SetMaxLength(255);
    form->SetActiveControl(edit);
    addButton(form, "OK", mrOk, 86, 62)->SetDefault(true);
    addButton(form, "Cancel", mrCancel, 167, 62)->SetCancel(true);
    TModalResult result = mrCancel;
    String entered;
    try {
        result = form->ShowModal();
        // The edit belongs to the form and dies with it, so its text is copied before Free.
        entered = edit->Text();
    } catch (...) {
        form->Free();
        throw;
    }
    form->Free();
    if (result != mrOk) return false;
    value = entered;
    return true;
}

String InputBox(const String& caption, const String& prompt, const String& defaultValue) {
    String value = defaultValue;
    // The result can be ignored: after a cancel, value still holds the default.
    InputQuery(caption, prompt, value);
    return value;
}

// ---- Common dialogs -------------------------------------------------------------------------------

bool TCommonDialog::Execute() { return false; }

void TCommonDialog::DoShow() {
    if (OnShow) OnShow(this);
}

void TCommonDialog::DoClose() {
    if (OnClose) OnClose(this);
}

bool TCommonDialog::runForm(TCustomForm* form) {
    // The window handle is published when the form is shown, before OnShow runs, so that a handler
    // can use it. This takes the place of any OnShow handler already on the form.
    form->OnShow = [this, form](TObject*) {
        handle_ = form->Handle();
        DoShow();
    };
    TModalResult result = mrCancel;
    try {
        result = form->ShowModal();
    } catch (...) {
        handle_ = nullptr;
        DoClose();
        throw;
    }
    // On the normal way out OnClose still sees the handle, which is cleared afterwards. The form
    // itself is not freed here, because the caller still has to read its controls.
    DoClose();
    handle_ = nullptr;
    return result == mrOk;
}

namespace {

// The masks ("*.kml;*.txt") of filter entry `index` (from 1); "*" when there are none.
std::vector<String> masksOf(const String& filter, int index) {
    std::vector<String> parts;
    std::size_t start = 0;
    while (start <= filter.size()) {
        const std::size_t bar = filter.find('|', start);
        parts.push_back(filter.substr(start, bar == String::npos ? String::npos : bar - start));
        if (bar == String::npos) break;
        start = bar + 1;
    }
    // Descriptions and mask lists alternate, so entry i has its masks at (i - 1) * 2 + 1. In
    // "Text|*.txt|Maps|*.kml;*.kmz" entry 2 gives position 3, which splits into "*.kml" and
    // "*.kmz". An index below 1 counts as 1, and one past the end finds no list and falls back to
    // "*".
    const std::size_t at = static_cast<std::size_t>(std::max(1, index) - 1) * 2 + 1;
    std::vector<String> masks;
    if (at < parts.size()) {
        std::size_t from = 0;
        const String& list = parts[at];
        while (from <= list.size()) {
            const std::size_t semicolon = list.find(';', from);
            String mask = Trim(list.substr(from, semicolon == String::npos ? String::npos : semicolon - from));
            if (!mask.empty()) masks.push_back(mask);
            if (semicolon == String::npos) break;
            from = semicolon + 1;
        }
    }
    if (masks.empty()) masks.push_back("*");
    return masks;
}

// '*' and '?' wildcards, letters in either case.
bool matchesMask(const String& name, const String& mask) {
    // On a mismatch the scan returns to the last '*' and lets it swallow one more character. For
    // "a.b.kml" and "*.kml" the first '.' matches, 'b' fails against 'k', and the star grows until
    // the second '.' lines up. Only the latest star is retried, so no recursion is needed.
    std::size_t n = 0, m = 0, starMask = String::npos, starName = 0;
    auto same = [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); };
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || same(mask[m], name[n]))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (starMask != String::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    // The name is used up here, so the mask matches only if nothing but stars was left of it.
    return m == mask.size();
}

} // namespace

TOpenDialog::TOpenDialog(TComponent* owner) : TCommonDialog(owner), files_(new TStringList) {}

TOpenDialog::~TOpenDialog() { delete files_; }

void TOpenDialog::DoSelectionChange() {
    if (OnSelectionChange) OnSelectionChange(this);
}

void TOpenDialog::DoFolderChange() {
    if (OnFolderChange) OnFolderChange(this);
}

void TOpenDialog::DoTypeChange() {
    if (OnTypeChange) OnTypeChange(this);
}

bool TOpenDialog::Execute() {
    vcl::DialogRequest request;
    request.kind = Saving() ? "save" : "open";
    request.caption = title_;
    request.text = fileName_;
    request.value = filter_;
    if (recorded()) {
        const std::optional<vcl::DialogAnswer> answer = record(request);
        // A refusal changes nothing and raises no event. On acceptance the events come in the same
        // order as with a form, and OnClose already sees the new file name.
        if (!answer || answer->result != mrOk) return false;
        DoShow();
        fileName_ = answer->value;
        files_->Clear();
        files_->Add(fileName_);
        DoClose();
        return true;
    }
    record(request);
    return runFileForm();
}

bool TOpenDialog::runFileForm() {
    namespace fs = std::filesystem;
    auto* form = NewObject<TForm>(Application);
    form->SetBorderStyle(bsDialog);
    form->SetPosition(poScreenCenter);
    form->SetCaption(!title_.empty() ? title_ : Saving() ? String("Save As") : String("Open"));
    form->SetClientWidth(400);
    form->SetClientHeight(300);
    auto* folderLabel = NewObject<TLabel>(form);
    folderLabel->SetParent(form);
    folderLabel->SetBounds(8, 8, 384, 16);
    auto* list = NewObject<TListBox>(form);
    list->SetParent(form);
    list->SetBounds(8, 28, 384, 180);
    auto* nameEdit = NewObject<TEdit>(form);
    nameEdit->SetParent(form);
    nameEdit->SetBounds(8, 216, 384, 21);
    auto* types = NewObject<TComboBox>(form);
    types->SetParent(form);
    types->SetStyle(csDropDownList);
    types->SetBounds(8, 244, 220, 21);
    // The filter's descriptions, one per entry.
    {
        std::size_t start = 0;
        bool description = true;
        while (start <= filter_.size()) {
            const std::size_t bar = filter_.find('|', start);
            if (description) types->Items()->Add(filter_.substr(start, bar == String::npos ? String::npos : bar - start));
            description = !description;
            if (bar == String::npos) break;
            start = bar + 1;
        }
    }
    // filterIndex_ counts from 1 and the combo box from 0. With three entries, 0 is clamped to 1
    // and selects item 0, while 9 is clamped to 3 and selects item 2.
    if (types->Items()->Count() > 0) types->SetItemIndex(std::clamp(filterIndex_, 1, types->Items()->Count()) - 1);
    addButton(form, Saving() ? "&Save" : "&Open", mrOk, 236, 270)->SetDefault(true);
    addButton(form, "Cancel", mrCancel, 317, 270)->SetCancel(true);

    // The folder of a file name set beforehand wins over initialDir_, and the current directory is
    // the last resort.
    fs::path folder = initialDir_.empty() ? fs::current_path() : fs::path(initialDir_);
    if (!fileName_.empty()) {
        const fs::path given(fileName_);
        if (given.has_parent_path()) folder = given.parent_path();
        nameEdit->SetTextProperty(given.filename().string());
    }
    // The control pointers are copied but folder is shared by reference: a double click moves it,
    // fill lists it, and the final path is joined to it. The form must be gone before folder
    // leaves scope. The list reads the combo box, so this runs after the filter entry has been
    // selected.
    auto fill = [=, this, &folder] {
        list->Items()->Clear();
        folderLabel->SetCaption(folder.string());
        std::error_code error;
        std::vector<String> folders, files;
        const std::vector<String> masks = masksOf(filter_, types->ItemIndex() + 1);
        // With the error code, a folder that cannot be opened gives an empty range instead of an
        // exception. The list then holds just "[..]", which still leads back out.
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            const String name = entry.path().filename().string();
            if (name.empty() || name[0] == '.') continue;
            // The brackets tell folders from files in the click handlers below. Folders are listed
            // whatever the masks say, so that the user can walk through them.
            if (entry.is_directory(error)) folders.push_back("[" + name + "]");
            else if (std::any_of(masks.begin(), masks.end(), [&](const String& m) { return matchesMask(name, m); }))
                files.push_back(name);
        }
        std::sort(folders.begin(), folders.end());
        std::sort(files.begin(), files.end());
        list->Items()->Add("[..]");
        for (const String& f : folders) list->Items()->Add(f);
        for (const String& f : files) list->Items()->Add(f);
    };
    fill();
    list->OnClick = [=, this](TObject*) {
        const int index = list->ItemIndex();
        if (index < 0) return;
        const String item = list->Items()->Strings(index);
        // A click on a folder keeps the typed name, so a name for saving survives while the user
        // looks for a place.
        if (item.front() != '[') {
            nameEdit->SetTextProperty(item);
            DoSelectionChange();
        }
    };
    list->OnDblClick = [=, this, &folder](TObject*) {
        const int index = list->ItemIndex();
        if (index < 0) return;
        const String item = list->Items()->Strings(index);
        if (item.front() == '[') {
            // Strips the brackets: "[maps]" has 6 characters, and 4 from position 1 give "maps".
            // fill() comes before DoFolderChange() so that the handler finds the new folder
            // listed.
            const String name = item.substr(1, item.size() - 2);
            folder = name == ".." ? folder.parent_path() : folder / name;
            fill();
            DoFolderChange();
        } else {
            form->SetModalResult(mrOk);
        }
    };
    types->OnChange = [=, this](TObject*) {
        filterIndex_ = types->ItemIndex() + 1;
        fill();
        DoTypeChange();
    };
    form->SetActiveControl(nameEdit);
    const bool ok = runForm(form);
    // Copied before Free, as the edit goes with the form. An empty name counts as a cancel even
    // after OK.
    const String name = nameEdit->Text();
    form->Free();
    if (!ok || name.empty()) return false;
    // A typed absolute path ignores the folder shown. The default extension is added only to a
    // name without one and is expected without its dot: "route" with "kml" becomes "route.kml",
    // while "route.txt" stays as it is.
    fs::path chosen = fs::path(name).is_absolute() ? fs::path(name) : folder / name;
    if (!chosen.has_extension() && !defaultExt_.empty()) chosen += "." + defaultExt_;
    fileName_ = chosen.string();
    files_->Clear();
    files_->Add(fileName_);
    return true;
}

// The basic colours of the colour dialog, six rows of eight.
namespace {

// Stored row by row: Paint and MouseDown both use row * 8 + column, so a change in the number of
// entries needs the loops and bounds there changed too.
constexpr TColor basicColors[48] = {
    0x8080FF, 0x80FFFF, 0x80FF80, 0x80FF00, 0xFFFF80, 0xFF8000, 0xC080FF, 0xFF80FF,
    0x0000FF, 0x00FFFF, 0x00FF80, 0x40FF00, 0xFFFF00, 0xC08000, 0xC08080, 0xFF00FF,
    0x404080, 0x4080FF, 0x00FF00, 0x808000, 0x804000, 0xFF8080, 0x400080, 0x8000FF,
    0x000080, 0x0080FF, 0x008000, 0x408000, 0xFF0000, 0xA00000, 0x800080, 0xFF0080,
    0x000040, 0x004080, 0x004000, 0x404000, 0x800000, 0x400000, 0x400040, 0x800040,
    0x000000, 0x008080, 0x408080, 0x808080, 0x808040, 0xC0C0C0, 0x400040, 0xFFFFFF,
};

// A grid of swatches; a click chooses one.
class TSwatches : public TCustomControl {
public:
    explicit TSwatches(TComponent* owner) : TCustomControl(owner) {}
    TColor chosen = clBlack;

protected:
    void Paint() override {
        for (int i = 0; i < 48; ++i) {
            // Cells are 24 by 22 and hold a swatch of 20 by 18. Entry 10 is column 2, row 1, and
            // starts at 50, 24. The gap of 4 leaves room for the frame, which reaches 2 pixels
            // beyond the chosen swatch.
            const TRect r = Bounds((i % 8) * 24 + 2, (i / 8) * 22 + 2, 20, 18);
            RECT edge = r;
            DrawEdge(Canvas()->Handle(), &edge, EDGE_SUNKEN, BF_RECT);
            Canvas()->Brush()->SetColor(basicColors[i]);
            Canvas()->FillRect(r.Inflate(-2, -2));
            if (basicColors[i] == chosen) {
                Canvas()->Brush()->SetColor(clBlack);
                Canvas()->FrameRect(r.Inflate(2, 2));
            }
        }
    }
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override {
        TCustomControl::MouseDown(button, shift, x, y);
        // The inverse of the layout in Paint: a click at 60, 30 gives column 58 / 24 = 2 and row
        // 28 / 22 = 1, entry 10. A click in a gap counts for the swatch to its left or above, and
        // one past the last column or row is dropped by the test below.
        const int column = (x - 2) / 24, row = (y - 2) / 22;
        if (column < 0 || column >= 8 || row < 0 || row >= 6) return;
        chosen = basicColors[row * 8 + column];
        Invalidate();
    }
};

} // namespace

TColorDialog::TColorDialog(TComponent* owner) : TCommonDialog(owner), customColors_(new TStringList) {}

TColorDialog::~TColorDialog() { delete customColors_; }

bool TColorDialog::Execute() {
    vcl::DialogRequest request;
    request.kind = "color";
    request.color = color_;
    if (recorded()) {
        const std::optional<vcl::DialogAnswer> answer = record(request);
        if (!answer || answer->result != mrOk) return false;
        DoShow();
        color_ = answer->color;
        DoClose();
        return true;
    }
    record(request);
    auto* form = NewObject<TForm>(Application);
    form->SetBorderStyle(bsDialog);
    form->SetPosition(poScreenCenter);
    form->SetCaption("Color");
    form->SetClientWidth(204);
    form->SetClientHeight(176);
    auto* swatches = NewObject<TSwatches>(form);
    swatches->SetParent(form);
    // Eight cells of 24 and six of 22, plus 4 pixels for the borders, make 196 by 136.
    swatches->SetBounds(4, 4, 196, 136);
    // A color that is not in the table gets no frame, and OK without a click then returns it
    // unchanged.
    swatches->chosen = color_;
    addButton(form, "OK", mrOk, 44, 146)->SetDefault(true);
    addButton(form, "Cancel", mrCancel, 125, 146)->SetCancel(true);
    const bool ok = runForm(form);
    const TColor chosen = swatches->chosen;
    form->Free();
    if (ok) color_ = chosen;
    return ok;
}

bool TFontDialog::Execute() {
    vcl::DialogRequest request;
    request.kind = "font";
    request.text = font_.Name();
    if (recorded()) {
        const std::optional<vcl::DialogAnswer> answer = record(request);
        if (!answer || answer->result != mrOk) return false;
        DoShow();
        // An empty name or a size of 0 or less in the answer keeps the font's present value, so a
        // script can change just one of them.
        if (!answer->fontName.empty()) font_.SetName(answer->fontName);
        if (answer->fontSize > 0) font_.SetSize(answer->fontSize);
        DoClose();
        return true;
    }
    record(request);
    auto* form = NewObject<TForm>(Application);
    form->SetBorderStyle(bsDialog);
    form->SetPosition(poScreenCenter);
    form->SetCaption("Font");
    form->SetClientWidth(300);
    form->SetClientHeight(120);
    auto* name = NewObject<TEdit>(form);
    name->SetParent(form);
    name->SetBounds(8, 8, 200, 21);
    name->SetTextProperty(font_.Name());
    auto* size = NewObject<TEdit>(form);
    size->SetParent(form);
    size->SetBounds(216, 8, 76, 21);
    size->SetTextProperty(IntToStr(font_.Size()));
    auto* bold = NewObject<TCheckBox>(form);
    bold->SetParent(form);
    bold->SetBounds(8, 40, 90, 17);
    bold->SetCaption("&Bold");
    bold->SetChecked(font_.Style().Contains(fsBold));
    auto* italic = NewObject<TCheckBox>(form);
    italic->SetParent(form);
    italic->SetBounds(104, 40, 90, 17);
    italic->SetCaption("&Italic");
    italic->SetChecked(font_.Style().Contains(fsItalic));
    addButton(form, "OK", mrOk, 136, 88)->SetDefault(true);
    addButton(form, "Cancel", mrCancel, 217, 88)->SetCancel(true);
    const bool ok = runForm(form);
    if (ok) {
        if (!name->Text().empty()) font_.SetName(name->Text());
        // Text that is not a number falls back to the present size, and a typed 0 or negative
        // number is ignored by the test below.
        const int points = StrToIntDef(size->Text(), font_.Size());
        if (points > 0) font_.SetSize(points);
        // Starting from the present style keeps flags the form has no box for, such as underline;
        // bold and italic alone are set or cleared.
        TFontStyles style = font_.Style();
        if (bold->Checked()) style += fsBold;
        else style -= fsBold;
        if (italic->Checked()) style += fsItalic;
        else style -= fsItalic;
        font_.SetStyle(style);
    }
    form->Free();
    return ok;
}

// ---- Recording ----------------------------------------------------------------------------------

namespace vcl {

void setDialogScript(DialogScript script) {
    // This installs the script without turning recorded mode on. If nothing else does, real forms
    // still appear and the script's answers go unused.
    Records& r = records();
    std::lock_guard lock(r.mutex);
    r.script = std::move(script);
}

std::vector<DialogRequest> takeDialogRequests() {
    Records& r = records();
    std::lock_guard lock(r.mutex);
    // The list is emptied under the same lock that reads it, so a request logged meanwhile by
    // another thread lands in this batch or the next, not in both.
    return std::exchange(r.requests, {});
}

std::vector<String> takeShownMessages() {
    Records& r = records();
    std::lock_guard lock(r.mutex);
    return std::exchange(r.messages, {});
}

ScopedDialogScript::ScopedDialogScript(DialogScript script) {
    Records& r = records();
    std::lock_guard lock(r.mutex);
    r.script = std::move(script);
    // A count rather than a flag, so that with several such objects alive recorded mode lasts
    // until the last one goes. It rises under the same lock that stores the script, so a thread
    // that finds recording forced does not get there ahead of the script.
    ++r.forced;
}

ScopedDialogScript::~ScopedDialogScript() {
    Records& r = records();
    std::lock_guard lock(r.mutex);
    r.script = nullptr;
    --r.forced;
}

} // namespace vcl
