// SPDX-License-Identifier: MIT
// The measure against sources as a duplicate checker makes it, the sources' indexes and their
// reuse, and the formats sources are read from (a PDF made here by LibreOffice).
#include "docxfixture.h"
#include "hostilepdf.h"
#include "office.h"
#include "reword/sentences.h"
#include "sources/fold.h"
#include "sources/keptindexes.h"
#include "sources/report.h"
#include "sources/sourcefile.h"
#include "sources/sourceindex.h"
#include "sources/sourceset.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace inkturn;

namespace {

// Twenty distinct Han characters, and another twenty: runs of any length cut from them.
const QString first = QStringLiteral("甲乙丙丁戊己庚辛壬癸子丑寅卯辰巳午未申酉");
const QString second = QStringLiteral("天地玄黄宇宙洪荒日月盈昃辰宿列张寒来暑往秋");
const QString third = QStringLiteral("春夏冬东南西北金木水火土山川河海风云雷电");

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

} // namespace

class SourcesTest : public QObject {
    Q_OBJECT
private slots:
    void measure_data();
    void measure();
    void passagesMapToTheText();
    void runsOfTwoSourcesDoNotJoin();
    void aCollisionIsNoMatch();
    void indexIsKeptAndReused();
    void unusableIndexIsBuiltAgain_data();
    void unusableIndexIsBuiltAgain();
    void keptIndexesBounded_data();
    void keptIndexesBounded();
    void keptIndexesPrivate();
    void sourceWithoutTextSaysSo();
    void entriesThatAreNoFiles_data();
    void entriesThatAreNoFiles();
    void cutAtTheLimits_data();
    void cutAtTheLimits();
    void readingStops_data();
    void readingStops();
    void docxSource();
    void pdfLinesJoined_data();
    void pdfLinesJoined();
    void pdfPagesFromLibreOffice();
    void pdfRefusedWithAReason();
    void onlyChosenSentencesChange();
    void runsChooseSentences_data();
    void runsChooseSentences();
    void reportEscapesEverything();
};

void SourcesTest::measure_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("matched");
    QTest::addColumn<int>("counted");

    QTest::newRow("run of 13") << first << QStringLiteral("我") + first.left(13) + "你" << 13 << 15;
    QTest::newRow("run of 12") << first << QStringLiteral("我") + first.left(12) + "你" << 0 << 14;
    QTest::newRow("whole source") << first << first << 20 << 20;
    QTest::newRow("punctuation and spaces between")
        << QStringLiteral("甲乙丙丁，戊己庚辛。壬癸子丑寅卯")
        << QStringLiteral("甲乙丙丁 戊己「庚辛」壬癸、子丑寅卯！") << 14 << 14;
    QTest::newRow("full and half width, case")
        << QStringLiteral("Design Thinking 2019，甲乙丙丁戊己庚辛壬癸")
        << QStringLiteral("ｄｅｓｉｇｎ　ＴＨＩＮＫＩＮＧ（２０１９）甲乙丙丁戊己庚辛壬癸") << 13
        << 13;
    QTest::newRow("compatibility forms") << QStringLiteral("1甲乙丙丁戊己庚辛壬癸子丑")
                                         << QStringLiteral("①甲乙丙丁戊己庚辛壬癸子丑") << 13 << 13;
    // A source's runs go on over its line ends (a PDF's wrap inside a sentence); the text's stay
    // within its paragraphs.
    QTest::newRow("line end inside the source")
        << QStringLiteral("甲乙丙丁戊己\n庚辛壬癸子丑寅")
        << QStringLiteral("甲乙丙丁戊己庚辛壬癸子丑寅") << 13 << 13;
    QTest::newRow("line end inside the text")
        << first << QStringLiteral("甲乙丙丁戊己\r\n庚辛壬癸子丑寅") << 0 << 13;
    QTest::newRow("paragraph separator inside the text")
        << first << QStringLiteral("甲乙丙丁戊己\u2029庚辛壬癸子丑寅") << 0 << 13;
    // A Latin word counts as one character: a term in brackets makes no run of its letters.
    QTest::newRow("a term of two words") << QStringLiteral("设计思维（Design Thinking）")
                                         << QStringLiteral("Design thinking") << 0 << 2;
    const QString sentence = QStringLiteral("Design thinking is a human centered approach to "
                                            "innovation that draws from designers.");
    QTest::newRow("thirteen words copied")
        << sentence << QStringLiteral("我们认为") + sentence << 13 << 17;
    QTest::newRow("twelve words copied")
        << sentence << QStringLiteral("我们认为") + sentence.left(sentence.indexOf("designers"))
        << 0 << 16;
    QTest::newRow("two runs, one too short")
        << first << first.left(13) + QStringLiteral("。") + first.mid(7, 12) << 13 << 25;
    QTest::newRow("nothing counted") << first << QStringLiteral("，。！？  \n") << 0 << 0;
    QTest::newRow("empty text") << first << QString() << 0 << 0;
}

