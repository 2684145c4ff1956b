#pragma once
// Page "Paragony i Faktury" of the document window: the search controls, the result grid
// with its filters and sorting, the preview of the found document with the hit marked,
// "Eksport", "Inwentaryzacja" and "Wydruk". The search itself is the core's, run on a
// worker over a copy of the listed files.

#include "analysis/search.h"
#include "devicejob.h"

#include "analysis/plulist.h"
#include "analysis/searchresults.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTableWidget;
class QTextEdit;
class QTimeEdit;

namespace velmor::gui {

class TQorSBPrinoutsForm;

// The result table as the grid shows it: the rows the cancelled filter lets through, in the
// order of the last sort (the core's sort: numbers by value, text without letter case).
class TSearchResultsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { colPrintoutNo, colRCPNo, colType, colDate, ColumnCount };

    explicit TSearchResultsModel(QObject *parent = nullptr);

    void setResults(const TSearchResults &results);
    void setCancelledFilter(TCancelledFilter filter);
    const TSearchResults &results() const { return m_results; }
    const TSearchResultRow &row(int index) const { return m_shown.at(index); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    void reshow();

    TSearchResults m_results;
    QList<TSearchResultRow> m_shown;
};

class TPrintoutsSearchPage : public QWidget
{
    Q_OBJECT
public:
    explicit TPrintoutsSearchPage(TQorSBPrinoutsForm &form);
    ~TPrintoutsSearchPage() override;

    void Refresh();
    void SetBusy(bool busy);

    // The criteria as the controls hold them.
    TSearchCriteria Criteria() const;
    // "Szukaj": starts the search on a worker; `then` runs when it found something.
    void SearchBTClick(std::function<void()> then = {});
    void EksportBTClick();
    void PLUListBTClick();
    void PrintBTClick();
    bool searching() const { return m_searchJob != nullptr; }

    // The lines of the document shown, and of every document found (one per printout).
    QStringList previewLines() const;
    QStringList allResultLines() const;
    // The lines to print: asks "Aktualny dokument" or "Wszystkie dokumenty"; empty when
    // cancelled or nothing was found.
    QStringList PrintLines();
    // The result row shown in the preview, nullptr without one.
    const TSearchResultRow *currentResult() const;
    // "Wyniki wyszukiwania (...)" and the criteria set.
    QString ReportTitle(const QString &fiscalNo) const;

    TSearchResultsModel *model() const { return m_model; }
    QTableView *grid() const { return m_grid; }
    QTextEdit *preview() const { return m_preview; }
    // The line of the preview marked as the hit, -1 without one.
    int hitLine() const { return m_hitLine; }

    QLineEdit *printoutNoFrom() const { return m_printoutNoFrom; }
    QLineEdit *printoutNoTo() const { return m_printoutNoTo; }
    QLineEdit *docNoFrom() const { return m_docNoFrom; }
    QLineEdit *docNoTo() const { return m_docNoTo; }
    QComboBox *documentType() const { return m_documentType; }
    QLineEdit *searchText() const { return m_searchText; }
    QLineEdit *searchPTU() const { return m_searchPTU; }
    QCheckBox *useDateFrom() const { return m_useDateFrom; }
    QCheckBox *useTimeFrom() const { return m_useTimeFrom; }
    QCheckBox *useDateTo() const { return m_useDateTo; }
    QCheckBox *useTimeTo() const { return m_useTimeTo; }
    QDateEdit *dateFrom() const { return m_dateFrom; }
    QDateEdit *dateTo() const { return m_dateTo; }
    QTimeEdit *timeFrom() const { return m_timeFrom; }
    QTimeEdit *timeTo() const { return m_timeTo; }
    QTableWidget *articles() const { return m_articles; }
    QCheckBox *allItems() const { return m_allItems; }
    QCheckBox *onlyStorno() const { return m_onlyStorno; }
    QCheckBox *taxPayerId() const { return m_taxPayerId; }
    QCheckBox *hideCanceled() const { return m_hideCanceled; }
    QCheckBox *onlyCancelled() const { return m_onlyCancelled; }
    QPushButton *searchButton() const { return m_search; }
    QPushButton *checkButton() const { return m_check; }
    QPushButton *exportButton() const { return m_export; }
    QPushButton *inventoryButton() const { return m_inventory; }
    QPushButton *printButton() const { return m_print; }
    QLabel *rangeCaption() const { return m_rangeCaption; }

Q_SIGNALS:
    void searchFinished();
    void previewShown();
    // "Sprawdź": the check of the shown document against the device.
    void checkRequested();
    // Export or inventory done (or given up).
    void operationFinished();

private:
    QWidget *buildCriteria();
    QWidget *buildResults();
    void applyCancelledFilter();
    void currentResultChanged();
    void showDocument(const TSearchResultRow &row, const TDocumentView &view);
    void searchDone(const TSearchResults &results, const TSearchOutcome &outcome, const TFileTotals &totals,
                    const std::function<void()> &then);
    void inventoryFound();
    void showInventory(const TPLUList &list, bool csv);

    TQorSBPrinoutsForm &m_form;
    TSearchResultsModel *m_model = nullptr;
    QPointer<TDeviceJob> m_searchJob;
    int m_previewRequest = 0;
    int m_hitLine = -1;
    bool m_busy = false;

    QLabel *m_rangeCaption = nullptr;
    QLineEdit *m_printoutNoFrom = nullptr, *m_printoutNoTo = nullptr;
    QLineEdit *m_docNoFrom = nullptr, *m_docNoTo = nullptr;
    QComboBox *m_documentType = nullptr;
    QLineEdit *m_searchText = nullptr, *m_searchPTU = nullptr;
    QCheckBox *m_useDateFrom = nullptr, *m_useTimeFrom = nullptr, *m_useDateTo = nullptr, *m_useTimeTo = nullptr;
    QDateEdit *m_dateFrom = nullptr, *m_dateTo = nullptr;
    QTimeEdit *m_timeFrom = nullptr, *m_timeTo = nullptr;
    QTableWidget *m_articles = nullptr;
    QCheckBox *m_allItems = nullptr, *m_onlyStorno = nullptr, *m_taxPayerId = nullptr;
    QCheckBox *m_hideCanceled = nullptr, *m_onlyCancelled = nullptr;
    QPushButton *m_search = nullptr, *m_check = nullptr, *m_inventory = nullptr, *m_export = nullptr,
                *m_print = nullptr;
    QTableView *m_grid = nullptr;
    QTextEdit *m_preview = nullptr;
};

} // namespace velmor::gui
