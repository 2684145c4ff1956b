#include "commands.h"

#include "config/config.h"

namespace velmor::cli {

bool LoadConfiguration(const GlobalOptions &options, TConfig &config)
{
    if (!options.configFile.isEmpty() && !config.LoadFromFile(options.configFile)) {
        QTextStream(stderr) << QStringLiteral("Nie można odczytać pliku konfiguracji %1.").arg(options.configFile)
                            << "\n";
        return false;
    }
    if (!options.archiveDir.isEmpty())
        config.SaveDirectory = options.archiveDir;
    return true;
}

} // namespace velmor::cli
