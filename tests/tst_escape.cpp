// SPDX-License-Identifier: MIT
// Control characters in a message are shown, not acted on.
#include "base/escape.h"

#include <QtTest>

// Table-driven check of inkturn::escapeControls(): escaped_data() supplies input and expected
// text, and Qt Test runs escaped() once per row.
class EscapeTest : public QObject {
    Q_OBJECT
private slots:
    void escaped_data();
    void escaped();
};

void EscapeTest::escaped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << "我们\t很好\r\n第二行"
                           << "我们\t很好\r\n第二行";
    QTest::newRow("window title") << "\x1b]0;标题\x07"
                                  << "\\x1b]0;标题\\x07";
    QTest::newRow("clear screen") << "\x1b[2J"
                                  << "\\x1b[2J";
    // The explicit length of 4 keeps the embedded NUL and what follows it; without it the string
    // would end after "a".
    QTest::newRow("NUL, DEL") << QString::fromLatin1("a\0b\x7f", 4) << "a\\x00b\\x7f";
    QTest::newRow("C1 escape") << QString(QChar(0x9b)) + "2J"
                               << "\\u009b2J";
    // Text that already looks like an escape is not doubled, so the output cannot be reversed
    // unambiguously.
    QTest::newRow("backslash as it is") << "a\\x1b"
                                        << "a\\x1b";
}

void EscapeTest::escaped()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(inkturn::escapeControls(text), shown);
}

QTEST_GUILESS_MAIN(EscapeTest)
#include "tst_escape.moc"
