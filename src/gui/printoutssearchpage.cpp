/*
 * Builds the search page from three parts: a criteria panel whose controls Criteria() reads, a
 * result grid backed by TSearchResultsModel, and a read-only preview of the selected document. A
 * search copies the listed file names and the built search record into a TDeviceJob worker. The
 * worker fills the results, outcome and totals through shared pointers, and the job's finished
 * signal passes them to searchDone. Choosing a grid row loads that document's text in the
 * background and marks its hit line; only the newest request reaches the preview. Export and
 * inventory run as further jobs, and SetBusy disables the action buttons while a job runs.
 */
#include "printoutssearchpage.h"

#include "devicejob.h"
#include "printoutsfilespage.h"
#include "printoutsform.h"
#include "printoutsformhelp.h"
#include "printoutsreportpage.h"
#include "selectinventorytypeform.h"
#include "selectprintmodeform.h"

#include "analysis/export.h"
#include "analysis/searchtitle.h"
#include "common/errors.h"
#include "common/logger.h"
#include "common/messages.h"
#include "common/prompt.h"
#include "config/config.h"
#include "document/printoutsdata.h"
#include "document/printoutstable.h"
#include "reports/dailyreportformatter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <memory>

namespace velmor::gui {

namespace {

// The drop-down list of document types, in its order.

constexpr int kArticleRows = 11; // below the fixed title row

// Parenting to `parent` makes Qt delete the edit together with it; the caller places it in a
// layout.
QLineEdit *lineEdit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QCheckBox *checkBox(QWidget *parent, const QString &text, const char *name)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QPushButton *button(QWidget *parent, const QString &text, const char *name)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

// ---------------------------------------------------------------- result model

TSearchResultsModel::TSearchResultsModel(QObject *parent) : QAbstractTableModel(parent) {}

// The filter in force is read before the assignment and put back afterwards, because the new
// results bring their own filter. A box ticked before the search therefore still applies to the
// rows found.
void TSearchResultsModel::setResults(const TSearchResults &results)
{
    const TCancelledFilter filter = m_results.CancelledFilter();
    m_results = results;
    m_results.SetCancelledFilter(filter);
    reshow();
}

// Acts only on the rows already found, so no new search is run.
void TSearchResultsModel::setCancelledFilter(TCancelledFilter filter)
{
    m_results.SetCancelledFilter(filter);
    reshow();
}

// A full reset is used because a filter change can alter both the number and the order of rows.
// m_shown is a snapshot of Rows(), which keeps data() and row() reading one list between resets.
void TSearchResultsModel::reshow()
{
    beginResetModel();
    m_shown = m_results.Rows();
    endResetModel();
}

// A valid parent gets no children, which keeps the model a flat table.
int TSearchResultsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

int TSearchResultsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Only DisplayRole is answered. Rows past the snapshot give an empty value, and dates use the
// system format settings.
QVariant TSearchResultsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown.size() || role != Qt::DisplayRole)
        return QVariant();
    const TSearchResultRow &r = m_shown.at(index.row());
    switch (index.column()) {
    case colPrintoutNo:
        return r.PrintoutNo;
    case colRCPNo:
        return r.RCPNo;
    case colType:
        return r.Type;
    case colDate:
        return DateTimeText(r.Date, TFormatSettings::system());
    default:
        return QVariant();
    }
}

// Vertical headers and other roles fall back to the base class. The titles are indexed by the
// Column enum, so their order must match it.
QVariant TSearchResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char *const titles[ColumnCount] = {"Nr wydruku", "Nr dokumentu", "Typ", "Data"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(titles[section]) : QVariant();
}

// Column -1, which the grid sends when the sort indicator is cleared, and any other out-of-range
// column are ignored. The field names follow the Column order, and the core's SortBy does the
// ordering. layoutAboutToBeChanged/layoutChanged are used instead of a reset because the number of
// rows stays the same, and m_shown is re-read afterwards.
void TSearchResultsModel::sort(int column, Qt::SortOrder order)
{
    static const char *const fields[ColumnCount] = {"PrintoutNo", "RCPNo", "Type", "Date"};
    if (column < 0 || column >= ColumnCount)
        return;
    Q_EMIT layoutAboutToBeChanged();
    m_results.SortBy(QString::fromLatin1(fields[column]), order == Qt::DescendingOrder);
    m_shown = m_results.Rows();
    Q_EMIT layoutChanged();
}

