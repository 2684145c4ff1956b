/*
 * Turns a report job into the bytes of a prepared report file and back. PreparedReportBytes writes
 * the header lines and then the report lines, each encoded to Windows-1250 and ended by CR LF.
 * ParsePreparedReport decodes the bytes, splits them on CR LF, reads header keys up to the line
 * count and takes exactly that many lines after it. The title is escaped and line ends inside
 * report lines become spaces, so each record stays one physical line and the count stays true.
 */
#include "preparedreport.h"

#include "archive/archivelayout.h"
#include "common/codepage.h"
#include "common/errors.h"
#include "common/filereading.h"

#include <QFile>

namespace velmor::print {

namespace {

const QLatin1String kMagic("VELMOR-RAPORT 1");
// Bounds a damaged count so that it never reserves memory the file does not hold.
constexpr qsizetype kMaxLines = 10'000'000;

struct TLayoutName
{
    TPageLayoutKind kind;
    QLatin1String name;
};
// The table is used both ways: a layout not in it is written with an empty name, and on reading a
// name not in it leaves the job's default layout.
const TLayoutName kLayoutNames[] = {
    {TPageLayoutKind::plPreviewNarrow, QLatin1String("narrow")},
    {TPageLayoutKind::plPreviewWide, QLatin1String("wide")},
    {TPageLayoutKind::plDirect, QLatin1String("direct")},
};

QString escapeTitle(const QString &title)
{
    QString t = title;
    // Backslashes are doubled before line breaks become backslash-n, or the backslash of each
    // break would be doubled too. CR LF is replaced before a lone CR or LF, so one break gives one
    // escape.
    t.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    t.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
    t.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    t.replace(QLatin1Char('\r'), QLatin1String("\\n"));
    return t;
}

QString unescapeTitle(const QString &text)
{
    QString t;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\') && i + 1 < text.size()) {
            // Backslash-n becomes CR LF, and a backslash before any other character yields that
            // character; a lone backslash at the end is kept. A title with a bare LF therefore
            // comes back with CR LF.
            t += text[++i] == QLatin1Char('n') ? QStringLiteral("\r\n") : QString(text[i]);
        } else {
            t += text[i];
        }
    }
    return t;
}

[[noreturn]] void badFormat()
{
    throw Exception(QStringLiteral("Błędny format pliku"));
}

} // namespace

QByteArray PreparedReportBytes(const TReportJob &job)
{
    QString layout;
    for (const TLayoutName &n : kLayoutNames)
        if (n.kind == job.Layout)
            layout = n.name;
    QStringList out;
    out << kMagic << QStringLiteral("Uklad: ") + layout
        << QStringLiteral("Data: ") + job.Date.toString(Qt::ISODate)
        << QStringLiteral("Tytul: ") + escapeTitle(job.Title)
        << QStringLiteral("Linie: %1").arg(job.Lines.size());
    for (QString line : job.Lines) {
        // A line never holds a line end; keep the count exact if one slipped in.
        line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        out << line;
    }
    QByteArray bytes;
    for (const QString &line : out) {
        appendCp1250(bytes, line);
        bytes += "\r\n";
    }
    return bytes;
}

TReportJob ParsePreparedReport(const QByteArray &bytes)
{
    QStringList lines = fromCp1250(bytes).split(QStringLiteral("\r\n"));
    if (lines.isEmpty() || lines.first() != kMagic)
        badFormat();
    TReportJob job;
    qsizetype at = 1;
    qsizetype count = -1;
    // The header ends at the Linie line: once count is set the loop stops, with at on the first
    // report line. Keys before it may come in any order, and unknown ones are skipped.
    for (; at < lines.size() && count < 0; ++at) {
        const QString &line = lines[at];
        const qsizetype colon = line.indexOf(QLatin1String(": "));
        // An empty line has no separator either, so it is rejected here.
        if (colon < 0)
            badFormat();
        const QString key = line.left(colon);
        const QString value = line.mid(colon + 2);
        if (key == QLatin1String("Uklad")) {
            for (const TLayoutName &n : kLayoutNames)
                if (value == n.name)
                    job.Layout = n.kind;
        } else if (key == QLatin1String("Data")) {
            // A date that does not parse leaves a null date rather than raising an error.
            job.Date = QDate::fromString(value, Qt::ISODate);
        } else if (key == QLatin1String("Tytul")) {
            job.Title = unescapeTitle(value);
        } else if (key == QLatin1String("Linie")) {
            bool ok = false;
            count = value.toLongLong(&ok);
            if (!ok || count < 0 || count > kMaxLines)
                badFormat();
        }
    }
    // The file ends with CR LF, which leaves one empty piece after the last line.
    if (count < 0 || lines.size() - at < count)
        badFormat();
    // Example: five header lines, two report lines and the empty piece give eight pieces. With at
    // at 5, eight minus 5 is 3, which is not below count 2, so mid takes pieces 5 and 6 and leaves
    // the empty last piece out.
    job.Lines = lines.mid(at, count);
    return job;
}

void SavePreparedReport(const QString &fileName, const TReportJob &job)
{
    WriteArchiveFile(fileName, PreparedReportBytes(job));
}

TReportJob LoadPreparedReport(const QString &fileName)
{
    return ParsePreparedReport(ReadWholeFile(fileName, MaxDocumentFileSize));
}

} // namespace velmor::print