void SourcesTest::measure()
{
    QFETCH(QString, source);
    QFETCH(QString, text);
    QFETCH(int, matched);
    QFETCH(int, counted);
    QTemporaryDir dir;
    write(dir.filePath("source.txt"), source.toUtf8());
    SourceSet set(13);
    QVERIFY(set.add(dir.filePath("source.txt")).ok);
    const SourceMeasure measure = set.measure(text);
    QCOMPARE(measure.textChars, counted);
    QCOMPARE(measure.matchedChars, matched);
    QCOMPARE(measure.sourcesMatched(), matched > 0 ? 1 : 0);
}

void SourcesTest::passagesMapToTheText()
{
    QTemporaryDir dir;
    write(dir.filePath("a.txt"), first.toUtf8());
    SourceSet set(13);
    QVERIFY(set.add(dir.filePath("a.txt")).ok);
    // A character outside the basic plane before the passage: positions are UTF-16.
    const QString text = QStringLiteral("前言😀，") + first.left(6) + QStringLiteral("，") +
                         first.mid(6, 10) + QStringLiteral("。后记");
    const SourceMeasure measure = set.measure(text);
    QCOMPARE(measure.passages.size(), 1);
    const SourcePassage &passage = measure.passages.first();
    QCOMPARE(text.mid(passage.start, passage.length),
             first.left(6) + QStringLiteral("，") + first.mid(6, 10));
    QCOMPARE(passage.chars, 16);
    QCOMPARE(passage.page, 0);
    QCOMPARE(sourceShareText(measure), QStringLiteral("与对照文献相同：80.0%（来自1篇）"));

    // A passage covers whole words, and ends with its paragraph.
    write(dir.filePath("b.txt"), "Design thinking draws from the toolkit of designers " +
                                     second.toUtf8() + third.toUtf8());
    SourceSet words(13);
    QVERIFY(words.add(dir.filePath("b.txt")).ok);
    const QString paragraphs = QStringLiteral("Ｔｈｅ toolkit of designers ") + second +
                               QStringLiteral("\n") + third + QStringLiteral("。");
    QStringList marked;
    for (const SourcePassage &each : words.measure(paragraphs).passages)
        marked << paragraphs.mid(each.start, each.length);
    QCOMPARE(marked, (QStringList{QStringLiteral("Ｔｈｅ toolkit of designers ") + second, third}));
}

void SourcesTest::runsOfTwoSourcesDoNotJoin()
{
    QTemporaryDir dir;
    write(dir.filePath("a.txt"), first.toUtf8());
    write(dir.filePath("b.txt"), second.toUtf8());
    SourceSet set(13);
    QVERIFY(set.add(dir.filePath("a.txt")).ok);
    QVERIFY(set.add(dir.filePath("b.txt")).ok);
    // Seven from one and seven from the other: no run of 13 lies in one source.
    QCOMPARE(set.measure(first.left(7) + second.left(7)).matchedChars, 0);
    // Each its own 13: both count, each credited to its source.
    const SourceMeasure both = set.measure(first.left(13) + second.left(13));
    QCOMPARE(both.matchedChars, 26);
    QCOMPARE(both.passages.size(), 2);
    QCOMPARE(both.passages[0].source, 0);
    QCOMPARE(both.passages[1].source, 1);
    QCOMPARE(both.sourcesMatched(), 2);
    // The same content added again is not a second source.
    write(dir.filePath("copy.txt"), first.toUtf8());
    QVERIFY(set.add(dir.filePath("copy.txt")).ok);
    QCOMPARE(set.size(), 2);
}

