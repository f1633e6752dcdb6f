// SPDX-License-Identifier: MIT
#include "sources/sourceindex.h"

#include "sources/fold.h"

#include <algorithm>
#include <cstring>

namespace inkturn {

// The block: this header, the characters, the pages' first characters, then the table, whose
// entries hold a key's upper half and the window's start plus one (0: empty).
struct SourceIndex::Header {
    char magic[8];
    quint32 version;
    quint32 runChars;
    quint32 charCount;
    quint32 pageCount;
    quint64 slotCount;
};

namespace {

constexpr char magic[8] = {'I', 'N', 'K', 'S', 'R', 'C', '\0', '\0'};
// Raised whenever what a source's text becomes (its reading or folding) changes.
constexpr quint32 version = 3; // 3: a Latin word is one character
constexpr quint64 headerSize = 32;

qint64 tableOffset(quint64 chars, quint64 pages)
{
    const quint64 end = headerSize + 4 * chars + 4 * pages;
    return qint64((end + 7) / 8 * 8);
}

// A key's home slot: the top bits of its upper half, so that a table read in order gives the
// keys in order, and a filter over several sources is written front to back.
inline quint64 homeSlot(quint64 upper, quint64 entries)
{
    return upper >> (32 - __builtin_ctzll(entries));
}

} // namespace

RollingHash::RollingHash(int length)
{
    for (int i = 1; i < length; ++i)
        top_ *= base;
}

quint64 RollingHash::key() const
{
    // splitmix64's finaliser: the polynomial's low bits depend on few characters.
    quint64 z = hash_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

SourceIndex SourceIndex::build(const QStringList &pages, int runChars)
{
    static_assert(sizeof(Header) == headerSize, "the block's layout");
    std::vector<char32_t> chars;
    std::vector<qint32> starts;
    for (const QString &page : pages) {
        starts.push_back(qint32(chars.size()));
        appendFolded(page, chars);
    }
    if (starts.empty())
        starts.push_back(0);
    const std::size_t run = std::size_t(std::max(runChars, 1));
    const std::size_t windows = chars.size() >= run ? chars.size() - run + 1 : 0;
    // At most four entries in five taken: a miss ends after a few neighbours.
    quint64 entries = 16;
    while (entries * 4 < quint64(windows) * 5)
        entries *= 2;

    SourceIndex index;
    const qint64 offset = tableOffset(chars.size(), starts.size());
    index.bytes_ = QByteArray(int(offset + qint64(entries * 8)), '\0');
    char *data = index.bytes_.data();
    index.data_ = data;
    index.size_ = index.bytes_.size();
    Header header{};
    std::memcpy(header.magic, magic, sizeof magic);
    header.version = version;
    header.runChars = quint32(run);
    header.charCount = quint32(chars.size());
    header.pageCount = quint32(starts.size());
    header.slotCount = entries;
    std::memcpy(data, &header, sizeof header);
    // An empty vector's data() may be null, which memcpy must never be given.
    if (!chars.empty())
        std::memcpy(data + sizeof header, chars.data(), chars.size() * 4);
    if (!starts.empty())
        std::memcpy(data + sizeof header + chars.size() * 4, starts.data(), starts.size() * 4);
    chars = {};

    const char32_t *kept = index.chars();
    auto *table = reinterpret_cast<quint64 *>(data + offset);
    RollingHash hash{int(run)};
    for (std::size_t i = 0; i < std::size_t(header.charCount); ++i) {
        hash.add(kept[i]);
        if (i + 1 < run)
            continue;
        const std::size_t start = i + 1 - run;
        const quint64 key = hash.key();
        hash.drop(kept[start]);
        const quint64 upper = key >> 32;
        quint64 slot = homeSlot(upper, entries);
        bool seen = false;
        for (; quint32(table[slot]) != 0; slot = (slot + 1) & (entries - 1)) {
            // A window met before is kept once.
            if ((table[slot] >> 32) == upper &&
                std::equal(kept + start, kept + start + run, kept + quint32(table[slot]) - 1)) {
                seen = true;
                break;
            }
        }
        if (!seen)
            table[slot] = upper << 32 | quint64(start + 1);
    }
    return index;
}

bool SourceIndex::valid(int runChars) const
{
    Header header{};
    if (size_ < qint64(sizeof header))
        return false;
    std::memcpy(&header, data_, sizeof header);
    if (std::memcmp(header.magic, magic, sizeof magic) != 0 || header.version != version ||
        header.runChars != quint32(runChars) || header.pageCount == 0 || header.slotCount < 16 ||
        (header.slotCount & (header.slotCount - 1)) != 0 || header.slotCount > (1ULL << 32) ||
        size_ != tableOffset(header.charCount, header.pageCount) + qint64(header.slotCount * 8))
        return false;
    const qint32 *starts = pageStarts();
    for (quint32 p = 0; p < header.pageCount; ++p)
        if (starts[p] < (p == 0 ? 0 : starts[p - 1]) || quint32(starts[p]) > header.charCount ||
            (p == 0 && starts[p] != 0))
            return false;
    return true;
}

std::optional<SourceIndex> SourceIndex::fromBytes(QByteArray bytes, int runChars)
{
    SourceIndex index;
    index.bytes_ = std::move(bytes);
    index.data_ = index.bytes_.constData();
    index.size_ = index.bytes_.size();
    if (!index.valid(runChars))
        return std::nullopt;
    return index;
}

std::optional<SourceIndex> SourceIndex::fromFile(const QString &path, int runChars)
{
    auto file = std::make_shared<QFile>(path);
    if (!file->open(QIODevice::ReadOnly) || file->size() < qint64(sizeof(Header)))
        return std::nullopt;
    const uchar *mapped = file->map(0, file->size());
    if (!mapped)
        return std::nullopt;
    SourceIndex index;
    index.data_ = reinterpret_cast<const char *>(mapped);
    index.size_ = file->size();
    index.file_ = std::move(file);
    if (!index.valid(runChars))
        return std::nullopt;
    return index;
}

QByteArray SourceIndex::bytes() const
{
    return file_ ? QByteArray(data_, int(size_)) : bytes_;
}

const SourceIndex::Header &SourceIndex::header() const
{
    return *reinterpret_cast<const Header *>(data_);
}
int SourceIndex::runChars() const
{
    return int(header().runChars);
}
int SourceIndex::charCount() const
{
    return int(header().charCount);
}
int SourceIndex::pageCount() const
{
    return int(header().pageCount);
}
quint64 SourceIndex::slotCount() const
{
    return header().slotCount;
}

const char32_t *SourceIndex::chars() const
{
    return reinterpret_cast<const char32_t *>(data_ + sizeof(Header));
}

const qint32 *SourceIndex::pageStarts() const
{
    return reinterpret_cast<const qint32 *>(data_ + sizeof(Header) +
                                            4 * std::size_t(header().charCount));
}

const quint64 *SourceIndex::table() const
{
    return reinterpret_cast<const quint64 *>(data_ +
                                             tableOffset(header().charCount, header().pageCount));
}

int SourceIndex::pageAt(int pos) const
{
    const qint32 *starts = pageStarts();
    const qint32 *after = std::upper_bound(starts, starts + pageCount(), qint32(pos));
    return int(after - starts);
}

int SourceIndex::find(quint64 key, const char32_t *window) const
{
    const quint64 entries = slotCount();
    const quint64 *t = table();
    const quint64 upper = key >> 32;
    const quint32 run = header().runChars;
    const quint32 count = header().charCount;
    const char32_t *kept = chars();
    quint64 slot = homeSlot(upper, entries);
    // A damaged file cannot make this loop for ever: at most every slot once.
    for (quint64 probes = 0; probes < entries; ++probes, slot = (slot + 1) & (entries - 1)) {
        const quint64 entry = t[slot];
        const quint32 start = quint32(entry);
        if (start == 0)
            return -1;
        if ((entry >> 32) == upper && start - 1 <= count - std::min(count, run) && count >= run &&
            std::equal(window, window + run, kept + start - 1))
            return int(start - 1);
    }
    return -1;
}

} // namespace inkturn
