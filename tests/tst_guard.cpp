// SPDX-License-Identifier: MIT
// The spans a round trip must give back exactly, and the check of a wording against them.
#include "reword/guard.h"

#include <QtTest>

using namespace inkturn;

namespace {

// The enum's value is used directly as an index, so the table has to list the names in the order
// in which GuardedSpan::Kind declares its values. A new kind needs its name at the same position,
// or the lookup gives the wrong word or reads past the end. The expected values in both data
// tables are spelled with these words.
QString kindName(GuardedSpan::Kind kind)
{
    static const char *const names[] = {"term",    "address", "citation", "title",
                                        "formula", "number",  "latin"};
    return QString::fromLatin1(names[kind]);
}

} // namespace

// Qt Test pairs each slot with the one of the same name ending in _data and runs it once for each
// row that one adds.
class GuardTest : public QObject {
    Q_OBJECT
private slots:
    void spans_data();
    void spans();
    void broken_data();
    void broken();
};

void GuardTest::spans_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("terms");
    QTest::addColumn<QStringList>("found"); // kind: text

    QTest::newRow("year and percent") << "2008年增长了12.5%，降低3‰。" << QStringList()
                                      << QStringList{"number:2008年", "number:12.5%", "number:3‰"};
    // The hyphen is read three ways: as a sign in -5℃, as a range in 3-5个 and as part of a date.
    // The unit belongs to the span, even after a space as in 5 kg, but the 起 after the date does
    // not.
    QTest::newRow("signs, ranges, dates, units")
        << "温度-5℃，样本3-5个，2020-01-02起，重5 kg，共1,200人。" << QStringList()
        << QStringList{"number:-5℃", "number:3-5个", "number:2020-01-02", "number:5 kg",
                       "number:1,200人"};
    // The last full stop of U.S. stays outside the span.
    QTest::newRow("latin words and abbreviations")
        << "SAP公司把设计思维（Design Thinking）用于U.S.市场。" << QStringList()
        << QStringList{"latin:SAP", "latin:Design", "latin:Thinking", "latin:U.S"};
    QTest::newRow("a number inside a latin word")
        << "COVID-19与H2O及3D打印。" << QStringList()
        << QStringList{"latin:COVID-19", "latin:H2O", "latin:3D"};
    // A citation is one span: the years and the name Smith inside it are not listed again as
    // numbers or latin words.
    QTest::newRow("citation marks")
        << "已有研究[1]、[2-5]、[3,7]，见（张三，2020）与(Smith et al., 2019)。" << QStringList()
        << QStringList{"citation:[1]", "citation:[2-5]", "citation:[3,7]",
                       "citation:（张三，2020）", "citation:(Smith et al., 2019)"};
    // The brackets round p<0.05 stay outside the span, and 120 is part of its formula, not a
    // number of its own.
    QTest::newRow("formulas and variables")
        << "差异显著（p<0.05），x_i与R²相关，n = 120。" << QStringList()
        << QStringList{"formula:p<0.05", "formula:x_i", "formula:R²", "formula:n = 120"};
    QTest::newRow("addresses") << "见https://example.org/a?b=1，或写信至li.ming@example.edu.cn。"
                               << QStringList()
                               << QStringList{"address:https://example.org/a?b=1",
                                              "address:li.ming@example.edu.cn"};
    QTest::newRow("titles") << "《红楼梦》与《论语》" << QStringList()
                            << QStringList{"title:《红楼梦》", "title:《论语》"};
    // The shorter term is given first, yet 设计思维工具 must be found whole and not as 设计思维 with a rest.
    // The blank term matches nothing.
    QTest::newRow("the user's terms, the longer first")
        << "设计思维与设计思维工具" << QStringList{"设计思维", "设计思维工具", " "}
        << QStringList{"term:设计思维", "term:设计思维工具"};
    QTest::newRow("full-width digits")
        << "２００８年" << QStringList() << QStringList{"number:２００８年"};
    QTest::newRow("nothing guarded") << "这是一个普通的句子。" << QStringList() << QStringList();
}

