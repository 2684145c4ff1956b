/*
 * Stores the search's rows unfiltered and applies the cancelled filter on each call to Rows or
 * Count, so changing the filter needs no new search. SortBy reorders the stored list itself
 * through a table of named comparators, and that table's names are also what SortFields reports.
 */
#include "searchresults.h"

#include "analysis/receipt.h"

#include <algorithm>
#include <functional>

namespace velmor {

namespace {

using TRowCompare = std::function<int(const TSearchResultRow &, const TSearchResultRow &)>;

template <typename T>
int Compare3(const T &a, const T &b)
{
    // Uses only operator<, giving -1, 0 or 1, so any type with a less-than fits.
    return a < b ? -1 : (b < a ? 1 : 0);
}

int CompareText(const QString &a, const QString &b)
{
    // "paragon" and "Paragon" compare equal here, so under the stable sort they keep their order.
    return QString::compare(a, b, Qt::CaseInsensitive);
}

// Field name and how two rows compare by it, in the table's field order.
const QList<std::pair<QString, TRowCompare>> &RowComparers()
{
    // Built once on first call; its entry order is the order SortFields returns.
    static const QList<std::pair<QString, TRowCompare>> comparers = {
        {QStringLiteral("Date"), [](const auto &a, const auto &b) { return Compare3(a.Date, b.Date); }},
        {QStringLiteral("PrintoutNo"), [](const auto &a, const auto &b) { return Compare3(a.PrintoutNo, b.PrintoutNo); }},
        {QStringLiteral("Type"), [](const auto &a, const auto &b) { return CompareText(a.Type, b.Type); }},
        {QStringLiteral("File"), [](const auto &a, const auto &b) { return CompareText(a.File, b.File); }},
        {QStringLiteral("StartLine"), [](const auto &a, const auto &b) { return Compare3(a.StartLine, b.StartLine); }},
        {QStringLiteral("EndLine"), [](const auto &a, const auto &b) { return Compare3(a.EndLine, b.EndLine); }},
        {QStringLiteral("RCPNo"), [](const auto &a, const auto &b) { return Compare3(a.RCPNo, b.RCPNo); }},
        {QStringLiteral("Line"), [](const auto &a, const auto &b) { return Compare3(a.Line, b.Line); }},
        {QStringLiteral("DocumentType"),
         [](const auto &a, const auto &b) { return Compare3(a.DocumentType, b.DocumentType); }},
    };
    return comparers;
}

} // namespace

QString DocumentTypeText(int documentType)
{
    switch (documentType) {
    case DOC_TYPE_RECEIPT:
        return QStringLiteral("Paragon");
    case DOC_TYPE_PHARMACY_RECEIPT:
        return QStringLiteral("Paragon apteczny");
    case DOC_TYPE_TICKET_RECEIPT:
        return QStringLiteral("Paragon biletowy");
    case DOC_TYPE_PHARMACY_INVOICE:
        return QStringLiteral("Faktura apteczna");
    // Any value not listed, including DOC_TYPE_INVOICE and combined bits, shows as an invoice.
    default:
        return QStringLiteral("Faktura");
    }
}

bool PassesCancelledFilter(const TSearchResultRow &row, TCancelledFilter filter)
{
    switch (filter) {
    case TCancelledFilter::HideCancelled:
        // Cancelled documents are recognised only by a zero number; a negative number passes
        // neither filter, only ShowAll.
        return row.RCPNo > 0;
    case TCancelledFilter::OnlyCancelled:
        return row.RCPNo == 0;
    case TCancelledFilter::ShowAll:
        break;
    }
    return true;
}

void TSearchResults::Clear()
{
    m_rows.clear();
}

void TSearchResults::Append(const TSearchResultRow &row)
{
    m_rows.append(row);
}

QList<TSearchResultRow> TSearchResults::Rows() const
{
    QList<TSearchResultRow> rows;
    // Returns a filtered copy, so its indexes differ from AllRows' once the filter hides rows.
    std::copy_if(m_rows.cbegin(), m_rows.cend(), std::back_inserter(rows),
                 [this](const TSearchResultRow &row) { return PassesCancelledFilter(row, m_filter); });
    return rows;
}

int TSearchResults::Count() const
{
    // Counts with the same test as Rows without building the copy; IsEmpty rests on this count.
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(),
                             [this](const TSearchResultRow &row) { return PassesCancelledFilter(row, m_filter); }));
}

bool TSearchResults::SortBy(const QString &field, bool descending)
{
    const auto &comparers = RowComparers();
    // The field name matches without regard to case, so "rcpno" selects RCPNo.
    const auto it = std::find_if(comparers.cbegin(), comparers.cend(),
                                 [&](const auto &c) { return c.first.compare(field, Qt::CaseInsensitive) == 0; });
    if (it == comparers.cend())
        return false;
    const TRowCompare &compare = it->second;
    // Descending flips the comparison rather than reversing the result, so under stable_sort equal
    // rows keep their order in both directions.
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const TSearchResultRow &a, const TSearchResultRow &b) {
        const int c = compare(a, b);
        return descending ? c > 0 : c < 0;
    });
    return true;
}

QStringList TSearchResults::SortFields()
{
    QStringList fields;
    for (const auto &c : RowComparers())
        fields << c.first;
    return fields;
}

} // namespace velmor
