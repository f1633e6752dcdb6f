// SPDX-License-Identifier: MIT
// What the service has already translated, line by line, and what this computer has sent it
// this month: one SQLite file in the user's cache folder, shared by the window and the command
// line. Nothing here stops a run: a fault turns the cache off or starts it afresh, and says so
// once through noticed().
#pragma once

#include "client/cachenotice.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace inkturn {

struct LineCacheOptions {
    QString path;                          // empty: LineCache::defaultPath()
    qint64 maxBytes = 200LL * 1024 * 1024; // the kept lines' share of the file
    // false: no text is kept or looked up (INKTURN_CACHE=0, --no-cache); the month's usage and
    // the languages' lengths, which hold no text, are still counted.
    bool keepLines = true;
    // Looks up only (--dry-run): a missing file is no cache, and nothing is created or written.
    bool readOnly = false;
    // Milliseconds since the epoch, for the lines' last-use stamps; empty: the system clock.
    std::function<qint64()> clock;
    // The month's usage an earlier cache of the run held in memory (LineCache::heldLedger()):
    // counted on in memory, as the file lacks it.
    std::optional<QHash<QString, qint64>> ledger;
};

// Characters seen on both sides of one language pair, from which the estimate learns lengths.
struct PairLengths {
    qint64 sourceChars = 0;
    qint64 targetChars = 0;
};

// Not thread-safe: one instance belongs to the thread that made it (a Qt SQL connection does).
class LineCache : public QObject {
    Q_OBJECT
public:
    explicit LineCache(LineCacheOptions options = {}, QObject *parent = nullptr);
    ~LineCache() override;

    // ~/.cache/inkturn/linecache.sqlite ($XDG_CACHE_HOME/inkturn/…); on Windows
    // %LOCALAPPDATA%\inkturn\linecache.sqlite
    static QString defaultPath();
    // Characters of q as the service bills them, line feeds included. Counted in UTF-16 units, as
    // requests are cut: a character outside the basic plane (rare in Chinese text) counts twice,
    // so the ledger may overstate the month's use by those, never understate it.
    static qint64 serviceChars(const QString &q) { return q.size(); }

    // Opens (or creates) the file, or with readOnly opens it only where it is; false when the
    // cache is off for this run. Connect noticed()
    // first: a fault found here is reported through it.
    bool open();
    bool isOn() const { return on_; }
    QString path() const { return options_.path; }

    // One answer a line: the kept translation, or none. Blank lines are never looked up and come
    // back as themselves.
    [[nodiscard]] std::vector<std::optional<QString>>
    find(const QString &endpoint, const QString &from, const QString &to, const QStringList &lines);
    // Keeps the answer of one request, matched line by line; blank lines are left out.
    void keep(const QString &endpoint, const QString &from, const QString &to,
              const QStringList &lines, const QStringList &translations);

    // Characters of q in a request the service accepted, counted in the month (China Standard
    // Time) it was sent in. Once the file fails, the month's usage as it last stood there is held
    // in memory and counted on there for the rest of the run, so that the month's check is never
    // answered from a count that stopped short.
    void countUsage(const QString &appid, qint64 chars, const QDateTime &sentAt);
    [[nodiscard]] qint64 monthUsage(const QString &appid, const QDateTime &now);
    [[nodiscard]] PairLengths lengths(const QString &from, const QString &to);

    // The month's usage held in memory since the file failed; none while the file keeps it.
    const std::optional<QHash<QString, qint64>> &heldLedger() const { return ledger_; }

    // What the file's pages in use take, the measure its bound holds to: 0 while the cache is
    // off, -1 when it cannot be read.
    [[nodiscard]] qint64 bytesInUse() const;

    // Forgets every kept line and shrinks the file; the month's usage is kept (it is a record of
    // what was paid, not a cache). False when the cache is off.
    bool clear();

signals:
    // A fault and what became of the cache, or where it is.
    void noticed(const inkturn::CacheNotice &notice);

private:
    struct Statements;
    enum class Fault { None, Damaged, Unwritable };

    bool openFile(bool afterMove);
    bool openToRead();
    bool createSchema();
    Fault classify() const;
    void fail(CacheNotice::Action what);
    // Reads the month's usage of every app ID into ledger_, before the file is let go.
    void holdLedger();
    void moveAside();
    void close();
    qint64 pairId(const QString &endpoint, const QString &from, const QString &to, bool create);
    void trimIfDue(qint64 keptBytes);
    void trim();
    qint64 now() const;

    LineCacheOptions options_;
    QString connection_;
    std::unique_ptr<Statements> statements_;
    QHash<QString, qint64> pairs_;
    qint64 keptSinceTrim_ = 0;
    bool on_ = false;
    bool told_ = false;
    // Held once the file failed: the usage by app ID and month (key "appid\x1Fyyyy-MM").
    std::optional<QHash<QString, qint64>> ledger_;
};

} // namespace inkturn
