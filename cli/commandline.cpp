// SPDX-License-Identifier: MIT
#include "cli/commandline.h"

#include "base/escape.h"
#include "base/log.h"
#include "base/platform.h"
#include "base/qttranslations.h"
#include "base/readfailure.h"
#include "base/resultfile.h"
#include "base/settings.h"
#include "base/textcodec.h"
#include "cli/groupedlog.h"
#include "cli/helptext.h"
#include "cli/inputs.h"
#include "cli/jsonlines.h"
#include "cli/onlylines.h"
#include "cli/recordflow.h"
#include "cli/runstatus.h"
#include "cli/sourcesoption.h"
#include "cli/terminalprogress.h"
#include "client/estimate.h"
#include "client/linecache.h"
#include "client/network.h"
#include "client/rate.h"
#include "client/service.h"
#include "docx/docx.h"
#include "reword/job.h"
#include "reword/levels.h"
#include "reword/overlap.h"
#include "reword/roundsjob.h"
#include "reword/sentencesjob.h"
#include "update/update.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>

namespace inkturn {
namespace {

// Messages for the terminal: a server's or a file name's control characters are shown, not acted
// on. A failure to write them has nowhere to be told.
void tell(const QString &text)
{
    const QByteArray bytes = (escapeControls(text) + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

int usageError(const QString &message)
{
    tell(message + QStringLiteral("\n使用 --help 查看用法。"));
    return UsageError;
}

// Why bytes were refused as text, for the encodings that were tried.
QString notTextMessage(EncodingChoice choice)
{
    switch (choice) {
    case EncodingChoice::Utf8:
        return QStringLiteral("输入不是有效的UTF-8文本");
    case EncodingChoice::Gb18030:
        return QStringLiteral("输入不是有效的GB18030文本");
    case EncodingChoice::Detect:
        break;
    }
    return QStringLiteral("输入不是有效的UTF-8、UTF-16或GB18030文本");
}

// thesis.txt -> thesis.reworded.txt; notes -> notes.reworded; in outputDir when one is given.
QString rewordedName(const QString &path, const QString &outputDir)
{
    const QFileInfo file(path);
    const QString suffix = file.suffix();
    const QString stem = file.completeBaseName();
    const QString name = suffix.isEmpty() || stem.isEmpty()
                             ? file.fileName() + QStringLiteral(".reworded")
                             : stem + QStringLiteral(".reworded.") + suffix;
    // With Windows' own separators there, as its users read a path.
    return QDir::toNativeSeparators(
        (outputDir.isEmpty() ? file.dir() : QDir(outputDir)).filePath(name));
}

// Standard output and standard error show on one terminal or go to one file: what one writes
// continues the other's last line.
bool outputsShareALine()
{
    if (platform::isTerminal(1) && platform::isTerminal(2))
        return true;
    return platform::sameFile(1, 2);
}

// The chains' completion lines point at the window's output box, which the terminal has not.
QString withoutWindowHint(QString line)
{
    const QString hint = QStringLiteral("请查看输出窗口");
    if (line.endsWith(hint))
        line.chop(hint.size());
    return line;
}

// Rounds on the still matching sentences, when asked for.
struct RoundsPlan {
    double target = 5.0;
    int rounds = 3;
};

// What an invocation asks of the texts, beside the level.
struct RunOptions {
    int level = 1;
    bool force = false;
    bool quiet = false;
    bool verbose = false;
    bool terminal = false; // standard error is a terminal: a progress line is drawn
    bool dryRun = false;   // estimate what each text would cost, send nothing
    EncodingChoice encoding = EncodingChoice::Detect;
    QString outputDir; // empty: beside each input
    DocxOptions docx;
    std::optional<RoundsPlan> rounds;
    // --only-lines: these lines' sentences only, and the ranges as typed.
    std::optional<std::vector<LineRange>> onlyLines;
    QString onlyLinesText;
};

// Where the key of the user's own pair comes from: never an argument, which every user of the
// machine can read in the process list.
std::optional<QString> readKeyFile(const QString &path, QString &why)
{
    QFile file(path);
    // As ssh does with keys: read all the same, but say that others can read it too.
    if (platform::othersMayRead(path))
        tell(QStringLiteral("警告：密钥文件 %1 其他用户也能读取，请用 chmod 600 %1 收紧权限")
                 .arg(path));
    if (!file.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("无法读取密钥文件 %1：%2")
                  .arg(path, readFailureReason(path, file.error()));
        return std::nullopt;
    }
    QString key = QString::fromUtf8(file.readAll());
    // The line end that an editor or `echo` adds is not part of the key.
    if (key.endsWith(QLatin1Char('\n')))
        key.chop(key.endsWith(QLatin1String("\r\n")) ? 2 : 1);
    return key;
}

// Runs the texts of one invocation as jobs, side by side, and writes each text's log lines
// together, in input order.
class CommandLine {
public:
    // The result's bytes, and the line that tells how the text ended; nothing: it failed.
    struct Outcome {
        QByteArray bytes;
        QString summary;
    };
    using Finished = std::function<void(std::optional<Outcome>)>;

    CommandLine(const Settings &settings, Service service, RunOptions options, LineCache *cache)
        : settings_(settings), service_(std::move(service)), options_(std::move(options)),
          status_(
              [](const QByteArray &bytes) {
                  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
                  std::fflush(stderr);
              },
              options_.terminal, options_.terminal ? terminalColumns() : 0, options_.level,
              int(level().chain().hops.size())),
          log_([this](const QString &line) { status_.print(line); }, options_.quiet),
          rate_(settings.qps), cache_(cache)
    {
        // A fault of the cache itself during the run (a full disk: no more lines kept, nor the
        // month's use counted) is the run's, not a text's: said once, as it happens, asked or
        // not. Connected before any job is, so the jobs' logs can leave it out.
        if (cache_)
            QObject::connect(cache_, &LineCache::noticed, [this](const QString &line) {
                if (line == LineCache::whereNotice(cache_->path()) || cacheNotices_.contains(line))
                    return;
                cacheNotices_.insert(line);
                status_.print(line);
            });
    }
    CommandLine(const CommandLine &) = delete;
    CommandLine &operator=(const CommandLine &) = delete;

    bool anyFailed() const { return anyFailed_; }
    // A text refused for a line range it does not have: a usage error, as a bad option is.
    bool anyRangeRefused() const { return rangeRefused_; }
    void useSources(SourcesOption *sources) { sources_ = sources; }
    // Jobs started or waiting, or records still to write; the event loop runs until none is left.
    bool running() const { return running_ > 0 || openFlows_ > 0; }
    // The progress line goes before the program's last words.
    void finish() { status_.finish(); }

    // One text of a file or of standard input: the result keeps the text's final line end and is
    // written in `output`, or in the encoding it was read in when none is given.
    void rewordDocument(int group, const QString &name, const QByteArray &bytes,
                        std::optional<TextEncoding> output, const Finished &whenDone)
    {
        const std::optional<DecodedText> decoded = decodeText(bytes, options_.encoding);
        if (!decoded) {
            fail(group, notTextMessage(options_.encoding));
            whenDone(std::nullopt);
            return;
        }
        if (decoded->encoding == TextEncoding::Gb18030 &&
            options_.encoding == EncodingChoice::Detect)
            log_.write(group,
                       // A file's name is set off by a space; 标准输入 is a word of the sentence.
                       (name == QStringLiteral("标准输入") ? name : name + QLatin1Char(' ')) +
                           QStringLiteral("不是UTF-8文本，已按GB18030读入"),
                       LogKind::Progress);
        QString body = decoded->text;
        QString ending;
        if (body.endsWith(QLatin1Char('\n'))) {
            ending = body.endsWith(QLatin1String("\r\n")) ? QStringLiteral("\r\n")
                                                          : QStringLiteral("\n");
            body.chop(ending.size());
        }
        const TextEncoding encoding = output.value_or(decoded->encoding);
        std::optional<ChosenLines> some;
        if (options_.onlyLines && !chooseLines(group, name, linesOfText(body), false, some)) {
            whenDone(std::nullopt);
            return;
        }
        reword(
            group, body,
            [whenDone, ending, encoding](const JobResult &result, const QString &summary,
                                         const std::optional<RoundsFields> &) {
                if (!result.ok()) {
                    whenDone(std::nullopt);
                    return;
                }
                whenDone(Outcome{encodeText(result.text + ending, encoding), summary});
            },
            some);
    }

    // A Word document: its paragraphs' stretches of text run as one text, a line each, and go
    // back where they were taken from.
    void rewordDocx(int group, const QString &name, const QByteArray &bytes,
                    const Finished &whenDone)
    {
        std::variant<DocxDocument, QString> opened = openDocx(bytes, options_.docx);
        if (const QString *refusal = std::get_if<QString>(&opened)) {
            fail(group, *refusal);
            whenDone(std::nullopt);
            return;
        }
        const DocxDocument document = std::get<DocxDocument>(std::move(opened));
        if (document.lines().isEmpty()) {
            fail(group, QStringLiteral("文档中没有要去重的段落文字"));
            whenDone(std::nullopt);
            return;
        }
        std::optional<ChosenLines> some;
        if (options_.onlyLines) {
            std::variant<TextLines, QString> paragraphs = paragraphsOfDocument(document);
            if (const QString *why = std::get_if<QString>(&paragraphs)) {
                fail(group, *why);
                whenDone(std::nullopt);
                return;
            }
            if (!chooseLines(group, name, std::get<TextLines>(paragraphs), true, some)) {
                whenDone(std::nullopt);
                return;
            }
        }
        reword(
            group, document.lines().join(QLatin1Char('\n')),
            [this, group, document, whenDone](const JobResult &result, const QString &summary,
                                              const std::optional<RoundsFields> &) {
                if (!result.ok()) {
                    whenDone(std::nullopt);
                    return;
                }
                const std::variant<QByteArray, QString> written =
                    document.withReworded(result.text.split(QLatin1Char('\n')));
                if (const QString *failure = std::get_if<QString>(&written)) {
                    fail(group, *failure);
                    whenDone(std::nullopt);
                    return;
                }
                for (const QString &notice : document.notices())
                    log_.write(group, notice, LogKind::Failure);
                whenDone(Outcome{std::get<QByteArray>(written), summary});
            },
            some);
    }

    // JSON Lines: one output line per input line, the result or the reason it failed. Each
    // record's text runs as a text of its own; a window of records is in flight at a time and
    // the output lines go to sink in input order as they are done.
    void rewordLines(const QByteArray &bytes, RecordFlow::Sink sink,
                     std::function<void(bool written)> whenDone)
    {
        const auto start = [this](const JsonLine &line, int number, const RecordFlow::Done &done) {
            // A blank line stays as written, so that output lines keep their input's positions.
            if (line.kind == JsonLine::Kind::Blank) {
                done(recordWithError(line, number, QString()) + '\n');
                return;
            }
            const int group = log_.open();
            if (line.kind != JsonLine::Kind::Text) {
                const QString problem = fail(group, jsonLineProblem(line, number));
                log_.close(group);
                done(recordWithError(line, number, problem) + '\n');
                return;
            }
            reword(group, line.text,
                   [this, line, group, number, done](const JobResult &result,
                                                     const QString &summary,
                                                     const std::optional<RoundsFields> &rounds) {
                       QByteArray output;
                       if (result.ok()) {
                           output = recordWithResult(line, result.text, options_.level, rounds);
                           if (sources_)
                               output = sources_->withSourceShare(output, result.text);
                           log_.write(group, QStringLiteral("第%1行　").arg(number) + summary,
                                      LogKind::Progress);
                       } else {
                           output = recordWithError(line, number, result.failure.message);
                           log_.write(group, QStringLiteral("第%1行去重失败").arg(number),
                                      LogKind::Failure);
                       }
                       log_.close(group);
                       done(output + '\n');
                   });
        };
        // Enough to keep the fastest tier busy, few enough that Qt sends each request at once.
        constexpr int recordsInFlight = 32;
        ++openFlows_;
        flows_.push_back(
            std::make_unique<RecordFlow>(bytes, recordsInFlight, start, std::move(sink),
                                         [this, whenDone = std::move(whenDone)](bool written) {
                                             whenDone(written);
                                             --openFlows_;
                                             quitIfIdle();
                                         }));
        flows_.back()->run();
    }

    // --dry-run: what the texts of one input would send, and nothing sent or written.
    void estimate(int group, const QString &name, const QByteArray &bytes, bool jsonLines)
    {
        CostEstimate total;
        QStringList texts; // kept only for the sources' estimate
        const auto add = [&](const QString &text) {
            if (sources_)
                texts << text;
            total += estimateCost(text, hopPairs(level().chain()), service_.endpoint,
                                  settings_.maxChars, cache_);
        };
        if (jsonLines) {
            for (JsonLinesReader reader(bytes); !reader.atEnd();) {
                const JsonLine line = reader.next();
                if (line.kind == JsonLine::Kind::Text)
                    add(line.text);
            }
        } else if (isWordDocument(name, bytes)) {
            const std::variant<DocxDocument, QString> opened = openDocx(bytes, options_.docx);
            if (const QString *refusal = std::get_if<QString>(&opened)) {
                fail(group, *refusal);
                return;
            }
            const DocxDocument &document = std::get<DocxDocument>(opened);
            const QString text = document.lines().join(QLatin1Char('\n'));
            std::optional<ChosenLines> some;
            if (options_.onlyLines) {
                std::variant<TextLines, QString> paragraphs = paragraphsOfDocument(document);
                if (const QString *why = std::get_if<QString>(&paragraphs)) {
                    fail(group, *why);
                    return;
                }
                if (!chooseLines(group, name, std::get<TextLines>(paragraphs), true, some))
                    return;
            }
            add(some ? SentencesJob::linesFor(text, some->stretches) : text);
        } else {
            const std::optional<DecodedText> decoded = decodeText(bytes, options_.encoding);
            if (!decoded) {
                fail(group, notTextMessage(options_.encoding));
                return;
            }
            std::optional<ChosenLines> some;
            if (options_.onlyLines) {
                // The lines a run would count: the final line end closes the last one.
                QString body = decoded->text;
                if (body.endsWith(QLatin1Char('\n')))
                    body.chop(body.endsWith(QLatin1String("\r\n")) ? 2 : 1);
                if (!chooseLines(group, name, linesOfText(body), false, some))
                    return;
            }
            add(some ? SentencesJob::linesFor(decoded->text, some->stretches) : decoded->text);
        }
        // Printed even with --quiet: it is what was asked for. The window's estimate and its
        // breakdown, in one line; an input without text still has its level's steps.
        if (total.hopChars.empty())
            total.hopChars.resize(level().chain().hops.size());
        QStringList parts{estimateSummary(total) +
                              QStringLiteral("，约%1次请求（没有发送）").arg(total.requests),
                          hopCharsTexts(total).join(QStringLiteral("，")), cachedLinesText(total)};
        if (!service_.shared && cache_)
            parts << monthUseText(cache_->monthUsage(service_.appid, QDateTime::currentDateTime()),
                                  settings_.monthlyChars);
        log_.write(group, name + QStringLiteral("：") + parts.join(QStringLiteral("；")),
                   LogKind::Failure);
        if (sources_)
            log_.write(group,
                       sources_->estimateLine(name, texts, hopPairs(level().chain()),
                                              service_.endpoint, settings_.maxChars, cache_),
                       LogKind::Failure);
    }

    void rewordStandardInput(bool jsonLines)
    {
        const int group = log_.open();
        // Known before anything is read or sent: the result would have nowhere to go.
        if (!options_.dryRun && standardOutputClosed()) {
            fail(group, QStringLiteral("标准输出已关闭，结果无处可写，没有发送任何请求"));
            log_.close(group);
            return;
        }
        // A terminal waits for typing: say so, or the program seems to hang.
        if (platform::isTerminal(0) && !options_.quiet)
            status_.print(
                QStringLiteral("请输入要去重的文本，结束后按 %1").arg(platform::endOfInputKeys()));
        const Input input = readStandardInput(maxInputBytes());
        if (!input.bytes) {
            fail(group, input.failure);
            log_.close(group);
            return;
        }
        if (options_.dryRun) {
            estimate(group, QStringLiteral("标准输入"), *input.bytes, jsonLines);
            log_.close(group);
            return;
        }
        if (jsonLines) {
            // The records' lines come before what becomes of the output.
            log_.close(group);
            const auto failure = std::make_shared<std::optional<QString>>();
            const auto write = [this, failure](const QByteArray &lines) {
                // Records on the terminal the progress line is drawn on: it gives way to them.
                if (platform::isTerminal(1))
                    status_.finish();
                *failure = writeStandardOutput(lines);
                return !failure->has_value();
            };
            rewordLines(*input.bytes, write, [this, failure](bool) {
                if (!*failure)
                    return;
                // After the lines of the records started before the output failed.
                const int last = log_.open();
                fail(last, **failure);
                log_.close(last);
            });
            return;
        }
        const auto output = [this](int outputGroup, const QByteArray &result) {
            // Standard input is the run's one text: its end is the progress line's, which is
            // cleared first so that a result on the same terminal starts a line of its own.
            status_.finish();
            if (const std::optional<QString> failure = writeStandardOutput(result)) {
                fail(outputGroup, *failure);
                return false;
            }
            // A result without a final line end would have the summary continue its last line.
            if (!result.endsWith('\n') && !options_.quiet && outputsShareALine())
                tell(QString());
            return true;
        };
        // Standard output is UTF-8 unless the encoding is forced.
        const TextEncoding encoding = options_.encoding == EncodingChoice::Gb18030
                                          ? TextEncoding::Gb18030
                                          : TextEncoding::Utf8;
        rewordDocument(group, QStringLiteral("标准输入"), *input.bytes, encoding,
                       [this, group, output](std::optional<Outcome> result) {
                           if (result && output(group, result->bytes))
                               log_.write(group, result->summary, LogKind::Progress);
                           log_.close(group);
                       });
    }

    void rewordFile(const QString &path, bool jsonLines)
    {
        const int group = log_.open();
        const QString target = rewordedName(path, options_.outputDir);
        if (options_.verbose)
            log_.write(group, QStringLiteral("处理文件：%1").arg(path), LogKind::Progress);
        if (options_.dryRun) {
            const Input input = readInputFile(path, maxInputBytes());
            if (input.bytes)
                estimate(group, path, *input.bytes, jsonLines);
            else
                fail(group, input.failure);
            log_.close(group);
            return;
        }
        // Both known before the first request: no quota is spent on a result that cannot land.
        // Two inputs of one name in one output folder would write one result.
        std::optional<QString> problem = destinationProblem(target, options_.force);
        if (!problem && !options_.force && claimed_.contains(target))
            problem = QStringLiteral("%1 已存在，没有覆盖（加 --force 可以覆盖）").arg(target);
        if (problem) {
            fail(group, *problem);
            log_.close(group);
            return;
        }
        claimed_.insert(target);
        const Input input = readInputFile(path, maxInputBytes());
        if (!input.bytes) {
            fail(group, input.failure);
            log_.close(group);
            return;
        }
        const mode_t permissions = input.permissions;
        const auto saved = [this, group, path, target, permissions](std::optional<Outcome> result) {
            if (save(group, path, target, result ? std::optional(result->bytes) : std::nullopt,
                     permissions))
                log_.write(group, QStringLiteral("%1 → %2　").arg(path, target) + result->summary,
                           LogKind::Progress);
            log_.close(group);
        };
        if (isWordDocument(path, *input.bytes) && !jsonLines) {
            rewordDocx(group, path, *input.bytes, saved);
            return;
        }
        if (!jsonLines) {
            rewordDocument(group, path, *input.bytes, std::nullopt, saved);
            return;
        }
        // The records' lines come between the file's first line and its last. The result is
        // written as the records are done, and put in place once the last one is.
        log_.close(group);
        const auto file = std::make_shared<ResultFile>(target, options_.force, permissions);
        rewordLines(
            *input.bytes, [file](const QByteArray &lines) { return !file->append(lines); },
            [this, target, file](bool) {
                const int last = log_.open();
                std::optional<QString> failure = file->finish();
                if (!failure)
                    failure = file->commit();
                if (failure)
                    fail(last, *failure);
                else
                    log_.write(last, QStringLiteral("结果已写入 %1").arg(target),
                               LogKind::Progress);
                log_.close(last);
            });
    }

private:
    const Level &level() const { return levels().at(std::size_t(options_.level - 1)); }

    bool save(int group, const QString &path, const QString &target,
              const std::optional<QByteArray> &result, mode_t permissions)
    {
        if (!result) {
            fail(group, QStringLiteral("%1 去重失败，没有写出结果").arg(path));
            return false;
        }
        if (const std::optional<QString> failure =
                writeResultFile(target, *result, options_.force, permissions)) {
            fail(group, *failure);
            return false;
        }
        return true;
    }

    // Runs the level on one text as a job; the shared pair's jobs run one after another, so that
    // the pair sends one request at a time. done gets the result and its summary line.
    using Done = std::function<void(const JobResult &, const QString &summary,
                                    const std::optional<RoundsFields> &rounds)>;
    // The stretches of a text that --only-lines chose, and whether its lines are paragraphs.
    struct ChosenLines {
        QVector<QPair<int, int>> stretches;
        bool paragraphs = false;
    };
    // --only-lines on one text's lines; false (told) when a range passes its last line.
    bool chooseLines(int group, const QString &name, const TextLines &lines, bool paragraphs,
                     std::optional<ChosenLines> &some)
    {
        std::variant<QVector<QPair<int, int>>, QString> chosen =
            chosenStretches(*options_.onlyLines, lines, name, paragraphs);
        if (const QString *why = std::get_if<QString>(&chosen)) {
            rangeRefused_ = true;
            fail(group, *why);
            return false;
        }
        some = ChosenLines{std::get<QVector<QPair<int, int>>>(std::move(chosen)), paragraphs};
        return true;
    }

    void reword(int group, const QString &text, const Done &given,
                const std::optional<ChosenLines> &some = std::nullopt)
    {
        // With sources, a result also says how much of it still matches them.
        const Done done = sources_ ? withSources(group, text, given) : given;
        if (text.isEmpty()) {
            JobResult empty;
            empty.failure = {Failure::Input, fail(group, QStringLiteral("翻译内容为空！"))};
            done(empty, QString(), std::nullopt);
            return;
        }
        if (some) {
            rewordSome(group, text, *some, done);
            return;
        }
        if (sources_ && sources_->onlyMatching()) {
            rewordMatching(group, text, done);
            return;
        }
        warnIfOverMonth(estimateCost(text, hopPairs(level().chain()), service_.endpoint,
                                     settings_.maxChars, cache_)
                            .chars);
        if (options_.verbose)
            log_.write(group, QStringLiteral("选择了") + QString::fromUtf8(level().name),
                       LogKind::Progress);
        JobInput input;
        input.service = service_;
        input.limits = {settings_.maxChars, settings_.timeoutMs, settings_.pauseMs, settings_.qps};
        input.chain = &level().chain();
        input.text = text;
        input.pool = &pool_;
        input.rate = &rate_;
        input.cache = cache_;
        auto *job = new RewordJob(std::move(input));
        status_.textAdded();
        // The hops' texts are the window's log; on the command line only when asked for.
        QObject::connect(job, &RewordJob::logged, [this, group](const QString &line, LogKind kind) {
            // Where the cache keeps the user's lines is said once, asked or not; its faults were
            // told as they happened.
            if (cacheNotices_.contains(line))
                return;
            if (options_.verbose || (cache_ && line == LineCache::whereNotice(cache_->path())))
                log_.write(group, withoutWindowHint(line), kind);
        });
        QObject::connect(job, &RewordJob::progressed,
                         [this, job](const Progress &now) { status_.progressed(job, now); });
        QObject::connect(
            job, &RewordJob::finished, [this, job, group, text, done](const JobResult &result) {
                job->deleteLater();
                status_.jobEnded(job);
                status_.textEnded();
                QString summary;
                if (result.ok()) {
                    const Overlap overlap = measureOverlap(text, result.text, settings_.runChars);
                    if (options_.verbose)
                        log_.write(group,
                                   overlapText(overlap) + QStringLiteral("　") +
                                       lengthText(overlap),
                                   LogKind::Progress);
                    if (options_.rounds) {
                        runRounds(group, text, result, overlap, done);
                        return;
                    }
                    summary = summaryOf(result, overlap.percent(), std::nullopt, text);
                } else {
                    anyFailed_ = true;
                    // Without the hops' lines, a failure's lines are one line.
                    if (!options_.verbose)
                        log_.write(group,
                                   QString(result.failure.message)
                                       .replace(QLatin1Char('\n'), QStringLiteral("；")),
                                   LogKind::Failure);
                }
                done(result, summary, std::nullopt);
                jobEnded();
            });
        ++running_;
        if (service_.shared && running_ > 1) {
            waiting_.push_back(job);
            return;
        }
        job->start();
    }

    // The text's summary, with the target: the rounds' when they ran, else INKTURN_TARGET_SHARE;
    // what another round would send when the target is not met.
    QString summaryOf(const JobResult &result, double share, std::optional<double> after,
                      const QString &original, bool changedNothing = false) const
    {
        TextSummary parts;
        parts.sharePercent = share;
        parts.afterRoundsPercent = after;
        parts.targetPercent = options_.rounds ? options_.rounds->target : settings_.targetShare;
        if (after.value_or(share) > *parts.targetPercent)
            parts.roundChars = RoundsJob::estimateRound(original, result.text, settings_.runChars);
        parts.roundsChangedNothing = changedNothing;
        parts.requests = result.requests;
        if (result.charsSent > 0)
            parts.billedChars = result.charsSent;
        if (result.cachedLines > 0)
            parts.cachedLines = result.cachedLines;
        return summaryLine(parts);
    }

    // The level's result goes round the round chains, sentence by sentence where it still
    // matches; the text's job counts as running until the rounds end.
    void runRounds(int group, const QString &original, const JobResult &level,
                   const Overlap &levelOverlap, const Done &done)
    {
        RoundsInput input;
        input.service = service_;
        input.limits = {settings_.maxChars, settings_.timeoutMs, settings_.pauseMs, settings_.qps};
        input.original = original;
        input.result = level.text;
        input.runChars = settings_.runChars;
        input.targetPercent = options_.rounds->target;
        input.maxRounds = options_.rounds->rounds;
        input.pool = &pool_;
        input.rate = &rate_;
        // As the window's rounds: their lines are cached and their characters in the month's use.
        input.cache = cache_;
        auto *job = new RoundsJob(std::move(input));
        QObject::connect(job, &RoundsJob::logged, [this, group](const QString &line, LogKind kind) {
            if (cacheNotices_.contains(line))
                return;
            if (options_.verbose || kind == LogKind::Failure)
                log_.write(group, line, kind);
        });
        QObject::connect(
            job, &RoundsJob::finished,
            [this, job, group, original, level, levelOverlap, done](const RoundsResult &rounds) {
                job->deleteLater();
                // A failed round leaves the last whole round's text, still a result.
                if (!rounds.ok()) {
                    anyFailed_ = true;
                    log_.write(group,
                               QStringLiteral("改写仍相同的句子未完成，保留第%1轮后的结果")
                                   .arg(rounds.rounds),
                               LogKind::Failure);
                }
                if (options_.verbose)
                    log_.write(group,
                               QStringLiteral("%1轮后：").arg(rounds.rounds) +
                                   overlapText(rounds.after) + QStringLiteral("　") +
                                   lengthText(rounds.after),
                               LogKind::Progress);
                JobResult result = level;
                result.text = rounds.text;
                result.requests += rounds.requests;
                result.charsSent += rounds.charsSent;
                result.cachedLines += rounds.cachedLines;
                // A round that ended whole with the text as it was found nothing to improve.
                const bool changedNothing = rounds.ok() && rounds.text == level.text;
                done(result,
                     summaryOf(result, levelOverlap.percent(), rounds.after.percent(), original,
                               changedNothing),
                     RoundsFields{rounds.after.percent(), rounds.rounds});
                jobEnded();
            });
        job->start();
    }

    // The user's own pair only: the shared pair's month is everyone's, not this computer's.
    void warnIfOverMonth(qint64 estimate)
    {
        if (warned_ || service_.shared || !cache_)
            return;
        monthPlanned_ += estimate;
        const qint64 used = cache_->monthUsage(service_.appid, QDateTime::currentDateTime());
        if (used + monthPlanned_ <= settings_.monthlyChars)
            return;
        warned_ = true;
        tell(QStringLiteral("警告：本机本月已用%1字符，这次预计约%2字符，将超过每月免费的%3字符，"
                            "超出部分会按量计费；仍继续运行。")
                 .arg(used)
                 .arg(monthPlanned_)
                 .arg(settings_.monthlyChars));
    }

    void jobEnded()
    {
        --running_;
        if (!waiting_.empty()) {
            RewordJob *next = waiting_.front();
            waiting_.pop_front();
            next->start();
        } else if (!waitingSentences_.empty()) {
            SentencesJob *next = waitingSentences_.front();
            waitingSentences_.pop_front();
            next->start();
        }
        quitIfIdle();
    }

    void quitIfIdle()
    {
        if (!running())
            QCoreApplication::quit();
    }

    QString fail(int group, const QString &message)
    {
        anyFailed_ = true;
        log_.write(group, message, LogKind::Failure);
        return message;
    }

    Done withSources(int group, const QString &text, const Done &done)
    {
        return [this, group, text, done](const JobResult &result, const QString &summary,
                                         const std::optional<RoundsFields> &rounds) {
            if (result.ok()) {
                log_.write(group, sources_->changeLine(text, result.text), LogKind::Progress);
                sources_->keepForReport(text, result.text);
            }
            done(result, summary, rounds);
        };
    }

    SentencesInput sentencesInput(const QString &text)
    {
        SentencesInput input;
        input.service = service_;
        input.limits = {settings_.maxChars, settings_.timeoutMs, settings_.pauseMs, settings_.qps};
        input.chain = &level().chain();
        input.text = text;
        input.pool = &pool_;
        input.rate = &rate_;
        input.cache = cache_;
        return input;
    }

    // --only-matching: only the sentences holding a passage of a source are sent.
    void rewordMatching(int group, const QString &text, const Done &done)
    {
        SentencesInput input = sentencesInput(text);
        // Without --target or --rounds every matching sentence goes round once, whatever the share.
        input.targetPercent = options_.rounds ? options_.rounds->target : -1;
        input.maxRounds = options_.rounds ? options_.rounds->rounds : 0;
        runSentences(group, sources_->matchingJob(std::move(input)), done,
                     &SourcesOption::matchingSummary);
    }

    // --only-lines: only the sentences of the chosen lines are sent, once.
    void rewordSome(int group, const QString &text, const ChosenLines &some, const Done &done)
    {
        SentencesInput input = sentencesInput(text);
        input.ranges = some.stretches;
        const QString ranges = options_.onlyLinesText;
        const bool paragraphs = some.paragraphs;
        runSentences(group, new SentencesJob(std::move(input)), done,
                     [ranges, paragraphs](const SentencesResult &sent) {
                         return onlyLinesSummary(sent, ranges, paragraphs);
                     });
    }

    void runSentences(int group, SentencesJob *job, const Done &done,
                      const std::function<QString(const SentencesResult &)> &summary)
    {
        status_.textAdded();
        QObject::connect(
            job, &SentencesJob::logged, [this, group](const QString &line, LogKind kind) {
                if (options_.verbose || (cache_ && line == LineCache::whereNotice(cache_->path())))
                    log_.write(group, withoutWindowHint(line), kind);
            });
        QObject::connect(job, &SentencesJob::progressed,
                         [this, job](const Progress &now) { status_.progressed(job, now); });
        QObject::connect(job, &SentencesJob::finished,
                         [this, job, group, done, summary](const SentencesResult &sent) {
                             job->deleteLater();
                             status_.jobEnded(job);
                             status_.textEnded();
                             if (!sent.ok())
                                 fail(group, QString(sent.failure.message)
                                                 .replace(QLatin1Char('\n'), QStringLiteral("；")));
                             done(SourcesOption::asJobResult(sent),
                                  sent.ok() ? summary(sent) : QString(), std::nullopt);
                             jobEnded();
                         });
        ++running_;
        if (service_.shared && running_ > 1) {
            waitingSentences_.push_back(job);
            return;
        }
        job->start();
    }

    const Settings &settings_;
    const Service service_;
    const RunOptions options_;
    RunStatus status_;
    GroupedLog log_;
    // Shared by the texts run side by side: one app ID, so one rate.
    NetworkPool pool_;
    RateLimiter rate_;
    int running_ = 0;
    int openFlows_ = 0; // JSON Lines inputs whose records are not all written
    std::vector<std::unique_ptr<RecordFlow>> flows_;
    std::deque<RewordJob *> waiting_; // the shared pair's jobs not started yet
    std::deque<SentencesJob *> waitingSentences_;
    SourcesOption *sources_ = nullptr; // null: no --sources
    QSet<QString> claimed_;            // results this run will write
    QSet<QString> cacheNotices_;       // the cache's faults told so far
    bool anyFailed_ = false;
    bool rangeRefused_ = false;
    LineCache *const cache_;  // null: none at all
    qint64 monthPlanned_ = 0; // the estimates of the texts started so far
    bool warned_ = false;
};

// The names of the refused options as they were typed: "--lvl", not "lvl".
QString typedOptions(const QStringList &arguments, const QStringList &unknown)
{
    QStringList typed;
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("--"))
            break;
        if (argument.startsWith(QLatin1String("--"))) {
            const QString name = argument.mid(2).section(QLatin1Char('='), 0, 0);
            if (unknown.contains(name))
                typed << QStringLiteral("--") + name;
        } else if (argument.startsWith(QLatin1Char('-'))) {
            // Short options may be run together (-qv): each refused one on its own.
            for (const QChar letter : argument.mid(1).section(QLatin1Char('='), 0, 0))
                if (unknown.contains(QString(letter)))
                    typed << QStringLiteral("-") + letter;
        }
    }
    typed.removeDuplicates();
    return typed.isEmpty() ? unknown.join(QLatin1Char(' ')) : typed.join(QLatin1Char(' '));
}

// The names --encoding takes: GB18030 holds GBK and GB2312, so their names read it too.
std::optional<EncodingChoice> encodingOptionValue(const QString &name)
{
    const QString key = name.toLower();
    if (key == QLatin1String("gbk") || key == QLatin1String("gb2312") ||
        key == QLatin1String("cp936"))
        return EncodingChoice::Gb18030;
    return encodingChoiceFromName(name);
}

} // namespace

int runCommandLine(int &argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("inkturn"));
    QCoreApplication::setApplicationVersion(programVersion());
    // The parser's own messages (a missing value, an unknown option) in Chinese too.
    installQtTranslations(app);

