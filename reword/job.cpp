// SPDX-License-Identifier: MIT
#include "reword/job.h"

#include "base/state.h"
#include "base/stop.h"

#include <QHash>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <deque>

namespace inkturn {
namespace {

// The chain runs to its end before it returns, letting events through in its waits: one job runs
// at a time, the others wait their turn in the order they were started.
struct Queue {
    std::deque<RewordJob *> waiting;
    RewordJob *running = nullptr;
};
Queue &queue()
{
    static Queue instance;
    return instance;
}

QHash<const RewordJob *, JobInput> &inputs()
{
    static QHash<const RewordJob *, JobInput> table;
    return table;
}

// What kind of failure the chain's first failure message tells.
Failure::Kind kindOf(const QString &message)
{
    static const struct {
        const char *start;
        Failure::Kind kind;
    } table[] = {{"翻译请求失败", Failure::Network},
                 {"翻译结果", Failure::Malformed},
                 {"appid中含有", Failure::Credentials}};
    for (const auto &row : table)
        if (message.startsWith(QString::fromUtf8(row.start)))
            return row.kind;
    return Failure::Refused;
}

// The chain reads the pair, the endpoint and its limits from the process: set them from the job.
void applyInput(const JobInput &input)
{
    appid = input.service.appid;
    appseceret = input.service.key;
    base_url = input.service.endpoint;
    qputenv("INKTURN_APPID", input.service.shared ? input.service.appid.toUtf8() : QByteArray());
    qputenv("INKTURN_MAX_CHARS", QByteArray::number(input.limits.maxChars));
    qputenv("INKTURN_TIMEOUT_MS", QByteArray::number(input.limits.timeoutMs));
    qputenv("INKTURN_PAUSE_MS", QByteArray::number(input.limits.pauseMs));
}

void runNextLater();

// Runs the job's chain to its end and reports as the job; signals are public in Qt.
void run(RewordJob *job)
{
    const JobInput input = inputs().value(job); // a copy: jobs made meanwhile grow the table
    applyInput(input);
    clearStop();
    QStringList failures;
    int requests = 0;
    setLogSink([job, &failures](const QString &text, LogKind kind) {
        if (kind == LogKind::Failure)
            failures << text;
        emit job->logged(text, kind);
    });
    setProgressSink([job, &requests](const Progress &now) {
        if (now.stage == Progress::Request)
            ++requests;
        emit job->progressed(now);
    });
    const std::optional<QString> text = runChain(*input.chain, input.text);
    setLogSink({});
    setProgressSink({});
    JobResult result;
    result.requests = requests;
    if (text)
        result.text = *text;
    else if (stopRequested())
        result.failure = {Failure::Cancelled, QStringLiteral("已停止")};
    else
        result.failure = {kindOf(failures.value(0)), failures.join(QLatin1Char('\n'))};
    clearStop();
    queue().running = nullptr;
    runNextLater();
    emit job->finished(result);
}

void runNextLater()
{
    QTimer::singleShot(0, [] {
        Queue &q = queue();
        if (q.running || q.waiting.empty())
            return;
        q.running = q.waiting.front();
        q.waiting.pop_front();
        run(q.running);
    });
}

} // namespace

RewordJob::RewordJob(JobInput input, QObject *parent) : QObject(parent)
{
    inputs().insert(this, std::move(input));
}

RewordJob::~RewordJob()
{
    Queue &q = queue();
    q.waiting.erase(std::remove(q.waiting.begin(), q.waiting.end(), this), q.waiting.end());
    inputs().remove(this);
}

void RewordJob::start()
{
    queue().waiting.push_back(this);
    runNextLater();
}

void RewordJob::cancel()
{
    Queue &q = queue();
    if (q.running == this) {
        requestStop();
        return;
    }
    const auto waiting = std::find(q.waiting.begin(), q.waiting.end(), this);
    if (waiting == q.waiting.end())
        return;
    q.waiting.erase(waiting);
    QTimer::singleShot(0, this, [this] {
        emit logged(QStringLiteral("已停止"), LogKind::Progress);
        JobResult result;
        result.failure = {Failure::Cancelled, QStringLiteral("已停止")};
        emit finished(result);
    });
}

} // namespace inkturn
