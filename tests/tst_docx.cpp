// SPDX-License-Identifier: MIT
// Word documents in and out: the lines read from a .docx, and the package written back with the
// reworded lines in place and everything else as it was.
#include "docx/check.h"
#include "docx/docx.h"

#include "docxfixture.h"
#include "office.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <QBuffer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace inkturn;

namespace {

// The text goes into the XML as it is given, so a fixture that needs & or < must write the entity
// itself, as "escaped text and spaces" does. The text element carries no xml:space either, so
// spaces at its edges would not count as kept.
QString r(const QString &text)
{
    return QStringLiteral("<w:r><w:t>%1</w:t></w:r>").arg(text);
}
// Takes finished run XML, not text: plain words passed here without r() would sit directly in the
// paragraph, outside any text element.
QString p(const QString &runs)
{
    return QStringLiteral("<w:p>%1</w:p>").arg(runs);
}
// Both placeholders are filled by one arg call, so a %2 inside the style could not be taken for
// the second placeholder. The style id matters to the reading: in the "reference list" fixture a
// heading of style 2 leaves the list running, and the next one of style 1 ends it.
QString heading(const QString &style, const QString &text)
{
    return QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"%1\"/></w:pPr>%2</w:p>")
        .arg(style, r(text));
}

// A run that must come back byte for byte. Put between two pieces of prose it splits them into two
// lines, and its [1] appears in neither.
const QString superscriptOne =
    QStringLiteral("<w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr><w:t>[1]</w:t></w:r>");
// An inline picture with no text of its own. The r:embed id has to name a relationship of the main
// part, so it must stay in step with the package the fixture is wrapped in. LibreOffice's text
// export shows nothing for it, which is why the "image" fixture expects the two reworded lines
// side by side.
const QString drawing = QStringLiteral(
    "<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">"
    "<wp:extent cx=\"457200\" cy=\"457200\"/><wp:docPr id=\"1\" name=\"图片 1\"/>"
    "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
    "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"1\" name=\"image1.png\"/><pic:cNvPicPr/></pic:nvPicPr>"
    "<pic:blipFill><a:blip "
    "r:embed=\"rIdImage\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
    "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"457200\" cy=\"457200\"/></a:xfrm>"
    "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData>"
    "</a:graphic></wp:inline></w:drawing></w:r>");
// A complex field is spread over five runs, and its shown result, the 1, sits in an ordinary w:t
// between the separate and end marks. Looking at a single run cannot tell that 1 from prose; the
// begin and end around it have to be followed. The fixture expects all five runs back untouched.
const QString pageField =
    QStringLiteral("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
                   "<w:r><w:instrText xml:space=\"preserve\"> PAGE </w:instrText></w:r>"
                   "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>1</w:t></w:r>"
                   "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>");
// Only the reference stands in the body; LibreOffice prints it as the note's number, 1. The note's
// words are no line of the main part.
const QString footnoteReference =
    QStringLiteral("<w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr><w:footnoteReference "
                   "w:id=\"1\"/></w:r>");
// A table of one row and two cells. Each placeholder takes whole paragraphs, because a cell must
// hold at least one, and both are given in a single arg call so that text in the first cell cannot
// disturb the second.
const QString tableOf = QStringLiteral(
    "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid><w:gridCol "
    "w:w=\"3000\"/>"
    "<w:gridCol w:w=\"3000\"/></w:tblGrid><w:tr><w:tc><w:tcPr><w:tcW w:w=\"3000\" w:type=\"dxa\"/>"
    "</w:tcPr>%1</w:tc><w:tc><w:tcPr><w:tcW w:w=\"3000\" w:type=\"dxa\"/></w:tcPr>%2</w:tc></w:tr>"
    "</w:tbl>");

// One thing each: the body, its lines, what must come out as it was, and what LibreOffice reads
// from the result when every line is reworded to 〈line〉.
struct Fixture {
    // Names the data row and, when LibreOffice's reading differs, heads that fixture's entry in
    // the report.
    const char *name;
    QString body;
    // What lines() must return for the body, in document order. The tests pass their rewordings in
    // this same order, one for each entry.
    QStringList lines;
    // Pieces looked for anywhere in the rewritten main part, where every line is already in
    // brackets. A piece can therefore show untouched markup, or a rebuilt run with its 〈line〉
    // inside the original formatting.
    QStringList kept;
    // Paragraphs are separated by a newline and table cells count as paragraphs. What is kept
    // appears without brackets, so this text also shows where each line begins and ends.
    QString libreOfficeText;
    // Stands last with a default, so that a fixture can leave it out. The two fixtures that set it
    // to false expect the entries themselves as lines, with only the leading [1] or [2] left
    // alone.
    bool keepReferenceList = true;
};

