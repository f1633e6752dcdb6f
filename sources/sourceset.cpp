// SPDX-License-Identifier: MIT
#include "sources/sourceset.h"

#include "base/regularfile.h"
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

// The most characters one source may hold, whatever the limits say: its index stays under
// about 300 MB.
constexpr int maxSourceChars = 16 * 1024 * 1024;

// "300", "500万": a limit as a Chinese reader counts it.
QString countText(int n)
{
    return n >= 10000 && n % 10000 == 0 ? QStringLiteral("%1万").arg(n / 10000)
                                        : QString::number(n);
}

QString refusalText(const QString &path, const FileRefusal &refusal)
{
    switch (refusal.kind) {
    case FileRefusal::NotRegular:
        return QStringLiteral("对照文献 %1 不是普通文件（而是设备或管道），没有添加").arg(path);
    case FileRefusal::TooLarge:
        return QStringLiteral("对照文献 %1 太大（超过%2 MB），没有添加")
            .arg(path)
            .arg(maxSourceBytes / 1024 / 1024);
    case FileRefusal::Unreadable:
        break;
    }
    return QStringLiteral("无法读取对照文献 %1：%2").arg(path, readFailureText(refusal.failure));
}

QString cutText(const QString &name, const SourceText &text, const SourceLimits &limits)
{
    if (text.cutAtPages)
        return QStringLiteral("对照文献 %1 有%2页，只读取了前%3页（可用环境变量"
                              "INKTURN_SOURCE_PAGES调整）")
            .arg(name, countText(text.pagesInFile), countText(limits.pages));
    if (text.cutAtChars)
        return QStringLiteral("对照文献 %1 的文字太多，只读取了前%2字%3（可用环境变量"
                              "INKTURN_SOURCE_CHARS调整）")
            .arg(name, countText(limits.chars),
                 text.paged ? QStringLiteral("（到第%1页）").arg(text.pages.size()) : QString());
    return {};
}

SourceSet::Added refused(const QString &why)
{
    return {false, why, {}, false};
}

} // namespace

int SourceMeasure::sourcesMatched() const
{
    return int(std::count_if(bySource.begin(), bySource.end(), [](int n) { return n > 0; }));
}

SourceSet::SourceSet(int runChars, QString cacheFolder, SourceLimits limits)
    : runChars_(std::max(runChars, 1)), cacheFolder_(std::move(cacheFolder)), limits_(limits)
{
    limits_.pages = std::max(limits_.pages, 1);
    limits_.chars = std::clamp(limits_.chars, 1, maxSourceChars);
}

SourceSet::Added SourceSet::add(const QString &path, const ReadWatch &watch)
{
    const QString name = QFileInfo(path).fileName();
    const auto stopped = [&name] {
        return Added{false, QStringLiteral("已停止读取对照文献 %1，没有添加").arg(name), {}, true};
    };
    if (watch.stopped())
        return stopped();
    std::variant<QByteArray, FileRefusal> read = readRegularFile(path, maxSourceBytes);
    if (const FileRefusal *refusal = std::get_if<FileRefusal>(&read))
        return refused(refusalText(path, *refusal));
    const QByteArray bytes = std::get<QByteArray>(std::move(read));
    const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
    if (std::find(hashes_.begin(), hashes_.end(), hash) != hashes_.end())
        return {true,
                QStringLiteral("%1 与已添加的对照文献内容相同，没有重复添加").arg(name),
                {},
                false};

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
    QString cut;
    if (!index) {
        const std::variant<SourceText, QString> text = readSource(path, bytes, limits_, watch);
        if (watch.stopped())
            return stopped();
        if (const QString *why = std::get_if<QString>(&text))
            return refused(QStringLiteral("对照文献 %1 %2").arg(name, *why));
        cut = cutText(name, std::get<SourceText>(text), limits_);
        index = SourceIndex::build(std::get<SourceText>(text).pages, runChars_);
        // A source cut short is read again next time, and cut again: a later reading under
        // other limits reads what they allow.
        if (cut.isEmpty() && !kept.isEmpty() && index->charCount() > 0)
            keepIndex(cacheFolder_, kept, index->bytes());
    }
    if (index->charCount() == 0)
        return {false,
                QStringLiteral("对照文献 %1 里读不出文字（可能是扫描的图片），没有添加").arg(name),
                cut, false};
    info.paged = isPdf(path, bytes);
    info.chars = index->charCount();
    infos_.push_back(info);
    indexes_.push_back(std::move(*index));
    hashes_.push_back(hash);
    filterBuilt_ = false;
    return {true, QString(), cut, false};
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
