// SPDX-License-Identifier: MIT
#include "client/linecache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>
#include <QVariant>

#include <array>

namespace inkturn {
namespace {

// A file of another version, or of another program, is moved aside rather than read.
constexpr int schemaVersion = 1;
constexpr int applicationId = 0x496E6B54; // "InkT"
// The window and the command line may write at once; a writer holds the file for milliseconds.
constexpr int busyTimeoutMs = 5000;
// A line's last-use stamp is renewed at most this often: most look-ups then write nothing.
constexpr qint64 stampStepMs = 60 * 1000;
// The service's month is China Standard Time, which has had no summer time since 1991.
constexpr int serviceUtcOffset = 8 * 3600;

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

// FNV-1a over the UTF-16 units: stable across processes and Qt versions, unlike qHash.
qint64 lineHash(const QString &line)
{
    quint64 hash = 14695981039346656037ULL;
    for (const QChar unit : line) {
        hash ^= unit.unicode();
        hash *= 1099511628211ULL;
    }
    return qint64(hash);
}

bool isBlank(const QString &line)
{
    return line.trimmed().isEmpty();
}

QString monthOf(const QDateTime &at)
{
    return at.toOffsetFromUtc(serviceUtcOffset).toString(QStringLiteral("yyyy-MM"));
}

// SQLite's primary result codes, as Qt's driver reports them.
bool isDamage(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("11") || code == QLatin1String("26"); // CORRUPT, NOTADB
}

// SQLite's own words ("database or disk is full"), without the driver's step that failed.
QString reason(const QSqlError &error)
{
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

} // namespace

struct LineCache::Statements {
    explicit Statements(QSqlDatabase database)
        : db(std::move(database)), find(db), touch(db), insert(db), update(db), usage(db),
          lengths(db)
    {
    }
    bool prepare()
    {
        return find.prepare(QStringLiteral(
                   "SELECT id, source, target, used FROM lines WHERE pair = ? AND hash = ?")) &&
               touch.prepare(QStringLiteral("UPDATE lines SET used = ? WHERE id = ?")) &&
               insert.prepare(QStringLiteral(
                   "INSERT INTO lines(pair, hash, source, target, used) VALUES(?, ?, ?, ?, ?)")) &&
               update.prepare(
                   QStringLiteral("UPDATE lines SET target = ?, used = ? WHERE id = ?")) &&
               usage.prepare(QStringLiteral(
                   "INSERT INTO usage(appid, month, chars) VALUES(?, ?, ?) ON CONFLICT(appid, "
                   "month) DO UPDATE SET chars = chars + excluded.chars")) &&
               lengths.prepare(QStringLiteral(
                   "INSERT INTO lengths VALUES(?, ?, ?, ?) ON CONFLICT(source_lang, target_lang) "
                   "DO UPDATE SET source_chars = source_chars + excluded.source_chars, "
                   "target_chars = target_chars + excluded.target_chars"));
    }
    bool run(const QString &sql)
    {
        QSqlQuery query(db);
        if (query.exec(sql))
            return true;
        error = query.lastError();
        return false;
    }
    bool exec(QSqlQuery &query)
    {
        if (query.exec())
            return true;
        error = query.lastError();
        return false;
    }
    // The first row's first value of a statement without parameters.
    std::optional<QVariant> value(const QString &sql)
    {
        QSqlQuery query(db);
        if (query.exec(sql) && query.next())
            return query.value(0);
        error = query.lastError();
        return std::nullopt;
    }

    QSqlDatabase db;
    QSqlQuery find, touch, insert, update, usage, lengths;
    QSqlError error;
};

LineCache::LineCache(LineCacheOptions options, QObject *parent)
    : QObject(parent), options_(std::move(options)),
      connection_(QStringLiteral("inkturn-linecache-") + QUuid::createUuid().toString())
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
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/inkturn/linecache.sqlite");
}

QString LineCache::whereNotice(const QString &path)
{
    return QStringLiteral("译文已逐行缓存在%1，相同的句子以后不再发送；要清空，请用菜单“清除缓存”"
                          "或删除该文件，要关闭，请用--no-cache或设置INKTURN_CACHE=0。")
        .arg(QDir::toNativeSeparators(path));
}

bool LineCache::open()
{
    close();
    return openFile(false);
}

bool LineCache::openFile(bool afterMove)
{
    const QFileInfo info(options_.path);
    const auto refuse = [&](const QString &why) {
        emit noticed(QStringLiteral("无法在%1使用译文缓存（%2），本次运行不使用缓存。")
                         .arg(QDir::toNativeSeparators(info.absolutePath()), why));
        close();
        return false;
    };
    if (!QDir().mkpath(info.absolutePath()))
        return refuse(QStringLiteral("无法创建文件夹"));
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
        return refuse(statements_->error.isValid() ? reason(statements_->error)
                                                   : QStringLiteral("文件无法识别"));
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
        emit noticed(QStringLiteral("译文缓存文件%1已损坏且无法移开，本次运行不使用缓存；"
                                    "请删除该文件。")
                         .arg(QDir::toNativeSeparators(options_.path)));
        return;
    }
    // A journal left beside the old file must not be replayed into the new one.
    QFile::rename(options_.path + QStringLiteral("-wal"), aside + QStringLiteral("-wal"));
    QFile::remove(options_.path + QStringLiteral("-shm"));
    emit noticed(QStringLiteral("译文缓存文件已损坏，已移到%1并新建缓存，本次运行照常进行。")
                     .arg(QDir::toNativeSeparators(aside)));
    openFile(true);
}

