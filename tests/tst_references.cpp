// SPDX-License-Identifier: MIT
// The reference list and its entries told by what they are: headings in every spelling, entries
// of every style, the ordinary sentences that only look like them, and a text's kept lines.
#include "reword/references.h"

#include <QtTest>

using namespace inkturn;

// The first three pairs of slots check what is recognised: a heading, an entry, then the lines of
// a whole text. The last three slots take the flags of referenceLines() through the round trip:
// kept lines are emptied before sending and put back into the result. The flags go by line
// position, so both directions must work on the same division into lines.
class ReferencesTest : public QObject {
    Q_OBJECT
private slots:
    void headings_data();
    void headings();
    void entries_data();
    void entries();
    void textLines_data();
    void textLines();
    void keptLinesComeBack_data();
    void keptLinesComeBack();
    void resultOfAnotherShapeRefused();
};

void ReferencesTest::headings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("names");
    // The rows pin down where a heading ends. Numbering, brackets, a colon and odd spaces may
    // surround the name, but further words may not: "5.3 参考资料" is a heading, while "1.2 参考文献的整理方法"
    // is a title about the subject.
    const QVector<QPair<const char *, bool>> rows = {
        {"参考文献", true},
        {"主要参考文献", true},
        {"文献参考", true},
        {"参考资料", true},
        {"引用文献", true},
        {"参考书目", true},
        {"References", true},
        {"REFERENCES", true},
        {"reference", false}, // as often a manual's chapter
        {"Bibliography", true},
        {"Works Cited", true},
        {"Literature  Cited", true},
        {"参 考 文 献", true},
        {"参\u3000考\u3000文\u3000献", true}, // ideographic spaces
        {"\u00a0References\u00a0", true},     // no-break spaces
        {"Ｒｅｆｅｒｅｎｃｅｓ", true},       // full-width letters
        {"参考文献：", true},
        {"References:", true},
        {"七、参考文献", true},
        {"第六章 参考文献", true},
        {"第6章　主要参考文献", true},
        {"5 References", true},
        {"5. References", true},
        {"5.3 参考资料", true},
        {"VII. Bibliography", true},
        {"Chapter 7 References", true},
        {"（六）引用文献", true},
        {"[参考文献]", true},
        {"【参考文献】：", true},
        {"\u200b参考文献", true}, // a zero-width space pasted in
        {"本文参考文献如下。", false},
        {"参考文献综述", false},
        {"参考文献45", false}, // a table of contents' line
        {"1.2 参考文献的整理方法", false},
        {"References to earlier work are given below.", false},
        {"参考文献[1]", false},
        {"文献", false},
        {"", false},
    };
    // The text serves as the row's name too, so a failure shows which spelling broke. The literals
    // are UTF-8 and must be decoded as such.
    for (const auto &[text, names] : rows)
        QTest::newRow(text) << QString::fromUtf8(text) << names;
}

void ReferencesTest::headings()
{
    QFETCH(QString, text);
    QFETCH(bool, names);
    QCOMPARE(namesReferenceList(text), names);
}

