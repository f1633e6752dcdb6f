// SPDX-License-Identifier: MIT
// The command line's log of texts run side by side: each text's lines together, in input order,
// whatever order the texts end in.
#include "cli/groupedlog.h"

#include <QtTest>

using namespace inkturn;

class GroupedLogTest : public QObject {
    Q_OBJECT
private slots:
    void order_data();
    void order();
};

void GroupedLogTest::order_data()
{
    // Steps on three groups opened in input order: "1:b" writes b to group 1, "!1:b" writes it
    // as a failure, "close 1" closes group 1.
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("written");
    QTest::newRow("in input order")
        << false << QStringList{"0:a", "close 0", "1:b", "close 1", "2:c", "close 2"}
        << QStringList{"a", "b", "c"};
    QTest::newRow("first text written as it comes")
        << false << QStringList{"0:a", "1:x", "0:b"} << QStringList{"a", "b"};
    QTest::newRow("later texts end first")
        << false << QStringList{"2:c", "close 2", "1:b", "close 1", "0:a", "close 0"}
        << QStringList{"a", "b", "c"};
    QTest::newRow("waiting lines, then the rest as they come")
        << false << QStringList{"1:b1", "0:a", "close 0", "1:b2", "2:c", "close 1"}
        << QStringList{"a", "b1", "b2", "c"};
    QTest::newRow("a text that waits for one still running")
        << false << QStringList{"0:a", "close 0", "2:c", "close 2", "1:b"} << QStringList{"a", "b"};
    QTest::newRow("quiet keeps failures")
        << true << QStringList{"1:b", "!1:B", "0:a", "!0:A", "close 0"} << QStringList{"A", "B"};
}

void GroupedLogTest::order()
{
    QFETCH(bool, quiet);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, written);
    QStringList out;
    GroupedLog log([&out](const QString &line) { out << line; }, quiet);
    for (int group = 0; group < 3; ++group)
        QCOMPARE(log.open(), group);
    for (const QString &step : steps) {
        if (step.startsWith(QLatin1String("close ")))
            log.close(step.mid(6).toInt());
        else
            log.write(step.section(':', 0, 0).remove('!').toInt(), step.section(':', 1),
                      step.startsWith('!') ? LogKind::Failure : LogKind::Progress);
    }
    QCOMPARE(out, written);
}

QTEST_GUILESS_MAIN(GroupedLogTest)
#include "tst_groupedlog.moc"