// One table feeds three tests: splices and revisions take it as data rows, and
// libreOfficeReadsResults turns each entry into a file. A new entry must therefore satisfy all of
// them, the LibreOffice text included.
QVector<Fixture> fixtures()
{
    // How a paragraph falls into lines, by the entry "citation marks in the text": its one italic
    // run is cut at [2-4] and at （张三，2020）, which gives three lines, and the mark [2-4] comes back
    // as a run of its own with the italics repeated. Text without anything to reword gives no
    // line: the cell holding 120 is kept, while 三十岁 is a line.
    return {
        {"heading and prose",
         heading("1", "第一章 绪论") +
             p("<w:r><w:rPr><w:rFonts w:hint=\"eastAsia\"/></w:rPr><w:t xml:space=\"preserve\">"
               "近年来，机器翻译</w:t></w:r><w:proofErr w:type=\"spellStart\"/>" +
               r("发展迅速。") + "<w:proofErr w:type=\"spellEnd\"/>"),
         {"第一章 绪论", "近年来，机器翻译发展迅速。"},
         {"<w:pPr><w:pStyle w:val=\"1\"/></w:pPr>", "<w:proofErr w:type=\"spellEnd\"/></w:p>"},
         "〈第一章 绪论〉\n〈近年来，机器翻译发展迅速。〉"},
        {"table",
         tableOf.arg(p(r("样本数量")), p(r("120"))) +
             tableOf.arg(p(r("平均年龄")), p(r("三十岁"))) + "<w:p/>",
         {"样本数量", "平均年龄", "三十岁"},
         {"<w:tcW w:w=\"3000\" w:type=\"dxa\"/>", r("120")},
         "〈样本数量〉\n120\n〈平均年龄〉\n〈三十岁〉"},
        {"citation superscript between sentences",
         p(r("前人研究表明该方法有效") + superscriptOne + r("，但成本较高。")),
         {"前人研究表明该方法有效", "，但成本较高。"},
         {superscriptOne},
         "〈前人研究表明该方法有效〉[1]〈，但成本较高。〉"},
        {"citation marks in the text",
         p("<w:r><w:rPr><w:i/></w:rPr><w:t>如文献[2-4]所述，结果（张三，2020）可信。</w:t></w:r>"),
         {"如文献", "所述，结果", "可信。"},
         {"<w:r><w:rPr><w:i/></w:rPr><w:t>[2-4]</w:t></w:r>"},
         "〈如文献〉[2-4]〈所述，结果〉（张三，2020）〈可信。〉"},
        {"field",
         p(r("本页为第") + pageField + r("页，共两页。")),
         {"本页为第", "页，共两页。"},
         {pageField},
         "〈本页为第〉1〈页，共两页。〉"},
        {"simple field and hyperlink",
         p(r("详见") + "<w:hyperlink r:id=\"rIdLink\">" + r("官网") + "</w:hyperlink>" +
           r("说明，共") + "<w:fldSimple w:instr=\" NUMPAGES \">" + r("1") + "</w:fldSimple>" +
           r("页。")),
         {"详见", "说明，共", "页。"},
         {"<w:hyperlink r:id=\"rIdLink\">" + r("官网") + "</w:hyperlink>"},
         "〈详见〉官网〈说明，共〉1〈页。〉"},
        {"image",
         p(r("如图所示，") + drawing + r("曲线平滑。")),
         {"如图所示，", "曲线平滑。"},
         {drawing},
         "〈如图所示，〉〈曲线平滑。〉"},
        {"footnote",
         p(r("该结论已被证实") + footnoteReference + r("。")),
         {"该结论已被证实"},
         {footnoteReference, r("。")},
         "〈该结论已被证实〉1。"}, // the note's text is in its own part
        {"equation, tab and content control",
         p(r("设") + "<m:oMath><m:r><m:t>x</m:t></m:r></m:oMath>" + r("为变量") +
           "<w:r><w:tab/></w:r>" + r("见文献") +
           "<w:sdt><w:sdtPr><w:alias w:val=\"CSL_CITATION\"/></w:sdtPr><w:sdtContent>" +
           r("(Li 2021)") + "</w:sdtContent></w:sdt>" + r("。")),
         {"设", "为变量", "见文献"},
         {"<m:oMath><m:r><m:t>x</m:t></m:r></m:oMath>", "<w:r><w:tab/></w:r>",
          "<w:sdtContent>" + r("(Li 2021)") + "</w:sdtContent>"},
         "〈设〉〈为变量〉\t〈见文献〉(Li 2021)。"}, // no text export for the equation
        {"short emphasis and bookmark",
         p(r("这种方法称为") + "<w:r><w:rPr><w:b/></w:rPr><w:t>回译</w:t></w:r>" + r("，前半句") +
           "<w:bookmarkStart w:id=\"0\" w:name=\"mark\"/>" + r("后半句。") +
           "<w:bookmarkEnd w:id=\"0\"/>"),
         {"这种方法称为", "，前半句后半句。"},
         {"<w:r><w:rPr><w:b/></w:rPr><w:t>回译</w:t></w:r>",
          "</w:t></w:r><w:bookmarkStart w:id=\"0\" w:name=\"mark\"/><w:bookmarkEnd "
          "w:id=\"0\"/></w:p>"},
         "〈这种方法称为〉回译〈，前半句后半句。〉"},
        {"characters beyond the basic plane",
         p(r("𠮷野家的例子") + superscriptOne + r("说明了问题𠮷。")),
         {"𠮷野家的例子", "说明了问题𠮷。"},
         {superscriptOne},
         "〈𠮷野家的例子〉[1]〈说明了问题𠮷。〉"},
        {"escaped text and spaces",
         p("<w:r><w:t xml:space=\"preserve\">  A&amp;B 与 C&lt;D 的比较 </w:t></w:r>" +
           superscriptOne),
         {"A&B 与 C<D 的比较"},
         {superscriptOne},
         "  〈A&B 与 C<D 的比较〉 [1]"},
        {"reference list",
         heading("1", "结论") + p(r("本文提出了新方法。")) + heading("Chapter", "参考文献") +
             p(r("[1] 张三. 机器翻译研究[J]. 计算机学报, 2020.")) + heading("2", "附录说明") +
             p(r("这一节仍属参考文献。")) + heading("1", "致谢") + p(r("感谢导师的指导。")),
         {"结论", "本文提出了新方法。", "致谢", "感谢导师的指导。"},
         {r("[1] 张三. 机器翻译研究[J]. 计算机学报, 2020."), r("这一节仍属参考文献。")},
         "〈结论〉\n〈本文提出了新方法。〉\n参考文献\n[1] 张三. 机器翻译研究[J]. 计算机学报, "
         "2020.\n附录说明\n这一节仍属参考文献。\n〈致谢〉\n〈感谢导师的指导。〉"},
        {"reference list by its words",
         p(r("正文一句。")) + p(r("References")) + p(r("Li, Translation, 2021.")),
         {"正文一句。"},
         {r("Li, Translation, 2021.")},
         "〈正文一句。〉\nReferences\nLi, Translation, 2021."},
        {"reference list under another name, and a stray entry",
         heading("1", "引言") + p(r("设计思维近年受到关注。")) +
             p(r("Martin R L. The design of business[M]. Boston: Harvard Business Press, 2009.")) +
             p(r("本文由此展开。")) + heading("1", "七、文献参考：") +
             p(r("Brown, T. (2008). Design thinking. Harvard Business Review, 86(6), 84–92.")) +
             p(r("某网站上的资料")) + heading("1", "致谢") + p(r("感谢导师。")),
         {"引言", "设计思维近年受到关注。", "本文由此展开。", "致谢", "感谢导师。"},
         {p(r("Martin R L. The design of business[M]. Boston: Harvard Business Press, 2009.")),
          heading("1", "七、文献参考：") +
              p(r("Brown, T. (2008). Design thinking. Harvard Business Review, 86(6), 84–92.")) +
              p(r("某网站上的资料"))},
         "〈引言〉\n〈设计思维近年受到关注。〉\nMartin R L. The design of business[M]. Boston: "
         "Harvard Business Press, 2009.\n〈本文由此展开。〉\n七、文献参考：\nBrown, T. (2008). "
         "Design thinking. Harvard Business Review, 86(6), 84–92.\n某网站上的资料\n〈致谢〉\n"
         "〈感谢导师。〉"},
        {"white space, comments and processing instructions inside paragraphs and runs",
         "<w:p>\n  <w:r>\n    <w:rPr>\n      <w:rFonts w:hint=\"eastAsia\"/>\n    </w:rPr>\n"
         "    <w:t>近年来，</w:t>\n  </w:r>\n  <!-- 审阅 -->\n  <w:r>\n    <w:t>发展迅速</w:t>\n"
         "  </w:r>\n  <?pi 保留?>\n  <w:r>\n    <w:t>。</w:t>\n  </w:r>\n</w:p>",
         {"近年来，", "发展迅速"},
         {"\n  <!-- 审阅 -->\n", "\n  <?pi 保留?>\n  <w:r>\n    <w:t>。</w:t>\n  </w:r>\n</w:p>"},
         "〈近年来，〉〈发展迅速〉。"},
        {"cover page content control, nested, beside a table of contents and a bibliography",
         "<w:sdt><w:sdtPr><w:docPartObj><w:docPartGallery w:val=\"Cover Pages\"/>"
         "<w:docPartUnique/></w:docPartObj></w:sdtPr><w:sdtContent>" +
             p(r("实验报告封面")) +
             "<w:sdt><w:sdtPr><w:alias w:val=\"声明\"/></w:sdtPr><w:sdtContent>" +
             tableOf.arg(p(r("本人郑重声明")), p(r("签名"))) + "</w:sdtContent></w:sdt>" +
             "</w:sdtContent></w:sdt>"
             "<w:sdt><w:sdtPr><w:docPartObj><w:docPartGallery w:val=\"Table of Contents\"/>"
             "</w:docPartObj></w:sdtPr><w:sdtContent>" +
             p(r("目录")) +
             "</w:sdtContent></w:sdt><w:sdt><w:sdtPr><w:bibliography/></w:sdtPr><w:sdtContent>" +
             p(r("文献条目一")) + "</w:sdtContent></w:sdt>" +
             p("<w:sdt><w:sdtContent>" + r("行内控件") + "</w:sdtContent></w:sdt>" + r("正文。")),
         {"实验报告封面", "本人郑重声明", "签名", "正文。"},
         {p(r("目录")), p(r("文献条目一")), r("行内控件")},
         "〈实验报告封面〉\n〈本人郑重声明〉\n〈签名〉\n目录\n文献条目一\n行内控件〈正文。〉"},
        {"literal tabs",
         p("<w:r><w:t xml:space=\"preserve\">签名：\t日期：\t</w:t></w:r>") +
             p("<w:r><w:t xml:space=\"preserve\">\t第一节 概述</w:t></w:r>"),
         {"签名：", "日期：", "第一节 概述"},
         {},
         "〈签名：〉\t〈日期：〉\t\n\t〈第一节 概述〉"},
        {"edge spaces of text that does not keep them",
         p("<w:r><w:t xml:space=\"preserve\">前半句，</w:t></w:r><w:r><w:t>  后半句。  "
           "</w:t></w:r>"),
         {"前半句，后半句。"},
         {},
         "〈前半句，后半句。〉"},
        {"a bold lead-in, a highlighted clause: each its own line in its own formatting",
         p("<w:r><w:rPr><w:b/></w:rPr><w:t>本章的主要研究内容如下所述：</w:t></w:r>" +
           r("近年来，城市交通拥堵问题日益突出。") +
           "<w:r><w:rPr><w:highlight w:val=\"yellow\"/></w:rPr><w:t>出行者可以根据实时路况调整"
           "路线</w:t></w:r>" +
           r("，从而均衡路网。")),
         {"本章的主要研究内容如下所述：", "近年来，城市交通拥堵问题日益突出。",
          "出行者可以根据实时路况调整路线", "，从而均衡路网。"},
         {"<w:r><w:rPr><w:b/></w:rPr><w:t>〈本章的主要研究内容如下所述：〉</w:t></w:r>",
          "<w:r><w:rPr><w:highlight w:val=\"yellow\"/></w:rPr><w:t>〈出行者可以根据实时路况调整"
          "路线〉</w:t></w:r>"},
         "〈本章的主要研究内容如下所述：〉〈近年来，城市交通拥堵问题日益突出。〉"
         "〈出行者可以根据实时路况调整路线〉〈，从而均衡路网。〉"},
        {"runs that differ only where a reader cannot see",
         p("<w:r w:rsidR=\"00A1\"><w:rPr><w:rFonts w:hint=\"eastAsia\"/><w:lang "
           "w:eastAsia=\"zh-CN\"/></w:rPr><w:t>近年来，</w:t></w:r><w:proofErr "
           "w:type=\"gramStart\"/><w:r w:rsidR=\"00A2\"><w:rPr><w:noProof/></w:rPr><w:t>机器翻译"
           "</w:t></w:r><w:proofErr w:type=\"gramEnd\"/>" +
           r("发展迅速。")),
         {"近年来，机器翻译发展迅速。"},
         {"<w:r w:rsidR=\"00A1\"><w:rPr><w:rFonts w:hint=\"eastAsia\"/><w:lang "
          "w:eastAsia=\"zh-CN\"/></w:rPr><w:t>〈近年来，机器翻译发展迅速。〉</w:t></w:r>"},
         "〈近年来，机器翻译发展迅速。〉"},
        {"reference list reworded when asked",
         p(r("正文一句。")) + heading("1", "参考文献") + p(r("[1] 张三. 研究.")),
         {"正文一句。", "参考文献", "张三. 研究."},
         {"<w:r><w:t>[1]</w:t></w:r>"},
         "〈正文一句。〉\n〈参考文献〉\n[1] 〈张三. 研究.〉",
         false},
        {"an entry reworded when asked",
         p(r("正文一句。")) + p(r("[2] 李四. 翻译研究[J]. 外语学刊, 2021, 3(1): 5-9.")),
         {"正文一句。", "李四. 翻译研究[J]. 外语学刊, 2021, 3(1): 5-9."},
         {"<w:r><w:t>[2]</w:t></w:r>"},
         "〈正文一句。〉\n[2] 〈李四. 翻译研究[J]. 外语学刊, 2021, 3(1): 5-9.〉",
         false},
    };
}

