// SPDX-License-Identifier: MIT
// The sources a text is measured against, each with its index, and the measure a duplicate
// checker makes: a character of the text matches when it lies in a run of at least runChars
// counted characters (a Latin word counts as one) found in one source. A run of the text stays
// within one of its lines (a document's paragraph); a source's runs go on over its line ends.
#pragma once

#include "sources/sourcefile.h"
#include "sources/sourceindex.h"

#include <QPair>
#include <QString>
#include <QVector>

#include <utility>
#include <vector>

namespace inkturn {

struct SourceInfo {
    QString path;
    QString name; // the file's name, for lists and reports
    bool paged = false;
    int chars = 0; // counted characters
    bool fromCache = false;
};

// A stretch of the text whose characters all match, with where its first run was found.
struct SourcePassage {
    int start = 0, length = 0; // UTF-16, in the text
    int chars = 0;             // counted characters
    int source = 0;            // index into the set
    int page = 0;              // from 1; 0 for a source without pages
};

struct SourceMeasure {
    int textChars = 0;
    int matchedChars = 0;
    QVector<SourcePassage> passages;
    // Each window of runChars counted characters found in a source, in order, as a UTF-16 start
    // and length: the runs that choose the sentences to reword (sentencesWithRuns).
    QVector<QPair<int, int>> runs;
    std::vector<int> bySource; // matched characters credited to each source

    double percent() const { return textChars > 0 ? 100.0 * matchedChars / textChars : 0.0; }
    int sourcesMatched() const;
};

class SourceSet {
public:
    // cacheFolder: where indexes are kept by the source's content hash; empty: none kept. Each
    // source is read up to the limits.
    explicit SourceSet(int runChars, QString cacheFolder = {}, SourceLimits limits = {});
    // Where the sources added from now on keep their indexes.
    void setCacheFolder(QString folder) { cacheFolder_ = std::move(folder); }

    struct Added {
        bool ok = false;
        QString message;      // why not; or a note (no text found)
        QString cut;          // read only up to a limit: what was read, in a sentence
        bool stopped = false; // the watch's flag, set before or during the reading: nothing added
    };
    // Reads, indexes and adds one source file, a regular file only; one already added (same
    // content) is not added twice. A source without any counted character is refused with a
    // sentence saying so. A source cut at a limit is added, and its index not kept: the next
    // reading says the same.
    Added add(const QString &path, const ReadWatch &watch = {});
    void remove(int index);
    void clear();

    int size() const { return int(infos_.size()); }
    const SourceInfo &info(int index) const { return infos_[std::size_t(index)]; }
    int runChars() const { return runChars_; }

    // Not thread-safe: the first measure after a change builds the filter below.
    [[nodiscard]] SourceMeasure measure(const QString &text) const;

private:
    // Built at the first measure after sources changed: once for sources added together.
    void buildFilter() const;
    bool mayHold(quint32 upper) const;

    int runChars_;
    QString cacheFolder_;
    SourceLimits limits_;
    std::vector<SourceInfo> infos_;
    std::vector<SourceIndex> indexes_;
    std::vector<QByteArray> hashes_;
    // Two bits per key's upper half, in one word, over all sources: most windows of a text are
    // found in none, and this tells so without a look into every source's table.
    mutable std::vector<quint64> filter_;
    mutable int filterWordBits_ = 10; // the filter holds 2^filterWordBits_ words of 64 bits
    mutable bool filterBuilt_ = false;
};

// "与对照文献相同：12.3%（来自3篇）"
QString sourceShareText(const SourceMeasure &measure);

} // namespace inkturn