void SourcesTest::aCollisionIsNoMatch()
{
    // An index whose table points at other characters, as a colliding hash would: every hit is
    // checked against the characters, so nothing matches.
    const SourceIndex index = SourceIndex::build({first}, 13);
    QByteArray bytes = index.bytes();
    const int charsAt = 32;
    for (int i = 0; i < first.size(); ++i) {
        const char32_t other = second[i].unicode();
        memcpy(bytes.data() + charsAt + 4 * i, &other, 4);
    }
    const std::optional<SourceIndex> altered = SourceIndex::fromBytes(bytes, 13);
    QVERIFY(altered);
    const FoldedText text = foldText(first);
    RollingHash hash{13};
    for (int i = 0; i < 13; ++i)
        hash.add(text.chars[std::size_t(i)]);
    QCOMPARE(index.find(hash.key(), text.chars.data()), 0);
    QCOMPARE(altered->find(hash.key(), text.chars.data()), -1);
    // And an index made for another run length is not taken.
    QVERIFY(!SourceIndex::fromBytes(index.bytes(), 12));
}

void SourcesTest::indexIsKeptAndReused()
{
    QTemporaryDir dir;
    write(dir.filePath("a.txt"), first.toUtf8());
    const QString cache = dir.filePath("cache");
    SourceSet once(13, cache);
    QVERIFY(once.add(dir.filePath("a.txt")).ok);
    QVERIFY(!once.info(0).fromCache);
    // Found by content, whatever the file is called now.
    QVERIFY(QFile::rename(dir.filePath("a.txt"), dir.filePath("renamed.txt")));
    SourceSet again(13, cache);
    QVERIFY(again.add(dir.filePath("renamed.txt")).ok);
    QVERIFY(again.info(0).fromCache);
    QCOMPARE(again.info(0).name, QStringLiteral("renamed.txt"));
    QCOMPARE(again.measure(first).matchedChars, 20);
    // Another run length has an index of its own.
    SourceSet longer(15, cache);
    QVERIFY(longer.add(dir.filePath("renamed.txt")).ok);
    QVERIFY(!longer.info(0).fromCache);
}

void SourcesTest::unusableIndexIsBuiltAgain_data()
{
    QTest::addColumn<int>("cut");     // bytes cut off its end
    QTest::addColumn<int>("version"); // written over its format's version; 0: as it is
    QTest::newRow("damaged") << 8 << 0;
    // Kept before a Latin word counted as one character: its windows are of letters.
    QTest::newRow("of the earlier folding") << 0 << 2;
}

void SourcesTest::unusableIndexIsBuiltAgain()
{
    QFETCH(int, cut);
    QFETCH(int, version);
    QTemporaryDir dir;
    write(dir.filePath("a.txt"), first.toUtf8());
    const QString cache = dir.filePath("cache");
    SourceSet once(13, cache);
    QVERIFY(once.add(dir.filePath("a.txt")).ok);
    const QStringList kept = QDir(cache).entryList(QDir::Files);
    QCOMPARE(kept.size(), 1);
    QFile file(QDir(cache).filePath(kept.first()));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.resize(file.size() - cut));
    if (version > 0) {
        const quint32 written = quint32(version);
        QVERIFY(file.seek(8)); // after the magic
        QCOMPARE(file.write(reinterpret_cast<const char *>(&written), 4), qint64(4));
    }
    file.close();
    SourceSet again(13, cache);
    QVERIFY(again.add(dir.filePath("a.txt")).ok);
    QVERIFY(!again.info(0).fromCache);
    QCOMPARE(again.measure(first).matchedChars, 20);
    // Built again, it is kept for the next time.
    SourceSet third(13, cache);
    QVERIFY(third.add(dir.filePath("a.txt")).ok);
    QVERIFY(third.info(0).fromCache);
}

void SourcesTest::keptIndexesBounded_data()
{
    // Kept a, b, c in that order, then a used again: c, b are the least recently used.
    QTest::addColumn<int>("fitting"); // how many indexes the room holds
    QTest::addColumn<QStringList>("left");
    QTest::newRow("room for all") << 3 << QStringList{"a", "b", "c"};
    QTest::newRow("room for two") << 2 << QStringList{"a", "c"};
    QTest::newRow("room for one") << 1 << QStringList{"a"};
    QTest::newRow("no room") << 0 << QStringList{};
}

