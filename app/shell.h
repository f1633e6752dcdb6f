// SPDX-License-Identifier: MIT
// The window's fixed texts and the hand-over of addresses to the system's browser.
#pragma once

#include <QString>

namespace inkturn {

// The advice logged while a credential field is empty; without a shared default pair in the
// build, it says the user's own pair is needed and where to get one.
QString credentialsAdvice(bool sharedPair = true);
// label_6's text: why one's own pair is better, or, with no shared pair, that it is needed.
QString sharedPairText(bool sharedPair);
// What the credential fields hold.
enum class PairState { None, Typed, Kept };
// label_6's text for what the fields hold: with none, sharedPairText().
QString pairPanelText(bool sharedPair, PairState state);
// The text of the notes box; only a build with a version gate says it checks for updates.
QString noteText(bool versionGate = true);

// Hands an address to the system's browser, but only an absolute http or https one.
bool openInBrowser(const QString &address);

} // namespace inkturn
