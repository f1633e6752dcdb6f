// SPDX-License-Identifier: MIT
// The window's fixed texts and the hand-over of addresses to the system's browser.
#pragma once

#include <QString>

namespace inkturn {

// The advice logged while a credential field is empty.
QString credentialsAdvice();
// The text of the notes box.
QString noteText();

// Hands an address to the system's browser, but only an absolute http or https one.
bool openInBrowser(const QString &address);

} // namespace inkturn
