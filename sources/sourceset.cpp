// SPDX-License-Identifier: MIT
#include "sources/sourceset.h"

#include "sources/fold.h"
#include "sources/keptindexes.h"
#include "sources/sourcefile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <set>

namespace inkturn {
namespace {

// The most counted characters one source may hold: its index stays under about 300 MB.
constexpr int maxSourceChars = 16 * 1024 * 1024;

} // namespace

int SourceMeasure::sourcesMatched() const
{
    return int(std::count_if(bySource.begin(), bySource.end(), [](int n) { return n > 0; }));
}

SourceSet::SourceSet(int runChars, QString cacheFolder)
    : runChars_(std::max(runChars, 1)), cacheFolder_(std::move(cacheFolder))
{
}

SourceSet::Added SourceSet::add(const QString &path)
{
    const QFileInfo fileInfo(path);
    const QString name = fileInfo.fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {false, QStringLiteral("无法读取对照文献 %1：%2").arg(path, file.errorString())};
    if (file.size() > maxSourceBytes)
        return {false, QStringLiteral("对照文献 %1 太大（超过%2 MB），没有添加")
                           .arg(path)
                           .arg(maxSourceBytes / 1024 / 1024)};
    const QByteArray bytes = file.readAll();
    const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
    if (std::find(hashes_.begin(), hashes_.end(), hash) != hashes_.end())
        return {true, QStringLiteral("%1 与已添加的对照文献内容相同，没有重复添加").arg(name)};

    SourceInfo info;
    info.path = path;
    info.name = name;
    const QString kept =
        cacheFolder_.isEmpty() ? QString() : keptIndexPath(cacheFolder_, hash, runChars_);
    std::optional<SourceIndex> index;
    if (!kept.isEmpty()) {
        index = SourceIndex::fromFile(kept, runChars_);
        info.fromCache = index.has_value();
        if (info.fromCache)
            markIndexUsed(kept);
    }
    if (!index) {
        std::variant<SourceText, QString> read = readSource(path, bytes);
        if (const QString *why = std::get_if<QString>(&read))
            return {false, QStringLiteral("对照文献 %1 %2").arg(name, *why)};
        const SourceText &text = std::get<SourceText>(read);
        qint64 length = 0;
        for (const QString &page : text.pages)
            length += page.size();
        if (length > maxSourceChars)
            return {false, QStringLiteral("对照文献 %1 的文字太多，没有添加").arg(name)};
        index = SourceIndex::build(text.pages, runChars_);
        if (!kept.isEmpty() && index->charCount() > 0)
            keepIndex(cacheFolder_, kept, index->bytes());
    }
    if (index->charCount() == 0)
        return {false,
                QStringLiteral("对照文献 %1 里读不出文字（可能是扫描的图片），没有添加").arg(name)};
    info.paged = isPdf(path, bytes);
    info.chars = index->charCount();
    infos_.push_back(info);
    indexes_.push_back(std::move(*index));
    hashes_.push_back(hash);
    filterBuilt_ = false;
    return {true, QString()};
}

void SourceSet::remove(int index)
{
    if (index < 0 || index >= size())
        return;
    infos_.erase(infos_.begin() + index);
    indexes_.erase(indexes_.begin() + index);
    hashes_.erase(hashes_.begin() + index);
    filterBuilt_ = false;
}

void SourceSet::clear()
{
    infos_.clear();
    indexes_.clear();
    hashes_.clear();
    filterBuilt_ = false;
}

namespace {

// A key's place in the filter: one word, chosen by the top bits as a source's table orders its
// keys (so a table fills the filter front to back), and two bits in it from the bottom ones.
struct FilterPlace {
    std::size_t word;
    quint64 bits;
};
inline FilterPlace placeOf(quint32 upper, int wordBits)
{
    return {std::size_t(upper >> (32 - wordBits)),
            1ULL << (upper & 63) | 1ULL << (upper >> 6 & 63)};
}

} // namespace

bool SourceSet::mayHold(quint32 upper) const
{
    const FilterPlace place = placeOf(upper, filterWordBits_);
    return (filter_[place.word] & place.bits) == place.bits;
}

void SourceSet::buildFilter() const
{
    quint64 keys = 0;
    for (const SourceIndex &index : indexes_)
        keys += quint64(std::max(0, index.charCount() - runChars_ + 1));
    // About sixteen bits a key, two set by each: about one window in a hundred of those found
    // nowhere looks further.
    filterWordBits_ = 10;
    while ((quint64(64) << filterWordBits_) < keys * 16 && filterWordBits_ < 21)
        ++filterWordBits_;
    filter_.assign(std::size_t(1) << filterWordBits_, 0);
    for (const SourceIndex &index : indexes_)
        index.eachKey([this](quint32 upper) {
            const FilterPlace place = placeOf(upper, filterWordBits_);
            filter_[place.word] |= place.bits;
        });
    filterBuilt_ = true;
}

SourceMeasure SourceSet::measure(const QString &text) const
{
    const FoldedText folded = foldText(text);
    SourceMeasure result;
    result.textChars = int(folded.chars.size());
    result.bySource.assign(indexes_.size(), 0);
    const std::size_t run = std::size_t(runChars_);
    const std::size_t n = folded.chars.size();
    if (n < run || indexes_.empty())
        return result;
    if (!filterBuilt_)
        buildFilter();

    std::vector<int> ownerSource(n, -1), ownerPos(n, 0);
    RollingHash hash{runChars_};
    std::size_t reach = 0;
    int last = 0;              // the source that held the window before: runs go on in one source
    int previous = -1;         // where in it the window before was found
    std::size_t line = 0;      // the next line start to pass
    std::size_t lineFirst = 0; // where the line of the character at i starts
    for (std::size_t i = 0; i < n; ++i) {
        while (line < folded.lines.size() && std::size_t(folded.lines[line]) <= i)
            lineFirst = std::size_t(folded.lines[line++]);
        hash.add(folded.chars[i]);
        if (i + 1 < run)
            continue;
        const std::size_t start = i + 1 - run;
        const quint64 key = hash.key();
        hash.drop(folded.chars[start]);
        // The text's runs stay within its lines (a document's paragraphs); a source's do not.
        if (start < lineFirst) {
            previous = -1;
            continue;
        }
        int found = -1, source = last;
        // A run goes on where it was found, whatever other places hold the same window: one
        // character compared, and a passage stays one stretch of its source.
        if (previous >= 0) {
            const SourceIndex &index = indexes_[std::size_t(last)];
            if (previous + int(run) < index.charCount() &&
                index.chars()[previous + int(run)] == folded.chars[i])
                found = previous + 1;
        }
        if (found < 0 && mayHold(quint32(key >> 32))) {
            const char32_t *window = folded.chars.data() + start;
            for (int k = 0; k < int(indexes_.size()) && found < 0; ++k) {
                source = k == 0 ? last : (k <= last ? k - 1 : k);
                found = indexes_[std::size_t(source)].find(key, window);
            }
        }
        previous = found;
        if (found < 0)
            continue;
        last = source;
        result.runs.append({folded.at[start], folded.at[i] + folded.width[i] - folded.at[start]});
        for (std::size_t c = std::max(reach, start); c < start + run; ++c) {
            ownerSource[c] = source;
            ownerPos[c] = found + int(c - start);
        }
        reach = start + run;
    }

    line = 0; // now the first line start after c
    for (std::size_t c = 0; c < n; ++c) {
        if (ownerSource[c] < 0)
            continue;
        while (line < folded.lines.size() && std::size_t(folded.lines[line]) <= c)
            ++line;
        const std::size_t lineEnd =
            line < folded.lines.size() ? std::size_t(folded.lines[line]) : n;
        // A passage is one stretch of one source in one line: where another takes over, or the
        // line ends, a new one starts.
        std::size_t end = c;
        while (end + 1 < lineEnd && ownerSource[end + 1] == ownerSource[c] &&
               ownerPos[end + 1] == ownerPos[end] + 1)
            ++end;
        SourcePassage passage;
        passage.source = ownerSource[c];
        passage.start = folded.at[c];
        passage.length = folded.at[end] + folded.width[end] - passage.start;
        passage.chars = int(end - c + 1);
        const SourceIndex &index = indexes_[std::size_t(passage.source)];
        passage.page = infos_[std::size_t(passage.source)].paged ? index.pageAt(ownerPos[c]) : 0;
        result.matchedChars += passage.chars;
        result.bySource[std::size_t(passage.source)] += passage.chars;
        result.passages.append(passage);
        c = end;
    }
    return result;
}

QString sourceShareText(const SourceMeasure &measure)
{
    return QStringLiteral("与对照文献相同：%1%（来自%2篇）")
        .arg(measure.percent(), 0, 'f', 1)
        .arg(measure.sourcesMatched());
}

} // namespace inkturn