// The main part's text, as the package holds it.
QString mainText(const QByteArray &package)
{
    // Looks for the usual part name only. For a package whose main part is called something else
    // the map gives an empty value and so an empty string, which is why mainPartByRelationships
    // reads its part directly.
    return QString::fromUtf8(docxfixture::parts(package).value("word/document.xml"));
}

// Makes each line differ from its original while keeping it recognisable: 一句 becomes 〈一句〉. The
// difference matters, because a stretch whose line comes back the same is written with its old
// bytes and would not exercise the rebuilding at all.
QStringList bracketed(const QStringList &lines)
{
    QStringList out;
    for (const QString &line : lines)
        out << QStringLiteral("〈%1〉").arg(line);
    return out;
}

// Elements that must never be inside a stretch that is written anew.
const char *const anchorNames[] = {
    "vertAlign",         "fldChar", "instrText", "fldSimple", "hyperlink", "drawing",
    "footnoteReference", "oMath",   "w:tab",     "w:sdt",     "w:pPr",     "w:tbl"};

} // namespace

// The tests share no state: each builds its package in memory from docxfixture and opens it
// afresh, so they can run alone or in any order. Qt pairs a test with its rows by name, so a slot
// and its _data slot must be renamed together.
class DocxTest : public QObject {
    Q_OBJECT
private slots:
    void splices_data();
    void splices();
    void storedPartsCopied();
    void refuses_data();
    void refuses();
    void lineCountChecked();
    void unchangedStretchesKeepTheirBytes();
    void spaceKeptFromTheRoot();
    void rebuiltPartChecked_data();
    void rebuiltPartChecked();
    void textClosedWithItsOwnPrefix();
    void partNamesKeepTheirEncoding();
    void mainPartByRelationships();
    void signatureNoLongerHolds();
    void wordDocumentsByNameAndContent_data();
    void wordDocumentsByNameAndContent();
    void libreOfficeReadsResults();
    void revisions_data();
    void revisions();
    void revisionsChecked_data();
    void revisionsChecked();
};

// Also supplies the rows of revisions, which fetches these columns by name. Renaming a column here
// means changing both tests.
void DocxTest::splices_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<bool>("keepReferenceList");
    for (const Fixture &fixture : fixtures())
        QTest::newRow(fixture.name)
            << fixture.body << fixture.lines << fixture.kept << fixture.keepReferenceList;
}

// Follows one body through reading, rewriting and reading again. The middle part walks the
// original and the result side by side, using the splices the document reports, so that every
// character of the result is accounted for either as kept text or as a rebuilt run.
void DocxTest::splices()
{
    QFETCH(QString, body);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, kept);
    QFETCH(bool, keepReferenceList);
    const QByteArray input = docxfixture::package(body);
    DocxOptions options;
    options.keepReferenceList = keepReferenceList;
    // openDocx answers with either a document or a message for the user. The checks below print
    // that message when there is one, so a failing row says why the package was refused.
    const auto opened = openDocx(input, options);
    QVERIFY2(std::holds_alternative<DocxDocument>(opened),
             qPrintable(std::get_if<QString>(&opened) ? *std::get_if<QString>(&opened) : ""));
    const DocxDocument &document = std::get<DocxDocument>(opened);
    QCOMPARE(document.lines(), lines);

    // One reworded line for each line read, in the same order. The answer is again one of two
    // things: the new package or a message.
    const auto written = document.withReworded(bracketed(lines));
    QVERIFY(std::holds_alternative<QByteArray>(written));
    const QByteArray output = std::get<QByteArray>(written);

    // Every other part's stored bytes as they were.
    const auto before = docxfixture::parts(input, false), after = docxfixture::parts(output, false);
    // The keys are compared first because the loop below goes only through the names the input
    // had; a part added to the output would slip past it.
    QCOMPARE(after.keys(), before.keys());
    for (const QString &name : before.keys()) {
        if (name != QLatin1String("word/document.xml"))
            QVERIFY2(after[name] == before[name], qPrintable(name));
    }

    // The main part: the same outside the stretches written anew, which hold no anchor and are
    // replaced by runs and the bookmarks they held.
    const QString original = document.body().xml, result = mainText(output);
    // The splice positions used below count characters in the document's own copy of the XML, so
    // that copy must be exactly the main part that went in.
    QCOMPARE(original, docxfixture::mainPart(body));
    // Describes a whole rebuilt stretch, from ^ to $: at least one run holding optional formatting
    // and a single text, or a bookmark mark. Since the text may contain no '<', anything else that
    // got in between, such as a proofing mark or a tab, makes the match fail.
    const QRegularExpression rebuiltRuns(
        QStringLiteral(
            "^(?:<w:r[^>]*>(?:<w:rPr>.*?</w:rPr>)?<w:t(?: xml:space=\"preserve\")?>[^<]*</w:t>"
            "</w:r>"
            "|<w:bookmark(?:Start|End)[^>]*/>)+$"),
        QRegularExpression::DotMatchesEverythingOption);
    // Stretches that meet are written anew as one.
    QVector<QPair<int, int>> splices;
    // Splices 10 to 20 and 20 to 35 become one of 10 to 35. Left apart, the kept text between them
    // would be empty, the search for it would succeed at once, and the first rebuilt stretch would
    // look empty and fail the pattern.
    for (const Splice &splice : document.body().splices) {
        if (!splices.isEmpty() && splices.last().second == splice.from)
            splices.last().second = splice.to;
        else
            splices.append({splice.from, splice.to});
    }
    // Two positions moving together: the first in the original, the second in the result. They
    // drift apart after the first splice, since a reworded line with its brackets is longer than
    // the old one or its runs have been joined.
    int at = 0, resultAt = 0;
    for (int i = 0; i < splices.size(); ++i) {
        const auto [from, to] = splices[i];
        const QString before = original.mid(at, from - at);
        // The kept text must stand exactly at the current position of the result, not merely
        // somewhere in it. Only then may the position move past it.
        QVERIFY2(result.midRef(resultAt).startsWith(before), qPrintable(before));
        resultAt += before.size();
        const QString replaced = original.mid(from, to - from);
        // A plain substring search over the text about to be replaced. An anchor found here would
        // mean that a field, picture, note or table was about to be thrown away with the old runs.
        for (const char *anchor : anchorNames)
            QVERIFY2(!replaced.contains(QLatin1String(anchor)), qPrintable(replaced));
        // The next kept stretch starts with a tag the rebuilt runs never hold.
        const int next = i + 1 < splices.size() ? splices[i + 1].first : original.size();
        const QString following = original.mid(to, next - to);
        // The rebuilt stretch has no known length, so its end is found by looking for the kept
        // text that follows. A search that finds nothing gives -1, which the next check turns into
        // a failure before it can be used as a length.
        const int resumes = result.indexOf(following, resultAt);
        QVERIFY(resumes >= resultAt);
        const QString rebuilt = result.mid(resultAt, resumes - resultAt);
        QVERIFY2(rebuiltRuns.match(rebuilt).hasMatch(), qPrintable(rebuilt));
        // Moves only to the start of the kept text, not past it. The next round checks that text
        // with startsWith, and after the last splice the comparison below the loop takes what
        // remains.
        resultAt = resumes;
        at = to;
    }
    // Exact equality of the tails, so nothing can be lost or added after the last splice. With no
    // splice at all this compares the two parts whole.
    QCOMPARE(result.mid(resultAt), original.mid(at));
    for (const QString &piece : kept)
        QVERIFY2(result.contains(piece), qPrintable(piece));

    // The result reads back as the reworded lines, and nothing else changed.
    const auto reread = openDocx(output, options);
    // Read with the same options as the first time; with the other setting for the reference list,
    // the two fixtures that ask for its rewording would give different lines.
    QVERIFY(std::holds_alternative<DocxDocument>(reread));
    QCOMPARE(std::get<DocxDocument>(reread).lines(), bracketed(lines));
}

