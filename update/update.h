// SPDX-License-Identifier: MIT
// The version gate: the program runs only while the published version is its own.
#pragma once

#include "base/log.h"
#include "client/fetch.h"

#include <QByteArray>
#include <QString>
#include <QVector>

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
    struct Message {
        QString text;
        LogKind kind;
    };
    Verdict verdict = Verdict::FailedCheck;
    std::optional<QString> newUrl; // the file's download address, when the file could be read
    QVector<Message> messages;     // in the order they are logged
};
[[nodiscard]] Judgement judge(const Fetched &fetched);

// Sends the version file's request at once, on a thread of its own (see EarlyFetch).
EarlyFetch requestVersionFile(const QString &address);
} // namespace inkturn
