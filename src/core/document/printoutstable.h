#pragma once
// The printouts table of a data set: one row per listed file. The data set fills a plain
// list (it may run on a worker thread); TPrintoutsModel shows a copy of it on the GUI
// thread.

#include "common/datetime.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <optional>

namespace velmor {

struct TPrintoutRow
{
    QString ID;
    TDateTime Date;
    std::optional<int> PrintoutNo;
    QString Type;
    std::optional<int> FiscalNo;
    QString Sign1;
    QString File;
    QString Sign2;
    std::optional<int> StartLine;
    std::optional<int> EndLine;
    QString Status;

    bool operator==(const TPrintoutRow &) const = default;
};

// A listed file: the daily-report number (1 for a single dump file), its path and date.
TPrintoutRow MakePrintoutRow(int printoutNo, const QString &file, TDateTime date);

class TPrintoutsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Field order of the table.
    enum Column {
        colID,
        colDate,
        colPrintoutNo,
        colType,
        colFiscalNo,
        colSign1,
        colFile,
        colSign2,
        colStartLine,
        colEndLine,
        colStatus,
        ColumnCount
    };
    // The raw value of a cell (QDateTime for Date, int for numbers, null when empty).
    static constexpr int ValueRole = Qt::UserRole + 1;

    explicit TPrintoutsModel(QObject *parent = nullptr);

    void setRows(const QList<TPrintoutRow> &rows);
    const QList<TPrintoutRow> &rows() const { return m_rows; }
    const TPrintoutRow &row(int index) const { return m_rows.at(index); }

    // The field name ("PrintoutNo", "File", ...) of a column.
    static QString fieldName(int column);
    // The columns the file list shows, in the order shown: PrintoutNo, Date, File.
    static QList<int> listColumns();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<TPrintoutRow> m_rows;
};

} // namespace velmor