// Uses the second argument of package() to have the parts stored, then looks at the output without
// inflating it, so that a part that had been compressed on the way would show.
void DocxTest::storedPartsCopied()
{
    // Parts stored without compression stay stored, and the main part keeps its method too.
    const QByteArray input = docxfixture::package(p(r("一句话。")), true);
    const auto opened = openDocx(input);
    QVERIFY(std::holds_alternative<DocxDocument>(opened));
    const QByteArray output =
        std::get<QByteArray>(std::get<DocxDocument>(opened).withReworded({"改写后的一句话。"}));
    const auto before = docxfixture::parts(input, false), after = docxfixture::parts(output, false);
    QCOMPARE(after.value("word/media/image1.png"), before.value("word/media/image1.png"));
    // The raw bytes are searched here. The reworded sentence can be read in them only if the main
    // part was written without compression, so this checks the method as well as the text.
    QVERIFY(after.value("word/document.xml").contains("改写后的一句话。"));
}

// Each row gives an input that must not open and a piece of the message it must produce. The last
// two columns tighten a limit for that row, so the bounds can be tested with a few megabytes.
void DocxTest::refuses_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("said");
    QTest::addColumn<qint64>("maxPackageBytes");
    QTest::addColumn<qint64>("maxReadBytes");

    // Puts a zero byte after each ASCII character, which gives UTF-16 little-endian, the form in
    // which a compound file keeps the names of its streams. WordDocument becomes 24 bytes.
    const auto utf16 = [](const char *name) {
        QByteArray out;
        for (const char *c = name; *c; ++c)
            out.append(*c).append('\0');
        return out;
    };
    const QByteArray compoundFile("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    // Zero stands for "leave the default": refuses() sets a limit only when the row's value is
    // greater than zero.
    const qint64 noLimit = 0;
    QTest::newRow("plain text") << QByteArray("这不是文档") << "不是 zip 压缩包" << noLimit
                                << noLimit;
    // Cutting at 200 bytes takes away the central directory, which a zip keeps at its end. The
    // file still starts like an archive but cannot be opened as one.
    QTest::newRow("truncated zip") << docxfixture::package(p(r("一句。"))).left(200)
                                   << "不是 zip 压缩包" << noLimit << noLimit;
    // This row and the next begin with the same bytes and padding; only the stream names differ,
    // and they decide whether the user hears of a password or of an old format.
    QTest::newRow("encrypted docx") << compoundFile + QByteArray(500, '\0') +
                                           utf16("EncryptionInfo") + utf16("EncryptedPackage")
                                    << "设有打开密码" << noLimit << noLimit;
    QTest::newRow("old doc") << compoundFile + QByteArray(500, '\0') + utf16("WordDocument")
                             << "旧版 Word 文档（.doc）" << noLimit << noLimit;
    // A sound zip with neither a word/document.xml nor a relationships part that could name
    // another main part.
    QTest::newRow("no main part") << docxfixture::zipOf({{"[Content_Types].xml", "<Types/>"},
                                                         {"word/styles.xml", "<x/>"}})
                                  << "没有 Word 正文" << noLimit << noLimit;
    QTest::newRow("malformed XML")
        << docxfixture::zipOf({{"word/document.xml", "<w:document><w:body></w:document>"}})
        << "XML 格式有误" << noLimit << noLimit;
    // The revision sits beside ordinary text that could be reworded. The document is refused as a
    // whole all the same, and refuses() expects this message exactly, with nothing added to it.
    QTest::newRow("tracked insertion")
        << docxfixture::package(
               p(r("一句") + "<w:ins w:id=\"1\" w:author=\"甲\">" + r("新增") + "</w:ins>"))
        << "请先接受或拒绝文档中的修订" << noLimit << noLimit;
    QTest::newRow("tracked deletion")
        << docxfixture::package(p("<w:del w:id=\"1\" w:author=\"甲\"><w:r><w:delText>删去"
                                  "</w:delText></w:r></w:del>"))
        << "请先接受或拒绝文档中的修订" << noLimit << noLimit;
    // Each part within the bound for one part, together far beyond the package's.
    QList<QPair<QString, QByteArray>> zeros;
    // Eight parts of 1 MiB of zeros, 8 MiB in all, against the 4 MiB allowed in the last row.
    // Zeros compress to very little, so the package itself stays small and only the inflated size
    // can trip the bound.
    for (int i = 0; i < 8; ++i)
        zeros.append({QStringLiteral("word/media/zero%1.bin").arg(i), QByteArray(1 << 20, '\0')});
    // Added last, at index 8. The row built next relies on that position: mid(0, 1) takes the
    // first block of zeros and mid(8) takes this part.
    zeros.append({"word/document.xml", docxfixture::mainPart(p(r("一句。"))).toUtf8()});
    // A part that says it inflates to 100 bytes and holds a megabyte: read up to what it says, and
    // refused by its checksum.
    QByteArray lying = docxfixture::zipOf(zeros.mid(0, 1) + zeros.mid(8));
    // Finds the first record of the central directory, which describes the block of zeros, as that
    // part was put in first.
    const int central = lying.indexOf("PK\x01\x02");
    // Without this a failed search would give -1, and the four bytes would be written at offset
    // 23, over something unrelated.
    QVERIFY(central > 0);
    // The uncompressed size stands 24 bytes into a central directory record, four bytes with the
    // lowest first, so this says 100. The length 4 has to be given, since the literal holds zero
    // bytes and would otherwise end after the first one.
    lying.replace(central + 24, 4, QByteArray("\x64\0\0\0", 4));
    QTest::newRow("declared size smaller than the part") << lying << "已损坏" << noLimit << noLimit;
    // The character takes three bytes in UTF-8, so 600 × 1024 of them make 1,843,200 bytes, above
    // the 1,048,576 allowed. Counted in characters it would be 614,400 and pass: the bound is on
    // bytes.
    QTest::newRow("main part beyond the bound for what is read into memory")
        << docxfixture::package(p(r(QString(600 * 1024, QChar(0x6587))))) << "解压后超过 1 MiB"
        << noLimit << (qint64(1) << 20);
    // The row writes its own XML declaration and DOCTYPE in place of the first 56 characters of
    // mainPart(), so a change to how that text begins must be followed here. The entity is
    // properly declared and used, which leaves the DTD itself as the reason to refuse.
    QTest::newRow("DTD")
        << docxfixture::zipOf(
               {{"word/document.xml",
                 "<?xml version=\"1.0\"?><!DOCTYPE w:document [<!ENTITY e \"实体\">]>" +
                     docxfixture::mainPart(p(r("一句&e;。"))).mid(56).toUtf8()}})
        << "文档含有DTD声明，为安全起见不处理" << noLimit << noLimit;
    QTest::newRow("inflates beyond the bound")
        << docxfixture::zipOf(zeros) << "解压后超过 4 MiB" << (qint64(4) << 20) << noLimit;
}

