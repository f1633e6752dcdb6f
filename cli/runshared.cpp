// SPDX-License-Identifier: MIT
#include "cli/runshared.h"

#include "base/escape.h"
#include "base/settings.h"
#include "cli/terminalprogress.h"
#include "engine/engine.h"
#include "engine/words.h"
#include "reword/levels.h"

#include <QCoreApplication>

namespace inkturn {

void tell(const QString &text)
{
    writeStandardError((escapeControls(text) + QLatin1Char('\n')).toUtf8());
}

RunShared::RunShared(const Settings &settings, Service service, const CommandOptions &options,
                     bool terminal, Engine &engine, SourcesOption *sources)
    : settings(settings), service(std::move(service)), options(options),
      status(writeStandardError, terminal, terminal ? terminalColumns() : 0, options.level,
             int(levels().at(std::size_t(options.level - 1)).chain().hops.size()),
             terminal && standardErrorDrawsEscapes()),
      log([this](const QString &line) { status.print(line); }, options.quiet), engine(engine),
      sources(sources)
{
    // A fault of the cache itself during the run (a full disk: no more lines kept, nor the
    // month's use counted) is the run's, not a text's: said once, as it happens, asked or not.
    // Connected before any job is, so the jobs' logs can leave it out.
    QObject::connect(&engine, &Engine::cacheNoticed, [this](const CacheNotice &notice) {
        const QString line = cacheNoticeText(notice);
        if (!notice.fault() || cacheNotices.contains(line))
            return;
        cacheNotices.insert(line);
        status.print(line);
    });
}

const Level &RunShared::level() const
{
    return levels().at(std::size_t(options.level - 1));
}

QString RunShared::fail(int group, const QString &message)
{
    anyFailed = true;
    log.write(group, message, LogKind::Failure);
    return message;
}

void RunShared::quitIfIdle() const
{
    if (!busy())
        QCoreApplication::quit();
}

} // namespace inkturn
