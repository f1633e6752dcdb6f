// SPDX-License-Identifier: MIT
// The line cache in use: look-ups, keeping, the month's usage.
#include "client/linecache.h"
#include "client/linecachedb.h"

namespace inkturn {
namespace {

// A line's last-use stamp is renewed at most this often: most look-ups then write nothing.
constexpr qint64 stampStepMs = 60 * 1000;
// The service's month is China Standard Time, which has had no summer time since 1991.
constexpr int serviceUtcOffset = 8 * 3600;

// FNV-1a over the UTF-16 units: stable across processes and Qt versions, unlike qHash.
qint64 lineHash(const QString &line)
{
    // The stored rows are found by this value, so changing the constants or the order of the steps
    // would leave every line already kept unfindable. Unsigned arithmetic wraps on overflow, which
    // the hash relies on.
    quint64 hash = 14695981039346656037ULL;
    for (const QChar unit : line) {
        hash ^= unit.unicode();
        hash *= 1099511628211ULL;
    }
    // SQLite integers are signed 64-bit, so the same bits are stored as qint64; about half the
    // hashes are negative.
    return qint64(hash);
}

bool isBlank(const QString &line)
{
    return line.trimmed().isEmpty();
}

// A translation of a line with text that can stand for it: not blank, and one line. Files of
// earlier versions may hold others; they are neither kept nor read.
bool usable(const QString &translation)
{
    return !isBlank(translation) && !translation.contains(QLatin1Char('\n'));
}

QString monthOf(const QDateTime &at)
{
    // A request sent at 2024-01-31 16:30 UTC is 00:30 on 1 February at this offset and counts
    // towards "2024-02".
    return at.toOffsetFromUtc(serviceUtcOffset).toString(QStringLiteral("yyyy-MM"));
}

QString ledgerKey(const QString &appid, const QString &month)
{
    return appid + QChar(0x1F) + month;
}

} // namespace

qint64 LineCache::now() const
{
    return options_.clock ? options_.clock() : QDateTime::currentMSecsSinceEpoch();
}

// Gives a positive id, 0 where the pair is absent and create is false, or -1 when SQL fails. It
// doesn't call fail() itself; find() and keep() do that on a negative result.
qint64 LineCache::pairId(const QString &endpoint, const QString &from, const QString &to,
                         bool create)
{
    // The separator keeps the parts apart: without it, "a" + "bc" and "ab" + "c" would share one
    // key.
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
    // The absence isn't stored in pairs_, so a later look-up asks the database again and sees a
    // pair added meanwhile.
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

// The result has one slot per line, at the same index, which estimateCost() counts on. Blank lines
// are filled in as they are even when the cache is off; an empty slot means the line isn't known.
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
            fail(CacheNotice::Read);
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
            // Different lines can share a hash, so only the full text decides; the loop goes on to
            // the next row with that hash.
            if (s.find.value(1).toString() != lines[i])
                continue;
            const QString target = s.find.value(2).toString();
            if (!usable(target))
                break;
            found[std::size_t(i)] = target;
            // Stale rows are only collected here and written after the read is over. With stamp at
            // 1,000,000 ms, a row last used at 930,000 is renewed, one at 950,000 is not.
            if (s.find.value(3).toLongLong() < stamp - stampStepMs)
                stale << s.find.value(0);
            break;
        }
        // Resets the shared statement, so that it can be bound for the next line and has no read
        // pending at COMMIT.
        s.find.finish();
    }
    if (!ok || !s.run(QStringLiteral("COMMIT"))) {
        fail(CacheNotice::Read);
        // A failed read gives up every hit, including those found before the error; blank lines
        // stay, as they never came from the database.
        for (int i = 0; i < lines.size(); ++i) {
            if (!isBlank(lines[i]))
                found[std::size_t(i)].reset();
        }
        return found;
    }
    if (!stale.isEmpty() && !options_.readOnly) {
        // The write lock is taken up front, in a transaction apart from the read. If renewing the
        // stamps fails, the translations found are still returned.
        ok = s.run(QStringLiteral("BEGIN IMMEDIATE"));
        for (const QVariant &id : qAsConst(stale)) {
            s.touch.bindValue(0, stamp);
            s.touch.bindValue(1, id);
            ok = ok && s.exec(s.touch);
        }
        if (!ok || !s.run(QStringLiteral("COMMIT")))
            fail(CacheNotice::Write);
    }
    return found;
}

