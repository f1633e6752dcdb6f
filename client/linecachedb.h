// SPDX-License-Identifier: MIT
// Inside the line cache: its SQLite statements and what both halves of it (the file's upkeep and
// the look-ups) share. Included by client/linecache*.cpp only.
#pragma once

#include "client/linecache.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <optional>

namespace inkturn {
namespace linecache {

// SQLite's primary result codes, as Qt's driver reports them.
inline bool isDamage(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("11") || code == QLatin1String("26"); // CORRUPT, NOTADB
}

// SQLite's own words ("database or disk is full"), without the driver's step that failed.
inline QString reason(const QSqlError &error)
{
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

} // namespace linecache

struct LineCache::Statements {
    explicit Statements(const QSqlDatabase &database)
        : db(database), find(db), touch(db), insert(db), update(db), usage(db), lengths(db)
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

} // namespace inkturn
