// SPDX-License-Identifier: MIT
#include "cli/commandline.h"

#include "base/escape.h"
#include "base/log.h"
#include "base/settings.h"
#include "cli/groupedlog.h"
#include "cli/inputs.h"
#include "cli/jsonlines.h"
#include "cli/resultfile.h"
#include "cli/terminalprogress.h"
#include "client/estimate.h"
#include "client/linecache.h"
#include "client/network.h"
#include "client/rate.h"
#include "client/service.h"
#include "reword/job.h"
#include "reword/levels.h"
#include "reword/overlap.h"
#include "update/update.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <sys/stat.h>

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

// Strict UTF-8: a file in another encoding is refused rather than sent garbled.
std::optional<QString> decodeUtf8(const QByteArray &bytes)
{
    QTextCodec::ConverterState state;
    const QString text =
        QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars != 0 || state.remainingChars != 0)
        return std::nullopt;
    return text;
}

// thesis.txt -> thesis.reworded.txt; notes -> notes.reworded
QString rewordedName(const QString &path)
{
    const QFileInfo file(path);
    const QString suffix = file.suffix();
    const QString stem = file.completeBaseName();
    const QString name = suffix.isEmpty() || stem.isEmpty()
                             ? file.fileName() + QStringLiteral(".reworded")
                             : stem + QStringLiteral(".reworded.") + suffix;
    return file.dir().filePath(name);
}

