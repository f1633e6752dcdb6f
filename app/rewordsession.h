// SPDX-License-Identifier: MIT
// The window's commands without their widgets: the original as the user leaves it (a text, or an
// opened document), the level chosen, the pair in force, the command or rounds running, and the
// result they made with the original it came from. It runs them on the engine and reports by
// signals; the window shows what it reports and asks the user what only a dialog can ask.
#pragma once

#include "app/documentlines.h"
#include "base/log.h"
#include "base/progress.h"
#include "client/service.h"
#include "engine/engine.h"
#include "reword/job.h"
#include "reword/overlap.h"
#include "reword/roundsjob.h"
#include "reword/sentences.h"
#include "reword/sentencesjob.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace inkturn {

struct Level;

// What a press of start sends, settled before anything is: the checks have passed.
struct CommandPlan {
    const Level *level = nullptr;
    QString shown; // what the original box showed
    // What the whole original sends: a document's lines joined by line feeds, or the text.
    QString text;
    std::shared_ptr<const OpenedDocument> document;
    // Only the sentences the ranges touched, each whole, a line each; they go back where they
    // stood.
    bool some = false;
    bool matching = false; // the chosen sentences are those that match the sources
    std::vector<SentenceSpan> sentences;
    std::vector<int> chosen;
    QString sent; // what goes round the level's chain: text, or the chosen sentences' lines
};

// How rounds ended beyond their result, for the window to tell.
struct RoundsEnd {
    bool changedNothing = false; // they came back with the result as it stood
    // Why the result document could not be written with their text: the earlier result stays.
    std::optional<QString> refused;
};

class RewordSession : public QObject {
    Q_OBJECT
public:
    // Where the latest command or rounds stand.
    enum class Stage { Idle, Running, Ended, Failed, Stopped };
    Q_ENUM(Stage)

    explicit RewordSession(Engine &engine, QObject *parent = nullptr);
    // A job still running ends with the session, without reporting.
    ~RewordSession() override;

    Engine &engine() const { return engine_; }
    const Settings &settings() const { return engine_.settings(); }

    // The pair in force is the engine's: a command signs with what was last set here.
    void setPair(const QString &appid, const QString &key);
    Service pair() const;

    // The original box's text as the user leaves it. An opened document stays the original
    // until the text differs from what it filled the box with: then it goes, and
    // documentUnlinked() says so.
    void setOriginal(const QString &shown);
    // A file opened: its document (null for a text file), the text it filled the box with and
    // where its lines stand in that text.
    void setDocument(std::shared_ptr<const OpenedDocument> document, const QString &shown = {},
                     const QVector<int> &lineStarts = {});
    const QString &original() const { return original_; }
    const OpenedDocument *document() const { return document_.get(); }
    // What a command on the whole original sends: a document's lines joined by line feeds.
    QString wholeText() const;

    // The level a command runs; null: none chosen.
    void setLevel(const Level *level) { level_ = level; }
    const Level *level() const { return level_; }

    Stage stage() const { return stage_; }
    // A command or rounds are running: another cannot start.
    bool busy() const;
    // No job running and the version gate passed.
    bool canStart() const;
    // The running command's job, rounds, or rounds on what matches the sources; null otherwise.
    RewordJob *job() const { return job_; }
    RoundsJob *rounds() const { return rounds_; }
    SentencesJob *matchRounds() const { return matchRounds_; }

    // A command on the whole original, or on the sentences that the ranges (of the original as
    // shown) touch: the plan, or why nothing would be sent.
    [[nodiscard]] std::variant<CommandPlan, QString>
    plan(const QVector<QPair<int, int>> *ranges = nullptr) const;
    // The same plan before a pair is typed: what a command would send, which every estimate
    // shown is made from.
    [[nodiscard]] std::variant<CommandPlan, QString>
    shape(const QVector<QPair<int, int>> *ranges = nullptr) const;
    // The month's check of a plan with the pair in force; none for the shared pair.
    MonthCheck monthCheck(const CommandPlan &plan);
    // Logs the level and starts the plan's job; false (nothing sent) when it cannot start.
    bool start(const CommandPlan &plan);
    // Rounds may run on the result: no job runs, the gate passed, and the result's original is
    // still the one shown.
    bool roundsMayStart() const;
    // Rounds on the result's sentences that still match its original.
    bool startRounds();
    // Rounds on what of the result still matches the sources, as measure finds it.
    bool startMatchRounds(std::function<Matches(const QString &)> measure);
    // Stops every running job: each ends as stopped, and the result stays.
    void stop();

