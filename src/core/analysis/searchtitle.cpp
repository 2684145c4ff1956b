/*
 * Builds the multi-line title of a search report from the search criteria, and maps document-type
 * codes to the names the type list shows. Both rest on one table, whose row order is the list
 * order. SearchReportTitle looks up the criteria's type through DocumentTypeName.
 */
#include "searchtitle.h"

#include "analysis/export.h"

#include <QStringList>

namespace velmor {

namespace {

struct TDocumentTypeName
{
    int type;
    const char *name;
};

// Order matters here. ListedDocumentTypes returns the codes in this order, and DocumentTypeName
// returns the name of the first row whose code matches.
const TDocumentTypeName kDocumentTypeNames[] = {
    {DOC_TYPE_RECEIPT, "Paragon"},
    {DOC_TYPE_INVOICE, "Faktura"},
    {DOC_TYPE_PHARMACY_RECEIPT, "Paragon apteczny"},
    {DOC_TYPE_PHARMACY_INVOICE, "Faktura apteczna"},
    {DOC_TYPE_TICKET_RECEIPT, "Paragon biletowy"},
    {DOC_TYPE_ALL_RECEIPTS_, "Wszystkie paragony"},
    {DOC_TYPE_ALL_INVOICES, "Wszystkie faktury"},
    {DOC_TYPE_ANY, "Wszystkie"},
};

} // namespace

QList<int> ListedDocumentTypes()
{
    QList<int> types;
    for (const TDocumentTypeName &t : kDocumentTypeNames)
        types << t.type;
    return types;
}

QString DocumentTypeName(int documentType)
{
    for (const TDocumentTypeName &t : kDocumentTypeNames)
        if (t.type == documentType)
            return QString::fromUtf8(t.name);
    return QString();
}

QString SearchReportTitle(const QString &fiscalNo, const TSearchCriteria &c, const TFormatSettings &fs)
{
    QStringList lines{QStringLiteral("Wyniki wyszukiwania (%1)").arg(fiscalNo)};
    // A text criterion left empty adds no line. The order of the add calls below is the order of
    // the lines.
    const auto add = [&lines](const QString &label, const QString &value) {
        if (!value.isEmpty())
            lines << label + value;
    };
    add(QStringLiteral("Nr wydruku od: "), c.PrintoutNoFrom);
    add(QStringLiteral("Nr wydruku do: "), c.PrintoutNoTo);
    add(QStringLiteral("Zawiera tekst: "), c.Text);
    add(QStringLiteral("Nr dokumentu od: "), c.DocNoFrom);
    add(QStringLiteral("Nr dokumentu do: "), c.DocNoTo);
    // This line is added even for a type the table lacks, and then carries the label with an empty
    // name.
    lines << QStringLiteral("Typ dokumentu: ") + DocumentTypeName(c.DocumentType);
    add(QStringLiteral("Zawiera towar w stawce: "), c.PTU);
    if (c.DateFrom)
        lines << QStringLiteral("Data wydruku od: ") + DateTimeText(BoundDateTime(c.DateFrom, c.TimeFrom), fs);
    if (c.DateTo)
        lines << QStringLiteral("Data wydruku do: ") + DateTimeText(BoundDateTime(c.DateTo, c.TimeTo), fs);
    for (const TItem &item : c.Items) {
        // For example, an item named " mleko " with tax symbol "a" gives the line: Zawiera towar
        // "MLEKO" w stawce A.
        QString line = QStringLiteral("Zawiera towar \"%1\"").arg(item.Name.trimmed().toUpper());
        if (!item.PTU.trimmed().isEmpty())
            line += QStringLiteral(" w stawce ") + item.PTU.trimmed().toUpper();
        lines << line;
    }
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace velmor