// ---------------------------------------------------------------- page

TPrintoutsSearchPage::TPrintoutsSearchPage(TQorSBPrinoutsForm &form) : m_form(form)
{
    setObjectName(QStringLiteral("SearchTS"));
    auto *layout = new QHBoxLayout(this);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("SearchSplitter"));
    splitter->addWidget(buildCriteria());
    splitter->addWidget(buildResults());
    // Any extra width goes to the results panel, not to the criteria.
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter);
}

TPrintoutsSearchPage::~TPrintoutsSearchPage()
{
    // A search still running finds no page to report to; stop it early.
    if (m_searchJob)
        m_searchJob->Cancel();
}

// `row` is shared by the helper lambdas below. Each lambda advances it, so widgets are placed in
// the order of the calls.
QWidget *TPrintoutsSearchPage::buildCriteria()
{
    auto *box = new QGroupBox(QStringLiteral(" Wyszukaj"), this);
    auto *grid = new QGridLayout(box);
    int row = 0;
    // Lays out one range as: label in column 0, `from` in column 1, "do" in column 2, `to` in
    // column 3.
    const auto fromTo = [&](const QString &label, QLineEdit *from, QLineEdit *to) {
        grid->addWidget(new QLabel(label, box), row, 0);
        grid->addWidget(from, row, 1);
        grid->addWidget(new QLabel(QStringLiteral("do"), box), row, 2);
        grid->addWidget(to, row, 3);
        ++row;
    };
    m_printoutNoFrom = lineEdit(box, "PrintoutNoFromEd");
    m_printoutNoTo = lineEdit(box, "PrintoutNoToEd");
    fromTo(QStringLiteral("Numer wydruku od"), m_printoutNoFrom, m_printoutNoTo);
    m_docNoFrom = lineEdit(box, "DocNoFromEd");
    m_docNoTo = lineEdit(box, "DocNoToEd");
    fromTo(QStringLiteral("Numer dokumentu od"), m_docNoFrom, m_docNoTo);

    grid->addWidget(new QLabel(QStringLiteral("Typ dokumentu"), box), row, 0);
    m_documentType = new QComboBox(box);
    m_documentType->setObjectName(QStringLiteral("DocumentType"));
    // Each item carries its type code as item data, which Criteria() reads back with
    // currentData().
    for (const int type : ListedDocumentTypes())
        m_documentType->addItem(DocumentTypeName(type), type);
    // The last listed type is selected at the start.
    m_documentType->setCurrentIndex(m_documentType->count() - 1);
    grid->addWidget(m_documentType, row++, 1, 1, 3);

    grid->addWidget(new QLabel(QStringLiteral("Zawiera tekst"), box), row, 0);
    m_searchText = lineEdit(box, "SearchTextEd");
    grid->addWidget(m_searchText, row++, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Zawiera towar w stawce o symbolu"), box), row, 0);
    m_searchPTU = lineEdit(box, "SearchPTUEd");
    // The rate symbol is a single character.
    m_searchPTU->setMaxLength(1);
    grid->addWidget(m_searchPTU, row++, 1);

    // The pointers are taken by reference so that the lambda assigns the page's members. `names`
    // gives object names in the order: date box, date edit, time box, time edit.
    const auto dateTime = [&](const QString &label, QCheckBox *&useDate, QDateEdit *&date, QCheckBox *&useTime,
                              QTimeEdit *&time, const char *names[4]) {
        grid->addWidget(new QLabel(label, box), row++, 0, 1, 4);
        useDate = checkBox(box, QString(), names[0]);
        date = new QDateEdit(QDate::currentDate(), box);
        date->setObjectName(QString::fromLatin1(names[1]));
        date->setCalendarPopup(true);
        useTime = checkBox(box, QString(), names[2]);
        time = new QTimeEdit(QTime::currentTime(), box);
        time->setObjectName(QString::fromLatin1(names[3]));
        grid->addWidget(useDate, row, 0, Qt::AlignRight);
        grid->addWidget(date, row, 1);
        grid->addWidget(useTime, row, 2, Qt::AlignRight);
        grid->addWidget(time, row++, 3);
        // Changing a picker ticks its box.
        connect(date, &QDateEdit::dateChanged, useDate, [useDate]() { useDate->setChecked(true); });
        connect(time, &QTimeEdit::timeChanged, useTime, [useTime]() { useTime->setChecked(true); });
    };
    const char *fromNames[4] = {"UsePrintoutDateFromChb", "PrintoutDateFromEd", "UsePrintoutTimeFromChb",
                                "PrintoutTimeFromEd"};
    const char *toNames[4] = {"UsePrintoutDateToChb", "PrintoutDateToEd", "UsePrintoutTimeToChb", "PrintoutTimeToEd"};
    dateTime(QStringLiteral("Data i czas wydruku od"), m_useDateFrom, m_dateFrom, m_useTimeFrom, m_timeFrom, fromNames);
    dateTime(QStringLiteral("Data i czas wydruku do"), m_useDateTo, m_dateTo, m_useTimeTo, m_timeTo, toNames);

    grid->addWidget(new QLabel(QStringLiteral("Zawiera towary"), box), row, 0);
    m_allItems = checkBox(box, QStringLiteral("Wszystkie"), "AllItemsChb");
    grid->addWidget(m_allItems, row++, 1);
    // Rows whose name cell is blank are skipped by Criteria(), so unused rows have no effect.
    m_articles = new QTableWidget(kArticleRows, 2, box);
    m_articles->setObjectName(QStringLiteral("ArticlesStringGrid"));
    m_articles->setHorizontalHeaderLabels({QStringLiteral("Towar"), QStringLiteral("PTU")});
    m_articles->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_articles->setColumnWidth(1, m_articles->fontMetrics().horizontalAdvance(QStringLiteral("PTU__")));
    m_articles->verticalHeader()->hide();
    m_articles->setMinimumHeight(m_articles->fontMetrics().height() * 6);
    grid->addWidget(m_articles, row++, 0, 1, 4);

    m_onlyStorno = checkBox(box, QStringLiteral("Tylko paragony ze storno"), "OnlyStornoChb");
    m_taxPayerId = checkBox(box, QStringLiteral("NIP nabywcy"), "TaxPayerIdChb");
    m_hideCanceled = checkBox(box, QStringLiteral("Ukryj paragony anulowane"), "HideCanceledChb");
    m_onlyCancelled = checkBox(box, QStringLiteral("Tylko paragony anulowane"), "OnlyCancelledRcpChb");
    for (QCheckBox *b : {m_onlyStorno, m_taxPayerId, m_hideCanceled, m_onlyCancelled})
        grid->addWidget(b, row++, 0, 1, 4);
    // The two cancelled filters exclude each other and act on the rows already found.
    connect(m_hideCanceled, &QCheckBox::clicked, this, [this](bool on) {
        // clicked is emitted only on user action, so setChecked on the other box does not re-enter
        // that box's handler.
        if (on)
            m_onlyCancelled->setChecked(false);
        applyCancelledFilter();
    });
    connect(m_onlyCancelled, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            m_hideCanceled->setChecked(false);
        applyCancelledFilter();
    });
    connect(m_onlyStorno, &QCheckBox::clicked, this, &TPrintoutsSearchPage::applyCancelledFilter);

    auto *buttons = new QGridLayout;
    m_search = button(box, QStringLiteral("Szukaj"), "SearchBT");
    m_check = button(box, QStringLiteral("Sprawdź"), "CheckReceiptBT");
    // Stays disabled until showDocument shows a document with lines.
    m_check->setEnabled(false);
    m_inventory = button(box, QStringLiteral("Inwentaryzacja"), "PLUListBT");
    m_export = button(box, QStringLiteral("Eksport"), "EksportBT");
    m_print = button(box, QStringLiteral("Wydruk"), "PrintBT");
    buttons->addWidget(m_search, 0, 0);
    buttons->addWidget(m_check, 0, 1);
    buttons->addWidget(m_print, 0, 2);
    buttons->addWidget(m_inventory, 1, 0);
    buttons->addWidget(m_export, 1, 1);
    grid->addLayout(buttons, row++, 0, 1, 4);
    // Stretching the row after the buttons pushes all the controls to the top.
    grid->setRowStretch(row, 1);
    // The lambda makes the call use the default empty `then`.
    connect(m_search, &QPushButton::clicked, this, [this]() { SearchBTClick(); });
    connect(m_check, &QPushButton::clicked, this, &TPrintoutsSearchPage::checkRequested);
    connect(m_inventory, &QPushButton::clicked, this, &TPrintoutsSearchPage::PLUListBTClick);
    connect(m_export, &QPushButton::clicked, this, &TPrintoutsSearchPage::EksportBTClick);
    connect(m_print, &QPushButton::clicked, this, &TPrintoutsSearchPage::PrintBTClick);
    return box;
}

