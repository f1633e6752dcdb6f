// SPDX-License-Identifier: MIT
#include "cli/textruns.h"

#include "base/settings.h"
#include "cli/inputreader.h"
#include "cli/jsonlines.h"
#include "cli/runshared.h"
#include "cli/sourcesoption.h"
#include "client/linecache.h"
#include "docx/docx.h"
#include "engine/engine.h"
#include "engine/words.h"
#include "reword/job.h"
#include "reword/levels.h"
#include "reword/sentencesjob.h"

namespace inkturn {

// Turns one input's bytes into texts for the reword jobs and the finished texts back into bytes,
// or for a dry run only sums what they would cost. A plain text or a document becomes one job:
// decode, check the chosen lines, hand the text over, then rebuild the input's form in the
// callback. Records get a job per text line, paced by a RecordFlow that flows_ owns. Refusals
// found before a job starts are logged through run_.fail. Jobs can wait their turn after these
// methods return, so callbacks capture their data by value, and those that use this object need it
// to outlive them.
void TextRuns::plain(int group, const QString &name, const QByteArray &bytes,
                     std::optional<TextEncoding> output, const Finished &whenDone)
{
    std::variant<PlainText, QString> read = plainText(bytes, run_.options.encoding);
    if (const QString *why = std::get_if<QString>(&read)) {
        run_.fail(group, *why);
        whenDone(std::nullopt);
        return;
    }
    const PlainText text = std::get<PlainText>(std::move(read));
    if (text.guessedGb18030)
        run_.log.write(group,
                       // A file's name is set off by a space; 标准输入 is a word of the sentence.
                       (name == QStringLiteral("标准输入") ? name : name + QLatin1Char(' ')) +
                           QStringLiteral("不是UTF-8文本，已按GB18030读入"),
                       LogKind::Progress);
    // The caller's choice wins; without one, the result goes back out in the encoding the input
    // was read in, the guessed one included.
    const TextEncoding encoding = output.value_or(text.encoding);
    std::optional<ChosenLines> some;
    // Without --only-lines the check is skipped and some stays empty, which makes reword take the
    // whole text. Lines are counted in the body, so the final line end that is held back adds
    // none.
    if (run_.options.onlyLines && !chooseLines(group, name, linesOfText(text.body), false, some)) {
        whenDone(std::nullopt);
        return;
    }
    const QString ending = text.ending;
    jobs_.reword(
        group, text.body,
        [whenDone, ending, encoding](const JobResult &result, const QString &summary,
                                     const std::optional<RoundsFields> &) {
            if (!result.ok()) {
                whenDone(std::nullopt);
                return;
            }
            // The line end held back from the job returns here, before encoding, so it is written
            // in the output's encoding too. A body "a\nb" with ending "\n" that comes back as
            // "x\ny" is written as "x\ny\n".
            whenDone(Outcome{encodeText(result.text + ending, encoding), summary});
        },
        some);
}

// Joins the document's lines into one text, so they run as a single job, and splits the result at
// the same line ends to put each piece back. The callback holds its own copy of the document,
// because the pieces go back into it after this method has returned.
void TextRuns::document(int group, const QString &name, const QByteArray &bytes,
                        const Finished &whenDone)
{
    std::variant<DocxDocument, QString> opened = openDocx(bytes, run_.options.docx);
    if (const QString *refusal = std::get_if<QString>(&opened)) {
        run_.fail(group, *refusal);
        whenDone(std::nullopt);
        return;
    }
    const DocxDocument document = std::get<DocxDocument>(std::move(opened));
    // Stops before any job starts: joining an empty list would give an empty text with nothing to
    // put back.
    if (document.lines().isEmpty()) {
        run_.fail(group, QStringLiteral("文档中没有要去重的段落文字"));
        whenDone(std::nullopt);
        return;
    }
    std::optional<ChosenLines> some;
    if (run_.options.onlyLines) {
        std::variant<TextLines, QString> paragraphs = paragraphsOfDocument(document);
        if (const QString *why = std::get_if<QString>(&paragraphs)) {
            run_.fail(group, *why);
            whenDone(std::nullopt);
            return;
        }
        if (!chooseLines(group, name, std::get<TextLines>(paragraphs), true, some)) {
            whenDone(std::nullopt);
            return;
        }
    }
    jobs_.reword(
        group, document.lines().join(QLatin1Char('\n')),
        [this, group, document, whenDone](const JobResult &result, const QString &summary,
                                          const std::optional<RoundsFields> &) {
            if (!result.ok()) {
                whenDone(std::nullopt);
                return;
            }
            std::optional<RevisionMark> revision;
            if (run_.options.trackChanges) {
                revision.emplace();
                // Takes the run's start, not the moment this job ended, so documents finished at
                // different times in one run carry the same revision time.
                revision->time = run_.started;
            }
            // The split must give back as many pieces as were joined: lines "a", "b", "c" go out
            // as "a\nb\nc" and need two line ends in the result. The split keeps empty pieces, so
            // an emptied line still holds its place and later ones do not shift.
            const std::variant<QByteArray, QString> written =
                document.withReworded(result.text.split(QLatin1Char('\n')), revision);
            if (const QString *failure = std::get_if<QString>(&written)) {
                run_.fail(group, *failure);
                whenDone(std::nullopt);
                return;
            }
            // Notices are written only once the new document exists, and as failures so that
            // --quiet does not hide them, though the outcome is still a success.
            for (const QString &notice : document.notices())
                run_.log.write(group, notice, LogKind::Failure);
            whenDone(Outcome{std::get<QByteArray>(written), summary});
        },
        some);
}

void TextRuns::records(const QByteArray &bytes, RecordFlow::Sink sink,
                       std::function<void(bool written)> whenDone)
{
    // Runs one input line. Every branch hands done a line ending in "\n", whether it was blank,
    // unreadable, reworded or failed, which is what keeps output lines level with input lines.
    const auto start = [this](const JsonLine &line, int number, const RecordFlow::Done &done) {
        // A blank line stays as written, so that output lines keep their input's positions.
        if (line.kind == JsonLine::Kind::Blank) {
            done(recordWithError(line, number, QString()) + '\n');
            return;
        }
        // Each record that isn't blank gets a log group of its own, so messages of records in
        // flight together stay apart. Both paths below must close it, after their last write to
        // it.
        const int group = run_.log.open();
        if (line.kind != JsonLine::Kind::Text) {
            // The text that fail returns goes into the output record as well, so the log and the
            // output give the same reason.
            const QString problem = run_.fail(group, jsonLineProblem(line, number));
            run_.log.close(group);
            done(recordWithError(line, number, problem) + '\n');
            return;
        }
        jobs_.reword(group, line.text,
                     [this, line, group, number, done](const JobResult &result,
                                                       const QString &summary,
                                                       const std::optional<RoundsFields> &rounds) {
                         QByteArray output;
                         if (result.ok()) {
                             output = recordWithResult(line, result.text, run_.options.level,
                                                       rounds, int(result.kept.size()));
                             // Works on the finished record, so it has to follow recordWithResult;
                             // a failed record gets no source share.
                             if (run_.sources)
                                 output = run_.sources->withSourceShare(output, result.text);
                             run_.log.write(group, QStringLiteral("第%1行　").arg(number) + summary,
                                            LogKind::Progress);
                         } else {
                             output = recordWithError(line, number, failureText(result.failure));
                             run_.log.write(group, QStringLiteral("第%1行去重失败").arg(number),
                                            LogKind::Failure);
                         }
                         run_.log.close(group);
                         done(output + '\n');
                     });
    };
    // Enough to keep the fastest tier busy, few enough that Qt sends each request at once.
    constexpr int recordsInFlight = 32;
    // Counted before run() is called, so that a flow which ends at once, such as one with nothing
    // to send, cannot lower the count before it was raised.
    ++run_.openFlows;
    flows_.push_back(
        std::make_unique<RecordFlow>(bytes, recordsInFlight, start, std::move(sink),
                                     [this, whenDone = std::move(whenDone)](bool written) {
                                         // The caller finishes its own work while the flow still
                                         // counts as open; only then is the count lowered and the
                                         // run asked whether it may quit.
                                         whenDone(written);
                                         --run_.openFlows;
                                         run_.quitIfIdle();
                                     }));
    flows_.back()->run();
}

// The texts a run of the input would send, each to add; false (told) when it would send none.
bool TextRuns::eachText(int group, const InputText &input,
                        const std::function<void(const QString &)> &add)
{
    const QByteArray &bytes = *input.bytes;
    if (input.kind == InputKind::Records) {
        // Blank and unreadable lines add nothing, as in a real run. A file with no text at all
        // still returns true, so its estimate is printed with zero sums.
        for (JsonLinesReader reader(bytes); !reader.atEnd();) {
            const JsonLine line = reader.next();
            if (line.kind == JsonLine::Kind::Text)
                add(line.text);
        }
        return true;
    }
    std::optional<ChosenLines> some;
    if (input.kind == InputKind::Document) {
        const std::variant<DocxDocument, QString> opened = openDocx(bytes, run_.options.docx);
        if (const QString *refusal = std::get_if<QString>(&opened)) {
            run_.fail(group, *refusal);
            return false;
        }
        const DocxDocument &document = std::get<DocxDocument>(opened);
        const QString text = document.lines().join(QLatin1Char('\n'));
        if (run_.options.onlyLines) {
            std::variant<TextLines, QString> paragraphs = paragraphsOfDocument(document);
            if (const QString *why = std::get_if<QString>(&paragraphs)) {
                run_.fail(group, *why);
                return false;
            }
            if (!chooseLines(group, input.name, std::get<TextLines>(paragraphs), true, some))
                return false;
        }
        // With chosen lines, the engine's setting for references also decides what is counted, so
        // the estimate covers what linesFor picks and not the whole text.
        add(some ? SentencesJob::linesFor(text, some->stretches, run_.engine.keepsReferences())
                 : text);
        return true;
    }
    std::variant<PlainText, QString> read = plainText(bytes, run_.options.encoding);
    if (const QString *why = std::get_if<QString>(&read)) {
        run_.fail(group, *why);
        return false;
    }
    const PlainText &text = std::get<PlainText>(read);
    // The lines a run would count: the final line end closes the last one.
    if (run_.options.onlyLines &&
        !chooseLines(group, input.name, linesOfText(text.body), false, some))
        return false;
    add(some ? SentencesJob::linesFor(text.whole(), some->stretches, run_.engine.keepsReferences())
             : text.whole());
    return true;
}

// Adds up the costs text by text, because each record would be sent as a text of its own, then
// logs one line for the total and, when sources are in use, a second for them.
void TextRuns::estimate(int group, const InputText &input)
{
    const QString &name = input.name;
    CostEstimate total;
    QStringList texts; // kept only for the sources' estimate
    const bool some = eachText(group, input, [&](const QString &text) {
        if (run_.sources)
            texts << text;
        total += jobs_.costs().estimate(text);
    });
    // eachText has already logged the reason, so nothing is added here.
    if (!some)
        return;
    // Printed even with --quiet: it is what was asked for. The window's estimate and its
    // breakdown, in one line; an input without text still has its level's steps.
    if (total.hopChars.empty())
        total.hopChars.resize(run_.level().chain().hops.size());
    QStringList parts{estimateSummary(total) +
                          QStringLiteral("，约%1次请求（没有发送）").arg(total.requests),
                      hopCharsTexts(total).join(QStringLiteral("，")), cachedLinesText(total)};
    if (const QString second = secondChainText(total); !second.isEmpty())
        parts << second;
    if (const std::optional<QString> month = jobs_.costs().monthUse())
        parts << *month;
    run_.log.write(group, name + QStringLiteral("：") + parts.join(QStringLiteral("；")),
                   LogKind::Failure);
    if (run_.sources)
        run_.log.write(group,
                       run_.sources->estimateLine(name, texts, run_.level().chain(), run_.engine),
                       LogKind::Failure);
}

// --only-lines on one text's lines; false (told) when a range passes its last line.
bool TextRuns::chooseLines(int group, const QString &name, const TextLines &lines, bool paragraphs,
                           std::optional<ChosenLines> &some)
{
    std::variant<QVector<QPair<int, int>>, QString> chosen =
        chosenStretches(*run_.options.onlyLines, lines, name, paragraphs);
    if (const QString *why = std::get_if<QString>(&chosen)) {
        // Set apart from the logged failure, so the run can tell a refused range from other
        // failures.
        run_.rangeRefused = true;
        run_.fail(group, *why);
        return false;
    }
    // Filled only on success, so a refused range leaves the caller's value as it was. Callers must
    // have checked that onlyLines is set, since it is dereferenced above without a test.
    some = ChosenLines{std::get<QVector<QPair<int, int>>>(std::move(chosen)), paragraphs};
    return true;
}

} // namespace inkturn
