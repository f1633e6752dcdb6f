// SPDX-License-Identifier: MIT
#include "reword/overlap.h"

#include "reword/counted.h"

#include <algorithm>
#include <vector>

namespace inkturn {
namespace {

// What the measure against the original counts: every character but spaces and punctuation, as
// it is (Latin words folded).
struct AsItIs {
    template <typename Emit> void operator()(char32_t c, Emit emit) const
    {
        if (!QChar::isSpace(uint(c)) && !QChar::isPunct(uint(c)))
            emit(c);
    }
};

// Two polynomial hashes modulo 2^31-1 side by side; every hit is checked character by character,
// so a collision costs time, never a wrong answer.
class WindowHash {
public:
    explicit WindowHash(int length)
    {
        for (int i = 1; i < length; ++i) {
            top1_ = top1_ * base1 % prime;
            top2_ = top2_ * base2 % prime;
        }
    }
    void reset() { h1_ = h2_ = 0; }
    void add(char32_t c)
    {
        h1_ = (h1_ * base1 + c) % prime;
        h2_ = (h2_ * base2 + c) % prime;
    }
    void drop(char32_t c)
    {
        h1_ = (h1_ + prime - top1_ * c % prime) % prime;
        h2_ = (h2_ + prime - top2_ * c % prime) % prime;
    }
    quint64 key() const { return h1_ << 32 | h2_; }

private:
    static constexpr quint64 prime = 2147483647;
    static constexpr quint64 base1 = 1114139, base2 = 1299827;
    quint64 top1_ = 1, top2_ = 1; // base^(length-1)
    quint64 h1_ = 0, h2_ = 0;
};

// Where a window of the original starts, by its hash: open addressing in two flat arrays, so a
// lookup costs one cache miss, not a walk through scattered nodes.
class WindowTable {
public:
    explicit WindowTable(std::size_t windows)
    {
        while ((std::size_t(1) << bits_) < 2 * windows)
            ++bits_;
        keys_.assign(std::size_t(1) << bits_, 0);
        starts_.assign(std::size_t(1) << bits_, -1);
    }
    // Keeps the first start of each hash.
    void insert(quint64 key, int start)
    {
        std::size_t i = slot(key);
        for (; starts_[i] >= 0; i = next(i))
            if (keys_[i] == key)
                return;
        keys_[i] = key;
        starts_[i] = start;
    }
    int find(quint64 key) const
    {
        for (std::size_t i = slot(key); starts_[i] >= 0; i = next(i))
            if (keys_[i] == key)
                return starts_[i];
        return -1;
    }

private:
    std::size_t slot(quint64 key) const
    {
        return std::size_t((key * 0x9E3779B97F4A7C15ULL) >> (64 - bits_));
    }
    std::size_t next(std::size_t i) const { return (i + 1) & (keys_.size() - 1); }

    int bits_ = 4;
    std::vector<quint64> keys_;
    std::vector<int> starts_;
};

// Calls found(start) for every window of the given length that lies within one line, in order.
template <typename Found>
void eachWindow(const CountedText &text, int length, WindowHash &hash, Found found)
{
    const std::vector<char32_t> &chars = text.chars;
    hash.reset();
    std::size_t line = 0;      // the next line start to pass
    std::size_t lineFirst = 0; // where the line of the character at i starts
    for (std::size_t i = 0; i < chars.size(); ++i) {
        while (line < text.lines.size() && std::size_t(text.lines[line]) <= i)
            lineFirst = std::size_t(text.lines[line++]);
        hash.add(chars[i]);
        if (i + 1 < std::size_t(length))
            continue;
        const std::size_t start = i + 1 - std::size_t(length);
        if (start >= lineFirst)
            found(start);
        hash.drop(chars[start]);
    }
}

// Whether the window of length characters at start lies within one line of the text.
bool withinLine(const CountedText &text, std::size_t start, std::size_t length)
{
    const auto after = std::upper_bound(text.lines.begin(), text.lines.end(), int(start));
    return after == text.lines.end() || std::size_t(*after) >= start + length;
}

} // namespace

CountedText countedText(const QString &text)
{
    CountedText counted;
    counted.chars.reserve(std::size_t(text.size()));
    counted.at.reserve(std::size_t(text.size()));
    counted.width.reserve(std::size_t(text.size()));
    eachCounted(
        text, AsItIs{},
        [&](char32_t symbol, int at, int width) {
            counted.chars.push_back(symbol);
            counted.at.push_back(at);
            counted.width.push_back(width);
        },
        [&] { counted.lines.push_back(int(counted.chars.size())); });
    return counted;
}

int countedChars(const QString &text)
{
    int count = 0;
    eachCounted(
        text, AsItIs{}, [&](char32_t, int, int) { ++count; }, [] {});
    return count;
}

double Overlap::percent() const
{
    return resultChars > 0 ? 100.0 * sharedChars / resultChars : 0.0;
}

Overlap measureOverlap(const QString &original, const QString &result, int runChars)
{
    const CountedText from = countedText(original);
    const CountedText to = countedText(result);
    Overlap overlap;
    overlap.runChars = runChars;
    overlap.originalChars = int(from.chars.size());
    overlap.resultChars = int(to.chars.size());
    const std::size_t run = std::size_t(std::max(runChars, 1));
    if (from.chars.size() < run || to.chars.size() < run)
        return overlap;

    WindowHash hash{int(run)};
    WindowTable windows(from.chars.size());
    eachWindow(from, int(run), hash,
               [&](std::size_t start) { windows.insert(hash.key(), int(start)); });

    const auto begin = from.chars.begin();
    const auto end = from.chars.end();
    // A true collision: the window looked up the slow way, in the original's lines.
    const auto foundSlowly = [&](std::vector<char32_t>::const_iterator window) {
        for (auto at = std::search(begin, end, window, window + std::ptrdiff_t(run)); at != end;
             at = std::search(at + 1, end, window, window + std::ptrdiff_t(run)))
            if (withinLine(from, std::size_t(at - begin), run))
                return true;
        return false;
    };
    std::vector<bool> covered(to.chars.size(), false);
    std::size_t reach = 0; // the windows found so far cover the result up to here
    eachWindow(to, int(run), hash, [&](std::size_t start) {
        const auto window = to.chars.begin() + std::ptrdiff_t(start);
        const int hit = windows.find(hash.key());
        if (hit < 0)
            return;
        if (!std::equal(window, window + std::ptrdiff_t(run), begin + std::ptrdiff_t(hit)) &&
            !foundSlowly(window))
            return;
        const std::size_t last = start + run - 1;
        overlap.runs.append({to.at[start], to.at[last] + to.width[last] - to.at[start]});
        for (std::size_t i = std::max(reach, start); i < start + run; ++i)
            covered[i] = true;
        reach = start + run;
    });

    // A span ends at a line end too, as the runs in it do.
    std::size_t line = 0; // the first line start after i
    for (std::size_t i = 0; i < covered.size(); ++i) {
        if (!covered[i])
            continue;
        while (line < to.lines.size() && std::size_t(to.lines[line]) <= i)
            ++line;
        const std::size_t lineEnd =
            line < to.lines.size() ? std::size_t(to.lines[line]) : covered.size();
        std::size_t last = i;
        while (last + 1 < lineEnd && covered[last + 1])
            ++last;
        overlap.sharedChars += int(last - i + 1);
        overlap.spans.append({to.at[i], to.at[last] + to.width[last] - to.at[i]});
        i = last;
    }
    return overlap;
}

} // namespace inkturn
