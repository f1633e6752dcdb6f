// SPDX-License-Identifier: MIT
#include "base/qttranslations.h"

#include <QCoreApplication>
#include <QTranslator>

namespace inkturn {

bool installQtTranslations(QCoreApplication &app, const QString &folder)
{
    // qt_zh_CN names the catalogs of every module (qtbase_zh_CN among them) and loads them;
    // where it is missing, qtbase_zh_CN alone holds what this program shows.
    for (const QString &catalog : {QStringLiteral("qt_zh_CN"), QStringLiteral("qtbase_zh_CN")}) {
        auto *translator = new QTranslator(&app);
        if (translator->load(catalog, folder) && QCoreApplication::installTranslator(translator))
            return true;
        delete translator;
    }
    return false;
}

} // namespace inkturn
