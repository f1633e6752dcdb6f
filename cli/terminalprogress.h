// SPDX-License-Identifier: MIT
// The command line's progress on a terminal: one line redrawn in place for the whole run, and one
// summary line for each text that ends. The texts of the hops are not shown here.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace inkturn {

struct SentencesResult;

// Where the run stands; a count of 0 or an empty optional is left out of the line.
struct RunProgress {
    int textsDone = 0, texts = 0;
    int level = 0;         // 1 to 3
    int hop = 0, hops = 0; // the hop in flight, k of N
    int requestsDone = 0, requests = 0;
    std::optional<qint64> msLeft;
    bool waiting = false; // the hop in flight waits out a pause, as the window says
    int cachedLines = 0;  // lines taken from the line cache so far
    // Before the texts: the source being read, and its page k of N when it has pages; the line
    // then tells only that.
    QString source;
    int page = 0, pages = 0;
};

// How one text ended; the parts a run does not have (no rounds, no cache) stay empty.
struct TextSummary {
    std::optional<double> sharePercent;       // same as the original, in long runs
    std::optional<double> afterRoundsPercent; // the same after the rounds; shown with the share
    std::optional<int> requests;
    std::optional<qint64> billedChars;
    std::optional<int> cachedLines;
    // The share aimed at: with it the line says whether it is met, and when not, what next.
    std::optional<double> targetPercent;
    std::optional<qint64> roundChars;  // what another round would send
    bool roundsChangedNothing = false; // the rounds found no sentence to improve
    int keptSentences = 0; // sentences kept as they were for a guarded span that changed
};

// "已完成 1/3　高级去重　第 4/9 步　请求 12/40　剩余约 1分20秒";
// "正在读取对照文献 论文.pdf　第 120/3000 页"
[[nodiscard]] QString progressLine(const RunProgress &now);
// "完成：相同比例 54.2%（目标 5.0%，轮后 12.0%，未达到），请求 9 次，计费 1234 字符，缓存 3 行；
// 下一步：…"
[[nodiscard]] QString summaryLine(const TextSummary &summary);
// A pass over chosen sentences: "完成：请求 3 次，计费 57 字符，只改写了<which>的2句".
[[nodiscard]] QString sentencesSummary(const SentencesResult &sent, const QString &which);
// "45秒", "3分05秒", "1小时02分", rounded up to the second.
[[nodiscard]] QString timeLeftText(qint64 ms);
// Terminal cells the text takes, Chinese characters and full-width forms two each.
[[nodiscard]] int cellsOf(const QString &text);
// Cut to fit `columns` terminal cells, Chinese characters taking two; columns <= 0: no limit.
[[nodiscard]] QString fitToColumns(const QString &line, int columns);

// Whether standard error is a terminal, and how wide; 0 when unknown.
[[nodiscard]] bool standardErrorIsTerminal();
[[nodiscard]] int terminalColumns();
// Writes UTF-8 text to standard error as the terminal shows it (a Windows console in its own
// characters), flushed.
void writeStandardError(const QByteArray &utf8);
// Whether the terminal on standard error draws escape sequences rather than showing them.
[[nodiscard]] bool standardErrorDrawsEscapes();

// Draws the progress line at most once an interval (a terminal redrawn at every request costs
// more than the run); the latest state missed in an interval is drawn when it ends. A line is
// redrawn by a carriage return and cleared to its end (by an escape sequence, or by spaces over
// what was drawn where the terminal shows escapes as they are), and one column is left free so
// that it never wraps.
class TerminalProgress : public QObject {
    Q_OBJECT
public:
    using Write = std::function<void(const QByteArray &bytes)>;
    explicit TerminalProgress(Write write, int columns = 0, int intervalMs = 100,
                              QObject *parent = nullptr);

    // Clears with spaces instead of the escape sequence, which an old console prints as it is.
    void setEscapes(bool drawn) { escapes_ = drawn; }
    void update(const RunProgress &now);
    // A line of its own above the progress line: a text's summary, a failure.
    void print(const QString &line);
    // Clears the progress line for good, before the program's last words.
    void finish();

private:
    void draw();
    // Takes the drawn line off, leaving the cursor at the line's start.
    QByteArray erased() const;

    Write write_;
    const int columns_;
    const int intervalMs_;
    QElapsedTimer sinceDraw_;
    QTimer pending_; // draws the state an interval held back
    QString line_;   // the line in force, drawn or not
    bool shown_ = false;
    int shownCells_ = 0; // the terminal cells the drawn line took
    bool escapes_ = true;
    bool finished_ = false;
};

} // namespace inkturn
