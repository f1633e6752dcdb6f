// SPDX-License-Identifier: MIT
// A result written whole or not at all, and the name taken by one writer only.
#include "base/platform.h" // EDQUOT, which Windows' C library lacks
#include "base/resultfile.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

class ResultFileTest : public QObject {
    Q_OBJECT
private slots:
    void oneOfTwoWriters_data();
    void oneOfTwoWriters();
    void reasons_data();
    void reasons();
    void nothingLeftUncommitted();
};

void ResultFileTest::oneOfTwoWriters_data()
{
    QTest::addColumn<bool>("force");
    QTest::addColumn<QByteArray>("kept"); // what the name holds after both commits
    QTest::newRow("exclusive") << false << QByteArray("first");
    QTest::newRow("forced") << true << QByteArray("second");
}

void ResultFileTest::oneOfTwoWriters()
{
    QFETCH(bool, force);
    QFETCH(QByteArray, kept);
    QTemporaryDir dir;
    const QString target = dir.filePath("a.reworded.txt");
    // Both runs find the name free before their requests, then finish one after the other.
    inkturn::ResultFile first(target, force, 0600);
    inkturn::ResultFile second(target, force, 0600);
    QCOMPARE(first.write("first"), std::nullopt);
    QCOMPARE(second.write("second"), std::nullopt);
    QCOMPARE(first.commit(), std::nullopt);
    const std::optional<QString> later = second.commit();
    QCOMPARE(later.has_value(), !force);
    if (later)
        QCOMPARE(*later, target + " 在去重期间被创建，现在已存在，没有覆盖（加 --force 可以覆盖）");
    QFile result(target);
    QVERIFY(result.open(QIODevice::ReadOnly));
    QCOMPARE(result.readAll(), kept);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.reworded.txt"});
}

void ResultFileTest::reasons_data()
{
    QTest::addColumn<int>("errnum");
    QTest::addColumn<QString>("reason");
    QTest::newRow("full") << ENOSPC << "磁盘已满";
    QTest::newRow("quota") << EDQUOT << "超出了磁盘配额";
    QTest::newRow("access") << EACCES << "没有写入权限";
    QTest::newRow("not permitted") << EPERM << "没有写入权限";
    QTest::newRow("read-only") << EROFS << "只读文件系统";
}

void ResultFileTest::reasons()
{
    QFETCH(int, errnum);
    QFETCH(QString, reason);
    QCOMPARE(inkturn::systemReason(errnum, true), reason);
}

void ResultFileTest::nothingLeftUncommitted()
{
    QTemporaryDir dir;
    {
        inkturn::ResultFile dropped(dir.filePath("a.txt"), false, 0644);
        QCOMPARE(dropped.write("text"), std::nullopt);
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    // The system's own words where there is no sentence of ours.
    QVERIFY(!inkturn::systemReason(EMLINK, true).isEmpty());
}

QTEST_GUILESS_MAIN(ResultFileTest)
#include "tst_resultfile.moc"
