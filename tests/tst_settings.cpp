// SPDX-License-Identifier: MIT
// The settings the command line used to look up late, now read with the others at start-up.
#include "base/settings.h"

#include <QtTest>

using namespace inkturn;

class SettingsTest : public QObject {
    Q_OBJECT

private slots:
    void readOnce_data();
    void readOnce();
};

void SettingsTest::readOnce_data()
{
    QTest::addColumn<QByteArray>("keepReferences"); // null: unset
    QTest::addColumn<QByteArray>("trace");
    QTest::addColumn<int>("kept"); // 1, 0, or -1: refused
    QTest::addColumn<bool>("tracing");

    QTest::newRow("unset") << QByteArray() << QByteArray() << 1 << false;
    QTest::newRow("kept, traced") << QByteArray("1") << QByteArray("1") << 1 << true;
    QTest::newRow("reworded") << QByteArray("0") << QByteArray("0") << 0 << false;
    QTest::newRow("a word is no switch") << QByteArray("yes") << QByteArray("true") << -1 << false;
#ifndef Q_OS_WIN
    // Windows has no empty variable: setting one to nothing removes it.
    QTest::newRow("empty") << QByteArray("") << QByteArray("") << -1 << false;
#endif
}

void SettingsTest::readOnce()
{
    QFETCH(QByteArray, keepReferences);
    QFETCH(QByteArray, trace);
    QFETCH(int, kept);
    QFETCH(bool, tracing);
    const auto set = [](const char *variable, const QByteArray &value) {
        if (value.isNull())
            qunsetenv(variable);
        else
            qputenv(variable, value);
    };
    set("INKTURN_DOCX_KEEP_REFERENCES", keepReferences);
    set("INKTURN_TRACE", trace);
    qputenv("INKTURN_USER_APPID", "20260000000000007");
    const Settings settings = Settings::fromEnvironment();
    // What the run was given stays what it uses, whatever happens to the environment later.
    qunsetenv("INKTURN_DOCX_KEEP_REFERENCES");
    qunsetenv("INKTURN_TRACE");
    qunsetenv("INKTURN_USER_APPID");
    QCOMPARE(settings.docxKeepReferences.has_value(), kept >= 0);
    if (kept >= 0)
        QCOMPARE(*settings.docxKeepReferences, kept == 1);
    QCOMPARE(settings.trace, tracing);
    QCOMPARE(settings.userAppid, QStringLiteral("20260000000000007"));
    QCOMPARE(Settings::fromEnvironment().userAppid, QString());
}

QTEST_GUILESS_MAIN(SettingsTest)
#include "tst_settings.moc"
