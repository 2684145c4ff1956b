/*
 * Loads the configuration for one command: first from the file named by the global options, if
 * any. After that, the archive folder option, if given, replaces SaveDirectory. A file that cannot
 * be read is reported on standard error with a native-separator path, and false is returned.
 */
#include "commands.h"

#include "config/config.h"

#include <QDir>

namespace velmor::cli {

QString ConfigFileError(const QString &fileName, const QString &why)
{
    return QStringLiteral("Nie można odczytać pliku konfiguracji %1: %2.").arg(QDir::toNativeSeparators(fileName), why);
}

bool LoadConfiguration(const GlobalOptions &options, TConfig &config)
{
    QString why;
    if (!options.configFile.isEmpty() && !config.LoadFromFile(options.configFile, &why)) {
        QTextStream(stderr) << ConfigFileError(options.configFile, why) << "\n";
        return false;
    }
    if (!options.archiveDir.isEmpty())
        config.SaveDirectory = options.archiveDir;
    return true;
}

} // namespace velmor::cli