void ReferencesTest::entries_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("entry");
    // A year, a page range or a bracketed letter isn't enough to make an entry. The rows marked
    // false carry the same pieces as real entries, such as "2019", "35(2)", "12-20" or "[J]", but
    // inside running sentences. Whoever loosens a pattern for a new style should watch these rows
    // first.
    const QVector<QPair<const char *, bool>> rows = {
        // GB/T 7714, every kind of work.
        {"[1] 张三, 李四. 设计思维研究[J]. 管理世界, 2019, 35(2): 12-20.", true},
        {"Martin R L. The design of business[M]. Boston: Harvard Business Press, 2009.", true},
        {"[2] 王五. 论文集[C]//第三届会议论文集. 北京: 科学出版社, 2018: 1-9.", true},
        {"[3] 赵六. 机器翻译的评价[D]. 北京: 北京大学, 2020.", true},
        {"[4] 钱七. 教育改革新进展[N]. 人民日报, 2021-03-05(05).", true},
        {"[5] 国务院发展研究中心. 年度报告[R]. 北京, 2017.", true},
        {"[6] GB/T 7714—2015 信息与文献 参考文献著录规则[S]. 北京: 中国标准出版社, 2015.", true},
        {"[7] 孙八. 一种翻译装置: CN1234567A[P]. 2012-05-02.", true},
        {"[8] 国家统计局. 统计公报[EB/OL]. (2020-02-28)[2021-01-02]. http://www.stats.gov.cn.",
         true},
        {"[9] 周九. 数据集[DB/OL]. (2019-01-01). https://example.org/data.", true},
        {"10. Brown T. Design thinking[J/OL]. Harvard Business Review, 2008, 86(6): 84-92.", true},
        {"［11］吴十．设计管理［Ｍ］．上海：上海人民出版社，２０１６．", true}, // full-width
        {"[12] 郑一. 古籍整理[G]. 北京: 中华书局, 1998.", true},
        {"[13] 某档案[A]. 南京: 第二历史档案馆, 1936.", true},
        {"[14] 冯二. 软件说明[CP/DK]. 2003.", true},
        {"[15] 陈三. 未定类型[Z]. 2001.", true},
        // APA, MLA and GB/T 7714 without type marks, English and Chinese.
        {"Brown, T. (2008). Design thinking. Harvard Business Review, 86(6), 84–92.", true},
        {"Smith, J., et al. (2019). Design research methods. In Proceedings of DRS, pp. 1-10.",
         true},
        {"Smith, J., Lee, K., & Wang, Y. (2020a). A title. Journal of Design, 12(3), 1-10.", true},
        {"Brown, Tim. \"Design Thinking.\" Harvard Business Review, vol. 86, no. 6, 2008, pp. "
         "84-92.",
         true},
        {"Martin, Roger L. The Design of Business. Harvard Business Press, 2009.", true},
        {"Kelley, Tom, and David Kelley. Creative Confidence. Crown Business, 2013.", true},
        {"Liu Y, Wang X. Deep learning. Nature, 2015, 521: 436-444.", true},
        {"张三, 李四. (2019). 设计思维研究. 管理世界, 35(2), 12-20.", true},
        {"张三（2019）。设计思维研究。北京：商务印书馆出版社。", true},
        {"[16] 张三. 设计思维研究. 管理世界, 2019, 35(2): 12-20.", true},
        // Ordinary sentences with a year, a citation mark or brackets.
        {"（张三，2020）认为设计思维是一种以人为中心的方法。", false},
        {"张三（2020）指出，设计思维的效果提升了12%-20%。", false},
        {"如文献[2-4]所述，结果（张三，2020）可信。", false},
        {"[1]中提出的方法在2019年得到了验证，见第12-20页。", false},
        {"2019年，某企业的营业收入为35(2)亿元，同比增长12-20。", false},
        {"2019年的考试中，正确答案是[A]，2020年的答案是[B]。", false},
        {"按下[J]键跳转，这一功能自2019年起提供。", false},
        {"1. 研究背景。2019年以来，相关论文已达120-150篇。", false},
        {"Design thinking is popular (Brown, 2008), see pp. 1-10.", false},
        {"In 2019, Smith (2019) reported pages 1-10 of the study.", false},
        {"Smith (2019) argues that design thinking matters, vol. 3.", false},
        {"第一章 绪论", false},
        {"参考文献", false},
    };
    for (const auto &[text, entry] : rows)
        QTest::newRow(text) << QString::fromUtf8(text) << entry;
}

void ReferencesTest::entries()
{
    QFETCH(QString, text);
    QFETCH(bool, entry);
    QCOMPARE(isReferenceEntry(text), entry);
}

