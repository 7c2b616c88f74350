/*
 * Appends each balloon's text and title to shownBalloons while holding balloonMutex.
 */
#include "core/main.h"

void TfrmMain::showBalloon(const String& text, const String& title) {
    std::lock_guard lock(balloonMutex);
    shownBalloons.emplace_back(text, title);
}