void SourcesTest::keptIndexesBounded()
{
    QFETCH(int, fitting);
    QFETCH(QStringList, left);
    QTemporaryDir dir;
    const QString cache = dir.filePath("cache");
    QHash<QString, QString> indexOf; // source -> its index's file
    SourceSet kept(13, cache);
    int age = 3;
    for (const auto &[name, text] : {std::pair{"a", first}, {"b", second}, {"c", third}}) {
        write(dir.filePath(name), text.toUtf8());
        const QStringList before = QDir(cache).entryList(QDir::Files);
        QVERIFY(kept.add(dir.filePath(name)).ok);
        const QStringList after = QDir(cache).entryList(QDir::Files);
        QCOMPARE(after.size(), before.size() + 1);
        for (const QString &file : after)
            if (!before.contains(file))
                indexOf[name] = QDir(cache).filePath(file);
        // Hours apart, whatever the file system's clock resolution.
        QFile index(indexOf[name]);
        QVERIFY(index.open(QIODevice::ReadWrite));
        QVERIFY(index.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600 * age--),
                                  QFileDevice::FileModificationTime));
    }
    {
        // Closed before the bound: Windows removes no file that is still mapped.
        SourceSet again(13, cache);
        QVERIFY(again.add(dir.filePath("a")).ok);
        QVERIFY(again.info(0).fromCache);
    }

    qint64 room = 0;
    for (const QString &name : QStringList{"a", "c", "b"}.mid(0, fitting))
        room += QFileInfo(indexOf[name]).size();
    boundKeptIndexes(cache, room);
    QStringList found;
    for (const QString &name : QStringList{"a", "b", "c"})
        if (QFile::exists(indexOf[name]))
            found << name;
    QCOMPARE(found, left);
}

void SourcesTest::keptIndexesPrivate()
{
#ifdef Q_OS_WIN
    QSKIP("Windows files have no permission bits; the cache is in the user's own folder");
#else
    // The index holds the source's text: under the usual umask, others read neither it nor the
    // folder, and one an earlier version left open is closed when the indexes are bounded.
    QTemporaryDir dir;
    write(dir.filePath("a.txt"), first.toUtf8());
    const QString cache = dir.filePath("inkturn/sources");
    const auto modeOf = [](const QString &path) {
        struct stat status {};
        return ::stat(QFile::encodeName(path).constData(), &status) == 0
                   ? int(status.st_mode & 07777)
                   : -1;
    };
    const mode_t before = ::umask(022);
    SourceSet set(13, cache);
    const bool added = set.add(dir.filePath("a.txt")).ok;
    ::umask(before);
    QVERIFY(added);
    const QStringList kept = QDir(cache).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(kept.size(), 1);
    const QString index = QDir(cache).filePath(kept.front());
    QCOMPARE(modeOf(dir.filePath("inkturn")), 0700);
    QCOMPARE(modeOf(cache), 0700);
    QCOMPARE(modeOf(index), 0600);

    QCOMPARE(::chmod(QFile::encodeName(cache).constData(), 0755), 0);
    QCOMPARE(::chmod(QFile::encodeName(index).constData(), 0644), 0);
    boundKeptIndexes(cache, 1024 * 1024);
    QCOMPARE(modeOf(cache), 0700);
    QCOMPARE(modeOf(index), 0600);
#endif
}

void SourcesTest::sourceWithoutTextSaysSo()
{
    QTemporaryDir dir;
    write(dir.filePath("blank.txt"), "  \n\n，。\n");
    write(dir.filePath("binary.bin"), QByteArray("\x00\x01\x02\xff", 4));
    SourceSet set(13);
    const SourceSet::Added blank = set.add(dir.filePath("blank.txt"));
    QVERIFY(!blank.ok);
    QVERIFY2(blank.message.contains(QStringLiteral("读不出文字")), qPrintable(blank.message));
    const SourceSet::Added binary = set.add(dir.filePath("binary.bin"));
    QVERIFY(!binary.ok);
    QVERIFY2(binary.message.contains(QStringLiteral("不是文本文件")), qPrintable(binary.message));
    QVERIFY(!set.add(dir.filePath("missing.txt")).ok);
    QCOMPARE(set.size(), 0);
    QVERIFY(std::holds_alternative<QString>(sourceFiles(dir.filePath("missing"))));
}

