#pragma once
// Actions: commands that controls stand for. An action carries a caption, an enabled, checked
// and visible state, a hint, an image and a handler; the controls linked to it (through their
// Action property) take these over and run the action when clicked. An action list groups
// actions and can handle their execution and updates for all of them.
//
// Threads: the user-interface thread.

#include <functional>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/vcl/Controls.h"

class TBasicActionLink;
class TCustomImageList;

using TShortCut = WORD;

// The root of actions: an OnExecute handler and the links of its clients.
class TBasicAction : public TComponent {
public:
    explicit TBasicAction(TComponent* owner) : TComponent(owner) {}
    void BeforeDestruction() override;
    // Runs the action: the action list's OnExecute first, then OnExecute; true when handled.
    virtual bool Execute();
    // Lets the action refresh its state (OnUpdate); true when handled.
    virtual bool Update();
    TComponent* ActionComponent() const { return actionComponent_; }
    void SetActionComponent(TComponent* component) { actionComponent_ = component; }
    TNotifyEvent OnExecute;
    TNotifyEvent OnUpdate;
    TNotifyEvent OnChange;

    void RegisterChanges(TBasicActionLink* link);
    void UnRegisterChanges(TBasicActionLink* link);

protected:
    // Tells every linked client that a property changed.
    virtual void Change();

private:
    std::vector<TBasicActionLink*> clients_;
    TComponent* actionComponent_ = nullptr;
};

// Ties a client to its action.
class TBasicActionLink : public TObject {
public:
    explicit TBasicActionLink(TObject* client) : client_(client) {}
    ~TBasicActionLink() override;
    TBasicAction* Action() const { return action_; }
    void SetAction(TBasicAction* action);
    TObject* Client() const { return client_; }
    virtual bool Execute(TComponent* component);
    virtual bool Update();
    // The action changed (called by the action).
    virtual void Change() {}
    TNotifyEvent OnChange;

private:
    TObject* client_;
    TBasicAction* action_ = nullptr;
};

class TCustomActionList;

class TContainedAction : public TBasicAction {
public:
    explicit TContainedAction(TComponent* owner) : TBasicAction(owner) {}
    void BeforeDestruction() override;
    TCustomActionList* ActionList() const { return actionList_; }
    void SetActionList(TCustomActionList* list);
    String Category() const { return category_; }
    void SetCategory(const String& value);
    int Index() const;
    bool Execute() override;
    bool Update() override;

private:
    friend class TCustomActionList;
    TCustomActionList* actionList_ = nullptr;
    String category_;
};

class TCustomAction : public TContainedAction {
public:
    explicit TCustomAction(TComponent* owner) : TContainedAction(owner) {}

    String Caption() const { return caption_; }
    void SetCaption(const String& value);
    bool Checked() const { return checked_; }
    void SetChecked(bool value);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool Visible() const { return visible_; }
    void SetVisible(bool value);
    String Hint() const { return hint_; }
    void SetHint(const String& value);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int value);
    TShortCut ShortCut() const { return shortCut_; }
    void SetShortCut(TShortCut value);
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int value);
    bool AutoCheck() const { return autoCheck_; }
    void SetAutoCheck(bool value) { autoCheck_ = value; }
    int HelpContext() const { return helpContext_; }
    void SetHelpContext(int value);
    // The images of the action list, when it has any.
    TCustomImageList* Images() const;

    // Runs the action; an AutoCheck action toggles Checked first.
    bool Execute() override;
    // Without an OnUpdate handler anywhere, an action that nobody handles is disabled (the
    // action list's and the application's update handlers are asked first).
    bool Update() override;

private:
    String caption_;
    bool checked_ = false;
    bool enabled_ = true;
    bool visible_ = true;
    String hint_;
    int imageIndex_ = -1;
    TShortCut shortCut_ = 0;
    int groupIndex_ = 0;
    bool autoCheck_ = false;
    int helpContext_ = 0;
};

class TAction : public TCustomAction {
public:
    explicit TAction(TComponent* owner) : TCustomAction(owner) {}
};

using TActionEvent = std::function<void(TBasicAction* Action, bool& Handled)>;
enum TActionListState { asNormal, asSuspended, asSuspendedEnabled };

class TCustomActionList : public TComponent {
public:
    explicit TCustomActionList(TComponent* owner) : TComponent(owner) {}
    void BeforeDestruction() override;
    int ActionCount() const { return static_cast<int>(actions_.size()); }
    TContainedAction* Actions(int index) const { return actions_.at(static_cast<std::size_t>(index)); }
    TCustomImageList* Images() const { return images_; }
    void SetImages(TCustomImageList* images);
    TActionListState State() const { return state_; }
    void SetState(TActionListState value);
    // The list's handlers, asked before the action's own; true when handled.
    virtual bool ExecuteAction(TBasicAction* action);
    virtual bool UpdateAction(TBasicAction* action);
    TActionEvent OnExecute;
    TActionEvent OnUpdate;
    TNotifyEvent OnChange;

    void AddAction(TContainedAction* action);
    void RemoveAction(TContainedAction* action);

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    std::vector<TContainedAction*> actions_;
    TCustomImageList* images_ = nullptr;
    TActionListState state_ = asNormal;
};

class TActionList : public TCustomActionList {
public:
    explicit TActionList(TComponent* owner) : TCustomActionList(owner) {}
};

// The link of a control to its action: the control's ActionChange runs on every change.
class TControlActionLink : public TBasicActionLink {
public:
    explicit TControlActionLink(TControl* client) : TBasicActionLink(client), control_(client) {}
    void Change() override;
    bool Execute(TComponent* component) override;

private:
    TControl* control_;
};

// The application-wide update of actions is the action list's and the action's own here.
