/*
 * Collects the file arguments of the window program in one pass: option values are skipped, an
 * unknown option stops the scan, and every other non-empty argument is made absolute against the
 * current directory.
 */
#include "startfiles.h"

#include <QFileInfo>

namespace velmor::gui {

bool FileArguments(const QStringList &arguments, QStringList &files, QString &unknown)
{
    static const QStringList withValue = {QStringLiteral("--demo-seconds"), QStringLiteral("--demo"),
                                          QStringLiteral("--shots")};
    files.clear();
    bool options = true;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if (options && a == QLatin1String("--")) {
            options = false;
        } else if (options && withValue.contains(a)) {
            // The option's value is skipped with it, so "--shots out" adds no file named "out".
            ++i;
        } else if (options && a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            unknown = a;
            return false;
        } else if (!a.isEmpty()) {
            files << QFileInfo(a).absoluteFilePath();
        }
    }
    return true;
}

} // namespace velmor::gui