// Opens the row's input and expects a message instead of a document. For most rows a piece of the
// message is enough, because the rest may carry details.
void DocxTest::refuses()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, said);
    QFETCH(qint64, maxPackageBytes);
    QFETCH(qint64, maxReadBytes);
    DocxOptions options;
    if (maxPackageBytes > 0)
        options.limits.maxPackageBytes = maxPackageBytes;
    if (maxReadBytes > 0)
        options.limits.maxReadBytes = maxReadBytes;
    const auto opened = openDocx(input, options);
    QVERIFY(std::holds_alternative<QString>(opened));
    const QString message = std::get<QString>(opened);
    QVERIFY2(message.contains(said), qPrintable(message));
    // The messages for revisions and for a DTD are compared whole: the column holds their full
    // text, so an addition before or after it would fail.
    if (said == QLatin1String("请先接受或拒绝文档中的修订") || said.startsWith("文档含有DTD"))
        QCOMPARE(message, said);
}

// Two paragraphs give two lines, and one is handed back. Lines are matched to stretches by
// position, so a short list cannot be placed; the answer is a message with both counts and no
// package.
void DocxTest::lineCountChecked()
{
    const auto opened = openDocx(docxfixture::package(p(r("一句。")) + p(r("两句。"))));
    const auto written = std::get<DocxDocument>(opened).withReworded({"只有一行。"});
    QVERIFY(std::holds_alternative<QString>(written));
    QCOMPARE(std::get<QString>(written),
             QStringLiteral("改写结果有 1 行，文档需要 2 行，未生成文档，请重试。"));
}

void DocxTest::unchangedStretchesKeepTheirBytes()
{
    // Runs cut by revision ids and proofing marks, as Word leaves them: a stretch that comes back
    // as it was is written as it was, not as one run.
    const QString untouched =
        p("<w:r w:rsidR=\"00A1\"><w:rPr><w:lang w:eastAsia=\"zh-CN\"/></w:rPr><w:t>近年来，"
          "</w:t></w:r><w:proofErr w:type=\"spellStart\"/><w:r w:rsidR=\"00A2\"><w:t>机器翻译"
          "</w:t></w:r><w:proofErr w:type=\"spellEnd\"/>" +
          r("发展迅速。"));
    // Two bold runs that differ only in the language setting read as one line of 14 characters.
    // They are separate runs on purpose: if the unchanged line were rebuilt, they would be joined
    // and the comparison below would fail.
    const QString boldLeadIn =
        QStringLiteral("<w:r w:rsidR=\"00A3\"><w:rPr><w:b/></w:rPr><w:t>本章的主要研究内容"
                       "</w:t></w:r><w:r w:rsidR=\"00A4\"><w:rPr><w:b/><w:lang w:val=\"en-US\"/>"
                       "</w:rPr><w:t>如下所述：</w:t></w:r>");
    const QString body = untouched + p(r("第二段要改写。")) +
                         p(boldLeadIn + r("其后的文字比引导句更长，需要改写。"));
    const auto opened = openDocx(docxfixture::package(body));
    QVERIFY(std::holds_alternative<DocxDocument>(opened));
    const DocxDocument &document = std::get<DocxDocument>(opened);
    const QStringList lines{"近年来，机器翻译发展迅速。", "第二段要改写。",
                            "本章的主要研究内容如下所述：", "其后的文字比引导句更长，需要改写。"};
    QCOMPARE(document.lines(), lines);

    QStringList reworded = lines;
    reworded[1] = QStringLiteral("第二段改好了。");
    reworded[3] = QStringLiteral("后面的文字改好了。");
    const auto written = document.withReworded(reworded);
    QVERIFY2(std::holds_alternative<QByteArray>(written),
             qPrintable(std::get_if<QString>(&written) ? *std::get_if<QString>(&written) : ""));
    const QString result = mainText(std::get<QByteArray>(written));
    // The whole part is compared, so both halves are checked at once: the untouched runs with
    // their revision ids and proofing marks, and the two rebuilt sentences.
    QCOMPARE(result, docxfixture::mainPart(untouched + p(r("第二段改好了。")) +
                                           p(boldLeadIn + r("后面的文字改好了。"))));

    // Nothing changed: the main part as it was, byte for byte.
    const auto same = document.withReworded(lines);
    QVERIFY(std::holds_alternative<QByteArray>(same));
    QCOMPARE(mainText(std::get<QByteArray>(same)), docxfixture::mainPart(body));
}

// The first run ends in a space that counts only because the root element says so. The line read
// leaves that space out, the rewording comes without it, and the writer has to put it back before
// the italic run that follows.
void DocxTest::spaceKeptFromTheRoot()
{
    // Some writers keep every text's spaces on the root element, never on a w:t.
    const QString body = p(r("作者是 Kaiping Xue, ") +
                           "<w:r><w:rPr><w:i/></w:rPr><w:t>Senior Member of the IEEE</w:t></w:r>");
    const QString main = docxfixture::mainPart(body).replace(
        QLatin1String("<w:document "), QLatin1String("<w:document xml:space=\"preserve\" "));
    // A replace that finds nothing changes nothing and gives no error. Without this check the test
    // could go on with an ordinary root element and prove nothing about it.
    QVERIFY(main.contains(QLatin1String("xml:space=\"preserve\"")));
    auto parts = docxfixture::partsAround(body);
    for (auto &part : parts) {
        if (part.first == QLatin1String("word/document.xml"))
            part.second = main.toUtf8();
    }
    const auto opened = openDocx(docxfixture::zipOf(parts));
    QVERIFY(std::holds_alternative<DocxDocument>(opened));
    const DocxDocument &document = std::get<DocxDocument>(opened);
    // The italic run is a line of its own, and the first line ends at its comma, without the
    // space.
    QCOMPARE(document.lines(), (QStringList{"作者是 Kaiping Xue,", "Senior Member of the IEEE"}));
    const auto written = document.withReworded({"作者为 Kaiping Xue,", "IEEE 高级会员"});
    QVERIFY2(std::holds_alternative<QByteArray>(written),
             qPrintable(std::get_if<QString>(&written) ? *std::get_if<QString>(&written) : ""));
    const auto reread = openDocx(std::get<QByteArray>(written));
    QVERIFY(std::holds_alternative<DocxDocument>(reread));
    const QString result = mainText(std::get<QByteArray>(written));
    // The closing tag is part of the text looked for, so the space must be the last thing inside
    // the text element.
    QVERIFY2(result.contains(QStringLiteral(">作者为 Kaiping Xue, </w:t>")), qPrintable(result));
}

namespace {

// Frame for a single stretch, put in at %1. What surrounds it is there to be altered by the rows:
// the paragraph's attribute and the last run's text. The bookmark opens out here and closes inside
// the stretch, so losing its end can be noticed.
const QString wrapper = QStringLiteral(
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
    "<w:p w:rsidR=\"1\"><w:bookmarkStart w:id=\"0\" w:name=\"a\"/>%1<w:r><w:tab/></w:r>"
    "<w:r><w:t>尾</w:t></w:r></w:p></w:body></w:document>");

// Sets the stretch between the two processing instructions that tell rebuiltDifference where
// rewritten text begins and ends. The original and the rebuilt part must both carry them;
// everything outside the pair has to agree.
QByteArray marked(const QString &stretch)
{
    return wrapper.arg("<?inkturn-from?>" + stretch + "<?inkturn-to?>").toUtf8();
}

} // namespace

