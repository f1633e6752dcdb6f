// SPDX-License-Identifier: MIT
#include "cli/commandline.h"

#include "base/log.h"
#include "base/qttranslations.h"
#include "base/resultfile.h"
#include "base/settings.h"
#include "cli/helptext.h"
#include "cli/options.h"
#include "cli/runner.h"
#include "cli/runshared.h"

#include <QCoreApplication>

#include <variant>

namespace inkturn {

int runCommandLine(int &argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("inkturn"));
    QCoreApplication::setApplicationVersion(programVersion());
    // The parser's own messages (a missing value, an unknown option) in Chinese too.
    installQtTranslations(app);

    // Read once, before anything else: every later step is handed these values.
    const Settings settings = Settings::fromEnvironment();
    const std::variant<CommandOptions, QString> parsed =
        parseOptions(QCoreApplication::arguments(), settings);
    if (const QString *problem = std::get_if<QString>(&parsed))
        return usageError(*problem);
    const CommandOptions &options = std::get<CommandOptions>(parsed);
    // Qt's own warnings on standard error only when the hops are asked for too.
    if (!options.verbose)
        silenceQtMessages();
    if (options.help || options.version) {
        const QString text = options.help
                                 ? helpText(calledAs(QCoreApplication::arguments().value(0)))
                                 : QStringLiteral("inkturn %1\n").arg(programVersion());
        const std::optional<QString> failure = writeStandardOutput(text.toUtf8());
        if (failure)
            tell(*failure);
        return failure ? SomeTextFailed : AllDone;
    }
    return runCommand(options, settings);
}

} // namespace inkturn