// Where the key of the user's own pair comes from: never an argument, which every user of the
// machine can read in the process list.
std::optional<QString> readKeyFile(const QString &path, QString &why)
{
    QFile file(path);
    struct stat status {};
    // As ssh does with keys: read all the same, but say that others can read it too.
    if (::stat(QFile::encodeName(path).constData(), &status) == 0 && (status.st_mode & 077) != 0)
        tell(QStringLiteral("警告：密钥文件 %1 其他用户也能读取，请用 chmod 600 %1 收紧权限")
                 .arg(path));
    if (!file.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("无法读取密钥文件 %1：%2").arg(path, file.errorString());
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
    using Done = std::function<void(const JobResult &)>;

    CommandLine(const Settings &settings, Service service, int level, bool force, bool quiet,
                LineCache *cache, bool dryRun)
        : settings_(settings), service_(std::move(service)), level_(level), force_(force),
          log_(&tell, quiet), rate_(settings.qps), cache_(cache), dryRun_(dryRun)
    {
    }
    CommandLine(const CommandLine &) = delete;
    CommandLine &operator=(const CommandLine &) = delete;

    bool anyFailed() const { return anyFailed_; }
    // Jobs started or waiting; the event loop runs until none is left.
    bool running() const { return running_ > 0; }

    // One text of a file or of standard input: the result keeps the text's final line end.
    void rewordDocument(int group, const QByteArray &bytes,
                        std::function<void(std::optional<QByteArray>)> whenDone)
    {
        const std::optional<QString> text = decodeUtf8(bytes);
        if (!text) {
            fail(group, QStringLiteral("输入不是有效的UTF-8文本"));
            whenDone(std::nullopt);
            return;
        }
        QString body = *text;
        QString ending;
        if (body.endsWith(QLatin1Char('\n'))) {
            ending = body.endsWith(QLatin1String("\r\n")) ? QStringLiteral("\r\n")
                                                          : QStringLiteral("\n");
            body.chop(ending.size());
        }
        reword(group, body, [whenDone, ending](const JobResult &result) {
            whenDone(result.ok() ? std::optional<QByteArray>((result.text + ending).toUtf8())
                                 : std::nullopt);
        });
    }

    // JSON Lines: one output line per input line, the result or the reason it failed. Each
    // record's text runs as a text of its own.
    void rewordLines(const QByteArray &bytes, std::function<void(QByteArray)> whenDone)
    {
        struct Records {
            std::vector<QByteArray> lines;
            int waiting = 1; // the records still running, and this loop
            std::function<void(QByteArray)> whenDone;
            void oneDone()
            {
                if (--waiting == 0)
                    whenDone(std::accumulate(lines.begin(), lines.end(), QByteArray()));
            }
        };
        auto records = std::make_shared<Records>();
        records->whenDone = std::move(whenDone);
        int number = 0;
        for (const JsonLine &line : readJsonLines(bytes)) {
            ++number;
            const std::size_t index = records->lines.size();
            records->lines.emplace_back();
            if (line.kind == JsonLine::Kind::Blank) {
                records->lines[index] = recordWithError(line, number, QString()) + '\n';
                continue;
            }
            const int group = log_.open();
            if (line.kind != JsonLine::Kind::Text) {
                const QString problem = fail(group, jsonLineProblem(line, number));
                records->lines[index] = recordWithError(line, number, problem) + '\n';
                log_.close(group);
                continue;
            }
            ++records->waiting;
            reword(group, line.text,
                   [this, line, records, index, group, number](const JobResult &result) {
                       if (result.ok()) {
                           records->lines[index] = recordWithResult(line, result.text, level_);
                       } else {
                           records->lines[index] =
                               recordWithError(line, number, result.failure.message);
                           log_.write(group, QStringLiteral("第%1行去重失败").arg(number),
                                      LogKind::Failure);
                       }
                       records->lines[index] += '\n';
                       log_.close(group);
                       records->oneDone();
                   });
        }
        records->oneDone();
    }

    void rewordStandardInput(bool jsonLines)
    {
        const int group = log_.open();
        const Input input = readStandardInput(maxInputBytes());
        if (!input.bytes) {
            fail(group, input.failure);
            log_.close(group);
            return;
        }
        if (jsonLines) {
            log_.close(group);
            // Opened once every record has its group: the output's failure comes after them.
            rewordLines(*input.bytes, [this](const QByteArray &result) {
                const int last = log_.open();
                output(last, result);
                log_.close(last);
            });
            return;
        }
        rewordDocument(group, *input.bytes, [this, group](std::optional<QByteArray> result) {
            if (result)
                output(group, *result);
            log_.close(group);
        });
    }

    void rewordFile(const QString &path, bool jsonLines)
    {
        const int group = log_.open();
        const QString target = rewordedName(path);
        log_.write(group, QStringLiteral("处理文件：%1").arg(path), LogKind::Progress);
        // Both known before the first request: no quota is spent on a result that cannot land.
        if (const std::optional<QString> problem =
                dryRun_ ? std::nullopt : destinationProblem(target, force_)) {
            fail(group, *problem);
            log_.close(group);
            return;
        }
        const Input input = readInputFile(path, maxInputBytes());
        if (!input.bytes) {
            fail(group, input.failure);
            log_.close(group);
            return;
        }
        const mode_t permissions = input.permissions;
        if (!jsonLines) {
            rewordDocument(
                group, *input.bytes,
                [this, group, path, target, permissions](const std::optional<QByteArray> &result) {
                    save(group, path, target, result, permissions);
                    log_.close(group);
                });
            return;
        }
        // The records' lines come between the file's first line and its last.
        log_.close(group);
        rewordLines(*input.bytes, [this, path, target, permissions](const QByteArray &result) {
            const int last = log_.open();
            save(last, path, target, result, permissions);
            log_.close(last);
        });
    }

private:
    void output(int group, const QByteArray &result)
    {
        if (dryRun_)
            return;
        if (const std::optional<QString> failure = writeStandardOutput(result))
            fail(group, *failure);
    }

    void save(int group, const QString &path, const QString &target,
              const std::optional<QByteArray> &result, mode_t permissions)
    {
        if (dryRun_)
            return;
        if (!result) {
            fail(group, QStringLiteral("%1 去重失败，没有写出结果").arg(path));
            return;
        }
        if (const std::optional<QString> failure =
                writeResultFile(target, *result, force_, permissions)) {
            fail(group, *failure);
            return;
        }
        log_.write(group, QStringLiteral("结果已写入 %1").arg(target), LogKind::Progress);
    }

    // Runs the level on one text as a job; the shared pair's jobs run one after another, so that
    // the pair sends one request at a time.
    void reword(int group, const QString &text, Done done)
    {
        if (text.isEmpty()) {
            JobResult empty;
            empty.failure = {Failure::Input, fail(group, QStringLiteral("翻译内容为空！"))};
            done(empty);
            return;
        }
        const Level &level = levels().at(std::size_t(level_ - 1));
        const CostEstimate estimate = estimateCost(text, hopPairs(level.chain()), service_.endpoint,
                                                   settings_.maxChars, cache_);
        if (dryRun_) {
            // Only what the run would cost: nothing is sent and nothing written.
            log_.write(group,
                       QStringLiteral("预计约%1字符，%2次请求；共%3行，已缓存%4行")
                           .arg(estimate.chars)
                           .arg(estimate.requests)
                           .arg(estimate.lines)
                           .arg(estimate.cachedLines),
                       LogKind::Progress);
            JobResult estimated;
            estimated.text = text;
            done(estimated);
            return;
        }
        warnIfOverMonth(estimate.chars);
        log_.write(group, QStringLiteral("选择了") + QString::fromUtf8(level.name),
                   LogKind::Progress);
        JobInput input;
        input.service = service_;
        input.limits = {settings_.maxChars, settings_.timeoutMs, settings_.pauseMs, settings_.qps};
        input.chain = &level.chain();
        input.text = text;
        input.pool = &pool_;
        input.rate = &rate_;
        input.cache = cache_;
        auto *job = new RewordJob(std::move(input));
        QObject::connect(job, &RewordJob::logged, [this, group](const QString &line, LogKind kind) {
            log_.write(group, line, kind);
        });
        QObject::connect(
            job, &RewordJob::finished, [this, job, group, text, done](const JobResult &result) {
                job->deleteLater();
                if (result.ok()) {
                    const Overlap overlap = measureOverlap(text, result.text, settings_.runChars);
                    log_.write(group,
                               overlapText(overlap) + QStringLiteral("　") + lengthText(overlap),
                               LogKind::Progress);
                }
                TextSummary summary;
                summary.requests = result.requests;
                summary.billedChars = result.charsSent;
                summary.cachedLines = result.cachedLines;
                log_.write(group, summaryLine(summary), LogKind::Progress);
                if (!result.ok()) {
                    anyFailed_ = true;
                }
                done(result);
                jobEnded();
            });
        ++running_;
        if (service_.shared && running_ > 1) {
            waiting_.push_back(job);
            return;
        }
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
        }
        if (running_ == 0)
            QCoreApplication::quit();
    }

    QString fail(int group, const QString &message)
    {
        anyFailed_ = true;
        log_.write(group, message, LogKind::Failure);
        return message;
    }

    const Settings &settings_;
    const Service service_;
    const int level_;
    const bool force_;
    GroupedLog log_;
    // Shared by the texts run side by side: one app ID, so one rate.
    NetworkPool pool_;
    RateLimiter rate_;
    int running_ = 0;
    std::deque<RewordJob *> waiting_; // the shared pair's jobs not started yet
    bool anyFailed_ = false;
    LineCache *const cache_; // null: none at all
    const bool dryRun_;
    qint64 monthPlanned_ = 0; // the estimates of the texts started so far
    bool warned_ = false;
};

} // namespace