QWidget *TPrintoutsSearchPage::buildResults()
{
    auto *panel = new QWidget(this);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    m_rangeCaption = new QLabel(panel);
    m_rangeCaption->setObjectName(QStringLiteral("RangeCaptionLB"));
    layout->addWidget(m_rangeCaption);
    auto *splitter = new QSplitter(Qt::Vertical, panel);
    splitter->setObjectName(QStringLiteral("ResultsSplitter"));
    // The model is parented to the page rather than to the view.
    m_model = new TSearchResultsModel(this);
    m_grid = new QTableView(splitter);
    m_grid->setObjectName(QStringLiteral("JvDBGrid2"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSortingEnabled(true);
    m_grid->horizontalHeader()->setSortIndicatorShown(true);
    // Section -1 shows no indicator, so the rows keep the core's order until a header is clicked.
    m_grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->verticalHeader()->hide();
    // setModel creates a new selection model, so this connection must come after it.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TPrintoutsSearchPage::currentResultChanged);
    m_preview = new QTextEdit(splitter);
    m_preview->setObjectName(QStringLiteral("ReceiptMemo"));
    m_preview->setReadOnly(true);
    m_preview->setAcceptRichText(false);
    m_preview->setLineWrapMode(QTextEdit::NoWrap);
    m_preview->setFont(PreviewFont());
    // The preview gets twice the grid's share of the height.
    splitter->setStretchFactor(1, 2);
    layout->addWidget(splitter, 1);
    return panel;
}

void TPrintoutsSearchPage::Refresh()
{
    m_rangeCaption->setText(m_form.data().SearchRangeCaption());
}

// m_check is left alone here, because its state follows the preview. m_busy makes SearchBTClick
// and EksportBTClick ignore clicks.
void TPrintoutsSearchPage::SetBusy(bool busy)
{
    m_busy = busy;
    for (QPushButton *b : {m_search, m_inventory, m_export, m_print})
        b->setEnabled(!busy);
}

// Reads the controls each time it is called. searchDone, applyCancelledFilter and ReportTitle
// therefore see the controls as they are now, not as they were when the search started.
TSearchCriteria TPrintoutsSearchPage::Criteria() const
{
    TSearchCriteria c;
    c.PrintoutNoFrom = m_printoutNoFrom->text();
    c.PrintoutNoTo = m_printoutNoTo->text();
    c.DocNoFrom = m_docNoFrom->text();
    c.DocNoTo = m_docNoTo->text();
    // An empty combo (index -1) means any type.
    c.DocumentType = m_documentType->currentIndex() < 0 ? DOC_TYPE_ANY : m_documentType->currentData().toInt();
    c.Text = m_searchText->text();
    c.PTU = m_searchPTU->text();
    // A time counts only together with its date. With the time box ticked and the date box
    // unticked, neither value is sent.
    if (m_useDateFrom->isChecked()) {
        c.DateFrom = m_dateFrom->date();
        if (m_useTimeFrom->isChecked())
            c.TimeFrom = m_timeFrom->time();
    }
    if (m_useDateTo->isChecked()) {
        c.DateTo = m_dateTo->date();
        if (m_useTimeTo->isChecked())
            c.TimeTo = m_timeTo->time();
    }
    // Rows with a blank or missing name cell are skipped. The name is kept untrimmed, and a PTU
    // cell that was never edited gives an empty string.
    for (int r = 0; r < m_articles->rowCount(); ++r) {
        const QTableWidgetItem *name = m_articles->item(r, 0);
        const QTableWidgetItem *ptu = m_articles->item(r, 1);
        if (name && !name->text().trimmed().isEmpty())
            c.Items << TItem{name->text(), ptu ? ptu->text() : QString()};
    }
    c.AllItems = m_allItems->isChecked();
    c.OnlyStorno = m_onlyStorno->isChecked();
    c.TaxPayerId = m_taxPayerId->isChecked();
    // If both cancelled boxes were set, hiding would win; the click handlers keep them from being
    // set together.
    c.CancelledFilter = m_hideCanceled->isChecked()    ? TCancelledFilter::HideCancelled
                        : m_onlyCancelled->isChecked() ? TCancelledFilter::OnlyCancelled
                                                       : TCancelledFilter::ShowAll;
    return c;
}

// ---------------------------------------------------------------- search

void TPrintoutsSearchPage::SearchBTClick(std::function<void()> then)
{
    // A second click, or a click during another job, is ignored silently, and `then` is then never
    // called.
    if (m_busy || m_searchJob || m_form.isBusy())
        return;
    // The file names are copied, so the worker never touches the files page's model.
    QStringList files;
    for (const TPrintoutRow &row : m_form.filesPage()->model()->rows())
        files << row.File;
    const TSearchRec searchRec = BuildSearchRec(Criteria());
    const bool dumpFile = m_form.data().DumpFile();
    // The worker lambda and the finished handler each hold a copy of these pointers, so the
    // objects live until both are done. The worker writes them, and the GUI reads them only after
    // finished.
    auto results = std::make_shared<TSearchResults>();
    auto outcome = std::make_shared<TSearchOutcome>();
    auto totals = std::make_shared<TFileTotals>();

    SetBusy(true);
    m_form.setStatusText(QStringLiteral("Szukanie…"));
    m_searchJob = TDeviceJob::Start([files, searchRec, dumpFile, results, outcome, totals](TDeviceJob::TContext &ctx) {
        TReceiptSearch search;
        search.SetCancelToken(&ctx.cancel());
        search.SetDumpFile(dumpFile);
        // Progress reports go to the job context. Its status is forwarded to the form's status
        // text through the connection below.
        search.SetProgress([&ctx](int position, int maximum, const QString &fileName) {
            ctx.status(fileName);
            ctx.progress(position, maximum);
        });
        *outcome = search.Run(files, searchRec, *results);
        *totals = search.Totals();
    });
    connect(m_searchJob, &TDeviceJob::statusChanged, &m_form, &TQorSBPrinoutsForm::setStatusText);
    connect(m_searchJob, &TDeviceJob::finished, this, [this, results, outcome, totals, then = std::move(then)]() {
        // The job pointer is cleared before searchDone. That way a `then` callback that starts
        // another search is not rejected as a running search.
        m_searchJob = nullptr;
        SetBusy(false);
        searchDone(*results, *outcome, *totals, then);
    });
}

void TPrintoutsSearchPage::searchDone(const TSearchResults &results, const TSearchOutcome &outcome,
                                      const TFileTotals &totals, const std::function<void()> &then)
{
    // The status text is cleared unless some file reported errors.
    m_form.setStatusText(outcome.Errors.isEmpty() ? QString() : SearchStatusText(outcome));
    m_model->setResults(results);
    // New results arrive in the core's order, so the old sort indicator is cleared.
    m_grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // AllRows checks what was found before filtering. When rows were found but the filter hides
    // all of them, neither branch runs.
    if (results.AllRows().isEmpty()) {
        m_preview->clear();
        m_hitLine = -1;
        m_check->setEnabled(false);
        m_form.prompt().show({NotFoundMessage(Criteria().DocumentType), QStringLiteral("Informacja"),
                              TMsgDlgType::mtWarning, mbOK});
    } else if (m_model->rowCount() > 0) {
        // Setting the current index fires currentRowChanged, which starts loading the preview.
        m_grid->setCurrentIndex(m_model->index(0, 0));
    }
    // With the dump-file setting on, the search totals are formatted into the range report. A line
    // length of 0 means none was set, and 44 is used instead.
    if (m_form.data().DumpFile()) {
        // A single file: its receipts summed up on the periodic report page.
        m_form.RunDataJob([totals](TPrintoutsData &data) {
            TDailyReportFormatter &f = data.DailyReportFormatter();
            if (f.LineLen == 0)
                f.LineLen = 44;
            data.SetRangeReportText(f.FastTaxReport(totals.FileTotal, totals.FileTaxTotal, totals.TaxRates,
                                                    totals.TotalsInTax, totals.FirstReceiptNo, totals.FirstReceiptDate,
                                                    totals.LastReceiptNo, totals.LastReceiptDate));
        });
    }
    Q_EMIT searchFinished();
    // `then` runs whenever something was found, even if every row is filtered out.
    if (then && !results.AllRows().isEmpty())
        then();
}

void TPrintoutsSearchPage::applyCancelledFilter()
{
    m_model->setCancelledFilter(Criteria().CancelledFilter);
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, 0));
    else {
        m_preview->clear();
        m_hitLine = -1;
        m_check->setEnabled(false);
    }
}

