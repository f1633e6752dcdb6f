// SPDX-License-Identifier: MIT
// One source's index: its counted characters, where its pages start, and a table of every window
// of runChars characters by a rolling hash. It is one block of bytes, written to disk as it is
// and read back whole, so a source added again costs a read. Every hit is confirmed against the
// characters: a hash collision never counts as a match.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QStringList>

#include <memory>

#include <optional>
#include <vector>

namespace inkturn {

// The rolling hash of a window, as the index and the measure both take it.
class RollingHash {
public:
    explicit RollingHash(int length);
    void reset() { hash_ = 0; }
    void add(char32_t c) { hash_ = hash_ * base + c; }
    void drop(char32_t c) { hash_ -= top_ * c; }
    // Mixed, so that every bit depends on every character.
    quint64 key() const;

private:
    static constexpr quint64 base = 0x100000001B3ULL;
    quint64 top_ = 1; // base^(length-1)
    quint64 hash_ = 0;
};

class SourceIndex {
public:
    // pages: the source's text, page by page (one page for a source without pages).
    [[nodiscard]] static SourceIndex build(const QStringList &pages, int runChars);
    // The bytes as bytes() gave them; nothing when they are not a whole index for runChars.
    [[nodiscard]] static std::optional<SourceIndex> fromBytes(QByteArray bytes, int runChars);
    // A file bytes() was written to, mapped into memory rather than read: only what a look-up
    // touches is read from the disk. Nothing when it cannot be mapped or is not a whole index.
    [[nodiscard]] static std::optional<SourceIndex> fromFile(const QString &path, int runChars);
    // The block, to be written to a file (a copy when the index was mapped).
    QByteArray bytes() const;

    int runChars() const;
    int charCount() const;
    int pageCount() const;
    const char32_t *chars() const;
    // The page (from 1) holding the character at pos.
    int pageAt(int pos) const;
    // Where the window starts in this source, confirmed character by character; -1: nowhere.
    int find(quint64 key, const char32_t *window) const;
    // Calls each(key) for every window kept, for a filter over several sources.
    template <typename Each> void eachKey(Each each) const
    {
        const quint64 *entries = table();
        const quint64 count = slotCount();
        for (quint64 i = 0; i < count; ++i)
            if (quint32(entries[i]) != 0)
                each(quint32(entries[i] >> 32));
    }

private:
    struct Header;
    const Header &header() const;
    const qint32 *pageStarts() const;
    const quint64 *table() const;
    quint64 slotCount() const;

    // Checks the block at data_ and size_.
    bool valid(int runChars) const;

    QByteArray bytes_;                  // a block built or read
    std::shared_ptr<const QFile> file_; // or a file mapped
    const char *data_ = nullptr;
    qint64 size_ = 0;
};

} // namespace inkturn
