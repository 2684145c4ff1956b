/*
 * Builds listed-file rows and shows a copy of the data set's row list to Qt views through a table
 * model. setRows replaces the whole list inside a model reset, so views re-read everything. data
 * answers by role: ValueRole and EditRole give rawValue's typed cell, and DisplayRole gives the
 * same except that the date is shown as the day only. The number columns are aligned right. Header
 * captions are given for the three list columns, and every other column falls back to its field
 * name.
 */
#include "printoutstable.h"

namespace velmor {

// Only the number, file and date are set; every other field keeps its default, so the optional
// numbers stay empty and show as null cells.
TPrintoutRow MakePrintoutRow(int printoutNo, const QString &file, TDateTime date)
{
    TPrintoutRow row;
    row.PrintoutNo = printoutNo;
    row.File = file;
    row.Date = date;
    return row;
}

TPrintoutsModel::TPrintoutsModel(QObject *parent) : QAbstractTableModel(parent) {}

void TPrintoutsModel::setRows(const QList<TPrintoutRow> &rows)
{
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

QString TPrintoutsModel::fieldName(int column)
{
    // The order must follow the Column enum, since a column value indexes this array directly.
    static const char *const names[ColumnCount] = {"ID",   "Date",  "PrintoutNo", "Type",    "FiscalNo", "Sign1",
                                                   "File", "Sign2", "StartLine",  "EndLine", "Status"};
    if (column < 0 || column >= ColumnCount)
        return QString();
    return QString::fromLatin1(names[column]);
}

QList<int> TPrintoutsModel::listColumns()
{
    return {colPrintoutNo, colDate, colFile};
}

int TPrintoutsModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat, so the children of any valid parent have no rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TPrintoutsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

namespace {

QVariant optionalInt(const std::optional<int> &v)
{
    // An empty optional becomes an invalid QVariant, which a view shows as a blank cell.
    return v ? QVariant(*v) : QVariant();
}

QVariant rawValue(const TPrintoutRow &r, int column)
{
    switch (column) {
    case TPrintoutsModel::colID:
        return r.ID;
    case TPrintoutsModel::colDate:
        return r.Date.isNull() ? QVariant() : QVariant(r.Date.toQDateTime());
    case TPrintoutsModel::colPrintoutNo:
        return optionalInt(r.PrintoutNo);
    case TPrintoutsModel::colType:
        return r.Type;
    case TPrintoutsModel::colFiscalNo:
        return optionalInt(r.FiscalNo);
    case TPrintoutsModel::colSign1:
        return r.Sign1;
    case TPrintoutsModel::colFile:
        return r.File;
    case TPrintoutsModel::colSign2:
        return r.Sign2;
    case TPrintoutsModel::colStartLine:
        return optionalInt(r.StartLine);
    case TPrintoutsModel::colEndLine:
        return optionalInt(r.EndLine);
    case TPrintoutsModel::colStatus:
        return r.Status;
    default:
        return QVariant();
    }
}

} // namespace

QVariant TPrintoutsModel::data(const QModelIndex &index, int role) const
{
    // Rejects an index past the current list or past the last column, so m_rows.at is only reached
    // with a row that exists.
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= ColumnCount)
        return QVariant();
    const TPrintoutRow &r = m_rows.at(index.row());
    if (role == ValueRole || role == Qt::EditRole)
        return rawValue(r, index.column());
    if (role == Qt::DisplayRole) {
        // The field is a date: the grid shows the day only.
        if (index.column() == colDate)
            return r.Date.isNull() ? QString() : r.Date.date().toString(QStringLiteral("dd-MM-yyyy"));
        return rawValue(r, index.column());
    }
    // Only PrintoutNo and FiscalNo are aligned right; the other columns keep the view's default
    // alignment.
    if (role == Qt::TextAlignmentRole && (index.column() == colPrintoutNo || index.column() == colFiscalNo))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return QVariant();
}

QVariant TPrintoutsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and non-display roles get the base class's answer.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case colPrintoutNo:
        return QStringLiteral("Nr Raportu dobowego");
    case colDate:
        return QStringLiteral("Data");
    case colFile:
        return QStringLiteral("Plik");
    default:
        return fieldName(section);
    }
}

} // namespace velmor