void GuardTest::spans()
{
    QFETCH(QString, text);
    QFETCH(QStringList, terms);
    QFETCH(QStringList, found);
    QStringList got;
    // Start and length index the text as given, so full-width digits come out unchanged.
    for (const GuardedSpan &span : Guard(terms).spans(text))
        got << kindName(span.kind) + ':' + text.mid(span.start, span.length);
    // Lists are compared whole, so a missing, extra or misplaced span fails the row.
    QCOMPARE(got, found);
}

void GuardTest::broken_data()
{
    QTest::addColumn<QString>("original");
    QTest::addColumn<QString>("wording");
    QTest::addColumn<QStringList>("terms");
    QTest::addColumn<QString>("kind"); // empty: held

    const QStringList none;
    QTest::newRow("number kept") << "2008年，SAP公司成立。"
                                 << "SAP公司于2008年成立。" << none << "";
    QTest::newRow("number changed") << "2008年，SAP公司成立。"
                                    << "2009年，SAP公司成立。" << none << "number";
    QTest::newRow("percent changed") << "增长12.5%。"
                                     << "增长13.5%。" << none << "number";
    // The digit stays 3; only the unit differs, and that is enough to break the number.
    QTest::newRow("unit changed") << "历时3年。"
                                  << "历时3个月。" << none << "number";
    // 设计思维 may be reworded here because it is not among the terms; the row "term reworded" makes
    // the same change with the term given.
    QTest::newRow("latin kept") << "设计思维（Design Thinking）"
                                << "设计思考（Design Thinking）" << none << "";
    QTest::newRow("latin translated away") << "设计思维（Design Thinking）"
                                           << "设计思维（设计思维）" << none << "latin";
    QTest::newRow("latin turned into words") << "SAP公司"
                                             << "某词公司" << none << "latin";
    // Brackets, comma and the added space differ only in form, so the citation counts as kept.
    QTest::newRow("citation kept, full-width answered half-width")
        << "见（张三，2020）。"
        << "参见(张三, 2020)。" << none << "";
    QTest::newRow("citation dropped") << "已有研究[2-5]。"
                                      << "已有研究。" << none << "citation";
    QTest::newRow("formula changed") << "差异显著（p<0.05）。"
                                     << "差异显著（p<0.5）。" << none << "formula";
    QTest::newRow("address changed") << "见https://example.org/a。"
                                     << "见https://example.org。" << none << "address";
    QTest::newRow("title changed") << "《红楼梦》很长。"
                                   << "《红楼之梦》很长。" << none << "title";
    QTest::newRow("term kept") << "设计思维很重要。"
                               << "重要的是设计思维。" << QStringList{"设计思维"} << "";
    QTest::newRow("term reworded") << "设计思维很重要。"
                                   << "设计思考很重要。" << QStringList{"设计思维"} << "term";
    // Occurrences are counted: 2008年 stands twice in the original and once in the wording.
    QTest::newRow("repeated twice, returned once") << "2008年到2008年底。"
                                                   << "2008年到年底。" << none << "number";
    // The count holds the other way too: a second SAP breaks the wording although the first is
    // intact.
    QTest::newRow("returned twice, given once") << "SAP公司"
                                                << "SAP的SAP公司" << none << "latin";
    QTest::newRow("full-width digits answered half-width") << "２００８年"
                                                           << "2008年" << none << "";
    // H2O is guarded as one latin word, so the changed digit is reported as latin, not as a
    // number.
    QTest::newRow("a number grown inside a latin word") << "H2O很常见。"
                                                        << "H3O很常见。" << none << "latin";
    QTest::newRow("nothing guarded") << "这是一个句子。"
                                     << "完全不同。" << none << "";
}

void GuardTest::broken()
{
    QFETCH(QString, original);
    QFETCH(QString, wording);
    QFETCH(QStringList, terms);
    QFETCH(QString, kind);
    const std::optional<GuardedSpan::Kind> found = Guard(terms).broken(original, wording);
    // No broken kind becomes a null string, which compares equal to the empty text of the rows
    // that hold.
    QCOMPARE(found ? kindName(*found) : QString(), kind);
}

// Only strings are handled, so the test runs without a GUI application or a display.
QTEST_GUILESS_MAIN(GuardTest)
#include "tst_guard.moc"
