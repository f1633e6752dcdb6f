// SPDX-License-Identifier: MIT
// The command line as a terminal tool, through the real executable: what standard error shows on
// a terminal and in a pipe, the encodings files are read and written in, the output folder, the
// Chinese help, a build without a pair, and Word documents.
#include "docxfixture.h"
#include "office.h"
#include "programrun.h"
#include "testserver.h"
#include "testsetup.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

namespace {

const QString sentence = QStringLiteral("我们认为这个方法很重要");

// What the stand-in makes of it round any level's chain: its synonyms swapped on the way back.
const QString reworded = QStringLiteral("咱们觉得这个办法挺关键");

struct Run {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// UTF-16 little-endian behind its byte order mark.
QByteArray utf16le(const QString &text)
{
    QByteArray bytes("\xff\xfe");
    for (const QChar c : text)
        bytes.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
    return bytes;
}

QString paragraph(const QString &text)
{
    return "<w:p><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}

} // namespace

class CliTerminalTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void pipedShowsOneLinePerText_data();
    void pipedShowsOneLinePerText();
    void terminalShowsProgressLine_data();
    void terminalShowsProgressLine();
    void terminalShowsSourcesBeingRead();
    void terminalHintForStandardInput();
    void encodings_data();
    void encodings();
    void outputFolder();
    void outputFile_data();
    void outputFile();
    void helpIsChinese();
    void noPairSendsNothing();
    void dryRunSendsNothing();
    void docx();
    void docxRefused();
    void docxReadByLibreOffice();

private:
    // terminal: run through `script`, standard error (and output) a pseudo-terminal; what both
    // wrote is in out.
    Run run(const QStringList &args, const QByteArray &input = {}, const QStringList &extraEnv = {},
            bool terminal = false);
    QString write(const QString &name, const QByteArray &bytes);
    QByteArray contents(const QString &name);