    // The options are those of the help's table; the help is our own, in Chinese throughout.
    QCommandLineParser parser;
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption versionOption(
        QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption levelOption(QStringLiteral("level"), QString(),
                                         QStringLiteral("1|2|3"));
    const QCommandLineOption jsonlOption(QStringLiteral("jsonl"));
    const QCommandLineOption outputDirOption({QStringLiteral("o"), QStringLiteral("output-dir")},
                                             QString(), QStringLiteral("DIR"));
    const QCommandLineOption forceOption(QStringLiteral("force"));
    const QCommandLineOption encodingOption(QStringLiteral("encoding"), QString(),
                                            QStringLiteral("NAME"));
    const QCommandLineOption roundsOption(QStringLiteral("rounds"), QString(), QStringLiteral("N"));
    const QCommandLineOption targetOption(QStringLiteral("target"), QString(),
                                          QStringLiteral("PERCENT"));
    const QCommandLineOption noCacheOption(QStringLiteral("no-cache"));
    const QCommandLineOption dryRunOption(QStringLiteral("dry-run"));
    const QCommandLineOption verboseOption(QStringLiteral("verbose"));
    const QCommandLineOption quietOption(QStringLiteral("quiet"));
    const QCommandLineOption secretOption(QStringLiteral("secret-file"), QString(),
                                          QStringLiteral("FILE"));
    const QCommandLineOption onlyLinesOption(QStringLiteral("only-lines"), QString(),
                                             QStringLiteral("RANGES"));
    parser.addOptions({helpOption, versionOption, levelOption, jsonlOption, outputDirOption,
                       forceOption, encodingOption, roundsOption, targetOption, noCacheOption,
                       dryRunOption, verboseOption, quietOption, secretOption, onlyLinesOption});
    SourcesOption sources;
    parser.addOptions(sources.options());

    if (!parser.parse(QCoreApplication::arguments())) {
        const QStringList unknown = parser.unknownOptionNames();
        if (const std::optional<QString> fileName =
                optionLikeFileName(QCoreApplication::arguments().mid(1));
            fileName && !unknown.isEmpty())
            return usageError(*fileName);
        return usageError(
            unknown.isEmpty()
                ? QStringLiteral("命令行参数有误：%1").arg(parser.errorText())
                : QStringLiteral("不认识的选项：%1")
                      .arg(typedOptions(QCoreApplication::arguments().mid(1), unknown)));
    }
    if (parser.isSet(helpOption)) {
        const std::optional<QString> failure = writeStandardOutput(helpText().toUtf8());
        if (failure)
            tell(*failure);
        return failure ? SomeTextFailed : AllDone;
    }
    if (parser.isSet(versionOption)) {
        const std::optional<QString> failure =
            writeStandardOutput(QStringLiteral("inkturn %1\n").arg(programVersion()).toUtf8());
        if (failure)
            tell(*failure);
        return failure ? SomeTextFailed : AllDone;
    }
    const QString levelText = parser.value(levelOption);
    if (levelText != QLatin1String("1") && levelText != QLatin1String("2") &&
        levelText != QLatin1String("3"))
        return usageError(QStringLiteral("请用 --level 1、2 或 3 选择去重等级。"));

    RunOptions options;
    options.level = levelText.toInt();
    options.force = parser.isSet(forceOption);
    options.quiet = parser.isSet(quietOption);
    options.verbose = parser.isSet(verboseOption) && !options.quiet;
    options.terminal = standardErrorIsTerminal();
    options.dryRun = parser.isSet(dryRunOption);
    if (const std::optional<QString> problem =
            sources.read(parser, parser.isSet(jsonlOption), parser.positionalArguments()))
        return usageError(*problem);
    if (parser.isSet(encodingOption)) {
        const std::optional<EncodingChoice> choice =
            encodingOptionValue(parser.value(encodingOption));
        if (!choice)
            return usageError(QStringLiteral("不认识的编码：%1（可用 utf-8 或 gb18030，"
                                             "gbk、gb2312、cp936 按 gb18030 读写）")
                                  .arg(parser.value(encodingOption)));
        options.encoding = *choice;
    }
    const QString keepReferences = qEnvironmentVariable("INKTURN_DOCX_KEEP_REFERENCES", "1");
    if (keepReferences != QLatin1String("0") && keepReferences != QLatin1String("1"))
        return usageError(QStringLiteral("INKTURN_DOCX_KEEP_REFERENCES 只能是 0 或 1。"));
    options.docx.keepReferenceList = keepReferences == QLatin1String("1");

    const Settings settings = Settings::fromEnvironment();
    // Rounds run only when asked for by either option.
    if (parser.isSet(targetOption) || parser.isSet(roundsOption)) {
        RoundsPlan plan{settings.targetShare, settings.rounds};
        bool ok = true;
        if (parser.isSet(targetOption))
            plan.target = parser.value(targetOption).toDouble(&ok);
        if (!ok || plan.target < 0 || plan.target > 100)
            return usageError(QStringLiteral("请用 --target 给出0到100之间的百分数。"));
        if (parser.isSet(roundsOption))
            plan.rounds = parser.value(roundsOption).toInt(&ok, 10);
        if (!ok || plan.rounds < 0)
            return usageError(QStringLiteral("请用 --rounds 给出不小于0的整数。"));
        options.rounds = plan;
    }
    if (parser.isSet(onlyLinesOption)) {
        if (parser.isSet(jsonlOption))
            return usageError(QStringLiteral("--only-lines 不能与 --jsonl 同用：每条记录各自去重，"
                                             "只把要改写的句子写进记录即可。"));
        if (sources.onlyMatching())
            return usageError(QStringLiteral("--only-lines 和 --only-matching 只能选一个。"));
        if (options.rounds)
            return usageError(QStringLiteral(
                "--only-lines 只把选中的句子改写一遍，不能与 --rounds、--target 同用。"));
        std::variant<std::vector<LineRange>, QString> ranges =
            parseLineRanges(parser.value(onlyLinesOption));
        if (const QString *why = std::get_if<QString>(&ranges))
            return usageError(*why);
        options.onlyLines = std::get<std::vector<LineRange>>(std::move(ranges));
        options.onlyLinesText = parser.value(onlyLinesOption).remove(QLatin1Char(' '));
    }
    Service service{settings.defaultAppid, settings.defaultSecret, settings.baseUrl, false};
    const QString ownAppid = qEnvironmentVariable("INKTURN_USER_APPID");
    std::optional<QString> ownKey;
    if (parser.isSet(secretOption)) {
        QString why;
        if (!(ownKey = readKeyFile(parser.value(secretOption), why)))
            return usageError(why);
    } else {
        ownKey = userSecretSetting();
    }
    if (ownAppid.isEmpty() != (!ownKey || ownKey->isEmpty()))
        return usageError(QStringLiteral("自己的appid和密钥要一起提供：INKTURN_USER_APPID，"
                                         "以及 --secret-file 或 INKTURN_USER_SECRET。"));
    if (!ownAppid.isEmpty()) {
        service.appid = ownAppid;
        service.key = *ownKey;
    }
    if (service.appid.isEmpty() || service.key.isEmpty())
        return usageError(QStringLiteral(
            "这个版本没有内置的appid，没有发送任何请求。百度翻译开放平台（fanyi-api.baidu.com）"
            "可以免费申请appid和密钥；申请后请设置环境变量 INKTURN_USER_APPID，"
            "并把密钥放在 --secret-file 指定的文件里或环境变量 INKTURN_USER_SECRET 中。"));
    service.shared = service.appid == settings.defaultAppid;

    if (settings.versionGateEnabled()) {
        EarlyFetch versionFile = requestVersionFile(settings.updateUrl);
        const Judgement judgement = judge(versionFile.answer());
        for (const Judgement::Message &message : judgement.messages)
            if (message.kind == LogKind::Failure || (!options.quiet && options.verbose))
                tell(message.text);
        if (judgement.verdict != Verdict::UpToDate)
            return GateClosed;
    }

    // Made before the first request: a folder that cannot be made costs no quota.
    const QStringList files = parser.positionalArguments();
    if (parser.isSet(outputDirOption)) {
        options.outputDir = parser.value(outputDirOption);
        if (!files.isEmpty() && !options.dryRun && !QDir().mkpath(options.outputDir)) {
            tell(QStringLiteral("无法创建输出目录 %1，没有发送任何请求").arg(options.outputDir));
            return SomeTextFailed;
        }
    }

    // One cache for the run. Switched off it keeps no text but still counts the month's use.
    LineCacheOptions cacheOptions;
    cacheOptions.path = settings.cachePath;
    cacheOptions.maxBytes = qint64(settings.cacheMegabytes) * 1024 * 1024;
    cacheOptions.keepLines = settings.cacheOn && !parser.isSet(noCacheOption);
    cacheOptions.readOnly = options.dryRun; // it writes nothing, the cache's file included
    LineCache cache(cacheOptions);
    {
        // A fault found at opening is said here; later ones as they happen.
        const QMetaObject::Connection told =
            QObject::connect(&cache, &LineCache::noticed, [](const QString &line) { tell(line); });
        cache.open();
        QObject::disconnect(told);
    }
    // Read once, before the first request; their indexes are kept beside the line cache.
    if (sources.given() &&
        !sources.load(
            settings.runChars,
            cacheOptions.keepLines
                ? QFileInfo(cache.path()).absoluteDir().filePath(QStringLiteral("sources"))
                : QString(),
            tell))
        return SomeTextFailed;
    const bool jsonLines = parser.isSet(jsonlOption);
    CommandLine command(settings, service, std::move(options), &cache);
    if (sources.given())
        command.useSources(&sources);
    if (files.isEmpty())
        command.rewordStandardInput(jsonLines);
    for (const QString &path : files)
        command.rewordFile(path, jsonLines);
    if (command.running())
        QCoreApplication::exec();
    command.finish();
    if (sources.given())
        if (const std::optional<QString> failure = sources.writeReport()) {
            tell(*failure);
            return SomeTextFailed;
        }
    if (command.anyRangeRefused())
        return UsageError;
    return command.anyFailed() ? SomeTextFailed : AllDone;
}

} // namespace inkturn
