// SPDX-License-Identifier: MIT
#include "cli/sourcesoption.h"

#include "base/settings.h"
#include "cli/terminalprogress.h"
#include "client/estimate.h"
#include "engine/engine.h"
#include "reword/sentencesjob.h"
#include "sources/report.h"
#include "sources/sourcefile.h"

#include <QFileInfo>
#include <QSaveFile>

namespace inkturn {

SourcesOption::SourcesOption(SourcesChoice choice)
    : paths_(std::move(choice.paths)), onlyMatching_(choice.onlyMatching),
      reportPath_(std::move(choice.reportPath)), title_(std::move(choice.title))
{
}

bool SourcesOption::load(const Settings &settings, const QString &cacheFolder,
                         const std::function<void(QString)> &tell, const Reading &reading)
{
    set_.emplace(settings.runChars, cacheFolder, settings.sourceLimits);
    QStringList files;
    for (const QString &path : paths_) {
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
            reading(name, 0, 0);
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
    input.measure = [this](const QString &text) {
        const SourceMeasure measure = set_->measure(text);
        Matches found;
        found.percent = measure.percent();
        for (const SourcePassage &passage : measure.passages)
            found.ranges.append({passage.start, passage.length});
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

QString SourcesOption::matchingSummary(const SentencesResult &sent)
{
    return sentencesSummary(sent, QStringLiteral("与文献相同"));
}

QString SourcesOption::changeLine(const QString &before, const QString &after) const
{
    const SourceMeasure was = set_->measure(before);
    const SourceMeasure now = set_->measure(after);
    return QStringLiteral("与对照文献相同：%1 → %2（来自%3篇）")
        .arg(percentText(was.percent()), percentText(now.percent()))
        .arg(was.sourcesMatched());
}

QByteArray SourcesOption::withSourceShare(const QByteArray &record, const QString &result) const
{
    // Our records are objects written by us: the field goes before the closing brace.
    const int close = record.lastIndexOf('}');
    if (close < 0)
        return record;
    const QByteArray field =
        ",\"source_share\":" + QByteArray::number(set_->measure(result).percent(), 'f', 1);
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
        QVector<QPair<int, int>> ranges;
        for (const SourcePassage &passage : measure.passages)
            ranges.append({passage.start, passage.length});
        const QString lines = SentencesJob::linesFor(text, ranges);
        if (!lines.isEmpty()) {
            sentences += int(lines.count(QLatin1Char('\n'))) + 1;
            only += engine.estimate(lines, chain).chars;
        }
        if (texts.size() == 1)
            keepForReport(text, QString());
    }
    const double percent = counted > 0 ? 100.0 * matched / counted : 0.0;
    return QStringLiteral("%1：与对照文献相同%2；改写全文预计计费约%3字符，只改写与文献相同的%4句"
                          "预计计费约%5字符（没有发送）")
        .arg(name, percentText(percent))
        .arg(all)
        .arg(sentences)
        .arg(only);
}

void SourcesOption::keepForReport(const QString &text, const QString &result)
{
    text_ = text;
    result_ = result;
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
    if (!result_.isNull())
        input.measuredAfter = set_->measure(result_);
    input.runChars = set_->runChars();
    for (int i = 0; i < set_->size(); ++i)
        input.sourceNames << set_->info(i).name;
    QSaveFile file(reportPath_);
    const QByteArray html = comparisonReport(input).toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(html) != html.size() || !file.commit())
        return QStringLiteral("无法写出比对报告 %1：%2").arg(reportPath_, file.errorString());
    return std::nullopt;
}

} // namespace inkturn