void SourcesTest::entriesThatAreNoFiles_data()
{
    QTest::addColumn<QString>("kind"); // what the entry named source.txt is
    QTest::addColumn<QString>("said");
    const QString notRegular = QStringLiteral("不是普通文件（而是设备或管道），没有添加");
    QTest::newRow("link to a device") << "device link" << notRegular;
    QTest::newRow("link to a FIFO") << "fifo link" << notRegular;
    QTest::newRow("FIFO") << "fifo" << notRegular;
    QTest::newRow("broken link") << "broken link"
                                 << QStringLiteral("：是一个失效的链接，它指向的文件不存在");
}

void SourcesTest::entriesThatAreNoFiles()
{
#ifdef Q_OS_WIN
    QSKIP("links, devices and FIFOs are made here as Linux has them");
#else
    QFETCH(QString, kind);
    QFETCH(QString, said);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("sources"));
    write(dir.filePath("sources/good.txt"), first.toUtf8());
    const QString entry = dir.filePath("sources/source.txt");
    const QString fifo = dir.filePath("fifo");
    if (kind.startsWith("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(kind == "fifo" ? entry : fifo).constData(), 0600), 0);
    if (kind == "device link")
        QVERIFY(QFile::link("/dev/zero", entry));
    else if (kind == "fifo link")
        QVERIFY(QFile::link(fifo, entry));
    else if (kind == "broken link")
        QVERIFY(QFile::link(dir.filePath("gone.txt"), entry));

    // Found in a folder or given by itself, it goes through the same reading, which refuses it
    // at once (a device would be read without end, a FIFO would wait for a writer) and says why.
    const auto listed = sourceFiles(dir.filePath("sources"));
    QCOMPARE(std::get<QStringList>(listed), (QStringList{dir.filePath("sources/good.txt"), entry}));
    QCOMPARE(std::get<QStringList>(sourceFiles(entry)), QStringList{entry});
    SourceSet set(13);
    for (const QString &file : std::get<QStringList>(listed)) {
        const SourceSet::Added added = set.add(file);
        QCOMPARE(added.ok, file != entry);
    }
    const SourceSet::Added refused = set.add(entry);
    QVERIFY2(refused.message.startsWith(QStringLiteral("对照文献 ") + entry) ||
                 refused.message.startsWith(QStringLiteral("无法读取对照文献 ") + entry),
             qPrintable(refused.message));
    QVERIFY2(refused.message.endsWith(said), qPrintable(refused.message));
    // The other source still counts.
    QCOMPARE(set.size(), 1);
    QCOMPARE(set.measure(first).matchedChars, 20);
#endif
}

void SourcesTest::cutAtTheLimits_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("pages"); // the limits
    QTest::addColumn<int>("chars");
    QTest::addColumn<bool>("added");
    QTest::addColumn<QString>("cut");   // the sentence saying what was read
    QTest::addColumn<int>("pagesRead"); // as the watch saw them, of pagesTold; -1: none told
    QTest::addColumn<int>("pagesTold");
    const int lines = 8; // about 580 characters a page
    QTest::newRow("pages sharing one stream")
        << "bomb.pdf" << hostilepdf::sharedStream(300, lines) << 20 << 1000000 << true
        << "对照文献 bomb.pdf 有300页，只读取了前20页（可用环境变量INKTURN_SOURCE_PAGES调整）" << 20
        << 20;
    QTest::newRow("their text") << "bomb.pdf" << hostilepdf::sharedStream(300, lines) << 1000
                                << 1500 << true
                                << "对照文献 bomb.pdf 的文字太多，只读取了前1500字（到第3页）"
                                   "（可用环境变量INKTURN_SOURCE_CHARS调整）"
                                << 3 << 300;
    QTest::newRow("empty pages")
        << "empty.pdf" << hostilepdf::emptyPages(2000) << 50 << 1000000 << false
        << "对照文献 empty.pdf 有2000页，只读取了前50页（可用环境变量INKTURN_SOURCE_PAGES调整）"
        << 50 << 50;
    QTest::newRow("a text file")
        << "long.txt" << QString(first).repeated(2000).toUtf8() << 1 << 30000 << true
        << "对照文献 long.txt 的文字太多，只读取了前3万字（可用环境变量INKTURN_SOURCE_CHARS调整）"
        << -1 << -1;
    QTest::newRow("within them") << "paper.pdf" << hostilepdf::sharedStream(20, lines) << 20
                                 << 1000000 << true << "" << 20 << 20;
}

