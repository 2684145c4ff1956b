/*
 * Collects goods sold, summed by exact name, in the order each name was first added. A hash maps
 * each name to its index in the item list. The list is rendered as fixed-width text lines or as
 * CSV lines, using the format settings given at construction.
 */
#include "plulist.h"

#include "export.h"

namespace velmor {

namespace {

constexpr int kListWidth = 48;
constexpr int kFigureWidth = 11;

QString Figure(Currency value, const TFormatSettings &fs)
{
    // rightJustified does not cut a longer figure, so a very large amount widens the line.
    return value.toString(2, fs.DecimalSeparator).rightJustified(kFigureWidth);
}

} // namespace

void TPLUList::Add(const QString &name, Currency total, Currency quantity)
{
    const auto it = m_index.constFind(name);
    if (it != m_index.constEnd()) {
        TPluItem &item = m_items[*it];
        item.Quantity += quantity;
        item.Total += total;
        return;
    }
    m_index.insert(name, m_items.size());
    m_items.append({name, quantity, total});
}

Currency TPLUList::SumTotal() const
{
    Currency sum;
    for (const TPluItem &item : m_items)
        sum += item.Total;
    return sum;
}

void TPLUList::FillList(QStringList &lines) const
{
    lines.clear();
    for (const TPluItem &item : m_items) {
        const QString figures = QStringLiteral("I: ") + Figure(item.Quantity, m_fs) + QStringLiteral("  C: ") +
                                Figure(item.Total, m_fs);
        // The figures part is 3+11+5+11 = 30 characters. A name of up to 17 characters is padded
        // to 18, so the figures end at column 48. A longer name is followed by ": " and the
        // figures, and its line grows past 48.
        if (item.Name.size() + figures.size() > kListWidth - 1)
            lines.append(item.Name + QStringLiteral(": ") + figures);
        else
            lines.append(item.Name.leftJustified(kListWidth - figures.size()) + figures);
    }
    // The closing rule is 58 characters wide, wider than the 48-character columns.
    lines.append(QString(58, QLatin1Char('-')));
    lines.append(QStringLiteral("Suma sprzedaży: ") + SumTotal().toString(2, m_fs.DecimalSeparator));
}

void TPLUList::FillCSVList(QStringList &lines) const
{
    lines.clear();
    lines.append(CsvLine({QStringLiteral("Nazwa"), QStringLiteral("Ilość"), QStringLiteral("Wartość sprzedaży")}));
    for (const TPluItem &item : m_items)
        lines.append(CsvLine({item.Name, item.Quantity.toString(2, m_fs.DecimalSeparator),
                              item.Total.toString(2, m_fs.DecimalSeparator)}));
}

} // namespace velmor