void ReferencesTest::textLines_data()
{
    // The text is split into lines, and each line, blank ones included, has one character in the
    // other column.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kept"); // a character a line: 1 kept, 0 sent
    // Six lines: the body and the blank after it are sent, then the heading opens the list, which
    // runs to the end. Inside it even a blank line and a line with no recognisable format are
    // kept, hence 001111.
    QTest::newRow("list to the end") << QStringLiteral("正文一句。\n\n文献参考\n某书，某人著。\n\n"
                                                       "另一条没有格式的文献")
                                     << QStringLiteral("001111");
    // The heading, the formatted entry and the loose line "某网站资料" are kept. The thanks, written
    // with spaces inside the word, close the list, and the appendix after them doesn't reopen it:
    // 0, then 111, then 0000.
    QTest::newRow("list closed by the back matter")
        << QStringLiteral("正文。\n参考文献：\n[1] 张三. 研究. 某刊, 2019, 3(2): 1-9.\n某网站资料\n"
                          "致  谢\n感谢导师的指导。\n附录A 调查问卷\n问卷内容如下。")
        << QStringLiteral("01110000");
    // A numbered line such as "一、中文文献" only divides the list and is kept with it, while "第七章 结论"
    // closes it. Numbering alone therefore can't be the sign of the end.
    QTest::newRow("parted by kind of work, closed by a chapter")
        << QStringLiteral("References\n一、中文文献\n某书\n二、英文文献\nSome book\n"
                          "第七章 结论\n结论一句。")
        << QStringLiteral("1111100");
    // An entry with no heading above it is kept by its own form and opens no list, so the line
    // after it is sent. The carriage return at its end must not spoil the match.
    QTest::newRow("entries wherever they stand")
        << QStringLiteral("正文提到（张三，2020）的观点。\nBrown, T. (2008). Design thinking. "
                          "Harvard Business Review, 86(6), 84–92.\r\n正文继续。")
        << QStringLiteral("010");
    // Naming the list inside a sentence opens nothing; the heading has to be the line itself.
    QTest::newRow("nothing to keep")
        << QStringLiteral("第一句。\n第二句提到参考文献。") << QStringLiteral("00");
}

void ReferencesTest::textLines()
{
    QFETCH(QString, text);
    QFETCH(QString, kept);
    QString found;
    for (const bool line : referenceLines(text))
        found += line ? QLatin1Char('1') : QLatin1Char('0');
    // Comparing whole strings also checks the number of flags, so a line lost or counted twice
    // fails here too.
    QCOMPARE(found, kept);
}

void ReferencesTest::keptLinesComeBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sent");
    // Only the content of the kept lines goes. Their line feeds stay, so the text sent has as many
    // lines as the original and the flags still fit it.
    QTest::newRow("line feeds") << QStringLiteral(
                                       "正文。\n参考文献\n[1] 张三. 研究[J]. 某刊, 2019.\n")
                                << QStringLiteral("正文。\n\n\n");
    // Line ends must survive as they are: the emptied line in the middle still leaves its own
    // carriage return and line feed.
    QTest::newRow("carriage returns and a stray entry")
        << QStringLiteral("甲。\r\nMartin R L. The design of business[M]. Boston: Harvard "
                          "Business Press, 2009.\r\n乙。")
        << QStringLiteral("甲。\r\n\r\n乙。");
}

void ReferencesTest::keptLinesComeBack()
{
    QFETCH(QString, text);
    QFETCH(QString, sent);
    const std::vector<bool> kept = referenceLines(text);
    // The same flags are used here and in withKeptLines() below. They describe the original text,
    // and the text sent agrees with them only because no line was removed.
    QCOMPARE(withoutKeptLines(text, kept), sent);
    // The other lines changed, the kept ones as they were, byte for byte.
    QString reworded = sent;
    // Stands in for the rewording: each full stop left becomes an exclamation mark. The kept lines
    // are empty by now, so the change can't reach them.
    reworded.replace(QStringLiteral("。"), QStringLiteral("！"));
    QString expected = text;
    // Spells out the sent lines of both rows; a phrase that a row lacks changes nothing. A new row
    // whose sent lines hold other sentences needs them added here, or the expected text keeps its
    // old full stops.
    expected.replace(QStringLiteral("甲。"), QStringLiteral("甲！"))
        .replace(QStringLiteral("乙。"), QStringLiteral("乙！"))
        .replace(QStringLiteral("正文。"), QStringLiteral("正文！"));
    // The kept lines' wording comes from the original text, since the reworded one has only blanks
    // in their places.
    const std::optional<QString> whole = withKeptLines(reworded, text, kept);
    // The result is optional, and a failed check leaves the slot here, before the value is read.
    QVERIFY(whole);
    QCOMPARE(*whole, expected);
}

void ReferencesTest::resultOfAnotherShapeRefused()
{
    // Three lines, flagged 0, 1, 1: the heading opens a list that takes in the last line.
    const QString text = QStringLiteral("正文。\n参考文献\n某书");
    const std::vector<bool> kept = referenceLines(text);
    // The result has one line break where the original has two, so its lines can't be paired with
    // the flags. Refusing is the rule: a guess could put a reference in the wrong place or lose
    // one.
    QVERIFY(!withKeptLines(QStringLiteral("正文！\n"), text, kept));
}

// The functions tested work on strings alone, so no application object is created.
QTEST_APPLESS_MAIN(ReferencesTest)
#include "tst_references.moc"