void SourcesTest::cutAtTheLimits()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, pages);
    QFETCH(int, chars);
    QFETCH(bool, added);
    QFETCH(QString, cut);
    QFETCH(int, pagesRead);
    QFETCH(int, pagesTold);
    if (name.endsWith(".pdf") && !INKTURN_PDF)
        QSKIP("this build reads no PDF");
    QTemporaryDir dir;
    write(dir.filePath(name), bytes);
    const QString cache = dir.filePath("cache");
    SourceSet set(13, cache, {pages, chars});
    int seen = -1, told = -1;
    ReadWatch watch;
    watch.pageRead = [&](int page, int of) {
        QCOMPARE(page, seen < 0 ? 1 : seen + 1);
        seen = page;
        told = of;
    };
    const SourceSet::Added read = set.add(dir.filePath(name), watch);
    QCOMPARE(read.ok, added);
    QCOMPARE(read.cut, cut);
    // Page by page to the limit, and not one page further.
    QCOMPARE(seen, pagesRead);
    QCOMPARE(told, pagesTold);
    if (added)
        QVERIFY(set.info(0).chars <= chars);
    // A source cut short keeps no index: the next reading says the same, and a bomb leaves no
    // file of hundreds of megabytes behind.
    QCOMPARE(QDir(cache).entryList(QDir::Files).size(), added && cut.isEmpty() ? 1 : 0);
}

void SourcesTest::readingStops_data()
{
    QTest::addColumn<int>("stopAt"); // the page after which the flag is set; 0: before reading
    QTest::newRow("while reading") << 5;
    QTest::newRow("before reading") << 0;
}

void SourcesTest::readingStops()
{
    QFETCH(int, stopAt);
    if (!INKTURN_PDF)
        QSKIP("this build reads no PDF");
    QTemporaryDir dir;
    write(dir.filePath("a.txt"), first.toUtf8());
    write(dir.filePath("bomb.pdf"), hostilepdf::sharedStream(500, 2));
    SourceSet set(13);
    QVERIFY(set.add(dir.filePath("a.txt")).ok);
    std::atomic_bool stop(stopAt == 0);
    int last = 0;
    ReadWatch watch;
    watch.stop = &stop;
    watch.pageRead = [&](int page, int) {
        last = page;
        if (page == stopAt)
            stop = true;
    };
    const SourceSet::Added added = set.add(dir.filePath("bomb.pdf"), watch);
    QVERIFY(added.stopped);
    QVERIFY(!added.ok);
    QCOMPARE(added.message, QStringLiteral("已停止读取对照文献 bomb.pdf，没有添加"));
    // Not one page more; the source added before is kept whole.
    QCOMPARE(last, stopAt);
    QCOMPARE(set.size(), 1);
    QCOMPARE(set.measure(first).matchedChars, 20);
}

void SourcesTest::docxSource()
{
    QTemporaryDir dir;
    write(dir.filePath("paper.docx"),
          docxfixture::package(QStringLiteral("<w:p><w:r><w:t>%1</w:t></w:r></w:p>").arg(first)));
    SourceSet set(13);
    QVERIFY(set.add(dir.filePath("paper.docx")).ok);
    QCOMPARE(set.measure(QStringLiteral("引用：") + first).matchedChars, 20);
    const auto files = sourceFiles(dir.path());
    QCOMPARE(std::get<QStringList>(files), QStringList{dir.filePath("paper.docx")});
}

void SourcesTest::pdfLinesJoined_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("joined");
    QTest::newRow("inside a Chinese sentence")
        << QStringLiteral("这是一个很长的\n句子。") << QStringLiteral("这是一个很长的句子。");
    QTest::newRow("after a sentence end")
        << QStringLiteral("第一句。\n第二句") << QStringLiteral("第一句。\n第二句");
    QTest::newRow("between words")
        << QStringLiteral("a long\nline") << QStringLiteral("a long line");
    QTest::newRow("hyphenated word") << QStringLiteral("exam-\nple") << QStringLiteral("example");
    QTest::newRow("blank line kept")
        << QStringLiteral("段落一\n\n段落二") << QStringLiteral("段落一\n\n段落二");
    QTest::newRow("carriage returns")
        << QStringLiteral("一二\r\n三四") << QStringLiteral("一二三四");
}