int runCommandLine(int &argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("inkturn"));
    QCoreApplication::setApplicationVersion(programVersion());

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("墨转：把中文经过多种语言来回翻译，改写措辞。\n"
                       "没有文件时从标准输入读取UTF-8文本，结果写到标准输出；\n"
                       "给出文件时，结果写到同一目录下的 名字.reworded.扩展名。\n"
                       "使用自己的appid：设置环境变量 INKTURN_USER_APPID，密钥放在 --secret-file\n"
                       "指定的文件里或环境变量 INKTURN_USER_SECRET 中（不接受命令行参数）。"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption levelOption(QStringLiteral("level"),
                                         QStringLiteral("去重等级：1 简单，2 中级，3 高级。"),
                                         QStringLiteral("1|2|3"));
    const QCommandLineOption jsonlOption(
        QStringLiteral("jsonl"),
        QStringLiteral("输入为JSON Lines：每行一个带字符串字段text的对象；输出每行加上reworded和"
                       "level，失败的行加上error。"));
    const QCommandLineOption forceOption(QStringLiteral("force"),
                                         QStringLiteral("覆盖已经存在的结果文件。"));
    const QCommandLineOption quietOption(QStringLiteral("quiet"),
                                         QStringLiteral("标准错误只输出失败信息。"));
    const QCommandLineOption secretOption(QStringLiteral("secret-file"),
                                          QStringLiteral("从文件读取自己的密钥。"),
                                          QStringLiteral("FILE"));
    const QCommandLineOption noCacheOption(
        QStringLiteral("no-cache"), QStringLiteral("不查也不存译文缓存，每一行都发送请求。"));
    const QCommandLineOption dryRunOption(
        QStringLiteral("dry-run"),
        QStringLiteral("只估算每篇要计费的字符数和已缓存的行数，不发送任何请求。"));
    parser.addOptions({levelOption, jsonlOption, forceOption, quietOption, secretOption,
                       noCacheOption, dryRunOption});
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("要去重的文本文件。"),
                                 QStringLiteral("[FILE...]"));

    if (!parser.parse(QCoreApplication::arguments())) {
        const QStringList unknown = parser.unknownOptionNames();
        if (const std::optional<QString> fileName =
                optionLikeFileName(QCoreApplication::arguments().mid(1));
            fileName && !unknown.isEmpty())
            return usageError(*fileName);
        return usageError(unknown.isEmpty()
                              ? QStringLiteral("命令行参数有误：%1").arg(parser.errorText())
                              : QStringLiteral("不认识的选项：%1").arg(unknown.join(' ')));
    }
    if (parser.isSet(QStringLiteral("help"))) {
        const std::optional<QString> failure = writeStandardOutput(parser.helpText().toUtf8());
        if (failure)
            tell(*failure);
        return failure ? SomeTextFailed : AllDone;
    }
    if (parser.isSet(QStringLiteral("version"))) {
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

    const Settings settings = Settings::fromEnvironment();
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
    service.shared = service.appid == settings.defaultAppid;

    const bool quiet = parser.isSet(quietOption);
    if (settings.versionGateEnabled()) {
        EarlyFetch versionFile = requestVersionFile(settings.updateUrl);
        const Judgement judgement = judge(versionFile.answer());
        for (const Judgement::Message &message : judgement.messages)
            if (message.kind == LogKind::Failure || !quiet)
                tell(message.text);
        if (judgement.verdict != Verdict::UpToDate)
            return GateClosed;
    }

    // One cache for the run. Switched off it keeps no text but still counts the month's use.
    LineCacheOptions cacheOptions;
    cacheOptions.maxBytes = qint64(settings.cacheMegabytes) * 1024 * 1024;
    cacheOptions.keepLines = settings.cacheOn && !parser.isSet(noCacheOption);
    LineCache cache(cacheOptions);
    {
        // A fault found at opening is said here; later ones go to the text's log.
        const QMetaObject::Connection told =
            QObject::connect(&cache, &LineCache::noticed, [](const QString &line) { tell(line); });
        cache.open();
        QObject::disconnect(told);
    }
    CommandLine command(settings, service, levelText.toInt(), parser.isSet(forceOption), quiet,
                        &cache, parser.isSet(dryRunOption));
    const bool jsonLines = parser.isSet(jsonlOption);
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty())
        command.rewordStandardInput(jsonLines);
    for (const QString &path : files)
        command.rewordFile(path, jsonLines);
    if (command.running())
        QCoreApplication::exec();
    return command.anyFailed() ? SomeTextFailed : AllDone;
}

} // namespace inkturn
