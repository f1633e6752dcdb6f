// SPDX-License-Identifier: MIT
// The command line's sources: --sources PATH (files or folders, repeatable), --only-matching and
// --report FILE.html, as the options chose them. The sources are read and indexed once, before
// the first request.
#pragma once

#include "cli/options.h"
#include "client/estimate.h"
#include "sources/sourceset.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>
#include <sys/types.h>

namespace inkturn {

class Engine;
struct Chain;
struct JobResult;
struct SentencesInput;
struct SentencesResult;
struct Settings;

class SourcesOption {
public:
    explicit SourcesOption(SourcesChoice choice);

    bool given() const { return !paths_.isEmpty(); }
    bool onlyMatching() const { return onlyMatching_; }

    // Reads every source up to the settings' limits; says what it found, what it cut or why not
    // through tell, and which source it reads (and its page, when it has pages) through reading.
    // False (a sentence told) when a path does not exist or no source has text: nothing has been
    // sent.
    using Reading = std::function<void(const QString &name, int page, int pages)>;
    bool load(const Settings &settings, const QString &cacheFolder,
              const std::function<void(QString)> &tell, const Reading &reading = {});

    const SourceSet &set() const { return *set_; }
    // The input that rewords only the sentences holding a passage of a source, and what still
    // matches round the round chains when it allows more rounds.
    SentencesInput matchingInput(SentencesInput input) const;
    static JobResult asJobResult(const SentencesResult &sent);
    // The text's summary: requests, billed characters, cached lines and the sentences sent; with
    // rounds asked for, how many ran after the level's pass, or why none did.
    static QString matchingSummary(const SentencesResult &sent, bool roundsAsked);
    // With a target: where the result's share of the sources stands against it, and what to do
    // next when it falls short ("；与文献相同 9.9%，未达到目标（不超过5.0%）；下一步：…").
    QString targetLine(const SentencesResult &sent, const RoundsPlan &plan) const;
    // "与对照文献相同：54.2% → 3.1%（来自2篇）"
    QString changeLine(const QString &before, const QString &after) const;
    // The JSON Lines record with "source_share" (percent of the result, one decimal) added.
    QByteArray withSourceShare(const QByteArray &record, const QString &result) const;
    // --dry-run: the share and what rewording all and only the matching sentences would bill.
    QString estimateLine(const QString &name, const QStringList &texts, const Chain &chain,
                         Engine &engine);

    // Where the report goes, checked once the sources are read and before the first request: as
    // any result (never through a link, an existing file only with force), and never onto the
    // input (empty: standard input), its result or a source. A sentence saying why not. The
    // report is then no more open to others than the input.
    std::optional<QString> checkReport(const QString &input, const QString &result, bool force);
    // Keeps a text and its result for the report; a null result: not reworded.
    void keepForReport(const QString &text, const QString &result,
                       const QVector<QPair<QString, QString>> &kept = {});
    // Writes the report when one was asked for, whole or not at all; a sentence saying why not
    // otherwise.
    std::optional<QString> writeReport() const;

private:
    std::optional<QString> replacesOwnFile() const;

    QStringList paths_;
    bool onlyMatching_ = false;
    QString reportPath_;
    // The input, its result and the sources, each with what the user calls it: never replaced by
    // the report.
    QVector<QPair<QString, QString>> notReport_;
    bool force_ = false;
    mode_t reportPermissions_ = 0666;
    std::optional<SourceSet> set_;
    QString title_, text_, result_;
    bool kept_ = false;
    QVector<QPair<QString, QString>> keptSentences_; // sentence, reason
};

} // namespace inkturn
