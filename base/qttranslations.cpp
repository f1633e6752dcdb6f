// SPDX-License-Identifier: MIT
#include "base/qttranslations.h"

#include <QCoreApplication>
#include <QTranslator>

namespace inkturn {

bool installQtTranslations(QCoreApplication &app, const QString &folder)
{
    // qtbase_zh_CN holds every text of Qt's this program shows; qt_zh_CN, where only it is
    // installed, loads it among the catalogs of every module, which costs start-up four files.
    for (const QString &catalog : {QStringLiteral("qtbase_zh_CN"), QStringLiteral("qt_zh_CN")}) {
        auto *translator = new QTranslator(&app);
        if (translator->load(catalog, folder) && QCoreApplication::installTranslator(translator))
            return true;
        delete translator;
    }
    return false;
}

} // namespace inkturn
