#pragma once
// The result table of a receipt and invoice search: one row per hit, the filters on
// cancelled documents and the sort by column. The window's grid shows it; the command line
// prints it.

#include "common/datetime.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velmor {

struct TSearchResultRow
{
    int PrintoutNo = 0;
    int RCPNo = 0;        // the document number; 0 for a document without one (cancelled)
    int DocumentType = 0; // one DOC_TYPE_* bit
    QString Type;         // "Paragon", "Faktura", ...
    TDateTime Date;
    QString File;
    int StartLine = -1; // line indexes in the filtered file
    int EndLine = -1;
    int Line = -1; // the hit

    bool operator==(const TSearchResultRow &) const = default;
};

// The type column's text for a document type.
QString DocumentTypeText(int documentType);

// "Ukryj paragony anulowane" / "Tylko paragony anulowane"; the two exclude each other.
enum class TCancelledFilter { ShowAll, HideCancelled, OnlyCancelled };

bool PassesCancelledFilter(const TSearchResultRow &row, TCancelledFilter filter);

class TSearchResults
{
public:
    void Clear();
    void Append(const TSearchResultRow &row);

    // Every row in the current order, the filter ignored.
    const QList<TSearchResultRow> &AllRows() const { return m_rows; }
    // The rows the filter lets through, in the current order.
    QList<TSearchResultRow> Rows() const;
    int Count() const;
    bool IsEmpty() const { return Count() == 0; }

    void SetCancelledFilter(TCancelledFilter filter) { m_filter = filter; }
    TCancelledFilter CancelledFilter() const { return m_filter; }

    // Sorts by a field ("PrintoutNo", "RCPNo", "Type", "Date", ...); numbers by value, text
    // without regard to letter case. Rows that compare equal keep their order. False for an
    // unknown field.
    bool SortBy(const QString &field, bool descending = false);
    static QStringList SortFields();

private:
    QList<TSearchResultRow> m_rows;
    TCancelledFilter m_filter = TCancelledFilter::ShowAll;
};

} // namespace velmor
