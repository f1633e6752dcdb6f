// SPDX-License-Identifier: MIT
#include "app/rewordsession.h"

#include "engine/words.h"
#include "reword/levels.h"

#include <utility>

namespace inkturn {
namespace {

// A job still running when its owner goes ends without reporting to it.
template <typename Job> void endUnreported(Job *&job, QObject *owner)
{
    if (!job)
        return;
    job->disconnect(owner);
    job->cancel();
    delete std::exchange(job, nullptr);
}

} // namespace

RewordSession::RewordSession(Engine &engine, QObject *parent) : QObject(parent), engine_(engine) {}

RewordSession::~RewordSession()
{
    endUnreported(rounds_, this);
    endUnreported(job_, this);
    endUnreported(matchRounds_, this);
    // A job that ended just before, still waiting for its deferred delete, goes before the
    // network pool its requests give their connections back to.
    qDeleteAll(findChildren<RewordJob *>(QString(), Qt::FindDirectChildrenOnly));
    qDeleteAll(findChildren<RoundsJob *>(QString(), Qt::FindDirectChildrenOnly));
    qDeleteAll(findChildren<SentencesJob *>(QString(), Qt::FindDirectChildrenOnly));
}

void RewordSession::setPair(const QString &appid, const QString &key)
{
    engine_.setPair(appid, key);
}

Service RewordSession::pair() const
{
    return engine_.pair();
}

void RewordSession::setOriginal(const QString &shown)
{
    original_ = shown;
    if (document_ && shown != documentShown_) {
        document_.reset();
        emit documentUnlinked();
    }
}

void RewordSession::setDocument(std::shared_ptr<const OpenedDocument> document,
                                const QString &shown, const QVector<int> &lineStarts)
{
    document_ = std::move(document);
    documentShown_ = shown;
    originalLineStarts_ = lineStarts;
}

QString RewordSession::wholeText() const
{
    return document_ ? document_->document.lines().join(QLatin1Char('\n')) : original_;
}

bool RewordSession::busy() const
{
    return engine_.busy();
}

bool RewordSession::canStart() const
{
    return !busy() && engine_.gatePassed();
}

void RewordSession::log(const QString &text, LogKind kind)
{
    emit logged(text, kind);
}

void RewordSession::tell(const JobEvent &event)
{
    for (const LogEntry &entry : logEntries(event))
        log(entry.text, entry.kind);
}

std::variant<CommandPlan, QString> RewordSession::plan(const QVector<QPair<int, int>> *ranges) const
{
    // A build with no default pair has nothing to sign with until the user's own is typed:
    // sending an empty app ID only earns the service's refusal.
    const Service signing = pair();
    if (signing.appid.isEmpty() || signing.key.isEmpty())
        return QStringLiteral("请先在右侧填入自己的appid和密钥");
    return shape(ranges);
}

std::variant<CommandPlan, QString>
RewordSession::shape(const QVector<QPair<int, int>> *ranges) const
{
    CommandPlan plan;
    plan.shown = original_;
    if (plan.shown.isEmpty())
        return QStringLiteral("翻译内容为空！");
    // A document sends its stretches, a line each, and gets them back in place.
    plan.document = document_;
    plan.text = wholeText();
    if (plan.text.isEmpty())
        return QStringLiteral("文档中没有要去重的段落文字");
    plan.level = level_;
    if (!plan.level)
        return QStringLiteral("请先选择等级！");
    plan.sent = plan.text;
    if (!ranges)
        return plan;
    plan.some = true;
    plan.sentences = sentenceSpans(plan.text);
    plan.chosen = sentencesToSend(
        plan.text, plan.sentences,
        document_ ? spansInLines(*ranges, document_->document.lines(), originalLineStarts_)
                  : *ranges,
        engine_.keepsReferences());
    if (plan.chosen.empty())
        return QStringLiteral("选中的文字里没有要改写的句子");
    plan.sent = chosenLines(plan.text, plan.sentences, plan.chosen);
    return plan;
}

MonthCheck RewordSession::monthCheck(const CommandPlan &plan)
{
    if (pair().shared || !engine_.openCache())
        return {};
    return engine_.monthCheck(engine_.estimate(plan.sent, plan.level->chain()).chars);
}

bool RewordSession::start(const CommandPlan &plan)
{
    if (!canStart() || !plan.level)
        return false;
    const QString levelName = QString::fromUtf8(plan.level->name);
    runStarted_ = QDateTime::currentDateTimeUtc();
    emit starting();
    log(QStringLiteral("选择了") + levelName);
    if (plan.some)
        log((plan.matching ? QStringLiteral("只改写与文献相同的%1句")
                           : QStringLiteral("只改写选中的%1句"))
                .arg(plan.chosen.size()));
    // Sentences of this same original that the result words otherwise stay as the result has
    // them: a checker's flagged sentences are chosen one after another, and a selection after
    // rewording what matches the sources, or after rounds, rewords it in that result.
    command_.plan = plan;
    command_.earlier = plan.some && madeFrom_ == plan.text && resultFrom_ == plan.document
                           ? resultWordings(plan)
                           : std::map<int, QString>();
    const Stage before = std::exchange(stage_, Stage::Running);
    const auto wire = [this](RewordJob &job) {
        job_ = &job;
        relayLog(job);
        connect(&job, &RewordJob::progressed, this, &RewordSession::progressed);
        connect(&job, &RewordJob::finished, this, &RewordSession::jobEnded);
        emit runningChanged(true);
        emit commandStarting(&job);
    };
    if (engine_.startJob(plan.level->chain(), plan.sent, this, wire))
        return true;
    stage_ = before;
    emit runningChanged(false);
    return false;
}

void RewordSession::jobEnded(const JobResult &result)
{
    // Taken whole: a command started from what the end reports has a plan of its own.
    const Command run = std::exchange(command_, Command());
    if (!run.plan.some || !result.ok()) {
        commandEnded(result, run.plan);
        return;
    }
    std::map<int, QString> wordings;
    const JobResult whole = withSentences(run, result, wordings);
    commandEnded(whole, run.plan);
    if (whole.ok() && resultText_ == whole.text && madeFrom_ == run.plan.text)
        selectionWordings_ = std::move(wordings);
}

std::map<int, QString> RewordSession::resultWordings(const CommandPlan &plan) const
{
    if (!selectionWordings_.empty())
        return selectionWordings_;
    // Sentence by sentence, when the result is the original with some of them worded otherwise;
    // none when it does not line up (a whole text reworded), and the selection starts afresh.
    const std::vector<SentenceSpan> now = sentenceSpans(resultText_);
    if (now.size() != plan.sentences.size())
        return {};
    std::map<int, QString> wordings;
    std::vector<int> changed;
    QStringList texts;
    for (std::size_t i = 0; i < now.size(); ++i) {
        const QString wording = resultText_.mid(now[i].start, now[i].length);
        if (wording == plan.text.mid(plan.sentences[i].start, plan.sentences[i].length))
            continue;
        wordings[int(i)] = wording;
        changed.push_back(int(i));
        texts << wording;
    }
    // Everything between the sentences must stand as in the original too.
    if (spliceSentences(plan.text, plan.sentences, changed, texts) != resultText_)
        return {};
    return wordings;
}

JobResult RewordSession::withSentences(const Command &run, const JobResult &result,
                                       std::map<int, QString> &wordings) const
{
    const CommandPlan &plan = run.plan;
    const QStringList lines = result.text.split(QLatin1Char('\n'));
    JobResult whole = result;
    if (lines.size() != int(plan.chosen.size())) {
        whole.failure = {Failure::Malformed, Failure::SentenceCountMismatch};
        return whole;
    }
    // The whole text, with just the chosen sentences (and the earlier ones) changed.
    wordings = run.earlier;
    for (std::size_t k = 0; k < plan.chosen.size(); ++k)
        wordings[plan.chosen[k]] = lines[int(k)];
    std::vector<int> all;
    QStringList allWordings;
    for (const auto &[sentence, wording] : wordings) {
        all.push_back(sentence);
        allWordings << wording;
    }
    whole.text = spliceSentences(plan.text, plan.sentences, all, allWordings);
    return whole;
}

void RewordSession::commandEnded(const JobResult &result, const CommandPlan &plan)
{
    job_->deleteLater();
    job_ = nullptr;
    emit runningChanged(false);
    if (!result.ok()) {
        // The earlier result stays in place.
        stage_ = endedAs(false, result.failure.kind == Failure::Cancelled);
        emit commandFinished(result);
        return;
    }
    const Overlap overlap = measureOverlap(plan.text, result.text, settings().runChars);
    const std::shared_ptr<const OpenedDocument> earlier = resultFrom_;
    resultFrom_ = plan.document;
    if (const std::optional<QString> why = takeResult(result.text, overlap)) {
        resultFrom_ = earlier;
        stage_ = Stage::Failed;
        JobResult failed = result;
        failed.failure = {Failure::Input, *why};
        emit commandFinished(failed);
        return;
    }
    madeFrom_ = plan.text;
    madeFromShown_ = plan.shown;
    stage_ = Stage::Ended;
    emit commandFinished(result);
}

RewordSession::Stage RewordSession::endedAs(bool ok, bool cancelled)
{
    return ok ? Stage::Ended : cancelled ? Stage::Stopped : Stage::Failed;
}

void RewordSession::stop()
{
    engine_.cancel();
}

std::optional<QString> RewordSession::takeResult(const QString &text, const Overlap &overlap)
{
    if (resultFrom_) {
        const std::variant<QByteArray, QString> written =
            resultFrom_->document.withReworded(text.split(QLatin1Char('\n')));
        if (const QString *why = std::get_if<QString>(&written)) {
            // The earlier result stays in place, and so does what saving it would write.
            log(*why, LogKind::Failure);
            return *why;
        }
        resultDocument_ = std::get<QByteArray>(written);
    } else {
        resultDocument_.clear();
    }
    selectionWordings_.clear();
    resultStarted_ = runStarted_;
    resultText_ = text;
    resultOverlap_ = overlap;
    resultUnsaved_ = true;
    emit resultChanged(text, overlap);
    return std::nullopt;
}

std::variant<QByteArray, QString> RewordSession::resultWithRevisions() const
{
    if (!resultFrom_ || resultDocument_.isEmpty())
        return QStringLiteral("只有Word文档的结果才能以修订形式保存。");
    RevisionMark mark;
    mark.time = resultStarted_;
    return resultFrom_->document.withReworded(resultText_.split(QLatin1Char('\n')), mark);
}

void RewordSession::clearResult()
{
    resultDocument_.clear();
    resultText_.clear();
    selectionWordings_.clear();
    resultFrom_.reset();
    madeFrom_ = QString();
    madeFromShown_.clear();
    resultOverlap_.reset();
    resultUnsaved_ = false;
}

} // namespace inkturn