// The two lists must run in parallel: line i belongs to translation i. When their sizes differ,
// nothing is recorded.
void LineCache::keep(const QString &endpoint, const QString &from, const QString &to,
                     const QStringList &lines, const QStringList &translations)
{
    if (!on_ || options_.readOnly || lines.size() != translations.size())
        return;
    Statements &s = *statements_;
    qint64 sourceChars = 0, targetChars = 0;
    for (int i = 0; i < lines.size(); ++i) {
        if (isBlank(lines[i]))
            continue;
        // The lengths count each line with text, even one whose translation is not usable() and so
        // is not kept below.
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
    // With keepLines off, pair is 0: the loop is skipped but the lengths are still committed. Only
    // a negative pair is a failure.
    const qint64 pair = ok && options_.keepLines ? pairId(endpoint, from, to, true) : 0;
    ok = ok && pair >= 0;
    for (int i = 0; ok && pair > 0 && i < lines.size(); ++i) {
        if (isBlank(lines[i]) || !usable(translations[i]))
            continue;
        const qint64 hash = lineHash(lines[i]);
        s.find.bindValue(0, pair);
        s.find.bindValue(1, hash);
        // The line is looked up first so that its row is updated, not doubled. When a line occurs
        // twice in one request, the second pass finds the row the first inserted, and the last
        // translation stays.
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
    // The note is written in the same transaction as the lines, and the notice goes out only after
    // COMMIT, so the user isn't told of a file that kept nothing because the write failed.
    const bool tell = ok && pair > 0 && !told_;
    if (tell)
        ok = s.run(QStringLiteral("INSERT OR IGNORE INTO notes VALUES('told', '1')"));
    if (!ok || !s.run(QStringLiteral("COMMIT"))) {
        fail(CacheNotice::Write);
        return;
    }
    if (tell) {
        told_ = true;
        emit noticed({CacheNotice::Where, options_.path});
    }
    // Two bytes for each UTF-16 unit: 300 characters sent and 900 received make 2400.
    if (pair > 0)
        trimIfDue(2 * (sourceChars + targetChars));
}

// The month comes from sentAt, so an answer arriving after midnight still counts for the month it
// was sent in. Once ledger_ is held, counts go to memory alone.
void LineCache::countUsage(const QString &appid, qint64 chars, const QDateTime &sentAt)
{
    if (options_.readOnly || chars <= 0)
        return;
    const QString month = monthOf(sentAt);
    if (!ledger_ && on_) {
        Statements &s = *statements_;
        s.usage.bindValue(0, appid);
        s.usage.bindValue(1, month);
        s.usage.bindValue(2, chars);
        if (s.exec(s.usage))
            return;
        fail(CacheNotice::Write); // holds the ledger as it stood, without these
    }
    // Reached with a ledger held before, or by the fail() above; a key not yet in it starts at 0.
    if (ledger_)
        (*ledger_)[ledgerKey(appid, month)] += chars;
}

qint64 LineCache::monthUsage(const QString &appid, const QDateTime &now)
{
    const QString key = ledgerKey(appid, monthOf(now));
    // A held ledger goes before the file, which lacks what was counted since. With the cache off
    // and no ledger, the usage reads as 0.
    if (ledger_ || !on_)
        return ledger_ ? ledger_->value(key) : 0;
    QSqlQuery query(statements_->db);
    query.prepare(QStringLiteral("SELECT chars FROM usage WHERE appid = ? AND month = ?"));
    query.addBindValue(appid);
    query.addBindValue(monthOf(now));
    if (!statements_->exec(query)) {
        fail(CacheNotice::Read);
        // fail() may just have taken the ledger into memory, so it is looked at again.
        return ledger_ ? ledger_->value(key) : 0;
    }
    return query.next() ? query.value(0).toLongLong() : 0;
}

void LineCache::holdLedger()
{
    // A ledger already held must not be read anew: that would drop the counts added only in
    // memory.
    if (ledger_ || options_.readOnly || !statements_ || !statements_->db.isOpen())
        return;
    QSqlQuery query(statements_->db);
    if (!query.exec(QStringLiteral("SELECT appid, month, chars FROM usage")))
        return;
    // Filled apart and moved in at the end, so ledger_ stays unset when the query can't be run.
    QHash<QString, qint64> held;
    while (query.next())
        held.insert(ledgerKey(query.value(0).toString(), query.value(1).toString()),
                    query.value(2).toLongLong());
    ledger_ = std::move(held);
}

// Lengths are kept by language pair alone, whatever the endpoint. lengthRatio() divides them only
// from 2000 source characters up: 2000 sent and 6600 received give 3.3.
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
        fail(CacheNotice::Read);
        return {};
    }
    if (!query.next())
        return {};
    return {query.value(0).toLongLong(), query.value(1).toLongLong()};
}

} // namespace inkturn
