// SPDX-License-Identifier: MIT
// Qt's own texts in Chinese: the standard buttons (确定/取消), the command-line parser's headings
// and messages. The program speaks Chinese only, so the language does not follow the system locale.
#pragma once

#include <QLibraryInfo>
#include <QString>

class QCoreApplication;

namespace inkturn {

// Installs Qt's Chinese catalogs from the folder (Debian's qttranslations5-l10n puts them in Qt's
// translations path) on the application, which owns them. False when none was found: Qt's texts
// then stay English, which is no reason to stop.
bool installQtTranslations(QCoreApplication &app, const QString &folder = QLibraryInfo::location(
                                                      QLibraryInfo::TranslationsPath));

} // namespace inkturn
