// SPDX-License-Identifier: MIT
// One run of the command line once its options are read: the pair and its key, the version gate,
// the run's shared machinery, the inputs, and the exit status.
#pragma once

class QString;

namespace inkturn {

struct CommandOptions;
struct Settings;

// Runs the level over every text the options name and returns the exit status.
int runCommand(const CommandOptions &options, const Settings &settings);

// For a usage problem: the sentence and the pointer to the help, and the status that goes with it.
int usageError(const QString &message);

} // namespace inkturn
