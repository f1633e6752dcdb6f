// SPDX-License-Identifier: MIT
// The line cache's file: opening and creating it, its faults, its bound.
#include "client/linecache.h"

#include "base/platform.h"
#include "client/linecachedb.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>

#include <array>

namespace inkturn {
namespace {

// A file of another version, or of another program, is moved aside rather than read.
constexpr int schemaVersion = 1;
constexpr int applicationId = 0x496E6B54; // "InkT"
// The window and the command line may write at once; a writer holds the file for milliseconds.
constexpr int busyTimeoutMs = 5000;

const char *const schema[] = {
    "CREATE TABLE pairs(id INTEGER PRIMARY KEY, endpoint TEXT NOT NULL, source_lang TEXT NOT "
    "NULL, target_lang TEXT NOT NULL, UNIQUE(endpoint, source_lang, target_lang))",
    // Looked up by a hash of the source line, so that the line's text is stored once.
    "CREATE TABLE lines(id INTEGER PRIMARY KEY, pair INTEGER NOT NULL, hash INTEGER NOT NULL, "
    "source TEXT NOT NULL, target TEXT NOT NULL, used INTEGER NOT NULL)",
    "CREATE INDEX lines_key ON lines(pair, hash)",
    "CREATE INDEX lines_used ON lines(used)",
    "CREATE TABLE usage(appid TEXT NOT NULL, month TEXT NOT NULL, chars INTEGER NOT NULL, "
    "PRIMARY KEY(appid, month)) WITHOUT ROWID",
    "CREATE TABLE lengths(source_lang TEXT NOT NULL, target_lang TEXT NOT NULL, source_chars "
    "INTEGER NOT NULL, target_chars INTEGER NOT NULL, PRIMARY KEY(source_lang, target_lang)) "
    "WITHOUT ROWID",
    "CREATE TABLE notes(name TEXT PRIMARY KEY, value TEXT) WITHOUT ROWID",
};

} // namespace

using linecache::isDamage;
using linecache::reason;

LineCache::LineCache(LineCacheOptions options, QObject *parent)
    : QObject(parent), options_(std::move(options)),
      connection_(QStringLiteral("inkturn-linecache-") + QUuid::createUuid().toString()),
      ledger_(std::move(options_.ledger))
{
    if (options_.path.isEmpty())
        options_.path = defaultPath();
}

LineCache::~LineCache()
{
    close();
}

QString LineCache::defaultPath()
{
    // The cache folder's "inkturn", which is CacheLocation for the program's name, spelled out:
    // the window and the command line name their applications apart, and must share one file.
    return platform::cacheFolder() + QStringLiteral("/inkturn/linecache.sqlite");
}

bool LineCache::open()
{
    close();
    return options_.readOnly ? openToRead() : openFile(false);
}

bool LineCache::openToRead()
{
    // Nothing to read is no fault: the cache is simply empty.
    if (!QFileInfo(options_.path).isFile())
        return false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
        // A file no one has open (no journal beside it) is read as it stands, which makes no
        // journal files; one in use is read as a reader of it, beside the journal already there.
        if (QFileInfo::exists(options_.path + QStringLiteral("-wal"))) {
            db.setDatabaseName(options_.path);
            db.setConnectOptions(
                QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1;QSQLITE_OPEN_READONLY").arg(busyTimeoutMs));
        } else {
            db.setDatabaseName(QUrl::fromLocalFile(options_.path).toString(QUrl::FullyEncoded) +
                               QStringLiteral("?immutable=1"));
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        }
        statements_ = std::make_unique<Statements>(db);
    }
    const auto header = [&]() -> std::optional<std::array<qint64, 2>> {
        QSqlQuery query(statements_->db);
        if (!query.exec(QStringLiteral("SELECT (SELECT application_id FROM pragma_application_id), "
                                       "(SELECT user_version FROM pragma_user_version)")) ||
            !query.next()) {
            statements_->error = query.lastError();
            return std::nullopt;
        }
        return std::array<qint64, 2>{query.value(0).toLongLong(), query.value(1).toLongLong()};
    };
    std::optional<std::array<qint64, 2>> seen;
    if (statements_->db.open())
        seen = header();
    if (!seen || (*seen)[0] != applicationId || (*seen)[1] != schemaVersion ||
        !statements_->prepare()) {
        emit noticed({CacheNotice::Unreadable, options_.path});
        close();
        return false;
    }
    on_ = true;
    return true;
}

bool LineCache::openFile(bool afterMove)
{
    const QFileInfo info(options_.path);
    const auto refuse = [&](const QString &why, CacheNotice::Kind kind = CacheNotice::Unusable) {
        holdLedger(); // a file that cannot be written may still say what the month used
        emit noticed({kind, info.absolutePath(), why, CacheNotice::Read, ledger_.has_value()});
        close();
        return false;
    };
    // The user's alone, folder and files: the lines are the user's text, and the source indexes
    // kept beside them hold the sources'. One an earlier version left open is closed now.
    if (platform::makePrivateFolder(info.absolutePath()) != 0)
        return refuse(QString(), CacheNotice::NoFolder);
    for (const char *journal : {"", "-wal", "-shm", "-journal"})
        platform::keepPrivate(options_.path + QLatin1String(journal));
    if (!info.exists()) {
        // Made here, not by SQLite, so that it is the user's alone from the start; the journal
        // files SQLite adds take the same mode.
        QFile file(options_.path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && !file.exists())
            return refuse(file.errorString());
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
        db.setDatabaseName(options_.path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
        statements_ = std::make_unique<Statements>(db);
    }
    // The connection is held by statements_ alone, so that close() can remove it.
    if (!statements_->db.open())
        return refuse(reason(statements_->db.lastError()));
    on_ = true;

    const Fault fault = classify();
    if (fault == Fault::Damaged && !afterMove) {
        moveAside();
        return on_;
    }
    if (fault != Fault::None)
        return statements_->error.isValid() ? refuse(reason(statements_->error))
                                            : refuse(QString(), CacheNotice::NotACache);
    if (!statements_->prepare())
        return refuse(reason(statements_->error));
    const auto told = statements_->value(QStringLiteral("SELECT count(*) FROM notes"));
    told_ = told && told->toInt() > 0;
    trim();
    return on_;
}

// Creates the tables in a new file; tells an unreadable file or one of another version apart
// from a file that cannot be written.
LineCache::Fault LineCache::classify() const
{
    Statements &s = *statements_;
    const auto header = [&]() -> std::optional<std::array<qint64, 3>> {
        QSqlQuery query(s.db);
        if (!query.exec(QStringLiteral(
                "SELECT (SELECT count(*) FROM sqlite_master), (SELECT application_id FROM "
                "pragma_application_id), (SELECT user_version FROM pragma_user_version)")) ||
            !query.next()) {
            s.error = query.lastError();
            return std::nullopt;
        }
        return std::array<qint64, 3>{query.value(0).toLongLong(), query.value(1).toLongLong(),
                                     query.value(2).toLongLong()};
    };
    auto seen = header();
    if (!seen)
        return isDamage(s.error) ? Fault::Damaged : Fault::Unwritable;
    const std::array<qint64, 3> empty{0, 0, 0};
    if (*seen == empty) {
        // The page layout must be chosen before the first table; WAL lets the window read while
        // the command line writes.
        if (!s.run(QStringLiteral("PRAGMA auto_vacuum = INCREMENTAL")) ||
            !s.run(QStringLiteral("PRAGMA journal_mode = WAL")) ||
            !s.run(QStringLiteral("BEGIN IMMEDIATE")))
            return isDamage(s.error) ? Fault::Damaged : Fault::Unwritable;
        // Another process may have made the tables while this one waited for the lock.
        seen = header();
        bool made = seen.has_value();
        if (made && *seen == empty) {
            for (const char *statement : schema)
                made = made && s.run(QLatin1String(statement));
            made = made && s.run(QStringLiteral("PRAGMA application_id = %1").arg(applicationId)) &&
                   s.run(QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion));
            seen = std::array<qint64, 3>{1, applicationId, schemaVersion};
        }
        if (!made || !s.run(QStringLiteral("COMMIT"))) {
            s.run(QStringLiteral("ROLLBACK"));
            return isDamage(s.error) ? Fault::Damaged : Fault::Unwritable;
        }
    }
    if ((*seen)[1] != applicationId || (*seen)[2] != schemaVersion) {
        s.error = QSqlError();
        return Fault::Damaged;
    }
    // A full disk or a read-only folder shows here, before any text is sent.
    if (!s.run(QStringLiteral("PRAGMA journal_mode = WAL")) ||
        !s.run(QStringLiteral("PRAGMA synchronous = NORMAL")) ||
        !s.run(QStringLiteral("PRAGMA journal_size_limit = 4194304")) ||
        !s.run(QStringLiteral("BEGIN IMMEDIATE")) || !s.run(QStringLiteral("COMMIT")))
        return isDamage(s.error) ? Fault::Damaged : Fault::Unwritable;
    return Fault::None;
}

void LineCache::moveAside()
{
    close();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = options_.path + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = options_.path + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
    if (!QFile::rename(options_.path, aside)) {
        emit noticed({CacheNotice::Stuck, options_.path});
        return;
    }
    // A journal left beside the old file must not be replayed into the new one.
    QFile::rename(options_.path + QStringLiteral("-wal"), aside + QStringLiteral("-wal"));
    QFile::remove(options_.path + QStringLiteral("-shm"));
    emit noticed({CacheNotice::MovedAside, aside});
    openFile(true);
}

void LineCache::fail(CacheNotice::Action what)
{
    if (!on_)
        return;
    const QSqlError error = statements_->error;
    statements_->run(QStringLiteral("ROLLBACK"));
    // Only a run that may write moves a file aside: a look that writes nothing leaves it.
    if (isDamage(error) && !options_.readOnly) {
        moveAside();
        return;
    }
    holdLedger();
    emit noticed({CacheNotice::Failed, options_.path, reason(error), what, ledger_.has_value()});
    close();
}

void LineCache::close()
{
    on_ = false;
    pairs_.clear();
    if (!statements_)
        return;
    statements_->db.close();
    statements_.reset();
    QSqlDatabase::removeDatabase(connection_);
}

void LineCache::trimIfDue(qint64 keptBytes)
{
    // Measuring the file costs a few statements: done once a sixty-fourth of the bound is kept.
    keptSinceTrim_ += keptBytes;
    if (keptSinceTrim_ < options_.maxBytes / 64)
        return;
    keptSinceTrim_ = 0;
    trim();
}

qint64 LineCache::bytesInUse() const
{
    if (!on_)
        return 0;
    Statements &s = *statements_;
    const auto size = s.value(QStringLiteral("PRAGMA page_size"));
    const auto count = s.value(QStringLiteral("PRAGMA page_count"));
    const auto free = s.value(QStringLiteral("PRAGMA freelist_count"));
    if (!size || !count || !free)
        return -1;
    return (count->toLongLong() - free->toLongLong()) * size->toLongLong();
}

void LineCache::trim()
{
    Statements &s = *statements_;
    // Each round deletes what the average line's size says is over nine tenths of the bound.
    for (int round = 0; on_ && round < 4; ++round) {
        const qint64 used = bytesInUse();
        if (used >= 0 && used <= options_.maxBytes)
            return;
        // Counting the lines walks an index: only once the file is over its bound.
        const auto rows =
            used < 0 ? std::nullopt : s.value(QStringLiteral("SELECT count(*) FROM lines"));
        if (!rows) {
            fail(CacheNotice::Read);
            return;
        }
        if (rows->toLongLong() == 0)
            return;
        const qint64 perLine = qMax<qint64>(1, used / rows->toLongLong());
        const qint64 over = used - options_.maxBytes * 9 / 10;
        QSqlQuery drop(s.db);
        drop.prepare(QStringLiteral("DELETE FROM lines WHERE id IN (SELECT id FROM lines ORDER "
                                    "BY used, id LIMIT ?)"));
        drop.addBindValue(over / perLine + 1);
        if (!s.exec(drop) || !s.run(QStringLiteral("PRAGMA incremental_vacuum"))) {
            fail(CacheNotice::Write);
            return;
        }
    }
}

bool LineCache::clear()
{
    if (!on_ || options_.readOnly)
        return false;
    Statements &s = *statements_;
    // The deleted text is overwritten, not merely unlinked from the file's pages.
    const bool ok = s.run(QStringLiteral("PRAGMA secure_delete = ON")) &&
                    s.run(QStringLiteral("BEGIN IMMEDIATE")) &&
                    s.run(QStringLiteral("DELETE FROM lines")) &&
                    s.run(QStringLiteral("DELETE FROM pairs")) && s.run(QStringLiteral("COMMIT")) &&
                    s.run(QStringLiteral("PRAGMA incremental_vacuum")) &&
                    s.run(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) &&
                    s.run(QStringLiteral("PRAGMA secure_delete = OFF"));
    pairs_.clear();
    if (!ok)
        fail(CacheNotice::Clear);
    return ok;
}

} // namespace inkturn