void LineCache::fail(const QString &what)
{
    if (!on_)
        return;
    const QSqlError error = statements_->error;
    statements_->run(QStringLiteral("ROLLBACK"));
    if (isDamage(error)) {
        moveAside();
        return;
    }
    emit noticed(
        QStringLiteral("译文缓存无法%1（%2），本次运行不再使用缓存。").arg(what, reason(error)));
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

qint64 LineCache::now() const
{
    return options_.clock ? options_.clock() : QDateTime::currentMSecsSinceEpoch();
}

qint64 LineCache::pairId(const QString &endpoint, const QString &from, const QString &to,
                         bool create)
{
    const QString key = endpoint + QChar(0x1F) + from + QChar(0x1F) + to;
    const auto known = pairs_.constFind(key);
    if (known != pairs_.cend())
        return *known;
    QSqlQuery query(statements_->db);
    query.prepare(QStringLiteral("SELECT id FROM pairs WHERE endpoint = ? AND source_lang = ? "
                                 "AND target_lang = ?"));
    query.addBindValue(endpoint);
    query.addBindValue(from);
    query.addBindValue(to);
    if (!statements_->exec(query))
        return -1;
    if (query.next())
        return pairs_[key] = query.value(0).toLongLong();
    if (!create)
        return 0; // not an error: nothing kept for this pair yet
    query.prepare(
        QStringLiteral("INSERT INTO pairs(endpoint, source_lang, target_lang) VALUES(?, ?, ?)"));
    query.addBindValue(endpoint);
    query.addBindValue(from);
    query.addBindValue(to);
    if (!statements_->exec(query))
        return -1;
    return pairs_[key] = query.lastInsertId().toLongLong();
}

std::vector<std::optional<QString>> LineCache::find(const QString &endpoint, const QString &from,
                                                    const QString &to, const QStringList &lines)
{
    std::vector<std::optional<QString>> found(std::size_t(lines.size()));
    for (int i = 0; i < lines.size(); ++i) {
        if (isBlank(lines[i]))
            found[std::size_t(i)] = lines[i];
    }
    if (!on_ || !options_.keepLines)
        return found;
    const qint64 pair = pairId(endpoint, from, to, false);
    if (pair <= 0) {
        if (pair < 0)
            fail(QStringLiteral("读取"));
        return found;
    }
    Statements &s = *statements_;
    const qint64 stamp = now();
    QVariantList stale;
    // One read transaction: one snapshot and one lock for the whole request.
    bool ok = s.run(QStringLiteral("BEGIN"));
    for (int i = 0; ok && i < lines.size(); ++i) {
        if (found[std::size_t(i)])
            continue;
        s.find.bindValue(0, pair);
        s.find.bindValue(1, lineHash(lines[i]));
        ok = s.exec(s.find);
        while (ok && s.find.next()) {
            if (s.find.value(1).toString() != lines[i])
                continue;
            found[std::size_t(i)] = s.find.value(2).toString();
            if (s.find.value(3).toLongLong() < stamp - stampStepMs)
                stale << s.find.value(0);
            break;
        }
        s.find.finish();
    }
    if (!ok || !s.run(QStringLiteral("COMMIT"))) {
        fail(QStringLiteral("读取"));
        for (int i = 0; i < lines.size(); ++i) {
            if (!isBlank(lines[i]))
                found[std::size_t(i)].reset();
        }
        return found;
    }
    if (!stale.isEmpty()) {
        ok = s.run(QStringLiteral("BEGIN IMMEDIATE"));
        for (const QVariant &id : qAsConst(stale)) {
            s.touch.bindValue(0, stamp);
            s.touch.bindValue(1, id);
            ok = ok && s.exec(s.touch);
        }
        if (!ok || !s.run(QStringLiteral("COMMIT")))
            fail(QStringLiteral("写入"));
    }
    return found;
}

void LineCache::keep(const QString &endpoint, const QString &from, const QString &to,
                     const QStringList &lines, const QStringList &translations)
{
    if (!on_ || lines.size() != translations.size())
        return;
    Statements &s = *statements_;
    qint64 sourceChars = 0, targetChars = 0;
    for (int i = 0; i < lines.size(); ++i) {
        if (isBlank(lines[i]))
            continue;
        sourceChars += lines[i].size();
        targetChars += translations[i].size();
    }
    if (sourceChars == 0)
        return;
    const qint64 stamp = now();
    bool ok = s.run(QStringLiteral("BEGIN IMMEDIATE"));
    s.lengths.bindValue(0, from);
    s.lengths.bindValue(1, to);
    s.lengths.bindValue(2, sourceChars);
    s.lengths.bindValue(3, targetChars);
    ok = ok && s.exec(s.lengths);
    const qint64 pair = ok && options_.keepLines ? pairId(endpoint, from, to, true) : 0;
    ok = ok && pair >= 0;
    for (int i = 0; ok && pair > 0 && i < lines.size(); ++i) {
        if (isBlank(lines[i]))
            continue;
        const qint64 hash = lineHash(lines[i]);
        s.find.bindValue(0, pair);
        s.find.bindValue(1, hash);
        ok = s.exec(s.find);
        QVariant id;
        while (ok && s.find.next()) {
            if (s.find.value(1).toString() == lines[i]) {
                id = s.find.value(0);
                break;
            }
        }
        s.find.finish();
        if (!ok)
            break;
        if (id.isValid()) {
            s.update.bindValue(0, translations[i]);
            s.update.bindValue(1, stamp);
            s.update.bindValue(2, id);
            ok = s.exec(s.update);
        } else {
            s.insert.bindValue(0, pair);
            s.insert.bindValue(1, hash);
            s.insert.bindValue(2, lines[i]);
            s.insert.bindValue(3, translations[i]);
            s.insert.bindValue(4, stamp);
            ok = s.exec(s.insert);
        }
    }
    const bool tell = ok && pair > 0 && !told_;
    if (tell)
        ok = s.run(QStringLiteral("INSERT OR IGNORE INTO notes VALUES('told', '1')"));
    if (!ok || !s.run(QStringLiteral("COMMIT"))) {
        fail(QStringLiteral("写入"));
        return;
    }
    if (tell) {
        told_ = true;
        emit noticed(whereNotice(options_.path));
    }
    if (pair > 0)
        trimIfDue(2 * (sourceChars + targetChars));
}

void LineCache::countUsage(const QString &appid, qint64 chars, const QDateTime &sentAt)
{
    if (!on_ || chars <= 0)
        return;
    Statements &s = *statements_;
    s.usage.bindValue(0, appid);
    s.usage.bindValue(1, monthOf(sentAt));
    s.usage.bindValue(2, chars);
    if (!s.exec(s.usage))
        fail(QStringLiteral("写入"));
}

qint64 LineCache::monthUsage(const QString &appid, const QDateTime &now)
{
    if (!on_)
        return 0;
    QSqlQuery query(statements_->db);
    query.prepare(QStringLiteral("SELECT chars FROM usage WHERE appid = ? AND month = ?"));
    query.addBindValue(appid);
    query.addBindValue(monthOf(now));
    if (!statements_->exec(query)) {
        fail(QStringLiteral("读取"));
        return 0;
    }
    return query.next() ? query.value(0).toLongLong() : 0;
}

PairLengths LineCache::lengths(const QString &from, const QString &to)
{
    if (!on_)
        return {};
    QSqlQuery query(statements_->db);
    query.prepare(QStringLiteral("SELECT source_chars, target_chars FROM lengths WHERE source_lang "
                                 "= ? AND target_lang = ?"));
    query.addBindValue(from);
    query.addBindValue(to);
    if (!statements_->exec(query)) {
        fail(QStringLiteral("读取"));
        return {};
    }
    if (!query.next())
        return {};
    return {query.value(0).toLongLong(), query.value(1).toLongLong()};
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

void LineCache::trim()
{
    Statements &s = *statements_;
    const auto pagesInUse = [&]() -> qint64 {
        const auto size = s.value(QStringLiteral("PRAGMA page_size"));
        const auto count = s.value(QStringLiteral("PRAGMA page_count"));
        const auto free = s.value(QStringLiteral("PRAGMA freelist_count"));
        if (!size || !count || !free)
            return -1;
        return (count->toLongLong() - free->toLongLong()) * size->toLongLong();
    };
    // Each round deletes what the average line's size says is over nine tenths of the bound.
    for (int round = 0; on_ && round < 4; ++round) {
        const qint64 used = pagesInUse();
        if (used >= 0 && used <= options_.maxBytes)
            return;
        // Counting the lines walks an index: only once the file is over its bound.
        const auto rows =
            used < 0 ? std::nullopt : s.value(QStringLiteral("SELECT count(*) FROM lines"));
        if (!rows) {
            fail(QStringLiteral("读取"));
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
            fail(QStringLiteral("写入"));
            return;
        }
    }
}

bool LineCache::clear()
{
    if (!on_)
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
        fail(QStringLiteral("清除"));
    return ok;
}

} // namespace inkturn
