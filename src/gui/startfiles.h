#pragma once
// The files named on the window program's command line ("velmor FILE..."), as the desktop
// passes them when files are opened with the program.

#include <QString>
#include <QStringList>

namespace velmor::gui {

// Every argument after the program name that is not one of its options or an option's
// value, made absolute; "--" ends the options. Qt's own options are taken out by the
// application object before this runs. False, with the option in `unknown`, for an option
// the program does not know.
bool FileArguments(const QStringList &arguments, QStringList &files, QString &unknown);

} // namespace velmor::gui