// Each row but the agreeing ones takes a correct rebuilt part and breaks one thing in it, so the
// message can be tied to that one fault. The last column is a piece of the message, or empty where
// no difference may be found.
void DocxTest::rebuiltPartChecked_data()
{
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<QByteArray>("rebuilt");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("difference"); // empty: they agree

    // The original stretch: one bold run, one plain run whose text ends in the mark [1], a
    // proofing mark between them and the end of the bookmark. The proofing mark may vanish in the
    // rebuilt part; the bookmark's end may not.
    const QString runs = QStringLiteral(
        "<w:r><w:rPr><w:b/></w:rPr><w:t>原来</w:t></w:r><w:proofErr w:type=\"spellStart\"/>"
        "<w:r><w:t xml:space=\"preserve\"> 的句子[1]</w:t></w:r><w:bookmarkEnd w:id=\"0\"/>");
    // The texts the rebuilt runs must hold, in order. The last one is the mark carried over from
    // the original, and the test relies on that position.
    const QStringList texts{"新的句子", "[1]"};
    const auto rebuilt = [](const QString &stretch, const QString &after = QString()) {
        return (wrapper.arg("<?inkturn-from?>" + stretch + "<?inkturn-to?>") + after).toUtf8();
    };
    const QString good = QStringLiteral("<w:r><w:rPr><w:b/></w:rPr><w:t>新的句子</w:t></w:r>"
                                        "<w:r><w:t>[1]</w:t></w:r><w:bookmarkEnd w:id=\"0\"/>");
    QTest::newRow("agree") << marked(runs) << rebuilt(good) << texts << QString();
    // Without its '<' the tag becomes plain text inside the run. That text comes before the now
    // unmatched closing tag, so it is what the message quotes.
    QTest::newRow("a lost '<'") << marked(runs)
                                << rebuilt(QString(good).replace("<w:rPr>", "w:rPr>")) << texts
                                << "改写的文字片段里出现了文字“w:rPr>”";
    // Eight bytes fewer leave the closing tag of the root as "</w:d", so the part breaks off in
    // the middle of a tag.
    QTest::newRow("cut short") << marked(runs) << rebuilt(good).chopped(8) << texts
                               << "不是完整的 XML";
    // The element's name is the same on both sides of the message, because only an attribute's
    // value differs: comparing names alone would not find this.
    QTest::newRow("an element outside changed")
        << marked(runs) << QByteArray(rebuilt(good)).replace("w:rsidR=\"1\"", "w:rsidR=\"2\"")
        << texts << "原文的元素 <w:p>变成了元素 <w:p>";
    QTest::newRow("text outside changed")
        << marked(runs) << QByteArray(rebuilt(good)).replace("尾", "末") << texts << "文字“尾”";
    QTest::newRow("an anchor inside a stretch")
        << marked(runs) << rebuilt(good + "<w:r><w:tab/></w:r>") << texts
        << "改写的文字片段里出现了";
    QTest::newRow("a bookmark lost")
        << marked(runs) << rebuilt(QString(good).remove("<w:bookmarkEnd w:id=\"0\"/>")) << texts
        << "书签或批注范围";
    // Italics occur nowhere in the original stretch. A rebuilt run may take its formatting only
    // from the runs it replaces.
    QTest::newRow("formatting not the original's")
        << marked(runs) << rebuilt(QString(good).replace("<w:b/>", "<w:i/>")) << texts << "格式";
    // The expected text is changed to [2] along with the run, so the texts agree with each other.
    // What is left to object is the comparison of the kept mark with the original, which holds
    // [1].
    QTest::newRow("a kept mark not the original's")
        << marked(runs) << rebuilt(QString(good).replace("[1]", "[2]"))
        << QStringList{"新的句子", "[2]"} << "原样保留的“[2]”";
    // The attribute is added to the root of both parts, since a difference outside the stretch
    // would be reported first. With it in force a text may begin with a space and needs no
    // attribute of its own.
    QTest::newRow("edge space kept by the root")
        << QByteArray(marked(runs)).replace("<w:document ", "<w:document xml:space=\"preserve\" ")
        << QByteArray(rebuilt(QString(good).replace("<w:t>新的句子", "<w:t> 新的句子")))
               .replace("<w:document ", "<w:document xml:space=\"preserve\" ")
        << QStringList{" 新的句子", "[1]"} << QString();
    // The same leading space without the attribute on the root. A reader of the document may drop
    // such a space, so it is reported although the characters themselves match.
    QTest::newRow("edge space not kept")
        << marked(runs) << rebuilt(QString(good).replace("<w:t>新的句子", "<w:t> 新的句子"))
        << QStringList{" 新的句子", "[1]"} << "空格";
}

// Calls rebuiltDifference directly, without a package around the XML, so that faulty parts can be
// handed to it which the writer itself is not expected to produce.
void DocxTest::rebuiltPartChecked()
{
    QFETCH(QByteArray, original);
    QFETCH(QByteArray, rebuilt);
    QFETCH(QStringList, texts);
    QFETCH(QString, difference);
    RebuiltPart part;
    part.marked = rebuilt;
    // One inner list for each stretch between the markers. The frame holds a single stretch, so
    // there is one list here and one for the kept texts.
    part.texts = {texts};
    part.kept = {QStringList{texts.last()}};
    const std::optional<QString> found = rebuiltDifference(original, part);
    // No difference is an empty optional, which must not be dereferenced; an agreeing row
    // therefore ends here, before the message is looked at.
    if (difference.isEmpty()) {
        QVERIFY2(!found, qPrintable(found.value_or(QString())));
        return;
    }
    QVERIFY(found);
    QVERIFY2(found->contains(difference), qPrintable(*found));
}

