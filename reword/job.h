// SPDX-License-Identifier: MIT
// One rewording command as an object: given its values, it runs a text round a chain, reports
// by signals and ends with one typed result. The caller owns it.
#pragma once

#include "base/log.h"
#include "base/progress.h"
#include "client/service.h"
#include "reword/levels.h"

#include <QObject>
#include <QString>

class QNetworkAccessManager;

namespace inkturn {

class RateLimiter;
class LineCache;

struct Failure {
    enum Kind {
        None,
        Network,     // no complete answer arrived (refused, timed out, cut off)
        Refused,     // the service or the HTTP server refused the request
        Malformed,   // an answer that cannot be read or matched to the lines sent
        Credentials, // the pair cannot sign a request (e.g. an app ID that cannot be sent)
        Input,       // the text itself (empty, too long)
        Cancelled,   // the user stopped it
    };
    Kind kind = None;
    QString message; // one Chinese sentence (or a few lines), as the log shows it
};

struct JobResult {
    bool ok() const { return failure.kind == Failure::None; }
    QString text; // the final Chinese text when ok()
    Failure failure;
    int requests = 0;     // requests the service answered
    qint64 charsSent = 0; // characters of "q" in the requests the service accepted
    int cachedLines = 0;  // lines taken from the line cache instead of being sent
};

// Everything a job needs, as values and non-owning pointers to what the front end shares
// between its jobs (the network, one rate limiter per app ID, the line cache).
struct JobInput {
    Service service;
    Limits limits;
    const Chain *chain = nullptr;
    QString text;
    QNetworkAccessManager *network = nullptr;
    RateLimiter *rate = nullptr; // may be null for the shared pair
    LineCache *cache = nullptr;  // null: no cache
};

class RewordJob : public QObject {
    Q_OBJECT
public:
    explicit RewordJob(JobInput input, QObject *parent = nullptr);
    ~RewordJob() override;

    // Sends the first requests; everything after is driven by replies and timers.
    void start();
    // Aborts the requests in flight and any pause; finished() follows with Failure::Cancelled.
    void cancel();

signals:
    // The live log's lines, in the order the log shows them.
    void logged(const QString &text, inkturn::LogKind kind);
    void progressed(const inkturn::Progress &now);
    // Exactly once.
    void finished(const inkturn::JobResult &result);
};

} // namespace inkturn
