// SPDX-License-Identifier: MIT
// The version gate: the program runs only while the published version is its own.
#pragma once

#include "client/fetch.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace inkturn {

enum class Verdict { UpToDate, NewerVersion, FailedCheck };

// What a version file says, read from its bytes alone.
struct VersionFile {
    Verdict verdict = Verdict::FailedCheck; // FailedCheck: the file is malformed
    QString version;                        // the published version, as shown
    QString newUrl;                         // its download address
};
[[nodiscard]] VersionFile readVersionFile(const QByteArray &body);

// What the gate makes of the version file's answer, before anything is written or logged.
struct Judgement {
    Verdict verdict = Verdict::FailedCheck;
    std::optional<QString> newUrl; // the file's download address, when the file could be read
    QString version;               // the published version, when the file could be read
    // Why a check failed: no answer, an answer of another status than 200, or else a file that
    // cannot be read.
    NetworkFault fault;
    int status = 0;
};
[[nodiscard]] Judgement judge(const Fetched &fetched);

// Sends the version file's request at once, on a thread of its own (see EarlyFetch).
EarlyFetch requestVersionFile(const QString &address);
} // namespace inkturn
