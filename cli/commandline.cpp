// SPDX-License-Identifier: MIT
#include "cli/commandline.h"

#include "app/legacyrun.h"
#include "base/log.h"
#include "base/settings.h"
#include "base/state.h"
#include "reword/levels.h"
#include "reword/overlap.h"
#include "update/update.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTextCodec>

#include <cstdio>
#include <optional>

namespace inkturn {
namespace {

void writeTo(std::FILE *stream, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

int usageError(const QString &message)
{
    writeTo(stderr, (message + QStringLiteral("\n使用 --help 查看用法。\n")).toUtf8());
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

class CommandLine {
public:
    CommandLine(int level, bool force, bool quiet) : level_(level), force_(force), quiet_(quiet)
    {
        setLogSink([this](const QString &text, LogKind kind) {
            if (kind == LogKind::Failure)
                failures_ << text;
            if (kind == LogKind::Failure || !quiet_)
                writeTo(stderr, (text + QLatin1Char('\n')).toUtf8());
        });
    }
    ~CommandLine() { setLogSink({}); }
    CommandLine(const CommandLine &) = delete;
    CommandLine &operator=(const CommandLine &) = delete;

    bool anyFailed() const { return anyFailed_; }

    // One text of a file or of standard input: the result keeps the text's final line end.
    std::optional<QByteArray> rewordDocument(const QByteArray &bytes)
    {
        const std::optional<QString> text = decodeUtf8(bytes);
        if (!text)
            return fail(QStringLiteral("输入不是有效的UTF-8文本"));
        QString body = *text;
        QString ending;
        if (body.endsWith(QLatin1Char('\n'))) {
            ending = body.endsWith(QLatin1String("\r\n")) ? QStringLiteral("\r\n")
                                                          : QStringLiteral("\n");
            body.chop(ending.size());
        }
        const std::optional<QString> result = reword(body);
        if (!result)
            return std::nullopt;
        return (*result + ending).toUtf8();
    }

    // JSON Lines: one output line per input line, the result or the reason it failed.
    QByteArray rewordLines(const QByteArray &bytes)
    {
        QByteArray out;
        int number = 0;
        for (const QByteArray &line : bytes.split('\n')) {
            ++number;
            if (line.trimmed().isEmpty())
                continue;
            failures_.clear();
            QJsonParseError parseError{};
            const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
            QJsonObject record = document.object();
            const QJsonValue text = record.value(QLatin1String("text"));
            std::optional<QString> result;
            if (parseError.error != QJsonParseError::NoError || !document.isObject())
                fail(QStringLiteral("第%1行不是JSON对象").arg(number));
            else if (!text.isString())
                fail(QStringLiteral("第%1行没有字符串字段text").arg(number));
            else
                result = reword(text.toString());
            if (result) {
                record.insert(QLatin1String("reworded"), *result);
                record.insert(QLatin1String("level"), level_);
            } else {
                record.insert(QLatin1String("error"), failures_.join(QLatin1Char('\n')));
                if (text.isString())
                    logFailure(QStringLiteral("第%1行去重失败").arg(number));
            }
            out += QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
        }
        return out;
    }

    void rewordStandardInput(bool jsonLines)
    {
        QFile in;
        QFile out;
        in.open(stdin, QIODevice::ReadOnly);
        out.open(stdout, QIODevice::WriteOnly);
        const QByteArray bytes = in.readAll();
        if (jsonLines) {
            out.write(rewordLines(bytes));
        } else if (const std::optional<QByteArray> result = rewordDocument(bytes)) {
            out.write(*result);
        }
    }

    void rewordFile(const QString &path, bool jsonLines)
    {
        const QString target = rewordedName(path);
        logLine(QStringLiteral("处理文件：%1").arg(path));
        if (QFileInfo::exists(target) && !force_) {
            fail(QStringLiteral("%1 已存在，没有覆盖（加 --force 可以覆盖）").arg(target));
            return;
        }
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly)) {
            fail(QStringLiteral("无法读取 %1：%2").arg(path, in.errorString()));
            return;
        }
        const QByteArray bytes = in.readAll();
        const std::optional<QByteArray> result =
            jsonLines ? rewordLines(bytes) : rewordDocument(bytes);
        if (!result) {
            fail(QStringLiteral("%1 去重失败，没有写出结果").arg(path));
            return;
        }
        // Written whole or not at all: a failure half-way must not leave a truncated result.
        QSaveFile save(target);
        if (!save.open(QIODevice::WriteOnly) || save.write(*result) != result->size() ||
            !save.commit()) {
            fail(QStringLiteral("无法写入 %1：%2").arg(target, save.errorString()));
            return;
        }
        logLine(QStringLiteral("结果已写入 %1").arg(target));
    }

private:
    std::optional<QString> reword(const QString &text)
    {
        failures_.clear();
        if (text.isEmpty())
            return fail(QStringLiteral("翻译内容为空！"));
        std::optional<QString> result = runLevel(level_, text);
        if (!result) {
            anyFailed_ = true;
            return result;
        }
        const Overlap overlap = measureOverlap(text, *result, runChars());
        logLine(overlapText(overlap) + QStringLiteral("　") + lengthText(overlap));
        return result;
    }

    std::nullopt_t fail(const QString &message)
    {
        anyFailed_ = true;
        logFailure(message);
        return std::nullopt;
    }

    const int level_;
    const bool force_;
    const bool quiet_;
    bool anyFailed_ = false;
    QStringList failures_; // of the text in hand, for its JSON Lines record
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
    parser.addOptions({levelOption, jsonlOption, forceOption, quietOption, secretOption});
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("要去重的文本文件。"),
                                 QStringLiteral("[FILE...]"));

