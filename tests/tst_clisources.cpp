// SPDX-License-Identifier: MIT
// The command line with sources: only the sentences that match a source are sent, every other
// byte comes back as it was; the dry run, the records' share, the report and the refusals.
#include "hostilepdf.h"
#include "programrun.h"
#include "testserver.h"
#include "testsetup.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// A sentence a source holds: the stand-in's synonyms change it on the way back.
const QString copied = QStringLiteral("我们认为这个方法非常重要，因为它可以提高研究的效率。");
const QString own1 = QStringLiteral("这是作者自己写的第一句话。");
const QString own2 = QStringLiteral("这里还有作者自己写的另外一句！");

using Run = ProgramRun;

} // namespace

class CliSourcesTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void onlyMatchingSendsOnlyThoseSentences();
    void wholeTextSaysTheShare();
    void dryRunPrintsBothWays();
    void jsonLinesGetSourceShare();
    void reportIsWritten();
    void refusals_data();
    void refusals();
    void entriesThatAreNoFiles_data();
    void entriesThatAreNoFiles();
    void pdfCutAtItsLimit();
    void pdfReaderQuietUnlessVerbose_data();
    void pdfReaderQuietUnlessVerbose();

private:
    Run run(const QStringList &args, const QByteArray &input = {},
            const QStringList &environment = {});
    QString write(const QString &name, const QByteArray &bytes);

    std::unique_ptr<TestServer> server;
    std::unique_ptr<QTemporaryDir> dir;
};

void CliSourcesTest::init()
{
    dir = std::make_unique<QTemporaryDir>();
    server = std::make_unique<TestServer>(testPairs());
    write("sources/paper.txt",
          (QStringLiteral("前人的论文。") + copied + QStringLiteral("其他内容。")).toUtf8());
}

Run CliSourcesTest::run(const QStringList &args, const QByteArray &input,
                        const QStringList &environment)
{
    return runProgram(QStringLiteral(INKTURN_EXE), args, input,
                      commandLineEnvironment(*server, dir->filePath("cache"), environment),
                      dir->path());
}

QString CliSourcesTest::write(const QString &name, const QByteArray &bytes)
{
    return writeFile(dir->filePath(name), bytes);
}

void CliSourcesTest::onlyMatchingSendsOnlyThoseSentences()
{
    // Full-width punctuation and a line end in the copy: the checker's measure still finds it.
    const QString text = QStringLiteral("  ") + own1 + copied + QStringLiteral("\r\n\r\n") + own2 +
                         QStringLiteral("\n");
    const Run result =
        run({"--level", "1", "--sources", "sources", "--only-matching"}, text.toUtf8());
    QCOMPARE(result.status, 0);
    const QString out = QString::fromUtf8(result.out);
    // Only the copied sentence went round; the rest is byte for byte.
    QVERIFY(!server->translations().empty());
    QCOMPARE(QString::fromStdString(server->translations().front().params.at("q")), copied);
    QVERIFY2(out.startsWith(QStringLiteral("  ") + own1), qPrintable(out));
    QVERIFY2(out.endsWith(QStringLiteral("\r\n\r\n") + own2 + QStringLiteral("\n")),
             qPrintable(out));
    QVERIFY(!out.contains(copied));
    QVERIFY2(result.err.contains(QStringLiteral("与对照文献相同：")) &&
                 result.err.contains(QStringLiteral("→ 0.0%（来自1篇）")),
             qPrintable(result.err));
    QVERIFY2(result.err.contains(QStringLiteral("只改写了与文献相同的1句")),
             qPrintable(result.err));
    // The source's index is kept beside the line cache.
    QCOMPARE(QDir(dir->filePath("cache/inkturn/sources")).entryList(QDir::Files).size(), 1);

    // A text that matches nothing sends nothing and comes back as it was.
    const std::size_t before = server->translations().size();
    const Run none =
        run({"--level", "1", "--sources", "sources", "--only-matching"}, own1.toUtf8());
    QCOMPARE(none.status, 0);
    QCOMPARE(QString::fromUtf8(none.out), own1);
    QCOMPARE(server->translations().size(), before);
}

void CliSourcesTest::wholeTextSaysTheShare()
{
    const Run result =
        run({"--level", "1", "--sources", "sources/paper.txt"}, (own1 + copied).toUtf8());
    QCOMPARE(result.status, 0);
    QCOMPARE(QString::fromStdString(server->translations().front().params.at("q")), own1 + copied);
    QVERIFY2(result.err.contains(QStringLiteral("与对照文献相同：66.7% → ")),
             qPrintable(result.err));
}

void CliSourcesTest::dryRunPrintsBothWays()
{
    const QString thesis = write("thesis.txt", (own1 + copied + own2).toUtf8());
    const Run result = run({"--level", "2", "--sources", "sources", "--dry-run", thesis});
    QCOMPARE(result.status, 0);
    QVERIFY(server->translations().empty());
    QVERIFY2(result.err.contains(QStringLiteral("与对照文献相同48.0%；改写全文预计计费约")),
             qPrintable(result.err));
    QVERIFY2(result.err.contains(QStringLiteral("只改写与文献相同的1句预计计费约")),
             qPrintable(result.err));
}

void CliSourcesTest::jsonLinesGetSourceShare()
{
    const QByteArray input =
        QJsonDocument(QJsonObject{{"text", copied}}).toJson(QJsonDocument::Compact) + "\n" +
        QJsonDocument(QJsonObject{{"text", own1}}).toJson(QJsonDocument::Compact) + "\n";
    const Run result = run({"--level", "1", "--jsonl", "--sources", "sources"}, input);
    QCOMPARE(result.status, 0);
    const QList<QByteArray> lines = result.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    const QJsonObject first = QJsonDocument::fromJson(lines[0]).object();
    const QJsonObject second = QJsonDocument::fromJson(lines[1]).object();
    QVERIFY2(first.contains("source_share"), lines[0].constData());
    QVERIFY(first.value("source_share").toDouble() < 100);
    QCOMPARE(second.value("source_share").toDouble(), 0.0);
    QVERIFY(second.contains("reworded"));
}

