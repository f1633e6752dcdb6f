// SPDX-License-Identifier: MIT
// The line cache, the month's usage and the estimate, on a real database file in a temporary
// folder.
#include "client/estimate.h"
#include "client/linecache.h"
#include "noroom.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <future>
#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif
#include <optional>
#include <thread>
#include <vector>

using namespace inkturn;

// Drives LineCache and estimateCost() through QTest, one slot per behaviour, with SQLite files
// that are closed and reopened to show what really reached the disk. Most slots fill a cache
// through openCache(), drop it, and look again through a second one. Slots that need the notices
// sent while opening build the cache by hand from at(), so that a spy is attached before open().
// The data rows carry vectors and optionals through QVariant, which is why those types are
// registered as metatypes here. The folder in dir_ is the one state the slots share, and it is
// replaced after every run.
Q_DECLARE_METATYPE(std::vector<qint64>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::vector<std::optional<QString>>)

namespace {

using Found = std::vector<std::optional<QString>>;

// Gives options with just the path set, for tests that construct LineCache themselves: openCache()
// has already called open(), so a spy attached to its result would miss the notices open() sends.
LineCacheOptions at(const QString &path)
{
    LineCacheOptions options;
    options.path = path;
    return options;
}

const QString endpoint = QStringLiteral("https://fanyi.example/translate");

// The path argument overrides any path in the options. The result of open() is dropped, so a test
// that depends on it asks isOn(). The caller owns the cache, and destroying it closes the file,
// which is how the tests play one run after another.
std::unique_ptr<LineCache> openCache(const QString &path, LineCacheOptions options = {})
{
    options.path = path;
    auto cache = std::make_unique<LineCache>(std::move(options));
    cache->open();
    return cache;
}

// Runs one statement on the file behind the cache's back.
void alterFile(const QString &path, const QString &statement)
{
    {
        // A connection name of its own keeps this apart from other connections in the process. The
        // inner block ends both db and query before removeDatabase(), because Qt warns and leaves
        // queries unusable when a connection is removed while still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "alter");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(statement));
    }
    // Frees the name, so that the next data row can add the connection again.
    QSqlDatabase::removeDatabase("alter");
}

} // namespace

class TestLineCache : public QObject {
    Q_OBJECT

private slots:
    // QTest runs init() and cleanup() around each data row, not just around each slot. A failed
    // check here keeps the row from running without a folder.
    void init() { QVERIFY(dir_->isValid()); }
    // Assigning a new folder destroys the old one, which deletes its files, so no row finds a
    // cache.sqlite left by the row before.
    void cleanup() { dir_ = std::make_unique<QTemporaryDir>(); }

