// SPDX-License-Identifier: MIT
// The command line with sources: only the sentences that match a source are sent, every other
// byte comes back as it was; the dry run, the records' share, the report and the refusals.
#include "hostilepdf.h"
#include "programrun.h"
#include "reword/levels.h"
#include "reword/rounds.h"
#include "standin/transform.h"
#include "testserver.h"
#include "testsetup.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A sentence a source holds: the stand-in's synonyms change it on the way back.
const QString copied = QStringLiteral("我们认为这个方法非常重要，因为它可以提高研究的效率。");
const QString own1 = QStringLiteral("这是作者自己写的第一句话。");
const QString own2 = QStringLiteral("这里还有作者自己写的另外一句！");

using Run = ProgramRun;

// The languages a sentence passes round a chain, as the stand-in's chains transform reads them.
std::set<std::string> passedOn(const inkturn::Chain &chain)
{
    std::set<std::string> passed;
    for (const inkturn::Hop &hop : chain.hops)
        if (std::string(hop.to) != "zh")
            passed.insert(hop.to);
    return passed;
}

// A sentence a source may hold that level 1's chain changes or leaves as it was, and the first
// round chain changes.
QString sentenceFor(bool levelChanges)
{
    for (int i = 0;; ++i) {
        QString sentence = QStringLiteral("第%1组实验表明这个方法可以明显提高效率。")
                               .arg(i, 2, 10, QLatin1Char('0'));
        const std::string text = sentence.toStdString();
        const bool level =
            standin::returnSentence(text, passedOn(inkturn::levels().at(0).chain())) != text;
        const bool round =
            standin::returnSentence(text, passedOn(inkturn::roundChains().front())) != text;
        if (level == levelChanges && round)
            return sentence;
    }
}

// Started through the shell after the umask is set: the program's new files take it.
Launch withUmask(const QString &umask)
{
    return Launch{{"sh", "-c", QStringLiteral("umask %1; exec \"$0\" \"$@\"").arg(umask)}, {}};
}

int modeOf(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777)
                                                                      : -1;
}

} // namespace

class CliSourcesTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void onlyMatchingSendsOnlyThoseSentences();
    void onlyMatchingWithRounds_data();
    void onlyMatchingWithRounds();
    void onlyMatchingLeavesTheReferences();
    void wholeTextSaysTheShare();
    void targetSaid_data();
    void targetSaid();
    void dryRunPrintsBothWays();
    void jsonLinesGetSourceShare();
    void reportIsWritten();
    void reportPlaces_data();
    void reportPlaces();
    void privateFiles();
    void indexesKeptWithinTheCacheBound();
    void refusals_data();
    void refusals();
    void entriesThatAreNoFiles_data();
    void entriesThatAreNoFiles();
    void pdfCutAtItsLimit();
    void pdfReaderQuietUnlessVerbose_data();
    void pdfReaderQuietUnlessVerbose();

private:
    Run run(const QStringList &args, const QByteArray &input = {},
            const QStringList &environment = {}, const Launch &launch = {});
    QByteArray contents(const QString &name) const;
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
                        const QStringList &environment, const Launch &launch)
{
    return runProgram(QStringLiteral(INKTURN_EXE), args, input,
                      commandLineEnvironment(*server, dir->filePath("cache"), environment),
                      dir->path(), launch);
}

