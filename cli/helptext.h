// SPDX-License-Identifier: MIT
// The command line's own help, in Chinese throughout (QCommandLineParser's has English headings
// and Qt's own options). The options are a table that the completion file and the manual follow.
#pragma once

#include <QString>

#include <vector>

namespace inkturn {

struct HelpOption {
    const char *names; // "-o, --output-dir"
    const char *value; // what follows it, "" for none
    const char *text;  // lines of the description, split at '\n'
};

// Every option of the command line, in the order the help lists them.
[[nodiscard]] const std::vector<HelpOption> &helpOptions();

// The whole text of `inkturn --help`, ending with a line end, naming the program as it was called.
[[nodiscard]] QString helpText(const QString &program = QStringLiteral("inkturn"));
// The name the program was called by, from its first argument: "inkturn-cli" for
// "C:\InkTurn\inkturn-cli.exe"; "inkturn" when it has none.
[[nodiscard]] QString calledAs(const QString &argument);

} // namespace inkturn
