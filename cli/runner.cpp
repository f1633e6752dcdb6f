// SPDX-License-Identifier: MIT
#include "cli/runner.h"

#include "base/escape.h"
#include "base/platform.h"
#include "base/readfailure.h"
#include "base/regularfile.h"
#include "base/settings.h"
#include "base/textcodec.h"
#include "cli/commandline.h"
#include "cli/inputruns.h"
#include "cli/options.h"
#include "cli/runshared.h"
#include "cli/sourcesoption.h"
#include "cli/terminalprogress.h"
#include "cli/textjobs.h"
#include "engine/engine.h"
#include "engine/words.h"
#include "reword/guard.h"
#include "sources/keptindexes.h"
#include "sources/pdf.h"
#include "update/update.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

#include <optional>
#include <variant>

namespace inkturn {
namespace {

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

// The user's terms from --keep-terms: UTF-8 or GB18030, one a line; or why they cannot be read.
std::variant<QStringList, QString> readTermsFile(const QString &path)
{
    // A list of terms, never a thesis: a megabyte holds tens of thousands of them.
    constexpr qint64 maxBytes = 1024 * 1024;
    const std::variant<QByteArray, FileRefusal> read = readRegularFile(path, maxBytes);
    if (const FileRefusal *refused = std::get_if<FileRefusal>(&read)) {
        switch (refused->kind) {
        case FileRefusal::NotRegular:
            return QStringLiteral("术语表 %1 不是普通文件，请给出一个每行一个术语的文本文件。")
                .arg(path);
        case FileRefusal::TooLarge:
            return QStringLiteral("术语表 %1 超过1 MB，请只列出需要保持不变的术语，每行一个。")
                .arg(path);
        case FileRefusal::Unreadable:
            break;
        }
        return QStringLiteral("无法读取术语表 %1：%2。")
            .arg(path, readFailureText(refused->failure));
    }
    const std::optional<DecodedText> text = decodeText(std::get<QByteArray>(read));
    if (!text)
        return QStringLiteral("术语表 %1 不是UTF-8或GB18030编码的文本，请另存为UTF-8后再试。")
            .arg(path);
    return termsOf(text->text);
}

// The pair the run sends with: the user's own when an app ID and a key are given, else the
// build's shared one; or the usage problem's sentence.
std::variant<Service, QString> pairOf(const CommandOptions &options, const Settings &settings)
{
    Service service{settings.defaultAppid, settings.defaultSecret, settings.baseUrl, false};
    std::optional<QString> ownKey = settings.userSecret;
    if (options.secretFile) {
        QString why;
        if (!(ownKey = readKeyFile(*options.secretFile, why)))
            return why;
    }
    if (options.userAppid.isEmpty() != (!ownKey || ownKey->isEmpty()))
        return QStringLiteral("自己的appid和密钥要一起提供：INKTURN_USER_APPID，"
                              "以及 --secret-file 或 INKTURN_USER_SECRET。");
    if (!options.userAppid.isEmpty()) {
        service.appid = options.userAppid;
        service.key = *ownKey;
    }
    if (service.appid.isEmpty() || service.key.isEmpty())
        return QStringLiteral(
            "这个版本没有内置的appid，没有发送任何请求。百度翻译开放平台（fanyi-api.baidu.com）"
            "可以免费申请appid和密钥；申请后请设置环境变量 INKTURN_USER_APPID，"
            "并把密钥放在 --secret-file 指定的文件里或环境变量 INKTURN_USER_SECRET 中。");
    service.shared = service.appid == settings.defaultAppid;
    return service;
}

// False when the published version file says this one may not run; its messages told and its
// verdict recorded in the engine, which starts no job without it.
bool passesGate(Engine &engine, const CommandOptions &options)
{
    const Settings &settings = engine.settings();
    if (!settings.versionGateEnabled())
        return true;
    EarlyFetch versionFile = requestVersionFile(settings.updateUrl);
    const Judgement judgement = judge(versionFile.answer());
    for (const LogEntry &entry : gateEntries(judgement))
        if (entry.kind == LogKind::Failure || (!options.quiet && options.verbose))
            tell(entry.text);
    engine.recordGate(judgement.verdict);
    return engine.gatePassed();
}

// The run's line cache, opened before the first request: switched off it keeps no text but still
// counts the month's use; a dry run writes nothing, the cache's file included.
void openCache(Engine &engine, const CommandOptions &options)
{
    engine.setKeepLines(!options.noCache);
    engine.setReadOnly(options.dryRun);
    // A fault found at opening is said here; later ones as they happen.
    const QMetaObject::Connection told =
        QObject::connect(&engine, &Engine::cacheNoticed,
                         [](const CacheNotice &notice, bool) { tell(cacheNoticeText(notice)); });
    engine.openCache();
    QObject::disconnect(told);
}

// Reads the sources, drawing on a terminal which one (and which page) is being read.
bool loadSources(SourcesOption &sources, Engine &engine, const CommandOptions &options,
                 bool terminal)
{
    showPdfMessages(options.verbose);
    if (!terminal)
        return sources.load(engine.settings(), engine.sourcesFolder(), tell);
    TerminalProgress progress(writeStandardError, terminalColumns());
    progress.setEscapes(standardErrorDrawsEscapes());
    const bool loaded = sources.load(
        engine.settings(), engine.sourcesFolder(),
        [&progress](const QString &line) { progress.print(escapeControls(line)); },
        [&progress](const QString &name, int page, int pages) {
            RunProgress now;
            now.source = name;
            now.page = page;
            now.pages = pages;
            progress.update(now);
        });
    progress.finish();
    return loaded;
}

} // namespace

int usageError(const QString &message)
{
    tell(message + QStringLiteral("\n使用 --help 查看用法。"));
    return UsageError;
}

int runCommand(const CommandOptions &options, const Settings &settings)
{
    const bool terminal = standardErrorIsTerminal();
    const std::variant<Service, QString> pair = pairOf(options, settings);
    if (const QString *problem = std::get_if<QString>(&pair))
        return usageError(*problem);
    QStringList terms;
    if (options.keepTermsFile) {
        const std::variant<QStringList, QString> read = readTermsFile(*options.keepTermsFile);
        if (const QString *problem = std::get_if<QString>(&read)) {
            tell(*problem);
            return SomeTextFailed;
        }
        terms = std::get<QStringList>(read);
    }
    Engine engine(settings);
    engine.setKeepTerms(terms);
    // One switch for the reference list, in documents and in texts alike.
    engine.setKeepReferences(options.docx.keepReferenceList);
    const Service &service = std::get<Service>(pair);
    engine.setPair(service.appid, service.key);
    if (!passesGate(engine, options))
        return GateClosed;
    // Made before the first request: a folder that cannot be made costs no quota.
    if (options.outputDir && !options.files.isEmpty() && !options.dryRun &&
        !QDir().mkpath(*options.outputDir)) {
        tell(QStringLiteral("无法创建输出目录 %1，没有发送任何请求").arg(*options.outputDir));
        return SomeTextFailed;
    }

    openCache(engine, options);
    // Read once, before the first request; their indexes are kept beside the line cache.
    SourcesOption sources(options.sources);
    if (sources.given() && !loadSources(sources, engine, options, terminal))
        return SomeTextFailed;
    if (sources.given()) {
        // The report's one text: a file, or standard input whose result has no file.
        const QString input = options.files.value(0);
        const QString result = input.isEmpty() || options.dryRun
                                   ? QString()
                                   : rewordedName(input, options.outputDir.value_or(QString()));
        if (const std::optional<QString> problem =
                sources.checkReport(input, result, options.force)) {
            tell(*problem + QStringLiteral("，没有发送任何请求"));
            return SomeTextFailed;
        }
        // The indexes kept count against the cache's bound with its lines; a dry run removes
        // nothing.
        if (!options.dryRun) {
            const qint64 room = engine.sourcesRoom();
            boundKeptIndexes(engine.sourcesFolder(), room);
        }
    }
    RunShared run(settings, service, options, terminal, engine,
                  sources.given() ? &sources : nullptr);
    TextJobs jobs(run);
    InputRuns inputs(run, jobs);
    if (options.files.isEmpty())
        inputs.standardInput();
    for (const QString &path : options.files)
        inputs.file(path);
    if (run.busy())
        QCoreApplication::exec();
    // The progress line goes before the program's last words.
    run.status.finish();
    if (sources.given())
        if (const std::optional<QString> failure = sources.writeReport()) {
            tell(*failure);
            return SomeTextFailed;
        }
    if (run.rangeRefused)
        return UsageError;
    return run.anyFailed ? SomeTextFailed : AllDone;
}

} // namespace inkturn
