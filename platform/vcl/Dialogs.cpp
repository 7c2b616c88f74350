#include "platform/vcl/Dialogs.h"

#include <iostream>
#include <mutex>

bool UseLatestCommonDialogs = true;

namespace {

struct ShownMessages {
    std::mutex mutex;
    std::vector<String> texts;
};

ShownMessages& shownMessages() {
    static ShownMessages messages;
    return messages;
}

} // namespace

void ShowMessage(const String& text) {
    ShownMessages& messages = shownMessages();
    std::lock_guard<std::mutex> lock(messages.mutex);
    messages.texts.push_back(text);
    std::cerr << text << '\n';
}

namespace vcl {

std::vector<String> takeShownMessages() {
    ShownMessages& messages = shownMessages();
    std::lock_guard<std::mutex> lock(messages.mutex);
    std::vector<String> taken;
    taken.swap(messages.texts);
    return taken;
}

} // namespace vcl
