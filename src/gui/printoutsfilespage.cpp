/*
 * Builds the files page of the printouts window: a table of the data set's rows beside a read-only
 * text preview of the chosen file, plus a card selector and a verification button shown only for
 * electronic-copy data. A change of row starts a 100 ms single-shot timer. When it fires, the file
 * is read on a worker through RunInBackground, and only the reply to the newest request is shown.
 * Refresh reloads everything from the form's data set and shows the current row's preview at once.
 * Card choices and check commands go to the owning form, which runs the data jobs and the checks.
 */
#include "printoutsfilespage.h"

#include "printoutsform.h"
#include "printoutsformhelp.h"

#include "document/printoutsdata.h"
#include "document/printoutstable.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

namespace velmor::gui {

namespace {

// The preview of one file, read on a worker: the printout lines, the plain file where they
// cannot be made, or why the file cannot be read at all.
QString LoadPreview(const QString &fileName, const QString &deviceName)
{
    // Read failures come back as the error's message, so the preview shows why the file cannot be
    // read instead of the worker throwing.
    try {
        return PreviewFileText(fileName, deviceName, &DocumentPreviewLines);
    } catch (const Exception &e) {
        return e.message();
    }
}

void fixRowHeight(QTableView *grid)
{
    QHeaderView *rows = grid->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are fixed at the font height plus six pixels, so row height never follows the contents;
    // the row header is hidden.
    rows->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    rows->hide();
}

} // namespace

TPrintoutsFilesPage::TPrintoutsFilesPage(TQorSBPrinoutsForm &form) : m_form(form)
{
    setObjectName(QStringLiteral("FilesTS"));
    auto *layout = new QVBoxLayout(this);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("FilesSplitter"));

