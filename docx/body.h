// SPDX-License-Identifier: MIT
// The main document part read as stretches of paragraph text to reword, and written back with
// the reworded text spliced in: everything outside those stretches stays as it was, character for
// character.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <variant>

namespace inkturn {

struct BodyOptions {
    bool keepReferenceList = true;     // the paragraphs under "参考文献" stay as they are
    QHash<QString, int> headingStyles; // style ID to outline level (docx/styles.h)
};

// A run the splice writes: a stretch of reworded text, or text that keeps its place inside a
// reworded stretch (a citation mark), in the formatting of the run it starts in.
struct RebuiltRun {
    int line = -1;       // the line whose reworded text it carries, or -1: `text` as it was
    QString text;        // with line -1
    QString lead, trail; // the whitespace around the line in the paragraph, kept
    QString runOpen;     // that run's start tag and properties, as they were
    QString textOpen;    // its first w:t start tag, as it was
    QString prefix;      // the prefix of w:r with its colon ("w:")
    QString textPrefix;  // that of the w:t
    QString moved;       // bookmarks and comment ranges that were inside the stretch, as they were
};

// A run of text of a stretch as it was, kept whole in a revision's deleted text.
struct OldRun {
    int from = 0, to = 0; // the w:r element in the part's text
    // The qualified names of its w:t start and end tags, as start and length, which become
    // w:delText.
    QVector<QPair<int, int>> textNames;
};

// A range of the part, in UTF-16 positions of its text, that the splice writes anew.
struct Splice {
    int from = 0;
    int to = 0;
    QVector<RebuiltRun> runs;
    QVector<OldRun> oldRuns; // its runs of text, without the markers and proofing marks
};

// Who changed the text and when, for a part that holds each changed stretch as a revision: the
// old runs deleted, the new ones inserted.
struct RevisionMark {
    QString author = QStringLiteral("墨转");
    QDateTime time; // written in UTC, to the second
};

// The main part written anew, in UTF-8, with what the check that reads it back needs.
struct RebuiltPart {
    QByteArray bytes;  // the part as it is written
    QByteArray marked; // the same with each spliced stretch between the processing instructions
                       // <?inkturn-from?> and <?inkturn-to?>
    QVector<QStringList> texts; // each stretch's runs' text as written, unescaped
    QVector<QStringList> kept;  // of those, the texts taken as they were (marks, tabs)
    bool revisions = false;     // each stretch is a deletion of the old runs and insertions
};

struct Body {
    QString xml;            // the main part as it was read
    qint64 sourceBytes = 0; // its size in UTF-8
    qint64 largestId = -1;  // the largest w:id the part uses
    QStringList lines;
    QVector<Splice> splices; // in order, not overlapping

    // The part with line i of the body replaced by reworded[i]; as many lines as `lines`. A
    // stretch whose lines all come back as they were keeps its bytes: its runs stay as they were.
    [[nodiscard]] QString rebuilt(const QStringList &reworded) const;
    // The same in UTF-8, with its marked copy for the check; with a mark, each changed stretch
    // is written as a revision by it, with w:ids above any the part uses.
    [[nodiscard]] RebuiltPart rebuiltPart(const QStringList &reworded,
                                          const RevisionMark *revision = nullptr) const;
    // The part as it was read, in UTF-8, with the stretches that reworded changes marked as in
    // RebuiltPart::marked.
    [[nodiscard]] QByteArray marked(const QStringList &reworded) const;
    // Whether every line of the splice comes back as it was.
    [[nodiscard]] bool unchanged(const Splice &splice, const QStringList &reworded) const;
};

// Text as one line: control characters (line ends, tabs) become spaces.
[[nodiscard]] QString asLine(QString text);
// Text without the white space at its edges that XML lets a reader drop, as Word does where a
// text's xml:space is not "preserve".
[[nodiscard]] QString xmlTrimmed(const QString &text);

// The body's paragraphs outside the reference list, cut at the runs that must keep their place;
// a Chinese sentence for malformed XML or tracked changes.
[[nodiscard]] std::variant<Body, QString> readBody(const QString &xml, const BodyOptions &options);

} // namespace inkturn