    if (!parser.parse(QCoreApplication::arguments())) {
        const QStringList unknown = parser.unknownOptionNames();
        return usageError(unknown.isEmpty()
                              ? QStringLiteral("命令行参数有误：%1").arg(parser.errorText())
                              : QStringLiteral("不认识的选项：%1").arg(unknown.join(' ')));
    }
    if (parser.isSet(QStringLiteral("help"))) {
        writeTo(stdout, parser.helpText().toUtf8());
        return AllDone;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        writeTo(stdout, QStringLiteral("inkturn %1\n").arg(programVersion()).toUtf8());
        return AllDone;
    }
    const QString levelText = parser.value(levelOption);
    if (levelText != QLatin1String("1") && levelText != QLatin1String("2") &&
        levelText != QLatin1String("3"))
        return usageError(QStringLiteral("请用 --level 1、2 或 3 选择去重等级。"));

    appid = default_appid();
    appseceret = default_secret();
    base_url = base_url_setting();
    const QString ownAppid = qEnvironmentVariable("INKTURN_USER_APPID");
    std::optional<QString> ownKey;
    if (parser.isSet(secretOption)) {
        QString why;
        if (!(ownKey = readKeyFile(parser.value(secretOption), why)))
            return usageError(why);
    } else if (qEnvironmentVariableIsSet("INKTURN_USER_SECRET")) {
        ownKey = qEnvironmentVariable("INKTURN_USER_SECRET");
    }
    if (ownAppid.isEmpty() != (!ownKey || ownKey->isEmpty()))
        return usageError(QStringLiteral("自己的appid和密钥要一起提供：INKTURN_USER_APPID，"
                                         "以及 --secret-file 或 INKTURN_USER_SECRET。"));
    if (!ownAppid.isEmpty()) {
        appid = ownAppid;
        appseceret = *ownKey;
    }

    CommandLine command(levelText.toInt(), parser.isSet(forceOption), parser.isSet(quietOption));
    newUrl = QStringLiteral("#");
    if (versionGateEnabled() && update() != Verdict::UpToDate)
        return GateClosed;

    const bool jsonLines = parser.isSet(jsonlOption);
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty())
        command.rewordStandardInput(jsonLines);
    for (const QString &path : files)
        command.rewordFile(path, jsonLines);
    return command.anyFailed() ? SomeTextFailed : AllDone;
}

} // namespace inkturn