// The row is copied because the model can be reset before the background read returns. The request
// counter drops stale answers: if rows are chosen as requests 1 and 2 and request 1 finishes last,
// 1 != 2, so it is not shown.
void TPrintoutsSearchPage::currentResultChanged()
{
    const QModelIndex index = m_grid->currentIndex();
    if (!index.isValid())
        return;
    const TSearchResultRow row = m_model->row(index.row());
    const int request = ++m_previewRequest;
    RunInBackground<TDocumentView>(
        this, [row]() { return TDocumentTextReader().View(row); },
        [this, request, row](const TDocumentView &view) {
            if (request == m_previewRequest)
                showDocument(row, view);
        });
}

// Lines are joined with '\n', so HitIndex equals the block number. FullWidthSelection colours the
// whole line, and the cursor is moved there so the hit is scrolled into view. An empty `marks`
// list clears the mark from the previous document.
void TPrintoutsSearchPage::showDocument(const TSearchResultRow &, const TDocumentView &view)
{
    m_preview->setPlainText(view.Lines.join(QLatin1Char('\n')));
    m_hitLine = view.HitIndex;
    QList<QTextEdit::ExtraSelection> marks;
    if (view.HitIndex >= 0) {
        QTextEdit::ExtraSelection hit;
        hit.format.setForeground(QColor(Qt::red));
        hit.format.setBackground(QColor(255, 235, 235));
        hit.format.setProperty(QTextFormat::FullWidthSelection, true);
        hit.cursor = QTextCursor(m_preview->document()->findBlockByNumber(view.HitIndex));
        marks << hit;
        m_preview->setTextCursor(hit.cursor);
        m_preview->ensureCursorVisible();
    }
    m_preview->setExtraSelections(marks);
    m_check->setEnabled(!view.Lines.isEmpty());
    Q_EMIT previewShown();
}