// The text element declares its own prefix x for the usual namespace. The new text must be
// followed by </x:t>: a closing tag written with the fixed prefix w would no longer match the
// opening one, and the part would not be well-formed.
void DocxTest::textClosedWithItsOwnPrefix()
{
    // A text element of another prefix bound to the same namespace is closed with its own.
    const QString body = QStringLiteral(
        "<w:p><w:r><x:t xmlns:x=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "一句话。</x:t></w:r></w:p>");
    const auto opened = openDocx(docxfixture::package(body));
    QVERIFY(std::holds_alternative<DocxDocument>(opened));
    const auto written = std::get<DocxDocument>(opened).withReworded({"改写的一句话。"});
    QVERIFY2(std::holds_alternative<QByteArray>(written),
             qPrintable(std::get_if<QString>(&written) ? *std::get_if<QString>(&written) : ""));
    const QString result = mainText(std::get<QByteArray>(written));
    QVERIFY2(result.contains("改写的一句话。</x:t></w:r>"), qPrintable(result));
}

// Builds the zip by hand instead of through docxfixture, since the point lies in how two names are
// encoded: one in UTF-8 with the flag that says so, one in a single-byte encoding without it.
// Rewriting the document must change neither the bytes nor the flag.
void DocxTest::partNamesKeepTheirEncoding()
{
    // One name marked UTF-8 in the zip, one not (its bytes as they were).
    QBuffer device;
    device.open(QIODevice::WriteOnly);
    {
        QuaZip zip(&device);
        // With this codec the é of the second name is written as the one byte E9, which is not
        // valid UTF-8. Decoding and encoding it again on the way through would show.
        zip.setFileNameCodec("ISO-8859-1");
        QVERIFY(zip.open(QuaZip::mdCreate));
        // Each file object lives for one round only and is closed by its destructor, because a zip
        // can have just one entry open for writing at a time.
        for (const auto &[name, content] : docxfixture::partsAround(p(r("一句话。")))) {
            QuaZipFile file(&zip);
            QVERIFY(file.open(QIODevice::WriteOnly, QuaZipNewInfo(name)));
            file.write(content);
        }
        for (const bool utf8 : {true, false}) {
            zip.setUtf8Enabled(utf8);
            QuaZipFile file(&zip);
            const QString name = utf8 ? QStringLiteral("word/media/图片.png")
                                      : QString::fromLatin1("word/media/caf\xe9.png");
            QVERIFY(file.open(QIODevice::WriteOnly, QuaZipNewInfo(name)));
            file.write("png");
        }
        // Closing writes the central directory. The buffer is not a complete package before this,
        // so its bytes are taken only after the block.
        zip.close();
    }
    QByteArray input = device.data();
    // QuaZip writes such names in UTF-8 but without the flag; marked here as Word marks them.
    const QByteArray utf8Name("word/media/\xE5\x9B\xBE\xE7\x89\x87.png");
    // A name follows a local header of 30 bytes, whose flags are at offset 6, and a directory
    // record of 46 bytes, whose flags are at offset 8. The first occurrence is the local one and
    // the last the directory's. Bit 11 lies in the higher byte, hence 7 and 9, and is 0x08 there.
    for (const int at : {input.indexOf(utf8Name) - 30 + 7, input.lastIndexOf(utf8Name) - 46 + 9})
        input[at] = char(input.at(at) | 0x08);
    const auto opened = openDocx(input);
    QVERIFY(std::holds_alternative<DocxDocument>(opened));
    QVERIFY(std::get<DocxDocument>(opened).lines() == QStringList{"一句话。"});
    const QByteArray output =
        std::get<QByteArray>(std::get<DocxDocument>(opened).withReworded({"改写的一句话。"}));
    QCOMPARE(docxfixture::parts(output).keys(), docxfixture::parts(input).keys());
    // The names' bytes in the central directory, and the flag beside each.
    for (const QByteArray &package : {input, output}) {
        const int utf8At = package.lastIndexOf(utf8Name);
        const int latinAt = package.lastIndexOf("word/media/caf\xE9.png");
        // A missing name gives -1, and the offsets computed below would then point before the
        // start of the data.
        QVERIFY(utf8At > 46 && latinAt > 46);
        QVERIFY(package.at(utf8At - 46 + 9) & 0x08); // general purpose flag, bit 11
        QVERIFY(!(package.at(latinAt - 46 + 9) & 0x08));
    }
}

void DocxTest::mainPartByRelationships()
{
    // A macro-enabled document whose main part Word's relationships name elsewhere; its macros
    // are copied as they were stored.
    auto parts = docxfixture::partsAround(p(r("宏文档的正文。")));
    // The relationship and the part's name have to change together: with only one of them changed,
    // the relationship would point to a part the package does not hold.
    for (auto &[name, content] : parts) {
        if (name == QLatin1String("_rels/.rels"))
            content.replace("word/document.xml", "word/main.xml");
        if (name == QLatin1String("word/document.xml"))
            name = QStringLiteral("word/main.xml");
    }
    parts.append({QStringLiteral("word/vbaProject.bin"), QByteArray("\xD0\xCF\x11\xE0 macros")});
    const QByteArray input = docxfixture::zipOf(parts);
    const auto opened = openDocx(input);
    QVERIFY(std::holds_alternative<DocxDocument>(opened));
    const DocxDocument &document = std::get<DocxDocument>(opened);
    QCOMPARE(document.mainPartName(), QStringLiteral("word/main.xml"));
    QCOMPARE(document.lines(), QStringList{"宏文档的正文。"});
    const QByteArray output = std::get<QByteArray>(document.withReworded({"改写后的正文。"}));
    // Compared as stored, without inflating, so the macros must be copied and not merely
    // compressed again to the same content.
    QCOMPARE(docxfixture::parts(output, false).value("word/vbaProject.bin"),
             docxfixture::parts(input, false).value("word/vbaProject.bin"));
    // The main part is looked up under its own name, as the output must keep the place the
    // relationships give it.
    QVERIFY(docxfixture::parts(output).value("word/main.xml").contains("改写后的正文。"));
}

// A signature does not stop the document from opening; it adds a notice, which the caller can
// show. The unsigned package is opened first to show that the notice comes from the added parts
// and not from the fixture.
void DocxTest::signatureNoLongerHolds()
{
    auto parts = docxfixture::partsAround(p(r("签过名的文档。")));
    QCOMPARE(std::get<DocxDocument>(openDocx(docxfixture::zipOf(parts))).notices(), QStringList());
    parts.append({QStringLiteral("_xmlsignatures/origin.sigs"), QByteArray()});
    parts.append({QStringLiteral("_xmlsignatures/sig1.xml"), QByteArray("<Signature/>")});
    const auto opened = openDocx(docxfixture::zipOf(parts));
    QVERIFY(std::holds_alternative<DocxDocument>(opened));
    QCOMPARE(std::get<DocxDocument>(opened).notices(),
             QStringList{"原文档带有数字签名，改写后的文档中这个签名不再有效"});
}

// Sets names against contents. For the four newer extensions the name is enough, whatever the
// bytes and the case; for other names the content decides, so .doc on plain text does not count.
void DocxTest::wordDocumentsByNameAndContent_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("word");
    const QByteArray compound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    for (const char *name : {"a.docx", "a.DOCM", "a.dotx", "a.dotm"})
        QTest::newRow(name) << name << QByteArray("什么都行") << true;
    QTest::newRow("old .doc") << "a.doc" << compound + QByteArray(100, '\0') << true;
    QTest::newRow("compound file named .txt")
        << "a.txt" << compound + QByteArray(100, '\0') << true;
    QTest::newRow("package named .txt") << "a.txt" << docxfixture::package(p(r("一句。"))) << true;
    QTest::newRow("text") << "a.txt" << QByteArray("一句。") << false;
    QTest::newRow("text named like an old document") << "a.doc" << QByteArray("一句。") << false;
}

void DocxTest::wordDocumentsByNameAndContent()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, word);
    QCOMPARE(isWordDocument(name, bytes), word);
}

// Asks a second, independent reader whether the rewritten packages open and read as expected.
// Where LibreOffice is not installed the test is skipped, not failed.
void DocxTest::libreOfficeReadsResults()
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        QSKIP("soffice not found: install libreoffice-writer-nogui for the LibreOffice check");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList files;
    const QVector<Fixture> all = fixtures();
    // The index goes into the file's name and is used again below to find the converted text, so
    // both loops must go through the same vector in the same order.
    for (int i = 0; i < all.size(); ++i) {
        DocxOptions options;
        options.keepReferenceList = all[i].keepReferenceList;
        const auto opened = openDocx(docxfixture::package(all[i].body), options);
        const auto &document = std::get<DocxDocument>(opened);
        // Goes out of scope at the end of each round, which closes the file and flushes it to disk
        // before the converter starts.
        QFile file(dir.filePath(QStringLiteral("fixture%1.docx").arg(i)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(std::get<QByteArray>(document.withReworded(bracketed(document.lines()))));
        files << file.fileName();
    }

    // One start of LibreOffice for all of them, in a profile of its own.
    const QString failed = convertWithOffice(soffice, "txt:Text (encoded):UTF8", files,
                                             dir.filePath("text"), dir.filePath("profile"));
    QVERIFY2(failed.isEmpty(), qPrintable(failed));

    // Every difference at once: one start of LibreOffice is slow enough.
    QStringList differences;
    for (int i = 0; i < all.size(); ++i) {
        QFile text(dir.filePath(QStringLiteral("text/fixture%1.txt").arg(i)));
        QVERIFY2(text.open(QIODevice::ReadOnly), all[i].name);
        QString read = QString::fromUtf8(text.readAll());
        // The export may begin with a byte order mark, which is no part of the document's text.
        if (read.startsWith(QChar(0xFEFF)))
            read.remove(0, 1);
        // Drops line ends at the very end of the file only. Spaces and tabs stay, because fixtures
        // such as "literal tabs" depend on them.
        while (read.endsWith(QLatin1Char('\n')) || read.endsWith(QLatin1Char('\r')))
            read.chop(1);
        read.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        QString expected = all[i].libreOfficeText;
        while (expected.endsWith(QLatin1Char('\n')))
            expected.chop(1);
        if (read != expected)
            differences << QStringLiteral("%1: LibreOffice read\n%2\ninstead of\n%3")
                               .arg(all[i].name, read, expected);
    }
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join("\n\n")));
}

void DocxTest::revisions_data()
{
    splices_data();
}

