// SPDX-License-Identifier: MIT
// One input's texts run as jobs: a plain text, a Word document's paragraphs or a JSON Lines file's
// records; or, with --dry-run, what they would cost.
#pragma once

#include "base/textcodec.h"
#include "cli/onlylines.h"
#include "cli/recordflow.h"
#include "cli/textjobs.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace inkturn {

struct InputText;
struct RunShared;

class TextRuns {
public:
    // The result's bytes, and the line that tells how the text ended; nothing: it failed.
    struct Outcome {
        QByteArray bytes;
        QString summary;
    };
    using Finished = std::function<void(std::optional<Outcome>)>;

    TextRuns(RunShared &run, TextJobs &jobs) : run_(run), jobs_(jobs) {}

    // One plain text: the result keeps the text's final line end and is written in `output`, or
    // in the encoding it was read in when none is given.
    void plain(int group, const QString &name, const QByteArray &bytes,
               std::optional<TextEncoding> output, const Finished &whenDone);
    // A Word document: its paragraphs' stretches of text run as one text, a line each, and go
    // back where they were taken from.
    void document(int group, const QString &name, const QByteArray &bytes,
                  const Finished &whenDone);
    // JSON Lines: one output line per input line, the result or the reason it failed. Each
    // record's text runs as a text of its own; a window of records is in flight at a time and
    // the output lines go to sink in input order as they are done.
    void records(const QByteArray &bytes, RecordFlow::Sink sink,
                 std::function<void(bool written)> whenDone);
    // --dry-run: what the texts of one input would send, and nothing sent or written.
    void estimate(int group, const InputText &input);

private:
    bool eachText(int group, const InputText &input,
                  const std::function<void(const QString &)> &add);
    bool chooseLines(int group, const QString &name, const TextLines &lines, bool paragraphs,
                     std::optional<ChosenLines> &some);

    RunShared &run_;
    TextJobs &jobs_;
    std::vector<std::unique_ptr<RecordFlow>> flows_;
};

} // namespace inkturn
