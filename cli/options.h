// SPDX-License-Identifier: MIT
// What an invocation asks for, read from its arguments and the settings alone: nothing here looks
// at a terminal, reads a file or the environment, so every choice and refusal can be checked
// without running the program.
#pragma once

#include "base/textcodec.h"
#include "cli/onlylines.h"
#include "docx/docx.h"
#include "engine/roundsplan.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>
#include <vector>

namespace inkturn {

struct Settings;

// --sources, --only-matching and --report, and the title the report gives the text.
struct SourcesChoice {
    QStringList paths; // empty: no sources
    bool onlyMatching = false;
    QString reportPath; // empty: no report
    QString title;      // the first input's name, or 标准输入
};

struct CommandOptions {
    bool help = false; // the rest is not read when either is asked for
    bool version = false;
    int level = 1;
    QStringList files; // none: standard input
    bool jsonLines = false;
    std::optional<QString> outputDir; // nothing: each result beside its input
    // -o naming the one input's result by a document's or text's extension: the file itself.
    std::optional<QString> outputFile;
    bool force = false;
    EncodingChoice encoding = EncodingChoice::Detect;
    std::optional<RoundsPlan> rounds;
    bool noCache = false;
    bool dryRun = false;  // estimate what each text would cost, send nothing
    bool verbose = false; // never with quiet
    bool quiet = false;
    std::optional<QString> secretFile;
    std::optional<QString> keepTermsFile; // the user's terms, one a line

    // --only-lines: these lines' sentences only, and the ranges as typed.
    std::optional<std::vector<LineRange>> onlyLines;
    QString onlyLinesText;
    SourcesChoice sources;
    DocxOptions docx;
    bool trackChanges = false; // each reworded stretch a tracked change in Word documents
    QString userAppid;         // empty: the shared pair, unless a key says otherwise
};

// The options, or the usage problem's sentence (without the pointer to --help). arguments start
// with the program's name, as QCoreApplication::arguments() does.
[[nodiscard]] std::variant<CommandOptions, QString> parseOptions(const QStringList &arguments,
                                                                 const Settings &settings);

} // namespace inkturn
