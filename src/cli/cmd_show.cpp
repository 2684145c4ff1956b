// velmor-cli show FILE: prints the text the preview shows for a file.
#include "commands.h"

#include "document/printoutsdata.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace velmor::cli {

int runShow(const GlobalOptions &options, const QStringList &args)
{
    if (args.size() != 1 || args.first().startsWith(QLatin1String("--"))) {
        QTextStream(stderr) << "Użycie: velmor-cli show PLIK\n";
        return ExitUsage;
    }
    const QString fileName = args.first();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        QTextStream(stderr) << QStringLiteral("Nie można otworzyć pliku %1.").arg(QDir::toNativeSeparators(fileName))
                            << "\n";
        return ExitError;
    }
    file.close();

    const QString text = PreviewFileText(fileName, QString(), TPrintoutFilter());
    QTextStream out(stdout);
    if (options.json) {
        QJsonObject o;
        o.insert(QStringLiteral("File"), QDir::toNativeSeparators(fileName));
        o.insert(QStringLiteral("Text"), text);
        out << QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) << "\n";
    } else {
        out << text;
        if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
            out << "\n";
    }
    return ExitOk;
}

} // namespace velmor::cli