// ---------------------------------------------------------------- output of the results

QStringList TPrintoutsSearchPage::previewLines() const
{
    // An empty preview gives an empty list, not one empty line.
    const QString text = m_preview->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

QStringList TPrintoutsSearchPage::allResultLines() const
{
    return GetAllSearchResults(m_model->results());
}

QString TPrintoutsSearchPage::ReportTitle(const QString &fiscalNo) const
{
    return SearchReportTitle(fiscalNo, Criteria(), TFormatSettings::system());
}

// exec() runs a nested event loop in which the page can be deleted. The QPointer detects that case
// and returns nothing. GetPrintAll chooses every found document over the preview.
QStringList TPrintoutsSearchPage::PrintLines()
{
    if (m_model->results().Rows().isEmpty())
        return {};
    TQorSBSelectPrintModeForm dialog(this);
    const QPointer<TPrintoutsSearchPage> self(this);
    if (dialog.exec() != QDialog::Accepted || !self)
        return {};
    return dialog.GetPrintAll() ? allResultLines() : previewLines();
}

// Null when there is no current row or the preview is empty, for example while the background read
// is still running. The pointer refers to m_shown and is invalid after the next filter change,
// sort or search.
const TSearchResultRow *TPrintoutsSearchPage::currentResult() const
{
    const QModelIndex index = m_grid->currentIndex();
    return index.isValid() && !m_preview->document()->isEmpty() ? &m_model->row(index.row()) : nullptr;
}

void TPrintoutsSearchPage::PrintBTClick()
{
    const QStringList lines = PrintLines();
    if (!lines.isEmpty())
        m_form.dialogs().showLines(this, ReportTitle(QString::fromLatin1(m_form.data().FiscalNo())), lines);
}

// Exports the rows that pass the filter, in the current sort order. Failure is shown from the job
// result, and operationFinished is emitted in every case once the job ends.
void TPrintoutsSearchPage::EksportBTClick()
{
    if (m_busy)
        return;
    const QString fileName = m_form.dialogs().saveFileName(this, QStringLiteral("Eksport do pliku CSV"),
                                                           QStringLiteral("csv (*.csv)"), QStringLiteral("csv"));
    if (fileName.isEmpty())
        return;
    const QList<TSearchResultRow> rows = m_model->results().Rows();
    auto written = std::make_shared<int>(0);
    SetBusy(true);
    TDeviceJob *job = TDeviceJob::Start([fileName, rows, written](TDeviceJob::TContext &ctx) {
        *written = WriteExportFile(fileName, rows, &ctx.cancel());
    });
    connect(job, &TDeviceJob::finished, this, [this, job]() {
        SetBusy(false);
        if (job->Result().Outcome == TDeviceJob::TOutcome::Failed)
            ShowError(m_form.prompt(), job->Result().Message);
        Q_EMIT operationFinished();
    });
}

// Runs a search first; inventoryFound follows only if it found something.
void TPrintoutsSearchPage::PLUListBTClick()
{
    SearchBTClick([this]() { inventoryFound(); });
}

void TPrintoutsSearchPage::inventoryFound()
{
    bool csv = false;
    {
        // The dialog lives in this block, so it is destroyed before the job starts. The QPointer
        // check guards against the page being deleted during the modal loop. A cancelled dialog
        // still emits operationFinished while the page exists.
        const QPointer<TPrintoutsSearchPage> self(this);
        TQorSBSelectInventoryTypeForms dialog(this);
        if (!dialog.Execute() || !self) {
            if (self)
                Q_EMIT operationFinished();
            return;
        }
        csv = dialog.GetDataType();
    }
    // Like export, the inventory is built from the filtered rows.
    const QList<TSearchResultRow> rows = m_model->results().Rows();
    auto list = std::make_shared<TPLUList>();
    SetBusy(true);
    TDeviceJob *job = TDeviceJob::Start(
        [rows, list](TDeviceJob::TContext &ctx) { FillInventory(rows, *list, &ctx.cancel()); });
    connect(job, &TDeviceJob::finished, this, [this, job, list, csv]() {
        SetBusy(false);
        if (job->Result().Outcome == TDeviceJob::TOutcome::Failed)
            ShowError(m_form.prompt(), job->Result().Message);
        else
            showInventory(*list, csv);
        Q_EMIT operationFinished();
    });
}

void TPrintoutsSearchPage::showInventory(const TPLUList &list, bool csv)
{
    // An empty list only shows a notice.
    if (list.Count() == 0) {
        m_form.prompt().show({QStringLiteral("Brak danych"), QStringLiteral("Brak danych"),
                              TMsgDlgType::mtInformation, mbOK});
        return;
    }
    QStringList lines;
    if (!csv) {
        list.FillList(lines);
        m_form.dialogs().showLines(this, QStringLiteral("Lista Towarów"), lines);
        return;
    }
    list.FillCSVList(lines);
    // A CSV is written as inventory.csv under the configured data path. The directory is created
    // first, a failed save shows the error and stops, and only a saved file is opened. Logging
    // happens only when the form has a logger.
    const QString path = QDir(m_form.config().GetDataPath()).filePath(QStringLiteral("inventory.csv"));
    TLogger *log = m_form.log();
    if (log)
        log->Log(QStringLiteral("PLUListBTClick"), QStringLiteral("inventory file = ") + path);
    try {
        QDir().mkpath(QFileInfo(path).absolutePath());
        SaveReportLines(path, lines);
    } catch (const Exception &e) {
        ShowError(m_form.prompt(), e.message());
        return;
    }
    if (log)
        log->Log(QStringLiteral("PLUListBTClick"), QStringLiteral("File saved"));
    m_form.dialogs().openDocument(path);
    if (log)
        log->Log(QStringLiteral("PLUListBTClick"), QStringLiteral("File opened"));
}

} // namespace velmor::gui