// Writes the rewording as tracked changes and checks them from both sides: accepted they must give
// the plain rewording, rejected they must give the original back.
void DocxTest::revisions()
{
    QFETCH(QString, body);
    QFETCH(QStringList, lines);
    QFETCH(bool, keepReferenceList);
    DocxOptions options;
    options.keepReferenceList = keepReferenceList;
    const QByteArray input = docxfixture::package(body);
    const auto opened = openDocx(input, options);
    const auto &document = std::get<DocxDocument>(opened);
    // Every line but the first of several reworded: a stretch that comes back as it was stays
    // as it was.
    QStringList reworded = lines;
    // With three lines this rewords the second and third and leaves the first; with a single line
    // it rewords that one, so every fixture produces at least one revision.
    for (int i = lines.size() > 1 ? 1 : 0; i < reworded.size(); ++i)
        reworded[i] = QStringLiteral("〈%1〉").arg(reworded[i]);
    // The time is given eight hours ahead of UTC on purpose: 16:30:05 must be written as
    // 08:30:05Z, and a writer that forgot to convert it would be found by the pattern further
    // down.
    const RevisionMark mark{QStringLiteral("墨转"), QDateTime(QDate(2026, 3, 1), QTime(16, 30, 5),
                                                              Qt::OffsetFromUTC, 8 * 3600)};
    const auto written = document.withReworded(reworded, mark);
    QVERIFY2(std::holds_alternative<QByteArray>(written),
             qPrintable(std::get_if<QString>(&written) ? *std::get_if<QString>(&written) : ""));
    const QByteArray output = std::get<QByteArray>(written);
    // The same lines written without a mark, as the measure for what accepting the revisions must
    // give.
    const QString plain = mainText(std::get<QByteArray>(document.withReworded(reworded)));
    const QString revised = mainText(output);

    // Accepting every revision gives the plain result exactly.
    QCOMPARE(docxfixture::acceptedRevisions(revised), plain);
    // Rejecting them gives the original: the same runs, their formatting and text, with only the
    // proofing marks gone and the bookmarks where the plain result puts them.
    const auto withoutMarks = [](QString xml) {
        // Besides the proofing and bookmark marks this removes white space between two tags, which
        // one fixture uses to indent its XML. It is applied to both sides, so text inside elements
        // is still compared in full.
        static const QRegularExpression marks(
            QStringLiteral("<w:(?:proofErr|bookmarkStart|bookmarkEnd)\\b[^>]*/>|(?<=>)\\s+(?=<)"));
        return xml.remove(marks);
    };
    QCOMPARE(withoutMarks(docxfixture::rejectedRevisions(revised)),
             withoutMarks(docxfixture::mainPart(body)));
    // The rejected part reads as the original lines.
    const QByteArray rejected = docxfixture::zipOf(
        {{"word/document.xml", docxfixture::rejectedRevisions(revised).toUtf8()}});
    // This package holds nothing but the main part, and the options are those of the row, so the
    // reference list is treated as in the first reading.
    QCOMPARE(std::get<DocxDocument>(openDocx(rejected, options)).lines(), lines);

    // Word's schema: ids new and unique, the author, the time in ISO 8601 in UTC.
    const QStringList ids = docxfixture::revisionIds(revised);
    QVERIFY(!ids.isEmpty());
    // Turning the list into a set drops duplicates, so equal sizes mean that no id was used twice.
    QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
    // Starts below zero, so that in a document without other ids a revision may be numbered from
    // 0. Otherwise the new ids must all be greater than the largest one already there, such as a
    // bookmark's.
    int largest = -1;
    for (const QString &id : docxfixture::otherIds(revised))
        largest = std::max(largest, id.toInt());
    for (const QString &id : ids)
        QVERIFY2(id.toInt() > largest, qPrintable(id));
    const QRegularExpression marked(QStringLiteral(
        "<w:(?:ins|del) w:id=\"\\d+\" w:author=\"墨转\" w:date=\"2026-03-01T08:30:05Z\">"));
    // The pattern covers id, author and date together. An equal count means that no insertion or
    // deletion lacks one of them.
    QCOMPARE(revised.count(marked), ids.size());

    // A document that holds revisions is refused, as before.
    QCOMPARE(std::get<QString>(openDocx(output, options)),
             QStringLiteral("请先接受或拒绝文档中的修订"));
}

// The same idea as rebuiltPartChecked_data for a part with tracked changes: a correct deletion and
// insertion, then one fault for each row. The original is fixed in the test, so the rows hold only
// the rebuilt side.
void DocxTest::revisionsChecked_data()
{
    QTest::addColumn<QByteArray>("rebuilt");
    QTest::addColumn<QString>("difference"); // empty: they agree

    // The original runs as a deletion: the same division, formatting and text, with w:delText in
    // place of w:t. The proofing mark that stood between them is gone, which is allowed.
    const QString del = QStringLiteral(
        "<w:del w:id=\"1\" w:author=\"墨转\" w:date=\"2026-03-01T08:30:05Z\">"
        "<w:r><w:rPr><w:b/></w:rPr><w:delText>原来</w:delText></w:r>"
        "<w:r><w:delText xml:space=\"preserve\"> 的句子[1]</w:delText></w:r></w:del>");
    // The insertion holds the new runs, and the bookmark's end follows outside it. The two
    // elements have different ids.
    const QString ins = QStringLiteral(
        "<w:ins w:id=\"2\" w:author=\"墨转\" w:date=\"2026-03-01T08:30:05Z\">"
        "<w:r><w:rPr><w:b/></w:rPr><w:t>新的句子</w:t></w:r><w:r><w:t>[1]</w:t></w:r></w:ins>"
        "<w:bookmarkEnd w:id=\"0\"/>");
    const auto rebuilt = [](const QString &stretch) {
        return wrapper.arg("<?inkturn-from?>" + stretch + "<?inkturn-to?>").toUtf8();
    };
    QTest::newRow("agree") << rebuilt(del + ins) << QString();
    QTest::newRow("deleted text not the original's")
        << rebuilt(QString(del).replace("原来", "原先") + ins) << "删除的文字与原文不同";
    QTest::newRow("deleted formatting not the original's")
        << rebuilt(QString(del).replace("<w:b/>", "<w:i/>") + ins) << "删除的文字与原文不同";
    // The pattern matches only the second run, as the first begins with its formatting and not
    // with w:delText. The words 原来 are then still deleted correctly, and the loss of the rest has
    // to be noticed.
    QTest::newRow("a deleted run lost")
        << rebuilt(QString(del).remove(QRegularExpression("<w:r><w:delText xml.*</w:r>")) + ins)
        << "删除的文字与原文不同";
    // An insertion alone would leave no trace of the words it replaces, so rejecting it could not
    // bring them back.
    QTest::newRow("no deletion") << rebuilt(ins) << "删除的文字与原文不同";
    // Removes the w:ins element but keeps its runs. They are correct as text and would pass in a
    // part without revisions; here they would stay even if every change were rejected.
    QTest::newRow("inserted text outside a revision")
        << rebuilt(del +
                   QString(ins).remove(QRegularExpression("<w:ins [^>]*>")).remove("</w:ins>"))
        << "不在修订里";
    QTest::newRow("a bookmark inside the insertion")
        << rebuilt(del + QString(ins)
                             .remove("<w:bookmarkEnd w:id=\"0\"/>")
                             .replace("</w:ins>", "<w:bookmarkEnd w:id=\"0\"/></w:ins>"))
        << "修订里出现了元素 <w:bookmarkEnd>";
    QTest::newRow("no author") << rebuilt(QString(del).remove(" w:author=\"墨转\"") + ins)
                               << "修订缺少属性 author";
    // Turns w:delText back into w:t inside the deletion. The words are right, but the element is
    // not the one a deletion holds.
    QTest::newRow("text, not deleted text")
        << rebuilt(QString(del).replace("delText", "t") + ins) << "改写的文字片段里出现了";
}

void DocxTest::revisionsChecked()
{
    QFETCH(QByteArray, rebuilt);
    QFETCH(QString, difference);
    // Must stay the stretch that the deletion in the rows repeats; a change to one without the
    // other would make the agreeing row fail.
    const QString runs = QStringLiteral(
        "<w:r><w:rPr><w:b/></w:rPr><w:t>原来</w:t></w:r><w:proofErr w:type=\"spellStart\"/>"
        "<w:r><w:t xml:space=\"preserve\"> 的句子[1]</w:t></w:r><w:bookmarkEnd w:id=\"0\"/>");
    RebuiltPart part;
    part.marked = rebuilt;
    part.texts = {QStringList{"新的句子", "[1]"}};
    part.kept = {QStringList{"[1]"}};
    // Tells the check to expect the old runs in a deletion and the new ones in an insertion, where
    // the other test expects the new runs alone.
    part.revisions = true;
    const std::optional<QString> found = rebuiltDifference(marked(runs), part);
    if (difference.isEmpty()) {
        QVERIFY2(!found, qPrintable(found.value_or(QString())));
        return;
    }
    QVERIFY(found);
    QVERIFY2(found->contains(difference), qPrintable(*found));
}

// Runs the tests under a QCoreApplication, so no display is needed. The include after it brings in
// what moc generates for DocxTest, which is needed because the class is declared in a source file
// and not in a header.
QTEST_GUILESS_MAIN(DocxTest)
#include "tst_docx.moc"
