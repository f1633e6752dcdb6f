// SPDX-License-Identifier: MIT
// Qt's own texts in Chinese, from the catalogs Debian installs.
#include "base/qttranslations.h"

#include <QCommandLineParser>
#include <QTemporaryDir>
#include <QtTest>

using namespace inkturn;

// The slots run in this order: the first sees the application before any catalog is installed.
class QtTranslationsTest : public QObject {
    Q_OBJECT
private slots:
    void noCatalogInFolder();
    void install();
    void translated_data();
    void translated();
    void parserHelpHasNoEnglishHeadings();
};

void QtTranslationsTest::noCatalogInFolder()
{
    // The folder stays empty for the whole slot, so there is no catalog to find and the install
    // has to report false.
    const QTemporaryDir empty;
    QVERIFY(empty.isValid());
    QVERIFY(!installQtTranslations(*QCoreApplication::instance(), empty.path()));
    // translate() hands back its source text when no installed translator knows it, so an
    // unchanged "OK" shows that the refused install left no Chinese behind. This holds only before
    // install() has run.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("OK"));
}

void QtTranslationsTest::install()
{
    // With no folder named, the catalogs come from the default place, so the machine running this
    // needs them. A failure ends only this slot: the later ones still run and then see English.
    QVERIFY(installQtTranslations(*QCoreApplication::instance()));
}

void QtTranslationsTest::translated_data()
{
    // Context and source are byte arrays because translate() takes C strings, and both must match
    // the catalog's entry exactly.
    QTest::addColumn<QByteArray>("context");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("chinese");

    // The standard buttons of QDialogButtonBox and QMessageBox take their texts from here.
    QTest::newRow("OK button") << QByteArray("QPlatformTheme") << QByteArray("OK") << "确定";
    QTest::newRow("Cancel button")
        << QByteArray("QPlatformTheme") << QByteArray("Cancel") << "取消";
    // The ampersand belongs to the source text, so the lookup would miss without it.
    QTest::newRow("Yes button") << QByteArray("QPlatformTheme") << QByteArray("&Yes") << "是(&Y)";
    QTest::newRow("parser usage") << QByteArray("QCommandLineParser") << QByteArray("Usage: %1")
                                  << "用法：%1";
    QTest::newRow("parser unknown option")
        << QByteArray("QCommandLineParser") << QByteArray("Unknown option '%1'.")
        << "未知选项“%1”。";
}

void QtTranslationsTest::translated()
{
    QFETCH(QByteArray, context);
    QFETCH(QByteArray, source);
    QFETCH(QString, chinese);

    // A text with no translation comes back in English, so a failure here prints the source beside
    // the Chinese expected.
    QCOMPARE(QCoreApplication::translate(context.constData(), source.constData()), chinese);
}

void QtTranslationsTest::parserHelpHasNoEnglishHeadings()
{
    // The parser is filled only now, with the translators in place, so that the built-in options'
    // descriptions can be translated too.
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(
        {QStringLiteral("level"), QStringLiteral("去重等级"), QStringLiteral("1|2|3")});
    // A positional argument is needed for the help to have an arguments section at all; without
    // one the check for "Arguments:" would pass for nothing.
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("文件"));
    const QString help = parser.helpText();
    for (const char *english : {"Usage:", "Options:", "Arguments:", "Displays"})
        QVERIFY2(!help.contains(QLatin1String(english)), qPrintable(help));
    // The loop above would also pass on an empty help text, so one Chinese heading has to be
    // there.
    QVERIFY2(help.contains(QStringLiteral("用法")), qPrintable(help));
}

QTEST_GUILESS_MAIN(QtTranslationsTest)
#include "tst_qttranslations.moc"
