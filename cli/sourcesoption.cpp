// SPDX-License-Identifier: MIT
#include "cli/sourcesoption.h"

#include "base/platform.h"
#include "base/resultfile.h"
#include "base/settings.h"
#include "cli/terminalprogress.h"
#include "client/estimate.h"
#include "engine/engine.h"
#include "engine/words.h"
#include "reword/sentencesjob.h"
#include "sources/report.h"
#include "sources/sourcefile.h"

#include <QFileInfo>
#include <QSaveFile>

#include <unistd.h>

namespace inkturn {

// Measures texts against a set of source files and turns the measures into job input, summary
// lines and an HTML report. load comes first, since it creates the set the other measuring methods
// read without a check. checkReport then records the report's permissions, the force flag and the
// files it must not replace, keepForReport stores a text with its result, and writeReport measures
// that pair again and writes it. One pair is held at a time, so a later one takes its place in the
// report.
SourcesOption::SourcesOption(SourcesChoice choice)
    : paths_(std::move(choice.paths)), onlyMatching_(choice.onlyMatching),
      reportPath_(std::move(choice.reportPath)), title_(std::move(choice.title))
{
}

bool SourcesOption::load(const Settings &settings, const QString &cacheFolder,
                         const std::function<void(QString)> &tell, const Reading &reading)
{
    // Replaces the set of an earlier load. The set exists from here on even when the load fails,
    // but is then empty or partly filled.
    set_.emplace(settings.runChars, cacheFolder, settings.sourceLimits);
    QStringList files;
    for (const QString &path : paths_) {
        // All paths are resolved before the first file is read, so a wrong last path ends the load
        // without the time spent on reading the others.
        const std::variant<QStringList, QString> found = sourceFiles(path);
        if (const QString *why = std::get_if<QString>(&found)) {
            tell(*why + QStringLiteral("，没有发送任何请求"));
            return false;
        }
        files << std::get<QStringList>(found);
    }
    for (const QString &file : files) {
        const QString name = QFileInfo(file).fileName();
        ReadWatch watch;
        if (reading) {
            // Page 0 of 0 names the source before its first page is reported; progressLine leaves
            // the page out while the page count is 0.
            reading(name, 0, 0);
            // Holds references to name and reading, so it must not be called after this turn of
            // the loop.
            watch.pageRead = [&](int page, int pages) { reading(name, page, pages); };
        }
        // A source that cannot be read is said and left out; the others still count.
        const SourceSet::Added added = set_->add(file, watch);
        if (!added.message.isEmpty())
            tell(added.message);
        if (!added.cut.isEmpty())
            tell(added.cut);
    }
    if (set_->size() == 0) {
        tell(QStringLiteral("没有可用的对照文献，没有发送任何请求"));
        return false;
    }
    return true;
}

SentencesInput SourcesOption::matchingInput(SentencesInput input) const
{
    // The callback keeps a pointer to this object: the option must outlive each copy of the input,
    // and so the job that measures with it.
    input.measure = [this](const QString &text) {
        const SourceMeasure measure = set_->measure(text);
        Matches found;
        found.percent = measure.percent();
        found.runs = measure.runs;
        return found;
    };
    return input;
}

JobResult SourcesOption::asJobResult(const SentencesResult &sent)
{
    JobResult result;
    result.text = sent.text;
    result.failure = sent.failure;
    result.requests = sent.requests;
    result.charsSent = sent.charsSent;
    result.cachedLines = sent.cachedLines;
    return result;
}

QString SourcesOption::matchingSummary(const SentencesResult &sent, bool roundsAsked)
{
    QString summary = sentencesSummary(sent, QStringLiteral("与文献相同"));
    if (!roundsAsked || sent.passes == 0)
        return summary;
    // The level's pass is the first; a round follows it only while the share is above the target,
    // which the target line after this one names.
    const int rounds = sent.passes - 1;
    // 3 passes are the level's and 2 rounds. No pass at all was answered above, as the count would
    // be -1 here.
    return summary + (rounds > 0 ? QStringLiteral("，其后改写了%1轮").arg(rounds)
                                 : QStringLiteral("，没有再改写"));
}

QString SourcesOption::targetLine(const SentencesResult &sent, const RoundsPlan &plan) const
{
    const double share = set_->measure(sent.text).percent();
    QString line = QStringLiteral("；与文献相同 %1，").arg(percentText(share)) +
                   targetText(share, plan.target);
    // A share equal to the target meets it; only a larger one gets advice.
    if (share <= plan.target)
        return line;
    // Passes stop before their number only when one changed nothing: more would not help.
    const bool stoppedEarly = sent.passes - 1 < plan.rounds;
    // With 3 rounds allowed, 2 passes mean that 1 round ran and the passes stopped early, so
    // manual work is advised; 4 passes used all 3 rounds, so a larger number is.
    return line + QStringLiteral("；下一步：") +
           (stoppedEarly ? nothingImprovedText() + QStringLiteral("，请手动修改仍与文献相同的句子")
                         : QStringLiteral("加大 --rounds 再改写仍与文献相同的句子，或手动修改"));
}

QString SourcesOption::changeLine(const QString &before, const QString &after) const
{
    const SourceMeasure was = set_->measure(before);
    const SourceMeasure now = set_->measure(after);
    // The count of sources is that of the text before, so it does not fall when the result matches
    // fewer of them.
    return QStringLiteral("与对照文献相同：%1 → %2（来自%3篇）")
        .arg(percentText(was.percent()), percentText(now.percent()))
        .arg(was.sourcesMatched());
}

QByteArray SourcesOption::withSourceShare(const QByteArray &record, const QString &result) const
{
    // Our records are objects written by us: the field goes before the closing brace.
    const int close = record.lastIndexOf('}');
    // A record without a closing brace is passed on as it came.
    if (close < 0)
        return record;
    const QByteArray field =
        ",\"source_share\":" + QByteArray::number(set_->measure(result).percent(), 'f', 1);
    // What follows the brace is kept, a line's end included: {"a":1} becomes
    // {"a":1,"source_share":3.1}. The field's leading comma relies on the record having a field
    // already.
    return record.left(close) + field + record.mid(close);
}

QString SourcesOption::estimateLine(const QString &name, const QStringList &texts,
                                    const Chain &chain, Engine &engine)
{
    qint64 all = 0, only = 0;
    int matched = 0, counted = 0, sentences = 0;
    for (const QString &text : texts) {
        const SourceMeasure measure = set_->measure(text);
        matched += measure.matchedChars;
        counted += measure.textChars;
        all += engine.estimate(text, chain).chars;
        const QString lines = SentencesJob::linesFor(text, sentencesOfRuns(text, measure.runs),
                                                     engine.keepsReferences());
        if (!lines.isEmpty()) {
            // Lines are parted by newlines, so 2 newlines are 3 sentences; the empty case is kept
            // out above, as it would count as 1.
            sentences += int(lines.count(QLatin1Char('\n'))) + 1;
            only += engine.estimate(lines, chain).chars;
        }
        // The report holds one text, so an input of several keeps none here. The null result marks
        // the text as not reworded.
        if (texts.size() == 1)
            keepForReport(text, QString());
    }
    // Texts weigh by their length: 10 of 100 and 90 of 300 characters matched give 25%, not the
    // 20% that is the mean of their shares. With nothing counted the share is 0 rather than a
    // division by zero.
    const double percent = counted > 0 ? 100.0 * matched / counted : 0.0;
    return QStringLiteral("%1：与对照文献相同%2；改写全文预计计费约%3字符，只改写与文献相同的%4句"
                          "预计计费约%5字符（没有发送）")
        .arg(name, percentText(percent))
        .arg(all)
        .arg(sentences)
        .arg(only);
}

std::optional<QString> SourcesOption::checkReport(const QString &input, const QString &result,
                                                  bool force)
{
    if (reportPath_.isEmpty())
        return std::nullopt;
    // Remembered for writeReport, which must replace an existing file on the same terms as were
    // checked here.
    force_ = force;
    // Emptied first, so that a second check does not hold on to the files of an earlier one.
    notReport_.clear();
    if (!input.isEmpty())
        notReport_.append({input, QStringLiteral("要去重的文件 ") + input});
#ifdef Q_OS_UNIX
    else // standard input read from a file with <
        notReport_.append({QStringLiteral("/dev/stdin"), QStringLiteral("标准输入读取的文件")});
#endif
    if (!result.isEmpty())
        notReport_.append({result, QStringLiteral("去重结果 ") + result});
    for (int i = 0; i < set_->size(); ++i)
        notReport_.append({set_->info(i).path, QStringLiteral("对照文献 ") + set_->info(i).path});
    // The report shows the text: it is no more open to others than the text's file.
    platform::FileStatus status;
    const int failure = input.isEmpty() ? platform::statusOf(STDIN_FILENO, status)
                                        : platform::statusOf(input, status);
    // The input's own mode is taken over only from a regular file. A pipe, or a status that could
    // not be read, gives 0666.
    reportPermissions_ = failure == 0 && status.regular ? mode_t(status.mode) : 0666;
    // Comes before the general check and takes no account of force: even with it, the input, the
    // result and the sources are not replaced.
    if (std::optional<QString> problem = replacesOwnFile())
        return problem;
    return destinationProblem(reportPath_, force);
}

std::optional<QString> SourcesOption::replacesOwnFile() const
{
    // The first match is the one told, in the order input, result, sources.
    for (const auto &[file, what] : notReport_)
        if (!fileAt(reportPath_, {file}).isEmpty())
            return QStringLiteral("比对报告 %1 会替换%2（请换一个文件名）").arg(reportPath_, what);
    return std::nullopt;
}

void SourcesOption::keepForReport(const QString &text, const QString &result,
                                  const QVector<QPair<QString, QString>> &kept)
{
    keptSentences_ = kept;
    text_ = text;
    result_ = result;
    // A flag of its own, because the result may be null for a text that was kept.
    kept_ = true;
}

std::optional<QString> SourcesOption::writeReport() const
{
    if (reportPath_.isEmpty())
        return std::nullopt;
    if (!kept_)
        return QStringLiteral("文本没有完成，没有写出比对报告 %1").arg(reportPath_);
    ReportInput input;
    input.title = title_;
    input.before = text_;
    input.after = result_;
    input.measuredBefore = set_->measure(text_);
    // Null, not empty, is the test: an empty result is still a result and is measured.
    if (!result_.isNull())
        input.measuredAfter = set_->measure(result_);
    input.runChars = set_->runChars();
    input.kept = keptSentences_;
    for (int i = 0; i < set_->size(); ++i)
        input.sourceNames << set_->info(i).name;
    // Again at the write: the result was put in place meanwhile, and a name may have changed.
    if (const std::optional<QString> problem = replacesOwnFile())
        return *problem + QStringLiteral("，没有写出报告");
    return writeResultFile(reportPath_, comparisonReport(input).toUtf8(), force_,
                           reportPermissions_);
}

} // namespace inkturn
