// velmor-cli show FILE [--raw]: prints the text the preview shows for a file (attribute
// prefix stripped, attribute lines hidden, markers cleaned); --raw prints the stored text.
#include "commands.h"
#include "usage.h"

#include "analysis/dailyreportextractor.h"
#include "common/errors.h"
#include "document/printoutsdata.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

namespace velmor::cli {

int runShow(const GlobalOptions &options, const QStringList &args)
{
    QString fileName;
    bool raw = false;
    bool json = options.json;
    bool usage = false;
    // A bad argument only sets usage; the loop still reads the rest, and a repeated --raw or
    // --json is harmless.
    for (const QString &arg : args) {
        if (arg == QLatin1String("--raw"))
            raw = true;
        else if (arg == QLatin1String("--json"))
            json = true;
        else if (arg.startsWith(QLatin1String("--")) || !fileName.isEmpty())
            usage = true;
        else
            fileName = arg;
    }
    if (usage || fileName.isEmpty())
        return UsageError(QString(), QStringLiteral("show"));
    const TPrintoutFilter preview = [](const QString &name) {
        // The preview filter passes both flags as true to FilterECopyFile.
        return TDailyReportExtractor::FilterECopyFile(name, true, true);
    };
    QString text;
    try {
        // --raw passes an empty TPrintoutFilter, so the stored text is read without the preview
        // filter.
        text = PreviewFileText(fileName, QString(), raw ? TPrintoutFilter() : preview);
    } catch (const Exception &e) {
        return ErrorExit(e.message());
    }
    QTextStream out(stdout);
    if (json) {
        QJsonObject o;
        o.insert(QStringLiteral("File"), QDir::toNativeSeparators(fileName));
        o.insert(QStringLiteral("Text"), text);
        // JSON mode prints one compact line holding the file name with native separators and the
        // text.
        out << QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) << "\n";
    } else {
        out << text;
        // A newline is added only when the text lacks a final one, so an empty file prints
        // nothing.
        if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
            out << "\n";
    }
    return ExitOk;
}

} // namespace velmor::cli
