// SPDX-License-Identifier: MIT
#include "reword/overlap.h"

#include <algorithm>
#include <vector>

namespace inkturn {
namespace {

// The characters that count, each with where it starts in the text.
struct Counted {
    std::vector<char32_t> chars;
    std::vector<int> at;

    int end(std::size_t i) const { return at[i] + (chars[i] > 0xFFFF ? 2 : 1); }
};

Counted counted(const QString &text)
{
    Counted kept;
    kept.chars.reserve(std::size_t(text.size()));
    kept.at.reserve(std::size_t(text.size()));
    for (int i = 0; i < text.size();) {
        char32_t c = text[i].unicode();
        int width = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            width = 2;
        }
        if (!QChar::isSpace(c) && !QChar::isPunct(c)) {
            kept.chars.push_back(c);
            kept.at.push_back(i);
        }
        i += width;
    }
    return kept;
}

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

// Calls found(start) for every window of the given length, in order.
template <typename Found>
void eachWindow(const std::vector<char32_t> &chars, int length, WindowHash &hash, Found found)
{
    hash.reset();
    for (std::size_t i = 0; i < chars.size(); ++i) {
        hash.add(chars[i]);
        if (i + 1 < std::size_t(length))
            continue;
        found(i + 1 - std::size_t(length));
        hash.drop(chars[i + 1 - std::size_t(length)]);
    }
}

} // namespace

double Overlap::percent() const
{
    return resultChars > 0 ? 100.0 * sharedChars / resultChars : 0.0;
}

Overlap measureOverlap(const QString &original, const QString &result, int runChars)
{
    const Counted from = counted(original);
    const Counted to = counted(result);
    Overlap overlap;
    overlap.runChars = runChars;
    overlap.originalChars = int(from.chars.size());
    overlap.resultChars = int(to.chars.size());
    const std::size_t run = std::size_t(std::max(runChars, 1));
    if (from.chars.size() < run || to.chars.size() < run)
        return overlap;

    WindowHash hash{int(run)};
    WindowTable windows(from.chars.size());
    eachWindow(from.chars, int(run), hash,
               [&](std::size_t start) { windows.insert(hash.key(), int(start)); });

    const auto begin = from.chars.begin();
    std::vector<bool> covered(to.chars.size(), false);
    std::size_t reach = 0; // the windows found so far cover the result up to here
    eachWindow(to.chars, int(run), hash, [&](std::size_t start) {
        const auto window = to.chars.begin() + std::ptrdiff_t(start);
        const int hit = windows.find(hash.key());
        if (hit < 0)
            return;
        const bool same =
            std::equal(window, window + std::ptrdiff_t(run), begin + std::ptrdiff_t(hit));
        // A true collision: look the window up the slow way.
        if (!same && std::search(begin, from.chars.end(), window, window + std::ptrdiff_t(run)) ==
                         from.chars.end())
            return;
        overlap.runs.append({to.at[start], to.end(start + run - 1) - to.at[start]});
        for (std::size_t i = std::max(reach, start); i < start + run; ++i)
            covered[i] = true;
        reach = start + run;
    });

    for (std::size_t i = 0; i < covered.size(); ++i) {
        if (!covered[i])
            continue;
        std::size_t last = i;
        while (last + 1 < covered.size() && covered[last + 1])
            ++last;
        overlap.sharedChars += int(last - i + 1);
        overlap.spans.append({to.at[i], to.end(last) - to.at[i]});
        i = last;
    }
    return overlap;
}

} // namespace inkturn
