#pragma once
// The usage texts of velmor-cli, one place for the dispatch and the commands.

#include "commands.h"

namespace velmor::cli {

// "--help" or "-h".
bool IsHelpOption(const QString &arg);

// The synopsis with the global options, one line per command and the line of the search
// criteria. The shell completion is generated from these texts.
QString ProgramUsage();
// "Użycie: velmor-cli " and the command's line, with the criteria line when it takes them;
// empty for an unknown command.
QString CommandUsage(const QString &command);

// The message and the usage (of the command, or of the program when command is empty) on
// standard error; returns ExitUsage.
int UsageError(const QString &message, const QString &command = QString());

// The message on standard error; returns ExitError.
int ErrorExit(const QString &message);

} // namespace velmor::cli
