#include "platform/rtl/RegistryLock.h"

#include "platform/rtl/ErrorOutput.h"
#include "platform/rtl/FileReplacement.h"
#include "platform/rtl/SymbolicLinks.h"

#include <chrono>
#include <thread>

namespace rtl::registry {

StoreChangeLock::StoreChangeLock(const String& storeFile) {
    if (storeFile.empty()) return;
    String refusal;
    String path;
    if (!ForceDirectories(ExtractFileDir(storeFile))) {
        refusal = ExtractFileDir(storeFile) + ": " + LastErrorMessage();
    } else {
        // The store is written through the user's own links to the file they end at: locked there,
        // so that two names of one store share its lock (a link refused is the write's to tell).
        const TLinkEnd end = FollowLinks(storeFile, TLinksFollowed::OwnOrSystem);
        path = (end.Reached() ? end.path : storeFile) + ".lock";
        file_.emplace(path, 0600, false);
        if (!file_->IsOpen()) refusal = path + ": " + file_->Reason();
    }
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (refusal.empty() && !held_) {
        switch (file_->TryLock()) {
        case TLockAttempt::Held: held_ = true; break;
        case TLockAttempt::Failed: refusal = path + ": " + file_->Reason(); break;
        case TLockAttempt::HeldByAnother:
            if (std::chrono::steady_clock::now() >= limit) refusal = path + ": held by another process for 10 seconds";
            else std::this_thread::sleep_for(std::chrono::milliseconds(2));
            break;
        }
    }
    if (!held_) {
        const String sentence =
            "The user's settings store cannot be locked for a change (" + refusal + "), so the change is not made.";
        WriteErrorLine(sentence);
        return;
    }
    RemoveLeftoverReplacements(storeFile, TLinkAtName::WriteThrough);
}

} // namespace rtl::registry