QByteArray CliSourcesTest::contents(const QString &name) const
{
    QFile file(dir->filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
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

void CliSourcesTest::onlyMatchingWithRounds_data()
{
    QTest::addColumn<bool>("levelChanges"); // the level's pass rewords the copied sentence
    QTest::addColumn<QString>("said");      // at the end of the summary
    QTest::newRow("the level's pass changes nothing: the rounds go on")
        << false << QStringLiteral("，其后改写了1轮");
    QTest::newRow("the level's pass reaches the target") << true << QStringLiteral("，没有再改写");
}

void CliSourcesTest::onlyMatchingWithRounds()
{
    // The rounds go round other chains than the level: that the level changed nothing does not
    // keep them from running, and the summary says what they did or why none ran.
    QFETCH(bool, levelChanges);
    QFETCH(QString, said);
    standin::Config config = testPairs();
    config.transform = standin::Transform::Chains;
    server = std::make_unique<TestServer>(config);
    const QString copiedHere = sentenceFor(levelChanges);
    write("sources/paper.txt", (QStringLiteral("前人的论文。") + copiedHere).toUtf8());
    const Run result = run({"--level", "1", "--sources", "sources", "--only-matching", "--rounds",
                            "3", "--target", "0"},
                           (own1 + copiedHere).toUtf8());
    QCOMPARE(result.status, 0);
    QVERIFY2(!QString::fromUtf8(result.out).contains(copiedHere), result.out.constData());
    const int hops = int(inkturn::levels().at(0).chain().hops.size());
    const int rounds = levelChanges ? 0 : 1;
    QCOMPARE(int(server->translations().size()),
             hops + rounds * int(inkturn::roundChains().front().hops.size()));
    QVERIFY2(result.err.contains(QStringLiteral("只改写了与文献相同的1句") + said + "；"),
             qPrintable(result.err));
    // The target line after it is the one place that says whether the target was met.
    QVERIFY2(result.err.count(QStringLiteral("达到目标")) <= 1, qPrintable(result.err));
}

void CliSourcesTest::onlyMatchingLeavesTheReferences()
{
    // A source citing the same works: the entries match it, yet only the copied sentence goes.
    const QString entry =
        QStringLiteral("[1] 张三, 李四. 设计思维研究[J]. 管理世界, 2019, 35(2): 12-20.");
    const QString stray = QStringLiteral(
        "Martin R L. The design of business[M]. Boston: Harvard Business Press, 2009.");
    write("sources/cited.txt", (copied + entry + stray).toUtf8());
    const QString references =
        QStringLiteral("\n") + stray + QStringLiteral("\n参考文献\n") + entry;
    const QString text = own1 + copied + references + QStringLiteral("\n");
    const Run result =
        run({"--level", "1", "--sources", "sources", "--only-matching"}, text.toUtf8());
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QStringList sent;
    for (const auto &request : server->translations())
        if (request.params.at("from") == "zh")
            sent << QString::fromStdString(request.params.at("q"));
    QCOMPARE(sent, QStringList{copied});
    const QString out = QString::fromUtf8(result.out);
    QVERIFY2(out.startsWith(own1) && out.endsWith(references + QStringLiteral("\n")),
             qPrintable(out));
    QVERIFY(!out.contains(copied));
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

void CliSourcesTest::targetSaid_data()
{
    QTest::addColumn<QString>("copy"); // the sentence the source holds
    QTest::addColumn<QString>("said");
    QTest::addColumn<bool>("chains"); // the stand-in's chains, not its synonyms
    QTest::newRow("met") << copied << "；与文献相同 0.0%，已达到目标（不超过5.0%）" << false;
    // A sentence holding 〇 comes back from the stand-in's chains as it was.
    QTest::newRow("missed, nothing improved")
        << "〇这一句话来自前人的论文所以无论如何都不会改变。"
        << "，未达到目标（不超过5.0%）；下一步：没有一句改得更好，请手动修改仍与文献相同的句子"
        << true;
}

// With a target, the end of rewording only what matches says whether the sources' share met it
// and what to do next.
void CliSourcesTest::targetSaid()
{
    QFETCH(QString, copy);
    QFETCH(QString, said);
    QFETCH(bool, chains);
    standin::Config config = testPairs();
    if (chains)
        config.transform = standin::Transform::Chains;
    server = std::make_unique<TestServer>(config);
    write("sources/paper.txt", (QStringLiteral("前人的论文。") + copy).toUtf8());
    const Run result = run({"--level", "1", "--sources", "sources", "--only-matching", "--target",
                            "5", "--rounds", "2"},
                           (own1 + copy).toUtf8());
    QCOMPARE(result.status, 0);
    QVERIFY2(result.err.contains(said), qPrintable(result.err));
    QCOMPARE(result.err.contains(QStringLiteral("下一步")),
             said.contains(QStringLiteral("下一步")));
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
    // Nothing written either: no index of the source kept for later.
    QVERIFY(QDir(dir->filePath("cache/inkturn/sources")).entryList({"*.idx"}).isEmpty());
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

void CliSourcesTest::reportPlaces_data()
{
    // The report is written as any result, and never over a file of the run's own.
    QTest::addColumn<QString>("report");
    QTest::addColumn<bool>("force");
    QTest::addColumn<QString>("said"); // empty: written
    QTest::addColumn<QString>("kept"); // a file whose bytes stay as they were
    QTest::addColumn<bool>("piped");   // the input read from standard input, redirected from it
    QTest::newRow("over the input") << "thesis.txt" << false << "会替换要去重的文件 thesis.txt"
                                    << "thesis.txt" << false;
    QTest::newRow("over the input, forced")
        << "thesis.txt" << true << "会替换要去重的文件 thesis.txt"
        << "thesis.txt" << false;
    QTest::newRow("over the input by another name")
        << "sources/../thesis.txt" << true << "会替换要去重的文件"
        << "thesis.txt" << false;
    QTest::newRow("over a hard link to the input") << "alias.txt" << true << "会替换要去重的文件"
                                                   << "thesis.txt" << false;
    QTest::newRow("over a source")
        << "sources/paper.txt" << true << "会替换对照文献 sources/paper.txt"
        << "sources/paper.txt" << false;
    QTest::newRow("over the result") << "thesis.reworded.txt" << true << "会替换去重结果"
                                     << "thesis.txt" << false;
    QTest::newRow("through a link") << "link.html" << true << "link.html 是符号链接"
                                    << "victim.txt" << false;
    QTest::newRow("over a file") << "old.html" << false
                                 << "old.html 已存在，没有覆盖（加 --force 可以覆盖）"
                                 << "old.html" << false;
    QTest::newRow("over the input read from standard input")
        << "thesis.txt" << true << "会替换标准输入读取的文件"
        << "thesis.txt" << true;
    QTest::newRow("over a file, forced")
        << "old.html" << true << QString() << "thesis.txt" << false;
}

void CliSourcesTest::reportPlaces()
{
#ifdef Q_OS_WIN
    QSKIP("QFile::link makes a shortcut on Windows");
#endif
    QFETCH(QString, report);
    QFETCH(bool, force);
    QFETCH(QString, said);
    QFETCH(QString, kept);
    QFETCH(bool, piped);
    write("thesis.txt", (own1 + copied + own2).toUtf8());
    write("old.html", "an earlier report");
    write("victim.txt", "pointed at");
    QVERIFY(QFile::link("victim.txt", dir->filePath("link.html")));
    QCOMPARE(::link(QFile::encodeName(dir->filePath("thesis.txt")).constData(),
                    QFile::encodeName(dir->filePath("alias.txt")).constData()),
             0);
    const QByteArray before = contents(kept);
    QStringList args{"--level", "1", "--sources", "sources", "--report", report};
    if (!piped)
        args << "thesis.txt";
    if (force)
        args << "--force";
    const Run result =
        run(args, {}, {},
            piped ? Launch{{"sh", "-c", "exec \"$0\" \"$@\" < thesis.txt"}, {}} : Launch{});
    if (said.isEmpty()) {
        QCOMPARE(result.status, 0);
        QVERIFY(contents(report).startsWith("<!DOCTYPE html>"));
        QCOMPARE(contents(kept), before);
        return;
    }
    QCOMPARE(result.status, 1);
    QVERIFY2(result.err.contains(said), qPrintable(result.err));
    QVERIFY2(result.err.contains(QStringLiteral("没有发送任何请求")), qPrintable(result.err));
    // Refused before the first request, and nothing written anywhere.
    QVERIFY(server->translations().empty());
    QCOMPARE(contents(kept), before);
    QVERIFY(!QFile::exists(dir->filePath("thesis.reworded.txt")));
    QCOMPARE(QFileInfo(dir->filePath("link.html")).symLinkTarget(), dir->filePath("victim.txt"));
}

void CliSourcesTest::privateFiles()
{
#ifdef Q_OS_WIN
    QSKIP("Windows files have no permission bits or umask");
#endif
    // Under the usual umask, a private input's text reaches no file others can read: not its
    // result, its report, the line cache or the source's index.
    const QString thesis = write("thesis.txt", (own1 + copied + own2).toUtf8());
    QCOMPARE(::chmod(QFile::encodeName(thesis).constData(), 0600), 0);
    QCOMPARE(::chmod(QFile::encodeName(dir->filePath("sources/paper.txt")).constData(), 0600), 0);
    const Run result =
        run({"--level", "1", "--sources", "sources", "--report", "report.html", "thesis.txt"}, {},
            {}, withUmask("022"));
    QCOMPARE(result.status, 0);
    QCOMPARE(modeOf(dir->filePath("thesis.reworded.txt")), 0600);
    QCOMPARE(modeOf(dir->filePath("report.html")), 0600);
    const QString cache = dir->filePath("cache/inkturn");
    QCOMPARE(modeOf(cache), 0700);
    QStringList seen;
    QDirIterator all(cache, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                     QDirIterator::Subdirectories);
    while (all.hasNext()) {
        const QString path = all.next();
        seen << QDir(cache).relativeFilePath(path);
        QCOMPARE(modeOf(path), all.fileInfo().isDir() ? 0700 : 0600);
    }
    QVERIFY2(seen.contains("linecache.sqlite") && seen.contains("sources") &&
                 seen.filter(QRegularExpression("^sources/.*\\.idx$")).size() == 1,
             qPrintable(seen.join(' ')));
}

void CliSourcesTest::indexesKeptWithinTheCacheBound()
{
    // Two sources whose indexes take about 0.7 MB each, under a bound of 1 MB for the cache:
    // the lines' few pages and one index fit.
    for (const quint32 seed : {1U, 2U}) {
        QRandomGenerator random(seed);
        QString text;
        for (int i = 0; i < 50000; ++i)
            text += QChar(0x4E00 + random.bounded(0x51A0));
        write(QStringLiteral("big/%1.txt").arg(seed), text.toUtf8());
    }
    const Run result =
        runProgram(QStringLiteral(INKTURN_EXE), {"--level", "1", "--sources", "big"}, own1.toUtf8(),
                   commandLineEnvironment(*server, dir->filePath("cache"), {"INKTURN_CACHE_MB=1"}),
                   dir->path());
    QCOMPARE(result.status, 0);
    const QFileInfoList kept =
        QDir(dir->filePath("cache/inkturn/sources")).entryInfoList({"*.idx"}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    QVERIFY(kept.front().size() > 512 * 1024);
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
