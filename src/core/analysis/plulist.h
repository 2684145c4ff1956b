#pragma once
// The inventory: goods sold in the found documents, summed by name, as a printed list or as
// CSV lines.

#include "common/currency.h"
#include "common/formatsettings.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace velmor {

struct TPluItem
{
    QString Name;
    Currency Quantity;
    Currency Total;
};

class TPLUList
{
public:
    explicit TPLUList(const TFormatSettings &fs = TFormatSettings::system()) : m_fs(fs) {}

    // A name already present (letter case counts) gets both values added.
    void Add(const QString &name, Currency total, Currency quantity);
    int Count() const { return int(m_items.size()); }
    // In the order the names were first added.
    const QList<TPluItem> &Items() const { return m_items; }
    Currency SumTotal() const;

    // The printed list: one line per name, the quantity and value columns ending at
    // character 48 when the name leaves room, then a rule and "Suma sprzedaży: ".
    void FillList(QStringList &lines) const;
    // A header and one line per name: name, quantity and value, quoted, ";" between.
    void FillCSVList(QStringList &lines) const;

private:
    TFormatSettings m_fs;
    QList<TPluItem> m_items;
    QHash<QString, qsizetype> m_index;
};

} // namespace velmor
