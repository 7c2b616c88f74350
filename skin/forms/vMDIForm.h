#pragma once
// The MDI support of a skinned MDI parent form: it keeps the skinned adapter of the form's MDI
// client window (background and scroll bars from the form image) and carries out the commands of
// the maximized child's buttons that the provider draws on the parent's menu line.
//
// Threads: the user-interface thread.

#include "platform/rtl/Classes.h"

class TCustomForm;
class TvSkinProvider;
class TvnMDIWnd;

class TvMDIForm : public TPersistent {
public:
    // Makes sure the form's window (and so its MDI client) exists.
    explicit TvMDIForm(TvSkinProvider* provider);
    ~TvMDIForm() override;

    // Adapts the MDI client unless an adapter exists.
    void ConnectToClient();
    // A new adapter on the MDI client while the form is skinned; none otherwise.
    void RefreshMDIScrolls();
    void DestroyScrolls();
    // The menu line shows the maximized child's icon and buttons anew.
    void UpdateMDIIconItem();
    void CloseClick(TObject* sender);
    void MinClick(TObject* sender);
    void RestoreClick(TObject* sender);
    // Kept for the menu that once held the child's icon: does nothing.
    int MakeChildIconItem() { return 0; }

    TvnMDIWnd* ClientAdapter() const { return clientAdapter_; }

private:
    void commandToActiveChild(unsigned command);
    TvSkinProvider* ownerProvider_;
    TCustomForm* mdiParent_;
    TvnMDIWnd* clientAdapter_ = nullptr;
};
