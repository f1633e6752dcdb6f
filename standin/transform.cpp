// SPDX-License-Identifier: MIT
#include "standin/transform.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace standin {
namespace {

// Swapped once, left to right, longest match first.
const std::vector<std::pair<std::string, std::string>> synonyms{
    {"我们", "咱们"}, {"非常", "十分"}, {"但是", "可是"}, {"因为", "由于"}, {"所以", "因此"},
    {"重要", "关键"}, {"方法", "办法"}, {"问题", "难题"}, {"认为", "觉得"}, {"迅速", "快速"},
    {"使用", "运用"}, {"可以", "能够"}, {"美丽", "漂亮"}, {"开始", "着手"}, {"研究", "探究"},
    {"提高", "提升"}, {"目前", "当前"}, {"如果", "假如"}, {"虽然", "尽管"}, {"例如", "比如"},
    {"帮助", "协助"}, {"学生", "学子"}, {"很", "挺"},     {"说", "讲"},     {"看", "瞧"},
};

// What a reworded sentence gains: a word in front, a character between every few and a particle
// at the end.
const std::u32string connectives[] = {U"其实", U"此外", U"同时", U"而且",
                                      U"另外", U"显然", U"总之", U"可见"};
const std::u32string fillers = U"也又便亦皆且乃则";
const std::u32string particles = U"了呢吧啊";

// Where sentences end, as the program cuts them; closing marks after an end stay with it.
const std::u32string sentenceEnds = U"。！？；…";
const std::u32string closingMarks = U"”’」』）》】\"')";

bool among(const std::u32string &set, char32_t c)
{
    return set.find(c) != std::u32string::npos;
}

bool isSpace(char32_t c)
{
    return c == U' ' || c == U'\t' || c == U'\r' || c == U'\u3000';
}

std::string untagged(const std::string &line)
{
    if (line.size() > 2 && line[0] == '[') {
        const auto end = line.find("] ");
        if (end != std::string::npos && end <= 5)
            return line.substr(end + 2);
    }
    return line;
}

// The tags of the chains transform taken off, their languages gathered.
std::string untagged(const std::string &line, std::set<std::string> &passed)
{
    std::size_t at = 0;
    while (line.compare(at, 1, "[") == 0) {
        const auto end = line.find("] ", at);
        if (end == std::string::npos || end - at > 4 ||
            !languages().count(line.substr(at + 1, end - at - 1)))
            break;
        passed.insert(line.substr(at + 1, end - at - 1));
        at = end + 2;
    }
    return line.substr(at);
}

std::string swapSynonyms(const std::string &line)
{
    std::string out;
    out.reserve(line.size());
    for (std::size_t at = 0; at < line.size();) {
        const auto match = std::find_if(synonyms.begin(), synonyms.end(), [&](const auto &pair) {
            return line.compare(at, pair.first.size(), pair.first) == 0;
        });
        if (match != synonyms.end()) {
            out += match->second;
            at += match->first.size();
        } else {
            out += line[at++];
        }
    }
    return out;
}

// FNV-1a: the same on every machine and every run, unlike std::hash.
std::uint64_t fingerprint(const std::string &bytes)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return hash;
}

std::u32string wide(const std::string &utf8)
{
    return QString::fromStdString(utf8).toStdU32String();
}

std::string narrow(const std::u32string &text)
{
    return QString::fromStdU32String(text).toStdString();
}

// A line cut after each sentence end, its closing marks and the spaces after them. ASCII
// punctuation ends a sentence only before a space, so "3.14" stays whole.
std::vector<std::u32string> sentences(const std::u32string &line)
{
    std::vector<std::u32string> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        std::size_t end = 0;
        if (among(sentenceEnds, line[i])) {
            end = i + 1;
            while (end < line.size() &&
                   (among(sentenceEnds, line[end]) || among(closingMarks, line[end])))
                ++end;
        } else if (among(U".!?;", line[i]) && i + 1 < line.size() && line[i + 1] == U' ') {
            end = i + 1;
        } else {
            continue;
        }
        while (end < line.size() && isSpace(line[end]))
            ++end;
        parts.push_back(line.substr(start, end - start));
        start = end;
        i = end - 1;
    }
    if (start < line.size())
        parts.push_back(line.substr(start));
    return parts;
}

// Part of a number, a Latin word or a formula: ASCII other than space, and the marks that go
// with numbers.
bool glued(char32_t c)
{
    return (c > U' ' && c < 0x7F) || c == U'‰' || c == U'℃' || c == U'²' || c == U'³';
}

