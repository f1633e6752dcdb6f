// SPDX-License-Identifier: MIT
// The run's inputs, one by one: each is read, checked against where its result goes, handed to
// its texts' jobs, and its result written beside it, in the output folder or on standard output.
#pragma once

#include "cli/inputreader.h"
#include "cli/textruns.h"

#include <QSet>
#include <QString>

namespace inkturn {

struct RunShared;

// Where an input's result goes: thesis.txt -> thesis.reworded.txt, notes -> notes.reworded; in
// outputDir when one is given.
[[nodiscard]] QString rewordedName(const QString &path, const QString &outputDir);

class InputRuns {
public:
    InputRuns(RunShared &run, TextJobs &jobs);

    void standardInput();
    void file(const QString &path);

private:
    bool save(int group, const QString &path, const QString &target,
              const std::optional<QByteArray> &result, mode_t permissions);
    void recordsToStandardOutput(const QByteArray &bytes);
    void fileOfRecords(const InputText &input, const QString &target);

    RunShared &run_;
    InputReader reader_;
    TextRuns texts_;
    QSet<QString> claimed_; // results this run will write
};

} // namespace inkturn
