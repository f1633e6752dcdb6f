// SPDX-License-Identifier: MIT
// The version gate: the program runs only while the published version is its own.
#pragma once

#include <QByteArray>
#include <QString>

namespace inkturn {

enum class Verdict { UpToDate, NewerVersion, FailedCheck };

// What a version file says, read from its bytes alone.
struct VersionFile {
    Verdict verdict = Verdict::FailedCheck; // FailedCheck: the file is malformed
    QString version;                        // the published version, as shown
    QString newUrl;                         // its download address
};
[[nodiscard]] VersionFile readVersionFile(const QByteArray &body);

// Fetches the version file, stores its download address in newUrl, logs the outcome.
[[nodiscard]] Verdict update();

} // namespace inkturn