    std::unique_ptr<TestServer> server;
    std::unique_ptr<QTemporaryDir> dir;
};

void CliTerminalTest::init()
{
    server = std::make_unique<TestServer>(testPairs());
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

Run CliTerminalTest::run(const QStringList &args, const QByteArray &input,
                         const QStringList &extraEnv, bool terminal)
{
    // The line cache in the test's folder, never the user's.
    Launch launch;
    launch.terminal = terminal;
    const ProgramRun ran = runProgram(
        QStringLiteral(INKTURN_EXE), args, input,
        commandLineEnvironment(*server, dir->filePath(QStringLiteral("cache")), extraEnv),
        dir->path(), launch);
    return {ran.status, ran.out, ran.err.toUtf8()};
}

QString CliTerminalTest::write(const QString &name, const QByteArray &bytes)
{
    return writeFile(dir->filePath(name), bytes);
}

QByteArray CliTerminalTest::contents(const QString &name)
{
    QFile file(dir->filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

void CliTerminalTest::pipedShowsOneLinePerText_data()
{
    QTest::addColumn<bool>("verbose");
    QTest::newRow("plain") << false;
    QTest::newRow("verbose") << true;
}

void CliTerminalTest::pipedShowsOneLinePerText()
{
    // Two texts and a failure: a line for each, the hops' texts only with --verbose, and nothing
    // redrawn.
    QFETCH(bool, verbose);
    write("a.txt", sentence.toUtf8());
    write("b.txt", "他们很好\n");
    QStringList args{"--level", "2", "a.txt", "missing.txt", "b.txt"};
    if (verbose)
        args << "--verbose";
    const Run done = run(args);
    QCOMPARE(done.status, 1);
    const QString err = QString::fromUtf8(done.err);
    QVERIFY(!err.contains('\r') && !err.contains("\x1b"));
    QCOMPARE(err.contains("中文>>>英文完成："), verbose);
    QVERIFY(!err.contains("请查看输出窗口"));
    if (verbose)
        return;
    QStringList lines = err.split('\n', Qt::SkipEmptyParts);
    // A new cache says once where it is, the first time it keeps anything.
    QCOMPARE(lines.size(), 4);
    QVERIFY2(lines.takeFirst().startsWith("译文已逐行缓存在"), qPrintable(err));
    QVERIFY2(lines[0].startsWith("a.txt → ./a.reworded.txt　完成：相同比例 "), qPrintable(err));
    QVERIFY2(QRegularExpression("，请求 5 次，计费 [0-9]+ 字符$").match(lines[0]).hasMatch(),
             qPrintable(err));
    QCOMPARE(lines[1], QStringLiteral("无法读取 missing.txt：文件不存在"));
    QVERIFY2(lines[2].startsWith("b.txt → ./b.reworded.txt　完成："), qPrintable(err));
}

void CliTerminalTest::terminalShowsProgressLine_data()
{
    QTest::addColumn<bool>("verbose");
    QTest::newRow("plain") << false;
    QTest::newRow("verbose") << true;
}

void CliTerminalTest::terminalShowsProgressLine()
{
    QFETCH(bool, verbose);
    write("a.txt", sentence.toUtf8());
    QStringList args{"--level", "3", "a.txt"};
    if (verbose)
        args << "--verbose";
    const Run done = run(args, {}, {}, true);
    QCOMPARE(done.status, 0);
    const QString shown = QString::fromUtf8(done.out);
    // A line redrawn in place: a carriage return, the line, cleared to its end; then the summary
    // on a line of its own, and the progress line cleared at the end.
    QVERIFY2(shown.contains("\r已完成 0/1　高级去重"), qPrintable(shown));
    QVERIFY2(shown.contains("\x1b[K"), qPrintable(shown));
    QVERIFY2(shown.contains("a.txt → ./a.reworded.txt　完成：相同比例 "), qPrintable(shown));
    QVERIFY2(shown.contains("已完成 1/1　高级去重"), qPrintable(shown));
    QVERIFY2(shown.endsWith("\r\x1b[K"), qPrintable(shown));
    QCOMPARE(shown.contains("中文>>>英文完成："), verbose);
    QCOMPARE(QString::fromUtf8(contents("a.reworded.txt")), reworded);
}

void CliTerminalTest::terminalShowsSourcesBeingRead()
{
    write("a.txt", sentence.toUtf8());
    write("sources/paper.txt", QString(sentence + QStringLiteral("。")).repeated(30).toUtf8());
    const Run done = run({"--level", "1", "--sources", "sources", "a.txt"}, {},
                         {"INKTURN_SOURCE_CHARS=100"}, true);
    QCOMPARE(done.status, 0);
    const QString shown = QString::fromUtf8(done.out);
    // The source being read on the progress line; what was cut on a line of its own above it,
    // the progress line cleared before the texts' own.
    QVERIFY2(shown.contains("\r正在读取对照文献 paper.txt\x1b[K"), qPrintable(shown));
    QVERIFY2(shown.contains("\r\x1b[K对照文献 paper.txt 的文字太多，只读取了前100字（可用环境变量"
                            "INKTURN_SOURCE_CHARS调整）\n"),
             qPrintable(shown));
    QVERIFY2(shown.contains("\r已完成 0/1　简单去重"), qPrintable(shown));
}

void CliTerminalTest::terminalHintForStandardInput()
{
    // Standard input is the terminal too: the program says what it waits for. script passes on
    // the end of its input as the terminal's end of file.
    // A whole line: a terminal's end of file ends a line only at its start.
    const Run done = run({"--level", "1"}, sentence.toUtf8() + "\n", {}, true);
    QCOMPARE(done.status, 0);
    const QString shown = QString::fromUtf8(done.out);
    QVERIFY2(shown.contains("请输入要去重的文本，结束后按 Ctrl+D\n"), qPrintable(shown));
    // The result starts a line of its own, after the progress line was cleared.
    QVERIFY2(shown.contains("\r\x1b[K" + reworded), qPrintable(shown));
}

void CliTerminalTest::encodings_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("codec"); // the result's, with its byte order mark if any
    QTest::addColumn<bool>("saysGb18030");
    QTextCodec *gb = QTextCodec::codecForName("GB18030");
    const QString text = sentence + "\n";
    QTest::newRow("GB18030 detected")
        << gb->fromUnicode(text) << QStringList() << "GB18030" << true;
    QTest::newRow("GB18030 forced")
        << gb->fromUnicode(text) << QStringList{"--encoding", "gb18030"} << "GB18030" << false;
    // GB18030 holds GBK and GB2312: their names read it.
    QTest::newRow("GBK named") << gb->fromUnicode(text) << QStringList{"--encoding", "GBK"}
                               << "GB18030" << false;
    QTest::newRow("cp936 named") << gb->fromUnicode(text) << QStringList{"--encoding", "cp936"}
                                 << "GB18030" << false;
    QTest::newRow("UTF-16 LE") << utf16le(text) << QStringList() << "UTF-16LE-BOM" << false;
    QTest::newRow("UTF-8 with BOM")
        << QByteArray("\xef\xbb\xbf") + text.toUtf8() << QStringList() << "UTF-8-BOM" << false;
}

void CliTerminalTest::encodings()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, options);
    QFETCH(QString, codec);
    QFETCH(bool, saysGb18030);
    write("in.txt", input);
    const Run done = run(QStringList{"--level", "1", "in.txt"} + options);
    QCOMPARE(done.status, 0);
    QCOMPARE(QString::fromUtf8(done.err).contains("in.txt 不是UTF-8文本，已按GB18030读入"),
             saysGb18030);
    const QString expected = reworded + "\n";
    QByteArray bytes;
    if (codec == "UTF-16LE-BOM")
        bytes = utf16le(expected);
    else if (codec == "UTF-8-BOM")
        bytes = "\xef\xbb\xbf" + expected.toUtf8();
    else
        bytes = QTextCodec::codecForName(codec.toLatin1())->fromUnicode(expected);
    QCOMPARE(contents("in.reworded.txt"), bytes);

    // Standard input: the result on standard output in UTF-8, unless the encoding is forced.
    const Run piped = run(QStringList{"--level", "1"} + options, input);
    QCOMPARE(piped.status, 0);
    QCOMPARE(QString::fromUtf8(piped.err).contains("标准输入不是UTF-8文本，已按GB18030读入"),
             saysGb18030);
    QCOMPARE(piped.out, options.isEmpty()
                            ? expected.toUtf8()
                            : QTextCodec::codecForName("GB18030")->fromUnicode(expected));
}

void CliTerminalTest::outputFolder()
{
    QVERIFY(QDir(dir->path()).mkpath("one"));
    QVERIFY(QDir(dir->path()).mkpath("two"));
    write("one/a.txt", sentence.toUtf8());
    write("two/a.txt", "他们很好");
    Run done = run({"--level", "1", "-o", "out/deep", "one/a.txt", "two/a.txt"});
    QCOMPARE(done.status, 1);
    QCOMPARE(QString::fromUtf8(contents("out/deep/a.reworded.txt")), reworded);
    QVERIFY2(QString::fromUtf8(done.err).contains(
                 "out/deep/a.reworded.txt 已存在，没有覆盖（加 --force 可以覆盖）"),
             done.err.constData());
    QCOMPARE(server->translations().size(), std::size_t(3));

    done = run({"--level", "1", "--force", "--output-dir", "out/deep", "one/a.txt", "two/a.txt"});
    QCOMPARE(done.status, 0);
    QCOMPARE(QString::fromUtf8(contents("out/deep/a.reworded.txt")), QStringLiteral("他们挺好"));
}

void CliTerminalTest::outputFile_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("written"); // where the result lands
    QTest::newRow("text") << "a.txt"
                          << "结果.txt"
                          << "结果.txt";
    QTest::newRow("text as Markdown, upper case") << "a.txt"
                                                  << "R.MD"
                                                  << "R.MD";
    QTest::newRow("document") << "thesis.docx"
                              << "result.docx"
                              << "result.docx";
    QTest::newRow("a folder's name with a dot") << "a.txt"
                                                << "out.v2"
                                                << "out.v2/a.reworded.txt";
    QTest::newRow("a folder by its separator") << "a.txt"
                                               << "res.txt/"
                                               << "res.txt/a.reworded.txt";
}