    auto *listPanel = new QGroupBox(QStringLiteral(" Lista plików"), splitter);
    auto *listLayout = new QVBoxLayout(listPanel);
    m_model = new TPrintoutsModel(this);
    m_grid = new QTableView(listPanel);
    m_grid->setObjectName(QStringLiteral("PrintoutsGrid"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fixRowHeight(m_grid);
    // Only the listed columns, in their order; widths from the font, never from the rows.
    const QList<int> shown = TPrintoutsModel::listColumns();
    // Each model column not in listColumns is hidden, and the shown ones are then moved so that
    // their visual order matches the list; e.g. the list {3, 0} puts column 3 first and column 0
    // second.
    for (int c = 0; c < TPrintoutsModel::ColumnCount; ++c)
        m_grid->setColumnHidden(c, !shown.contains(c));
    for (int i = 0; i < shown.size(); ++i)
        m_grid->horizontalHeader()->moveSection(m_grid->horizontalHeader()->visualIndex(shown[i]), i);
    const QFontMetrics fm = m_grid->fontMetrics();
    // Widths are measured from sample strings in the grid's font, with the trailing underscores
    // adding a margin; the last section stretches to fill the rest.
    m_grid->setColumnWidth(TPrintoutsModel::colPrintoutNo, fm.horizontalAdvance(QStringLiteral("Nr Raportu dobowego____")));
    m_grid->setColumnWidth(TPrintoutsModel::colDate, fm.horizontalAdvance(QStringLiteral("00-00-0000____")));
    m_grid->horizontalHeader()->setStretchLastSection(true);
    listLayout->addWidget(m_grid);
    // Every change of the current row, whether by mouse, keys or setCurrentRow, goes through
    // currentRowChanged and its timer.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TPrintoutsFilesPage::currentRowChanged);
    // The list's menu: the checks of the current row's file without the kind question.
    m_fileCheck = new QAction(QStringLiteral("Weryfikacja pliku"), m_grid);
    m_fileCheck->setObjectName(QStringLiteral("mnuFileCheck"));
    m_dailyReportCheck = new QAction(QStringLiteral("Weryfikacja"), m_grid);
    m_dailyReportCheck->setObjectName(QStringLiteral("mnuDailyReportCheck"));
    m_grid->addActions({m_fileCheck, m_dailyReportCheck});
    // ActionsContextMenu makes the grid's right-click menu show the two actions added above.
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(m_fileCheck, &QAction::triggered, this, &TPrintoutsFilesPage::fileCheckRequested);
    connect(m_dailyReportCheck, &QAction::triggered, this, &TPrintoutsFilesPage::dailyReportCheckRequested);

    auto *previewPanel = new QGroupBox(QStringLiteral("Podgląd"), splitter);
    auto *previewLayout = new QVBoxLayout(previewPanel);
    m_preview = new QPlainTextEdit(previewPanel);
    m_preview->setObjectName(QStringLiteral("PrintoutsEdit"));
    m_preview->setReadOnly(true);
    m_preview->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_preview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_preview->setFont(PreviewFont());
    previewLayout->addWidget(m_preview);
    // When the splitter grows, the list and the preview share the extra width in a 2:3 ratio.
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    layout->addWidget(splitter, 1);

    m_cardPanel = new QGroupBox(QStringLiteral("Lista nośników"), this);
    m_cardPanel->setObjectName(QStringLiteral("CardListPanel"));
    auto *cardLayout = new QHBoxLayout(m_cardPanel);
    cardLayout->addWidget(new QLabel(QStringLiteral("Nośnik:"), m_cardPanel));
    m_cards = new QComboBox(m_cardPanel);
    m_cards->setObjectName(QStringLiteral("DevicesCB"));
    m_cards->setMinimumContentsLength(14);
    cardLayout->addWidget(m_cards);
    cardLayout->addStretch(1);
    m_verify = new QPushButton(QStringLiteral("Weryfikacja"), m_cardPanel);
    m_verify->setObjectName(QStringLiteral("VerifyBT"));
    cardLayout->addWidget(m_verify);
    layout->addWidget(m_cardPanel);
    // activated fires only on an operator's choice, not on the setCurrentIndex in Refresh, so
    // refilling the list starts no card job.
    connect(m_cards, &QComboBox::activated, this, &TPrintoutsFilesPage::cardChosen);
    connect(m_verify, &QPushButton::clicked, this, &TPrintoutsFilesPage::verifyRequested);

    // Arrow keys held down: only the row the operator stops on is read.
    m_previewTimer = new QTimer(this);
    m_previewTimer->setSingleShot(true);
    m_previewTimer->setInterval(100);
    connect(m_previewTimer, &QTimer::timeout, this, &TPrintoutsFilesPage::loadPreview);
}

void TPrintoutsFilesPage::Refresh()
{
    const TPrintoutsData &data = m_form.data();
    // While the flag is set, row changes caused by the model reset queue no preview read for a
    // passing row.
    m_refreshing = true;
    m_model->setRows(data.Rows());
    m_cards->clear();
    m_cards->addItems(data.CardList());
    m_cards->setCurrentIndex(data.GetCardIndex());
    m_cardPanel->setVisible(data.ECopy());
    // Commands are enabled again according to the new rows and the electronic-copy flag.
    enableCommands(false);
    m_refreshing = false;
    // The data set's current row is used when it has one; otherwise the first row when any exist,
    // else none. E.g. CurrentRow -1 with 5 rows picks row 0.
    const int row = data.CurrentRow() >= 0 ? data.CurrentRow() : (data.RowCount() > 0 ? 0 : -1);
    if (row >= 0) {
        setCurrentRow(row);
        // The preview of the current row at once, not after the coalescing delay.
        m_previewTimer->stop();
        loadPreview();
    } else {
        // With no rows, the previous file's text is cleared.
        m_preview->clear();
    }
}

void TPrintoutsFilesPage::SetBusy(bool busy)
{
    m_cards->setEnabled(!busy);
    // SetBusy(true) disables the card list and every command; SetBusy(false) enables them again
    // according to the data state.
    enableCommands(busy);
}

// The checks need a listed file; the whole-file check only an electronic-copy one (the daily
// report window opens empty for other data sets).
void TPrintoutsFilesPage::enableCommands(bool busy)
{
    const bool eCopy = m_form.data().ECopy();
    const bool rows = m_model->rowCount() > 0;
    // Verification of the listed files needs electronic-copy data but no row; the daily report
    // check needs rows of any kind.
    m_verify->setEnabled(!busy && eCopy);
    m_fileCheck->setEnabled(!busy && eCopy && rows);
    m_dailyReportCheck->setEnabled(!busy && rows);
}

int TPrintoutsFilesPage::currentRow() const
{
    const QModelIndex index = m_grid->currentIndex();
    return index.isValid() ? index.row() : -1;
}

void TPrintoutsFilesPage::setCurrentRow(int row)
{
    // Rows out of range are ignored without changing the selection.
    if (row < 0 || row >= m_model->rowCount())
        return;
    m_grid->setCurrentIndex(m_model->index(row, TPrintoutsModel::colPrintoutNo));
}

QString TPrintoutsFilesPage::previewText() const
{
    return m_preview->toPlainText();
}

void TPrintoutsFilesPage::currentRowChanged()
{
    // Each change restarts the single-shot timer, so a run of changes less than 100 ms apart leads
    // to one read.
    if (!m_refreshing)
        m_previewTimer->start();
}

void TPrintoutsFilesPage::loadPreview()
{
    const int row = currentRow();
    if (row < 0)
        return;
    const TPrintoutRow r = m_model->row(row);
    // While the form is busy, the reader gets no device name.
    const QString deviceName = m_form.isBusy() ? QString() : m_form.data().DeviceName();
    // Each read gets a new number; m_previewPending counts the reads not yet answered, which
    // previewReady checks.
    const int request = ++m_previewRequest;
    ++m_previewPending;
    RunInBackground<QString>(
        this, [file = r.File, deviceName]() { return LoadPreview(file, deviceName); },
        [this, request, r](const QString &text) {
            // The pending count drops for every reply, stale ones included, so previewReady turns
            // true only once all replies are back.
            --m_previewPending;
            if (request != m_previewRequest)
                return; // a later row was chosen meanwhile
            m_preview->setPlainText(text);
            // The caret is clamped to the last valid position, e.g. a caret of 500 in a document
            // of 300 characters goes to 299.
            if (const std::optional<int> caret = TPrintoutsData::PreviewCaretPosition(r)) {
                QTextCursor cursor = m_preview->textCursor();
                cursor.setPosition(qMin(*caret, m_preview->document()->characterCount() - 1));
                m_preview->setTextCursor(cursor);
            }
            // previewShown is emitted only for the newest request's text.
            Q_EMIT previewShown();
        });
}

void TPrintoutsFilesPage::cardChosen(int index)
{
    // A card choice made while a job or download runs is dropped. Otherwise the selection runs as
    // a data job, and the form's refresh afterwards updates this page.
    if (m_form.isBusy())
        return;
    m_form.RunDataJob([index](TPrintoutsData &data) { data.SelectCard(index); });
}

} // namespace velmor::gui