void CliSourcesTest::reportIsWritten()
{
    const QString thesis = write("thesis.txt", (own1 + copied + own2).toUtf8());
    const Run result = run({"--level", "1", "--sources", "sources", "--only-matching", "--report",
                            "report.html", thesis});
    QCOMPARE(result.status, 0);
    QFile report(dir->filePath("report.html"));
    QVERIFY(report.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(report.readAll());
    QVERIFY(html.contains(QStringLiteral("改写前：与对照文献相同：48.0%（来自1篇）")));
    QVERIFY(html.contains(QStringLiteral("改写后：与对照文献相同：0.0%（来自0篇）")));
    QVERIFY(html.contains(QStringLiteral("paper.txt")));
}

void CliSourcesTest::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("only matching without sources")
        << QStringList{"--only-matching"} << 2 << QStringLiteral("要和 --sources 一起使用");
    QTest::newRow("report with JSON Lines")
        << QStringList{"--sources", "sources", "--report", "r.html", "--jsonl"} << 2
        << QStringLiteral("--report 只能用于一篇文本");
    QTest::newRow("missing source")
        << QStringList{"--sources", "missing.pdf"} << 1
        << QStringLiteral("对照文献 missing.pdf 不存在，没有发送任何请求");
    QTest::newRow("source without text")
        << QStringList{"--sources", "blank.txt"} << 1 << QStringLiteral("读不出文字");
}

void CliSourcesTest::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    write("blank.txt", "，。\n\n");
    const Run result = run(QStringList{"--level", "1"} + args, own1.toUtf8());
    QCOMPARE(result.status, status);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    QVERIFY(server->translations().empty());
}

void CliSourcesTest::entriesThatAreNoFiles_data()
{
    QTest::addColumn<QStringList>("sources");
    QTest::newRow("in a folder") << QStringList{"--sources", "sources"};
    QTest::newRow("given by themselves")
        << QStringList{"--sources",       "sources/zero.txt", "--sources",
                       "sources/fifo.md", "--sources",        "sources/paper.txt"};
}

void CliSourcesTest::entriesThatAreNoFiles()
{
    QFETCH(QStringList, sources);
    // A link to a device would be read without end; one to a FIFO would wait for a writer.
    QVERIFY(QFile::link("/dev/zero", dir->filePath("sources/zero.txt")));
    QCOMPARE(::mkfifo(QFile::encodeName(dir->filePath("fifo")).constData(), 0600), 0);
    QVERIFY(QFile::link(dir->filePath("fifo"), dir->filePath("sources/fifo.md")));
    const Run result = run(QStringList{"--level", "1"} + sources, (own1 + copied).toUtf8());
    // Each refused in a sentence; the run goes on with the other source, and nothing hangs.
    QCOMPARE(result.status, 0);
    for (const char *name : {"zero.txt", "fifo.md"})
        QVERIFY2(result.err.contains(QStringLiteral("对照文献 sources/%1 不是普通文件（而是设备或"
                                                    "管道），没有添加")
                                         .arg(name)),
                 qPrintable(result.err));
    QVERIFY2(result.err.contains(QStringLiteral("与对照文献相同：66.7% → ")),
             qPrintable(result.err));
    QVERIFY(!result.out.isEmpty());
}

void CliSourcesTest::pdfCutAtItsLimit()
{
    if (!INKTURN_PDF)
        QSKIP("this build reads no PDF");
    write("sources/bomb.pdf", hostilepdf::sharedStream(100, 2));
    const Run result = run({"--level", "1", "--sources", "sources"}, (own1 + copied).toUtf8(),
                           {"INKTURN_SOURCE_PAGES=20"});
    QCOMPARE(result.status, 0);
    QVERIFY2(result.err.contains(QStringLiteral("对照文献 bomb.pdf 有100页，只读取了前20页（可用"
                                                "环境变量INKTURN_SOURCE_PAGES调整）")),
             qPrintable(result.err));
    // What it read still counts; its index is not kept, the other source's is.
    QVERIFY2(result.err.contains(QStringLiteral("（来自1篇）")), qPrintable(result.err));
    QCOMPARE(QDir(dir->filePath("cache/inkturn/sources")).entryList(QDir::Files).size(), 1);
}

void CliSourcesTest::pdfReaderQuietUnlessVerbose_data()
{
    QTest::addColumn<bool>("verbose");
    QTest::newRow("plain") << false;
    QTest::newRow("verbose") << true;
}

void CliSourcesTest::pdfReaderQuietUnlessVerbose()
{
    QFETCH(bool, verbose);
    if (!INKTURN_PDF)
        QSKIP("this build reads no PDF");
    // Its reader complains of every word of the stream, on each of the pages.
    write("sources/damaged.pdf", hostilepdf::complaining(3, 200));
    QStringList args{"--level", "1", "--sources", "sources"};
    if (verbose)
        args << "--verbose";
    const Run result = run(args, (own1 + copied).toUtf8());
    QCOMPARE(result.status, 0);
    QCOMPARE(result.err.count(QStringLiteral("Unknown operator")), verbose ? 600 : 0);
    QVERIFY2(result.err.contains(QStringLiteral("（来自1篇）")), qPrintable(result.err));
}

QTEST_MAIN(CliSourcesTest)
#include "tst_clisources.moc"