    // The result: its text as sent back (what rounds work on), the original it was made from
    // and what the original box showed for it; all null when there is none.
    const QString &resultText() const { return resultText_; }
    const QString &madeFrom() const { return madeFrom_; }
    const QString &madeFromShown() const { return madeFromShown_; }
    // Its share, while there is one.
    const std::optional<Overlap> &resultOverlap() const { return resultOverlap_; }
    // The document the result belongs to, and the result document written whole; null and empty
    // for a text's result.
    const OpenedDocument *resultFrom() const { return resultFrom_.get(); }
    const QByteArray &resultDocument() const { return resultDocument_; }
    // The result document with each reworded stretch a revision by 墨转, dated when the run that
    // made it started; why not, in a sentence: a text's result, or the document's refusal.
    [[nodiscard]] std::variant<QByteArray, QString> resultWithRevisions() const;
    // Takes a text as the result, with its share: written into the result's document when there
    // is one. When the document cannot be written with it, the reason, logged; the earlier
    // result stays.
    std::optional<QString> takeResult(const QString &text, const Overlap &overlap);
    // A new original: the result of the earlier one goes.
    void clearResult();
    // Taken but neither saved nor copied since; resultSaved() says it was, either way.
    bool resultUnsaved() const { return resultUnsaved_; }
    void resultSaved() { resultUnsaved_ = false; }

signals:
    // The live log's lines: the session's own and those of every job it runs.
    void logged(const QString &text, inkturn::LogKind kind);
    void progressed(const inkturn::Progress &now);
    void roundStarted(int round, int rounds);
    // A command or rounds are about to start: what they log follows.
    void starting();
    // A job has started or ended: busy() tells which.
    void runningChanged(bool running);
    // A command's job, or rounds on what matches the sources, are about to start: what connects
    // now sees all they report.
    void commandStarting(inkturn::RewordJob *job);
    void matchRoundsStarting(inkturn::SentencesJob *rounds);
    // A new result was taken.
    void resultChanged(const QString &text, const inkturn::Overlap &overlap);
    // The command ended: its result, or the document's refusal of it as a failure (Input).
    void commandFinished(const inkturn::JobResult &result);
    void roundsFinished(const inkturn::RoundsResult &result, const inkturn::RoundsEnd &end);
    void matchRoundsFinished(const inkturn::SentencesResult &result, const inkturn::RoundsEnd &end);
    // The original was edited away from the opened document: it is plain text from now on.
    void documentUnlinked();

private:
    // The command running: its plan, and the sentences of the same original that earlier
    // selections reworded, which its result keeps.
    struct Command {
        CommandPlan plan;
        std::map<int, QString> earlier;
    };
    void log(const QString &text, LogKind kind = LogKind::Progress);
    // What a job tells, in the log's words.
    void tell(const JobEvent &event);
    // Every job's events reach the window through here: one connection for every kind of job,
    // to the one function that words them.
    template <typename Job> void relayLog(Job &job);
    void jobEnded(const JobResult &result);
    // The result's wordings of the plan's sentences (by index) that it words otherwise than the
    // original; none when the result does not line up with the original's sentences.
    std::map<int, QString> resultWordings(const CommandPlan &plan) const;
    // The whole text with the chosen sentences (and the earlier ones) changed, and their
    // wordings; a failure when there is not a line for each sentence sent.
    JobResult withSentences(const Command &run, const JobResult &result,
                            std::map<int, QString> &wordings) const;
    void commandEnded(const JobResult &result, const CommandPlan &plan);
    void roundsEnded(const RoundsResult &result);
    void matchRoundsEnded(const SentencesResult &result);
    // The stage a job's end leaves, by its failure.
    static Stage endedAs(bool ok, bool cancelled);

    Engine &engine_;
    QString original_;
    std::shared_ptr<const OpenedDocument> document_;
    QString documentShown_;           // the original box's text as the document filled it
    QVector<int> originalLineStarts_; // where the document's lines stand in it
    const Level *level_ = nullptr;
    Stage stage_ = Stage::Idle;
    RewordJob *job_ = nullptr;
    RoundsJob *rounds_ = nullptr;
    SentencesJob *matchRounds_ = nullptr;
    Command command_;
    QString madeFrom_;
    QString madeFromShown_;
    QString resultText_;
    QDateTime runStarted_;    // of the last command or rounds started
    QDateTime resultStarted_; // of the run that made the result
    std::shared_ptr<const OpenedDocument> resultFrom_;
    QByteArray resultDocument_;
    std::optional<Overlap> resultOverlap_;
    bool resultUnsaved_ = false;
    // While the result is what selections made of madeFrom_: the sentences they reworded (by
    // index among its sentences) and their wordings.
    std::map<int, QString> selectionWordings_;
};

template <typename Job> void RewordSession::relayLog(Job &job)
{
    connect(&job, &Job::happened, this, &RewordSession::tell);
}

} // namespace inkturn