    void findsWhatWasKept_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<Found>("expected");
        const QString a = QStringLiteral("我们很高兴。"), b = QStringLiteral("天气不错。");
        // The line of two spaces was never given to keep(), yet it comes back unchanged: blank
        // lines are answered from the question itself. Only the last line, which has text and was
        // not kept, is a miss.
        QTest::newRow("kept pair, blank lines as they are")
            << endpoint << "zh"
            << "en" << QStringList{a, "", "  ", b, "没见过。"}
            << Found{QString("We are glad."), QString(""), QString("  "),
                     QString("The weather is fine."), std::nullopt};
        // The first line has both an English and a German translation, and the target must choose
        // between them. The second was kept for English only, so for German it is a miss.
        QTest::newRow("same line, other target")
            << endpoint << "zh"
            << "de" << QStringList{a, b} << Found{QString("Wir freuen uns."), std::nullopt};
        QTest::newRow("same line, other source") << endpoint << "jp"
                                                 << "en" << QStringList{a} << Found{std::nullopt};
        QTest::newRow("same line, other endpoint")
            << "http://127.0.0.1:1/translate"
            << "zh"
            << "en" << QStringList{a, b} << Found{std::nullopt, std::nullopt};
        // The source text is matched exactly. Trimming it before the lookup would turn this miss
        // into a hit.
        QTest::newRow("a line that only differs by a space")
            << endpoint << "zh"
            << "en" << QStringList{a + " "} << Found{std::nullopt};
    }
    void findsWhatWasKept()
    {
        // This local hides the file-level constant of the same name, so the calls to keep() below
        // write ::endpoint. Without the colons they would store under the row's own endpoint, and
        // the row with another endpoint would wrongly hit.
        QFETCH(QString, endpoint);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, lines);
        QFETCH(Found, expected);
        const QString path = dir_->filePath("cache.sqlite");
        {
            // The block closes this cache before the second one opens. The blank middle line keeps
            // sources and translations paired by index.
            auto cache = openCache(path);
            QVERIFY(cache->isOn());
            cache->keep(::endpoint, "zh", "en", {"我们很高兴。", "", "天气不错。"},
                        {"We are glad.", "", "The weather is fine."});
            cache->keep(::endpoint, "zh", "de", {"我们很高兴。"}, {"Wir freuen uns."});
        }
        auto cache = openCache(path); // kept across runs, not in memory
        QCOMPARE(cache->find(endpoint, from, to, lines), expected);
    }

    void unusableTranslationsNeitherKeptNorRead_data()
    {
        QTest::addColumn<QString>("translation");
        QTest::addColumn<bool>("byEarlierVersion"); // written behind the cache's back
        // Three bad translations, each by two routes, make six rows: the first pass tests that
        // keep() refuses them, the second that find() does.
        for (const bool earlier : {false, true}) {
            const char *const by = earlier ? ", kept by an earlier version" : "";
            QTest::addRow("empty%s", by) << QString("") << earlier;
            QTest::addRow("white space%s", by) << QString(" \t") << earlier;
            QTest::addRow("a line feed%s", by) << QString("We are\nglad.") << earlier;
        }
    }
    void unusableTranslationsNeitherKeptNorRead()
    {
        // A line with text must come back as one line with text: anything else would lose it or
        // move the lines after it, run after run.
        QFETCH(QString, translation);
        QFETCH(bool, byEarlierVersion);
        const QString path = dir_->filePath("cache.sqlite");
        const QStringList lines{"我们很高兴。", "天气不错。"};
        {
            // When the bad text is to be planted later, a good translation goes in first, because
            // the UPDATE below needs an existing row to change. Otherwise keep() is handed the bad
            // text directly.
            auto cache = openCache(path);
            cache->keep(endpoint, "zh", "en", lines,
                        {byEarlierVersion ? QString("We are glad.") : translation, "Fine."});
        }
        if (byEarlierVersion) {
            // The values are pasted into the SQL as they are, so a row's translation must not hold
            // a single quote, which would end the literal early.
            alterFile(path, QStringLiteral("UPDATE lines SET target = '%1' WHERE source = '%2'")
                                .arg(translation, lines[0]));
        }
        auto cache = openCache(path);
        // "Fine." must survive in both cases: one unusable translation costs only its own line,
        // not the rest of the batch.
        QCOMPARE(cache->find(endpoint, "zh", "en", lines), (Found{std::nullopt, QString("Fine.")}));
    }

    void readOnlyWritesNothing()
    {
        // --dry-run: no file where none was, and one that was is read, not written. The folder's
        // name holds what a file address must escape (Windows allows no '?' in a name).
#ifdef Q_OS_WIN
        const QString folder = dir_->filePath(QStringLiteral("缓存 #%"));
#else
        // In a file URI, '#' starts the fragment, '?' the query and '%' an escape. If one were
        // left unescaped, SQLite would open a different path from the one asked for.
        const QString folder = dir_->filePath(QStringLiteral("缓存 #?%"));
#endif
        const QString path = folder + "/cache.sqlite";
        LineCacheOptions readOnly;
        readOnly.readOnly = true;
        {
            // With no file to read, the cache is off, but find() still answers: text is a miss and
            // a blank line comes back as itself.
            auto cache = openCache(path, readOnly);
            QVERIFY(!cache->isOn());
            QCOMPARE(cache->find(endpoint, "zh", "en", {"一", " "}),
                     (Found{std::nullopt, QString(" ")}));
        }
        QVERIFY(!QDir(folder).exists());

        // The temporary cache closes at the end of this statement, so the file list and the bytes
        // taken next are those of a file nobody has open.
        openCache(path)->keep(endpoint, "zh", "en", {"一"}, {"one"});
        const QStringList files = QDir(folder).entryList(QDir::Files);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        file.close();
        {
            // Every writing call is made once on the read-only cache. keep() and countUsage() must
            // pass silently, while clear() reports by its result that nothing was cleared.
            auto cache = openCache(path, readOnly);
            QVERIFY(cache->isOn());
            QCOMPARE(cache->find(endpoint, "zh", "en", {"一", "二"}),
                     (Found{QString("one"), std::nullopt}));
            cache->keep(endpoint, "zh", "en", {"二"}, {"two"});
            cache->countUsage("appid", 10, QDateTime::currentDateTime());
            QVERIFY(!cache->clear());
        }
        // Comparing the list as well as the bytes catches journal files left beside the database,
        // which a comparison of the one file would miss.
        QCOMPARE(QDir(folder).entryList(QDir::Files), files);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
        // A writable cache then confirms by content that neither the line nor the 10 characters
        // got in.
        auto cache = openCache(path);
        QCOMPARE(cache->find(endpoint, "zh", "en", {"二"}), Found{std::nullopt});
        QCOMPARE(cache->monthUsage("appid", QDateTime::currentDateTime()), 0);
        // In use by another run, its newest lines still in the journal: read all the same.
        cache->keep(endpoint, "zh", "en", {"三"}, {"three"});
        // This cache is still open, so its write-ahead log exists. The read-only one opened next
        // must combine the log with the main file to find both lines.
        QVERIFY(QFile::exists(path + "-wal"));
        QCOMPARE(openCache(path, readOnly)->find(endpoint, "zh", "en", {"一", "三"}),
                 (Found{QString("one"), QString("three")}));
    }

    void keepsTheFilePrivate_data()
    {
        QTest::addColumn<bool>("leftOpen"); // the folder and files an earlier version made
        QTest::newRow("made now") << false;
        QTest::newRow("left open by an earlier version") << true;
    }
    void keepsTheFilePrivate()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows files have no permission bits; the cache is in the user's own folder");