void SourcesTest::pdfLinesJoined()
{
    QFETCH(QString, page);
    QFETCH(QString, joined);
    QCOMPARE(joinPdfLines(page), joined);
}

void SourcesTest::pdfPagesFromLibreOffice()
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        QSKIP("soffice not found: install libreoffice-writer-nogui for the PDF check");
    QTemporaryDir dir;
    // A paragraph long enough to wrap over several lines of the first page, then a page break
    // and a second page.
    const QString wrapped = QString(first + second).repeated(4);
    write(dir.filePath("paper.docx"),
          docxfixture::package(
              QStringLiteral("<w:p><w:r><w:t>%1</w:t></w:r></w:p>"
                             "<w:p><w:r><w:br w:type=\"page\"/><w:t>%2</w:t></w:r></w:p>")
                  .arg(wrapped, third)));
    const QString failed = convertWithOffice(soffice, "pdf", {dir.filePath("paper.docx")},
                                             dir.path(), dir.filePath("profile"));
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QFile pdf(dir.filePath("paper.pdf"));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    const auto read = readSource(pdf.fileName(), pdf.readAll());
    const SourceText *text = std::get_if<SourceText>(&read);
    QVERIFY2(text, text ? "" : qPrintable(std::get<QString>(read)));
    QVERIFY(text->paged);
    QCOMPARE(text->pages.size(), 2);
    // The wrapped paragraph reads as one line: its line ends were inside a sentence.
    QCOMPARE(text->pages[0].trimmed(), wrapped);

    SourceSet set(13);
    QVERIFY(set.add(pdf.fileName()).ok);
    // A run across the first page's line ends, and one on the second page.
    const SourceMeasure measure =
        set.measure(wrapped.mid(30, 40) + QStringLiteral("。") + third.mid(3, 14));
    QCOMPARE(measure.passages.size(), 2);
    QCOMPARE(measure.passages[0].chars, 40);
    QCOMPARE(measure.passages[0].page, 1);
    QCOMPARE(measure.passages[1].page, 2);
}

void SourcesTest::pdfRefusedWithAReason()
{
    // Not a PDF a reader could open; a build without a reader refuses any PDF, saying what to do.
    const QString why =
        INKTURN_PDF ? QStringLiteral("不是有效的PDF文件")
                    : QStringLiteral("这个版本不能读取PDF文件，请先把它另存为文本或Word文档");
    QTemporaryDir dir;
    write(dir.filePath("论文.pdf"), "%PDF-1.4\n%%EOF\n");
    write(dir.filePath("摘录.txt"), first.toUtf8());
    const auto files = sourceFiles(dir.path());
    QCOMPARE(std::get<QStringList>(files).size(), 2);
    SourceSet set(13);
    const SourceSet::Added pdf = set.add(dir.filePath("论文.pdf"));
    QVERIFY(!pdf.ok);
    QVERIFY2(pdf.message.contains(QStringLiteral("论文.pdf")) && pdf.message.contains(why),
             qPrintable(pdf.message));
    // The other sources still count.
    QVERIFY(set.add(dir.filePath("摘录.txt")).ok);
    QCOMPARE(set.measure(first).matchedChars, 20);
}

void SourcesTest::onlyChosenSentencesChange()
{
    const QString text = QStringLiteral("  第一句。第二句！\r\n\r\n第三句？ 第四句\n");
    const std::vector<SentenceSpan> spans = sentenceSpans(text);
    QCOMPARE(int(spans.size()), 4);
    QCOMPARE(text.mid(spans[1].start, spans[1].length), QStringLiteral("第二句！"));
    const std::vector<int> chosen =
        sentencesTouching(spans, {{text.indexOf("二"), 1}, {text.indexOf("四"), 2}});
    QCOMPARE(chosen, (std::vector<int>{1, 3}));
    QCOMPARE(chosenLines(text, spans, chosen), QStringLiteral("第二句！\n第四句"));
    QCOMPARE(spliceSentences(text, spans, chosen, {"次句！", "末句"}),
             QStringLiteral("  第一句。次句！\r\n\r\n第三句？ 末句\n"));
    // An empty wording keeps its sentence.
    QCOMPARE(spliceSentences(text, spans, chosen, {"", "末句"}),
             QStringLiteral("  第一句。第二句！\r\n\r\n第三句？ 末句\n"));
}