// -o with a document's or text's extension and one input names the result file: it made a folder
// named result.docx.
void CliTerminalTest::outputFile()
{
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QString, written);
    if (input.endsWith(".docx"))
        write(input, docxfixture::package(paragraph(sentence)));
    else
        write(input, sentence.toUtf8());
    const Run done = run({"--level", "1", "-o", output, input});
    QVERIFY2(done.status == 0, done.err.constData());
    const QFileInfo result(dir->filePath(written));
    QVERIFY2(result.isFile(), qPrintable(written));
    if (input.endsWith(".docx"))
        QVERIFY(QString::fromUtf8(docxfixture::parts(contents(written)).value("word/document.xml"))
                    .contains(reworded));
    else
        QCOMPARE(QString::fromUtf8(contents(written)), reworded);
    QVERIFY2(QString::fromUtf8(done.err).contains(input + " → " + written.section('/', 0, 0)),
             done.err.constData());
    // Named as a file, it is not replaced without --force.
    QCOMPARE(run({"--level", "1", "-o", output, input}).status, 1);
}

void CliTerminalTest::helpIsChinese()
{
    const Run done = run({"--help"});
    QCOMPARE(done.status, 0);
    const QString help = QString::fromUtf8(done.out);
    QVERIFY(help.startsWith("用法：inkturn"));
    for (const char *english : {"Usage:", "Options:", "Arguments:", "Displays", "help-all"})
        QVERIFY2(!help.contains(english), english);
    // Every option the help names is accepted.
    for (const QStringList &args : {QStringList{"--no-cache"}, QStringList{"--verbose"},
                                    QStringList{"--encoding", "utf-8"}}) {
        const Run accepted = run(QStringList{"--level", "1"} + args, sentence.toUtf8());
        QVERIFY2(accepted.status == 0, accepted.err.constData());
    }
}