// The words of a sentence with a word in front, a particle at the end and a character before
// every few: every run of 13 holds something new, and so does every run that comes in from the
// sentence before or goes on into the next. At most twice as long.
std::string reword(const std::string &sentence, std::uint64_t hash)
{
    const std::u32string text = wide(swapSynonyms(sentence));
    std::size_t first = 0, last = text.size();
    while (first < last && isSpace(text[first]))
        ++first;
    while (last > first && (isSpace(text[last - 1]) || among(sentenceEnds, text[last - 1]) ||
                            among(closingMarks, text[last - 1])))
        --last;
    const std::size_t words = last - first;
    if (words == 0)
        return sentence;
    const std::size_t step = 4 + (hash >> 8) % 5;
    std::u32string out = text.substr(0, first);
    if (words >= 8)
        out += connectives[(hash >> 16) % std::size(connectives)];
    else if (words >= 3)
        out += fillers[(hash >> 16) % fillers.size()];
    // Counted back from the end, so that the last character is followed by one of ours. A
    // character due inside a number or a Latin word waits until after it, and after the unit
    // that follows a number: a rewording keeps them whole, as a translation does.
    bool due = false;
    for (std::size_t i = 0, inserted = 0; i < words; ++i) {
        out += text[first + i];
        const std::size_t left = words - 1 - i;
        if (left == 0) {
            out += particles[(hash >> 24) % particles.size()];
        } else if (left % step == 0 || due) {
            due = glued(text[first + i]) || glued(text[first + i + 1]);
            if (!due)
                out += fillers[((hash >> 32) + inserted++) % fillers.size()];
        }
    }
    out += text.substr(last);
    return narrow(out);
}

} // namespace

const std::set<std::string> &languages()
{
    static const std::set<std::string> known{"zh",  "en",  "de",  "jp",  "pt",  "it",  "pl",
                                             "bul", "est", "yue", "wyw", "kor", "fra", "spa",
                                             "th",  "ara", "ru",  "el",  "nl",  "dan", "fin",
                                             "cs",  "rom", "slo", "swe", "hu",  "cht", "vie"};
    return known;
}

std::string returnSentence(const std::string &sentence, const std::set<std::string> &passed)
{
    const std::string words = QString::fromStdString(sentence).trimmed().toStdString();
    if (words.empty() || sentence.find(fixedMark) != std::string::npos)
        return sentence;
    std::string key = words + '\x1f';
    for (const std::string &language : passed)
        key += language + ',';
    const std::uint64_t hash = fingerprint(key);
    return hash % 3 == 0 ? sentence : reword(sentence, hash);
}

namespace {

std::string translated(const std::string &line, const std::string &to, Transform transform)
{
    if (transform == Transform::Synonyms) {
        const std::string body = untagged(line);
        return to == "zh" ? swapSynonyms(body) : "[" + to + "] " + body;
    }
    if (to != "zh")
        return "[" + to + "] " + line;
    std::set<std::string> passed;
    std::string out;
    for (const std::u32string &sentence : sentences(wide(untagged(line, passed))))
        out += returnSentence(narrow(sentence), passed);
    return out;
}

bool blank(const std::string &text)
{
    return text.find_first_not_of(" \t\r") == std::string::npos;
}

} // namespace

std::string translateLine(const std::string &line, const std::string &to, Transform transform)
{
    // A blank line stays as it is; a line of nothing but tags (a piece of a line cut after them)
    // is given back as it came, as the service gives back what it cannot translate: never
    // nothing for a line with text.
    if (blank(line))
        return line;
    std::string out = translated(line, to, transform);
    return blank(out) ? line : out;
}

std::string harmLine(const std::string &line)
{
    std::u32string text = wide(line);
    std::u32string out;
    bool numberDone = false;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = text[i];
        if (!numberDone && c >= U'0' && c <= U'9') {
            std::size_t end = i;
            while (end < text.size() && text[end] >= U'0' && text[end] <= U'9')
                ++end;
            std::u32string digits = text.substr(i, end - i);
            std::size_t at = digits.size();
            while (at > 0 && digits[at - 1] == U'9')
                digits[--at] = U'0';
            if (at == 0)
                digits.insert(digits.begin(), U'1');
            else
                ++digits[at - 1];
            out += digits;
            numberDone = true;
            i = end;
        } else if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z')) {
            while (i < text.size() &&
                   ((text[i] >= U'A' && text[i] <= U'Z') || (text[i] >= U'a' && text[i] <= U'z')))
                ++i;
            out += U"某词";
        } else {
            out += c;
            ++i;
        }
    }
    return narrow(out);
}

std::string translateText(const std::string &q, const std::string &to, Transform transform)
{
    std::string out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = q.find('\n', start);
        out += translateLine(q.substr(start, end - start), to, transform);
        if (end == std::string::npos)
            return out;
        out += '\n';
        start = end + 1;
    }
}

} // namespace standin