#else
        QFETCH(bool, leftOpen);
        const QString folder = dir_->filePath("sub/folder");
        const QString path = folder + "/cache.sqlite";
        // With this mask, files are created readable by group and others unless the cache narrows
        // them itself, so the test does not pass merely because the user's own mask is strict. The
        // mask belongs to the whole process and is put back before the checks.
        const mode_t umaskBefore = ::umask(022);
        if (leftOpen) {
            openCache(path).reset();
            // Closing the cache may have removed its journals, so empty ones are made by hand.
            // They then get the wide permissions too, and the cache has to narrow them along with
            // the database.
            for (const char *journal : {"-wal", "-shm", "-journal"})
                QFile(path + journal).open(QIODevice::WriteOnly);
            for (const QString &file : QDir(folder).entryList(QDir::Files))
                QVERIFY(QFile::setPermissions(folder + "/" + file,
                                              QFile::permissions(folder + "/" + file) |
                                                  QFileDevice::ReadGroup | QFileDevice::ReadOther));
            QVERIFY(
                QFile::setPermissions(folder, QFile::permissions(folder) | QFileDevice::ReadGroup |
                                                  QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                  QFileDevice::ExeOther));
        }
        auto cache = openCache(path);
        cache->keep(endpoint, "zh", "en", {"一"}, {"one"});
        ::umask(umaskBefore);
        QVERIFY(QFile::exists(path + "-wal"));
        // Owner, group and others; the "user" bits only repeat the owner's for the owner.
        const QFileDevice::Permissions modeBits(0x7077);
        const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        // The parent is checked as well as the folder itself, since opening the cache creates both
        // levels. The owner needs the execute bit to enter them.
        for (const QString &made : {dir_->filePath("sub"), folder})
            QCOMPARE(QFile::permissions(made) & modeBits, owner | QFileDevice::ExeOwner);
        // The listing takes in the journals too, as recently kept text can sit there before it
        // reaches the main file.
        for (const QString &file : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            QCOMPARE(QFile::permissions(folder + "/" + file) & modeBits, owner);
#endif
    }

    void measuresWhatItTakes()
    {
        auto cache = openCache(dir_->filePath("cache.sqlite"));
        // Even without lines the database takes some space, so later sizes are compared with this
        // one and not with zero.
        const qint64 empty = cache->bytesInUse();
        QVERIFY(empty > 0);
        // Each of the 20,000 source characters takes three bytes in UTF-8, which is 60,000, and
        // the translation adds 20,000 more. The bound of 60,000 over the empty size leaves room
        // for free space that was already there.
        cache->keep(endpoint, "zh", "en", {QString(20000, QChar(0x58A8))}, {QString(20000, 'x')});
        QVERIFY2(cache->bytesInUse() >= empty + 60000,
                 qPrintable(QString::number(cache->bytesInUse())));
        cache->clear();
        QVERIFY(cache->bytesInUse() < empty + 60000);
    }

    void firstKeepTellsWhereOnce()
    {
        const QString path = dir_->filePath("cache.sqlite");
        auto first = openCache(path);
        // The spy is attached after open() but before the first keep(), so the single notice
        // counted over both calls came from keeping.
        QSignalSpy told(first.get(), &LineCache::noticed);
        first->keep(endpoint, "zh", "en", {"一"}, {"one"});
        first->keep(endpoint, "zh", "en", {"二"}, {"two"});
        QCOMPARE(told.count(), 1);
        const auto notice = told.at(0).at(0).value<CacheNotice>();
        QCOMPARE(notice.kind, CacheNotice::Where);
        QCOMPARE(notice.path, path);
        // A new object on the same file stays silent, so whether the user was told does not depend
        // on one instance's memory.
        auto again = openCache(path);
        QSignalSpy toldAgain(again.get(), &LineCache::noticed);
        again->keep(endpoint, "zh", "en", {"三"}, {"three"});
        QCOMPARE(toldAgain.count(), 0);
    }

    void trimsTheLeastRecentlyUsed()
    {
        // Milliseconds of a pretend clock. The lambda below holds a reference to it, so it must be
        // declared before the cache and outlive it.
        qint64 clock = 0;
        LineCacheOptions options;
        options.maxBytes = 256 * 1024;
        options.clock = [&clock] { return clock; };
        const QString path = dir_->filePath("cache.sqlite");
        auto cache = openCache(path, options);
        // Each line is 200 three-byte characters plus a short numbered head, a little over 600
        // bytes. The number makes every source distinct, so no line replaces another.
        const auto line = [](int n) {
            return QStringLiteral("第%1行：").arg(n) + QString(200, QChar(0x58A8));
        };
        // Line 0 is kept first but looked up again later; lines 1.. are never used again.
        const int total = 600; // about 600 × 2 × 600 bytes: several times the bound
        for (int n = 0; n < total; ++n) {
            // One hour passes per line, so uses are clearly apart in time although the loop runs
            // in moments.
            clock += 3600 * 1000;
            cache->keep(endpoint, "zh", "en", {line(n)}, {line(n) + "!"});
            if (n % 50 == 0)
                QVERIFY(cache->find(endpoint, "zh", "en", {line(0)}).at(0).has_value());
        }
        QVERIFY(cache->isOn());
        QVERIFY(cache->find(endpoint, "zh", "en", {line(0)}).at(0).has_value());
        QVERIFY(!cache->find(endpoint, "zh", "en", {line(1)}).at(0).has_value());
        QVERIFY(cache->find(endpoint, "zh", "en", {line(total - 1)}).at(0).has_value());
        cache.reset(); // the journal is folded into the file
        // The bound is 262,144 bytes and the tenth on top allows 288,358. Untrimmed, the text
        // alone would come to about 720,000.
        QVERIFY2(QFileInfo(path).size() <= options.maxBytes * 11 / 10,
                 qPrintable(QString::number(QFileInfo(path).size())));
    }

    void countsTheMonthInChinaStandardTime_data()
    {
        QTest::addColumn<QDateTime>("askedAt");
        QTest::addColumn<qint64>("expected");
        // Sent: 100 characters at 2026-11-30T15:59:59Z, 7 at 16:00:00Z, which is already
        // 1 December 00:00 in Beijing.
        QTest::newRow("November, asked in UTC")
            << QDateTime::fromString("2026-11-30T12:00:00Z", Qt::ISODate) << qint64(100);
        QTest::newRow("December, asked in UTC")
            << QDateTime::fromString("2026-12-01T00:00:00Z", Qt::ISODate) << qint64(7);
        // Beijing midnight is 16:00:00Z on 30 November, the very instant at which the 7 characters
        // are sent: the first moment of a month belongs to that month.
        QTest::newRow("December, asked at Beijing midnight")
            << QDateTime::fromString("2026-12-01T00:00:00+08:00", Qt::ISODate) << qint64(7);
        // The same instant as 15:59:59Z, one second before the change, so this still gives
        // November's 60 + 40 = 100.
        QTest::newRow("November's last second in Beijing")
            << QDateTime::fromString("2026-11-30T23:59:59+08:00", Qt::ISODate) << qint64(100);
        QTest::newRow("another month")
            << QDateTime::fromString("2026-10-15T12:00:00Z", Qt::ISODate) << qint64(0);
    }
    void countsTheMonthInChinaStandardTime()
    {
        QFETCH(QDateTime, askedAt);
        QFETCH(qint64, expected);
        auto cache = openCache(dir_->filePath("cache.sqlite"));
        // The second count is dated earlier than the first, so the sum cannot depend on calls
        // coming in order of time. The 1000 of app2 lie in the same month and must not show in
        // app1's figure.
        cache->countUsage("app1", 60, QDateTime::fromString("2026-11-30T15:59:59Z", Qt::ISODate));
        cache->countUsage("app1", 40, QDateTime::fromString("2026-11-30T08:00:00Z", Qt::ISODate));
        cache->countUsage("app1", 7, QDateTime::fromString("2026-11-30T16:00:00Z", Qt::ISODate));
        cache->countUsage("app2", 1000, QDateTime::fromString("2026-11-30T12:00:00Z", Qt::ISODate));
        QCOMPARE(cache->monthUsage("app1", askedAt), expected);
    }

    void countsAsTheServiceDoes()
    {
        // Line feeds count; a character outside the basic plane counts as its two UTF-16 units,
        // never less than the service can count.
        QCOMPARE(LineCache::serviceChars(QStringLiteral("一\n二")), 3);
        // One visible character outside the basic plane is a surrogate pair in a QString, hence 2
        // and not 1.
        QCOMPARE(LineCache::serviceChars(QString::fromUcs4(U"𠀀")), 2);
    }

    void movesADamagedFileAside_data()
    {
        QTest::addColumn<QByteArray>("garbage");
        QTest::addColumn<QString>("statement");
        QTest::newRow("garbage bytes") << QByteArray(8192, '\x5a') << QString();
        QTest::newRow("another version") << QByteArray() << "PRAGMA user_version = 99";
        QTest::newRow("another program's database")
            << QByteArray() << "PRAGMA application_id = 12345";
    }
    void movesADamagedFileAside()
    {
        QFETCH(QByteArray, garbage);
        QFETCH(QString, statement);
        const QString path = dir_->filePath("cache.sqlite");
        // A row gives either garbage or a statement. Garbage is written as the whole file, while a
        // statement alters a real cache, which stays a valid database but no longer carries the
        // expected mark.
        if (!garbage.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(garbage);
        } else {
            openCache(path)->keep(endpoint, "zh", "en", {"旧"}, {"old"});
            alterFile(path, statement);
        }
        // Built by hand because the notice is sent from open(), and the spy has to be listening by
        // then.
        LineCache cache(at(path));
        QSignalSpy noticed(&cache, &LineCache::noticed);
        // open() still succeeds: the file it cannot use is renamed and an empty one takes its
        // place.
        QVERIFY(cache.open());
        QCOMPARE(noticed.count(), 1);
        // The pattern is tied to the end of the name, eight digits and then six, so a journal
        // moved along with the database under a longer name is not counted as a second file.
        const QStringList aside = QDir(dir_->path())
                                      .entryList({"cache.sqlite.damaged-*"})
                                      .filter(QRegularExpression("-\\d{8}-\\d{6}$"));
        QCOMPARE(aside.size(), 1);
        const auto notice = noticed.at(0).at(0).value<CacheNotice>();
        QCOMPARE(notice.kind, CacheNotice::MovedAside);
        QCOMPARE(notice.path, dir_->filePath(aside.at(0)));
        // Nothing is carried over from the file set aside, even where it was readable. The new
        // file must then keep and find lines as usual.
        QVERIFY(!cache.find(endpoint, "zh", "en", {"旧"}).at(0).has_value());
        cache.keep(endpoint, "zh", "en", {"新"}, {"new"});
        QCOMPARE(cache.find(endpoint, "zh", "en", {"新"}).at(0), std::optional<QString>("new"));
    }

    void turnsOffWhereItCannotWrite_data()
    {
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::addColumn<int>("kind");
        QTest::newRow("read-only folder") << true << int(CacheNotice::Unusable);
        QTest::newRow("the folder's name taken by a file") << false << int(CacheNotice::NoFolder);
    }
    void turnsOffWhereItCannotWrite()
    {
        QFETCH(bool, readOnlyFolder);
        QFETCH(int, kind);
        const QString folder = dir_->filePath("cache");
        if (readOnlyFolder) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            // Permission bits do not stop root, so the folder is tried first and the row is
            // skipped where writing works regardless.
            QFile probe(folder + "/probe");
            if (probe.open(QIODevice::WriteOnly)) // root writes anyway
                QSKIP("this user can write into a read-only folder");
        } else {
            // An empty file now holds the folder's name, so the folder cannot be created.
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        LineCache cache(at(folder + "/cache.sqlite"));
        QSignalSpy noticed(&cache, &LineCache::noticed);
        QVERIFY(!cache.open());
        QVERIFY(!cache.isOn());
        // With the cache off these calls must do nothing and send no further notice: the count
        // below stays at the one from open(). The usage is not held in memory here either, so the
        // month reads 0.
        cache.keep(endpoint, "zh", "en", {"一"}, {"one"});
        cache.countUsage("app", 10, QDateTime::currentDateTimeUtc());
        QCOMPARE(cache.find(endpoint, "zh", "en", {"一", ""}), (Found{std::nullopt, QString()}));
        QCOMPARE(cache.monthUsage("app", QDateTime::currentDateTimeUtc()), 0);
        QCOMPARE(noticed.count(), 1);
        const auto notice = noticed.at(0).at(0).value<CacheNotice>();
        QCOMPARE(int(notice.kind), kind);
        QCOMPARE(notice.path, folder);
        // The reason is empty exactly when the folder could not be made; the other kind must bring
        // one.
        QCOMPARE(notice.reason.isEmpty(), kind == CacheNotice::NoFolder);
        // Gives the write permission back, so that the temporary folder can be removed.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
    }

    void ledgerHeldWhenTheFileFails_data()
    {
        QTest::addColumn<bool>("keepFirst"); // the first write to fail keeps lines
        QTest::newRow("keeping lines fails first") << true;
        QTest::newRow("counting the month fails first") << false;
    }
    void ledgerHeldWhenTheFileFails()
    {
#ifdef Q_OS_UNIX
        // The disk fills during a run: one notice, and the month's usage counted on in memory,
        // from what the file held, so that the month's check is not answered short.
        QFETCH(bool, keepFirst);
        const QString path = dir_->filePath("cache.sqlite");
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // This cache closes at once, so the 100 reach the next one only through the file. With the
        // 10 counted below, the file holds 110 before writing starts to fail.
        openCache(path)->countUsage("app", 100, now); // an earlier run
        auto cache = openCache(path);
        cache->countUsage("app", 10, now);
        QSignalSpy noticed(cache.get(), &LineCache::noticed);
        {
            // The block limits how long full exists. Usage is asked for both inside it and after
            // it, and must be the same.
            const NoRoom full;
            if (keepFirst)
                cache->keep(endpoint, "zh", "en", {"一"}, {"one"});
            // Whichever write fails first, the held count must start from the file's 110 and add
            // these 20, giving 130. Starting from zero would give 20.
            cache->countUsage("app", 20, now);
            cache->countUsage("other", 5, now);
            cache->keep(endpoint, "zh", "en", {"二"}, {"two"});
            QCOMPARE(cache->monthUsage("app", now), 130);
        }
        QCOMPARE(noticed.count(), 1);
        const auto notice = noticed.at(0).at(0).value<CacheNotice>();
        QCOMPARE(notice.kind, CacheNotice::Failed);
        QCOMPARE(notice.action, CacheNotice::Write);
        QVERIFY(notice.ledgerInMemory);
        // The cache stays off once a write has failed, even after the block has ended, and the
        // ledger goes on in memory: one more character makes 131.
        QVERIFY(!cache->isOn());
        QCOMPARE(cache->monthUsage("app", now), 130);
        QCOMPARE(cache->monthUsage("other", now), 5);
        cache->countUsage("app", 1, now);
        QCOMPARE(cache->monthUsage("app", now), 131);
        // A cache opened again in the same run takes the held count over; the file has only
        // what it could keep.
        LineCacheOptions again;
        // Handing over the held ledger is what carries the 21 unsaved characters along. The cache
        // opened without it, below, sees just the file's 100 + 10.
        again.ledger = cache->heldLedger();
        QCOMPARE(openCache(path, again)->monthUsage("app", now), 131);
        QCOMPARE(openCache(path)->monthUsage("app", now), 110);
#else
        QSKIP("no file size limit to stand for a full disk here");
#endif
    }

    void twoInstancesShareTheFile()
    {
        const QString path = dir_->filePath("cache.sqlite");
        // Both caches stay open at the same time, as a window and a command line would, and their
        // writes alternate.
        auto window = openCache(path);
        auto commandLine = openCache(path);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        window->keep(endpoint, "zh", "en", {"窗口"}, {"window"});
        commandLine->keep(endpoint, "zh", "en", {"命令行"}, {"command line"});
        window->countUsage("app", 5, now);
        commandLine->countUsage("app", 7, now);
        for (LineCache *cache : {window.get(), commandLine.get()}) {
            QVERIFY(cache->isOn());
            QCOMPARE(cache->find(endpoint, "zh", "en", {"窗口", "命令行"}),
                     (Found{QString("window"), QString("command line")}));
            // Each instance must add to the stored figure, 5 + 7 = 12. Writing back a total it
            // remembered itself would lose the other's count.
            QCOMPARE(cache->monthUsage("app", now), 12);
        }
    }

    void aWriterWaitsForAnother()
    {
        // Another process's write transaction holds the file for 300 ms; keeping waits for it
        // (the busy timeout) instead of failing and turning the cache off.
        const QString path = dir_->filePath("cache.sqlite");
        auto cache = openCache(path);
        std::promise<void> locked;
        std::thread holder([&path, &locked] {
            {
                // Qt allows a connection to be used only in the thread that created it, so it is
                // added, used and removed inside this one.
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "holder");
                db.setDatabaseName(path);
                QSqlQuery query(db);
                if (db.open())
                    query.exec("BEGIN IMMEDIATE");
                // Set whether or not the database opened, so the main thread cannot wait for ever.
                // BEGIN IMMEDIATE has taken the write lock by now, where a plain BEGIN would take
                // none until its first write.
                locked.set_value();
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                query.exec("COMMIT");
            }
            QSqlDatabase::removeDatabase("holder");
        });
        // Without this wait, keep() could finish before the lock is taken and the test would prove
        // nothing.
        locked.get_future().wait();
        QSignalSpy noticed(cache.get(), &LineCache::noticed);
        cache->keep(endpoint, "zh", "en", {"等一等"}, {"wait a moment"});
        // Joined before the first check: a failed QVERIFY returns from the slot, and destroying a
        // thread that is still joinable ends the whole program.
        holder.join();
        QVERIFY(cache->isOn());
        QCOMPARE(noticed.count(), 1); // where the cache is, not a fault
        QCOMPARE(cache->find(endpoint, "zh", "en", {"等一等"}), Found{QString("wait a moment")});
    }

    void keepsNoTextWhenLinesAreOff()
    {
        const QString path = dir_->filePath("cache.sqlite");
        LineCacheOptions options;
        options.keepLines = false;
        auto cache = openCache(path, options);
        QSignalSpy noticed(cache.get(), &LineCache::noticed);
        cache->keep(endpoint, "zh", "en", {"秘密的句子"}, {"a secret sentence"});
        cache->countUsage("app", 5, QDateTime::currentDateTimeUtc());
        QCOMPARE(cache->monthUsage("app", QDateTime::currentDateTimeUtc()), 5);
        // "a secret sentence" has 17 characters. The lengths are recorded even though the text is
        // not, so estimates can still learn from such runs.
        QCOMPARE(cache->lengths("zh", "en").targetChars, 17);
        QCOMPARE(noticed.count(), 0);
        cache.reset();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QFile wal(path + "-wal");
        // The log may be gone once the cache is closed. Where it is still there it is searched
        // too, since text can be in it without being in the main file.
        const QByteArray journal = wal.open(QIODevice::ReadOnly) ? wal.readAll() : QByteArray();
        QVERIFY(!(file.readAll() + journal).contains("secret"));
    }

    void clearForgetsLinesNotUsage()
    {
        const QString path = dir_->filePath("cache.sqlite");
        auto cache = openCache(path);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        cache->keep(endpoint, "zh", "en", {"清除我"}, {"clear me"});
        cache->countUsage("app", 9, now);
        QVERIFY(cache->clear());
        QCOMPARE(cache->find(endpoint, "zh", "en", {"清除我"}), Found{std::nullopt});
        QCOMPARE(cache->monthUsage("app", now), 9);
        // Closed first, so that what the log holds is folded into the file about to be searched.
        cache.reset();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A plain DELETE in SQLite can leave the old text in freed pages. Missing from find() is
        // therefore not enough; the bytes themselves must be gone.
        QVERIFY(!file.readAll().contains("clear me"));
    }

    void estimatesTheRun_data()
    {
        QTest::addColumn<int>("keptHops"); // hops whose translations are all kept
        QTest::addColumn<bool>("oneLine"); // only the first line of the first hop kept
        QTest::addColumn<std::vector<qint64>>("expected");
        // Three lines of 10 characters and a blank line; zh > en > de > zh with default factors
        // (en 3.3, de 3.8): an unknown 10-character line grows to 33, then to 38, and a known
        // 10-character English line to 12 in German.
        QTest::newRow("nothing cached") << 0 << false << std::vector<qint64>{32, 101, 116};
        QTest::newRow("all cached") << 3 << false << std::vector<qint64>{0, 0, 0};
        // A later hop sends what the cache followed exactly: 3 × 10 + 2 line feeds of English,
        // 3 × 15 + 2 of German; the German of 10 known English characters is estimated at 12.
        QTest::newRow("first hop cached") << 1 << false << std::vector<qint64>{0, 32, 38};
        QTest::newRow("first two hops cached") << 2 << false << std::vector<qint64>{0, 0, 47};
        // The first hop sends the two unknown lines, 2 × 10 + 1 = 21. From there known and
        // estimated lengths mix: 10 + 2 × 33 + 2 = 78 in English, then 12 + 2 × 38 + 2 = 90 in
        // German.
        QTest::newRow("one line cached") << 0 << true << std::vector<qint64>{21, 78, 90};
    }
    void estimatesTheRun()
    {
        QFETCH(int, keptHops);
        QFETCH(bool, oneLine);
        QFETCH(std::vector<qint64>, expected);
        const std::vector<HopPair> chain{{"zh", "en"}, {"en", "de"}, {"de", "zh"}};
        // Entry n is what hop n sends and also what hop n - 1 gives back, so there is one more
        // entry than hops. Each line must keep its length, 10 or 15 characters, or the expected
        // figures change.
        const std::vector<QStringList> texts{
            {"一二三四五六七八九十", "甲乙丙丁戊己庚辛壬癸", "子丑寅卯辰巳午未申酉"},
            {"Line one h", "Line two h", "Line three"},
            {"Zeile eins hier", "Zeile zwei hier", "Zeile drei hier"},
            {"一二三四五六七八九个", "甲乙丙丁戊己庚辛壬亥", "子丑寅卯辰巳午未申戌"}};
        auto cache = openCache(dir_->filePath("cache.sqlite"));
        for (int hop = 0; hop < keptHops; ++hop)
            cache->keep(endpoint, chain[hop].from, chain[hop].to, texts[hop], texts[hop + 1]);
        if (oneLine)
            cache->keep(endpoint, "zh", "en", {texts[0][0]}, {texts[1][0]});
        // The doubled line feed makes the blank line, which is left out of both the sent
        // characters and the count of three lines.
        const QString text = texts[0][0] + "\n" + texts[0][1] + "\n\n" + texts[0][2];
        const CostEstimate estimate = estimateCost(text, chain, endpoint, 1000, cache.get());
        QCOMPARE(estimate.hopChars, expected);
        QCOMPARE(estimate.lines, 3);
        // Counts the lines of the text found for the first hop, so it stays 3 however many later
        // hops are kept.
        QCOMPARE(estimate.cachedLines, keptHops > 0 ? 3 : oneLine ? 1 : 0);
    }

    void estimateLearnsFromTheLedger()
    {
        // After 3,000 characters of English whose German was twice as long, the ledger's ratio
        // wins over the default: the third hop sends 2 × 33 characters of German, not 38.
        auto cache = openCache(dir_->filePath("cache.sqlite"));
        QStringList english, german;
        for (int n = 0; n < 100; ++n) {
            // Padded to 30 characters each, so 100 lines make the 3,000. The number keeps the
            // lines distinct, and doubling each gives 6,000 of German, a ratio of exactly 2.
            english << QStringLiteral("english line %1").arg(n).leftJustified(30, '.');
            german << english.back().repeated(2);
        }
        cache->keep(endpoint, "en", "de", english, german);
        const std::vector<HopPair> chain{{"zh", "en"}, {"en", "de"}, {"de", "zh"}};
        const CostEstimate estimate =
            estimateCost("一二三四五六七八九十", chain, endpoint, 1000, cache.get());
        // Nothing was recorded from Chinese to English, so that hop still uses the default: 10 ×
        // 3.3 = 33, and then 33 × 2 = 66. A single line adds no line feeds.
        QCOMPARE(estimate.hopChars, (std::vector<qint64>{10, 33, 66}));
    }

    void estimatesWithoutACache()
    {
        // The cache pointer may be null, in which case every line counts as unknown. Two lines of
        // 10 and one line feed make 21, the blank line between them being dropped.
        const CostEstimate estimate = estimateCost("一二三四五六七八九十\n\n一二三四五六七八九十",
                                                   {{"zh", "jp"}}, endpoint, 1000, nullptr);
        QCOMPARE(estimate.hopChars, std::vector<qint64>{21});
        QCOMPARE(estimate.requests, 1);
    }

private:
    // Made with the object, so that the first init() already has a folder to check. Later ones
    // come from cleanup().
    std::unique_ptr<QTemporaryDir> dir_ = std::make_unique<QTemporaryDir>();
};

// Runs with a QCoreApplication and no display, which is enough for the SQL driver plugin and the
// signals used here.
QTEST_GUILESS_MAIN(TestLineCache)
#include "tst_linecache.moc"