void CliTerminalTest::noPairSendsNothing()
{
    const Run done =
        run({"--level", "1"}, sentence.toUtf8(), {"INKTURN_APPID=", "INKTURN_SECRET="});
    QCOMPARE(done.status, 2);
    // Where a pair is had, as the window says it, and how to give it.
    QVERIFY2(QString::fromUtf8(done.err).contains("百度翻译开放平台（fanyi-api.baidu.com）"
                                                  "可以免费申请appid和密钥"),
             done.err.constData());
    QVERIFY2(QString::fromUtf8(done.err).contains("INKTURN_USER_APPID"), done.err.constData());
    QVERIFY(server->requests().empty());
}

void CliTerminalTest::dryRunSendsNothing()
{
    write("a.txt", sentence.toUtf8());
    write("thesis.docx", docxfixture::package(paragraph(sentence) + paragraph("他们很好")));
    const Run done = run({"--level", "2", "--dry-run", "-o", "out", "a.txt", "thesis.docx"});
    QCOMPARE(done.status, 0);
    const QString err = QString::fromUtf8(done.err);
    QVERIFY2(QRegularExpression(
                 QStringLiteral("a.txt：预计计费约[0-9,]+字符（5步，已缓存0行），约5次请求"))
                 .match(err)
                 .hasMatch(),
             qPrintable(err));
    QVERIFY2(QRegularExpression(
                 QStringLiteral("thesis.docx：预计计费约[0-9,]+字符（5步，已缓存0行），约5次请求"))
                 .match(err)
                 .hasMatch(),
             qPrintable(err));
    QVERIFY(server->translations().empty());
    QVERIFY(!QFile::exists(dir->filePath("out")));
}

void CliTerminalTest::docx()
{
    const QString body = paragraph(sentence) + paragraph("他们很好");
    write("thesis.docx", docxfixture::package(body));
    const Run done = run({"--level", "1", "-o", "out", "thesis.docx"});
    QCOMPARE(done.status, 0);
    const QMap<QString, QByteArray> parts =
        docxfixture::parts(contents("out/thesis.reworded.docx"));
    const QString main = QString::fromUtf8(parts.value("word/document.xml"));
    QVERIFY2(main.contains(reworded), qPrintable(main));
    QVERIFY2(main.contains(QStringLiteral("他们挺好")), qPrintable(main));
    // Every other part as it was.
    const QMap<QString, QByteArray> before = docxfixture::parts(contents("thesis.docx"));
    for (const QString &name : before.keys()) {
        if (name != "word/document.xml")
            QCOMPARE(parts.value(name), before.value(name));
    }
    // One text: its lines went in one request a hop.
    QCOMPARE(server->translations().size(), std::size_t(3));
    // A second run does not overwrite the result.
    QCOMPARE(run({"--level", "1", "-o", "out", "thesis.docx"}).status, 1);
}

void CliTerminalTest::docxRefused()
{
    const QString body = paragraph("一句") +
                         "<w:p><w:ins w:id=\"1\" w:author=\"甲\"><w:r><w:t>新增</w:t></w:r>"
                         "</w:ins></w:p>";
    write("tracked.docx", docxfixture::package(body));
    const Run done = run({"--level", "1", "tracked.docx"});
    QCOMPARE(done.status, 1);
    QVERIFY2(QString::fromUtf8(done.err).contains("请先接受或拒绝文档中的修订"),
             done.err.constData());
    QVERIFY(!QFile::exists(dir->filePath("tracked.reworded.docx")));
    QVERIFY(server->translations().empty());
}

void CliTerminalTest::docxReadByLibreOffice()
{
    const QString soffice = QStandardPaths::findExecutable("soffice");
    if (soffice.isEmpty())
        QSKIP("soffice not found: install libreoffice-writer-nogui for the LibreOffice check");
    write("thesis.docx", docxfixture::package(paragraph(sentence) + paragraph("他们很好")));
    QCOMPARE(run({"--level", "1", "thesis.docx"}).status, 0);
    const QString failed = convertWithOffice(soffice, "txt:Text (encoded):UTF8",
                                             {dir->filePath("thesis.reworded.docx")},
                                             dir->filePath("text"), dir->filePath("profile"));
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QString read = QString::fromUtf8(contents("text/thesis.reworded.txt"));
    read.remove(QChar(0xFEFF)).remove('\r');
    QCOMPARE(read.trimmed(), reworded + "\n" + QStringLiteral("他们挺好"));
}

QTEST_GUILESS_MAIN(CliTerminalTest)
#include "tst_cliterminal.moc"