void SourcesTest::runsChooseSentences_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sent"); // the sentences chosen, one a line
    QTest::newRow("a run inside a sentence")
        << first << QStringLiteral("我写的。") + first.left(13) + QStringLiteral("。另一句。")
        << first.left(13) + QStringLiteral("。");
    // The source runs on from the end of the first sentence into the second, which holds the run:
    // the first is not sent for the four characters it shares.
    QTest::newRow("a neighbour's run reaching in")
        << second.left(4) + first
        << QStringLiteral("这是我的") + second.left(4) + QStringLiteral("。") + first +
               QStringLiteral("。")
        << first + QStringLiteral("。");
    // A run only across a sentence end: the sentence holding more of it breaks it.
    QTest::newRow("a run only across a sentence end")
        << first << first.left(6) + QStringLiteral("。") + first.mid(6, 8) + QStringLiteral("。")
        << first.mid(6, 8) + QStringLiteral("。");
    QTest::newRow("a run across a paragraph end is none")
        << first << first.left(10) + QStringLiteral("\n") + first.mid(10, 10) << QString();
}

void SourcesTest::runsChooseSentences()
{
    QFETCH(QString, source);
    QFETCH(QString, text);
    QFETCH(QString, sent);
    QTemporaryDir dir;
    write(dir.filePath("source.txt"), source.toUtf8());
    SourceSet set(13);
    QVERIFY(set.add(dir.filePath("source.txt")).ok);
    const std::vector<SentenceSpan> spans = sentenceSpans(text);
    const SourceMeasure measure = set.measure(text);
    QCOMPARE(chosenLines(text, spans, sentencesWithRuns(text, spans, measure.runs)), sent);
}

void SourcesTest::reportEscapesEverything()
{
    QTemporaryDir dir;
    const QString hostile = QStringLiteral("<script>alert(1)</script>") + first;
    write(dir.filePath("a.txt"), hostile.toUtf8());
    SourceSet set(13);
    QVERIFY(set.add(dir.filePath("a.txt")).ok);
    ReportInput input;
    input.title = QStringLiteral("<b>论文</b>");
    input.before = QStringLiteral("<img src=x>") + first;
    input.after = QStringLiteral("<img src=x>改写后的句子。");
    input.measuredBefore = set.measure(input.before);
    input.measuredAfter = set.measure(input.after);
    input.sourceNames = QStringList{QStringLiteral("<i>a</i>.txt")};
    input.kept = {{QStringLiteral("<u>2008年</u>成立。"), QStringLiteral("数字改变")}};
    const QString html = comparisonReport(input);
    QVERIFY(!html.contains(QStringLiteral("<u>")));
    // The sentences kept as they were, with their reason.
    QVERIFY(html.contains(QStringLiteral("因数字或术语改变而保留的原句（1句）")));
    QVERIFY(html.contains(QStringLiteral("&lt;u&gt;2008年&lt;/u&gt;成立。（数字改变）")));
    QVERIFY(!html.contains(QStringLiteral("<img")));
    QVERIFY(!html.contains(QStringLiteral("<b>论文")));
    QVERIFY(!html.contains(QStringLiteral("<i>a")));
    QCOMPARE(input.measuredBefore.matchedChars, 20);
    // 20 of the 23 characters counted: the words "img", "src" and "x" count one each too.
    QVERIFY(html.contains(QStringLiteral("改写前：与对照文献相同：87.0%（来自1篇）")));
    QVERIFY(html.contains(QStringLiteral("改写后：与对照文献相同：0.0%（来自0篇）")));
    QVERIFY(html.contains(QStringLiteral("<mark>") + first + QStringLiteral("</mark>")));
}

QTEST_GUILESS_MAIN(SourcesTest)
#include "tst_sources.moc"
