/*
 * Formats one printout-table row for output, either as aligned text columns or as a single compact
 * JSON line, so that every command listing rows prints them alike.
 */
#include "rows.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

namespace velmor::cli {

QString RowLine(const TPrintoutRow &row, bool json)
{
    if (json) {
        QJsonObject o;
        // A row with no printout number shows 0, both here and in the text form below.
        o.insert(QStringLiteral("PrintoutNo"), row.PrintoutNo.value_or(0));
        o.insert(QStringLiteral("Date"),
                 row.Date.isNull() ? QString() : row.Date.toQDateTime().toString(Qt::ISODate));
        o.insert(QStringLiteral("File"), QDir::toNativeSeparators(row.File));
        return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    }
    // Ten spaces match the width of "dd-MM-yyyy", so the file column stays aligned when the date
    // is unknown; the number is right-aligned in four places.
    const QString date = row.Date.isNull() ? QStringLiteral("          ")
                                           : row.Date.date().toString(QStringLiteral("dd-MM-yyyy"));
    return QStringLiteral("%1  %2  %3")
        .arg(row.PrintoutNo.value_or(0), 4)
        .arg(date, QDir::toNativeSeparators(row.File));
}

} // namespace velmor::cli
