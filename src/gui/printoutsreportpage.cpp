/*
 * Builds the periodic report page and drives the report. "Filtruj" turns the edits into a
 * TReportRange, and the window's RunDataJob builds the report on a worker, which stores the text
 * and the variant in the data set. Refresh reads both back and passes the text to ShowText.
 * ShowText puts the text into the read-only view in line-aligned slices, one batch per turn of a
 * zero-interval single-shot timer. The save button and "Zapisz" work on the whole text, not on
 * what the view holds so far.
 */
#include "printoutsreportpage.h"

#include "printoutsform.h"
#include "printoutsformhelp.h"

#include "common/errors.h"
#include "common/messages.h"
#include "common/prompt.h"
#include "document/printoutsdata.h"
#include "reports/dailyreportformatter.h"
#include "reports/reportrange.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>

namespace velmor::gui {

namespace {

// The combo gets these in this order, so index 0 is the full-data variant FiltrBTClick tests for.
const QString kFullData = QStringLiteral("Pełne dane");
const QString kSummary = QStringLiteral("Podsumowanie");

// A long report goes into the view in slices of about this many characters, for at most
// kFillMs per turn of the event loop.
constexpr qsizetype kFillSlice = 16 * 1024;
// Each slice but the last holds at least 16384 characters, so a report of 1,000,000 characters
// needs at most 62 slices, spread over as many 12 ms turns as the clock demands.
constexpr qint64 kFillMs = 12;

} // namespace

TPrintoutsReportPage::TPrintoutsReportPage(TQorSBPrinoutsForm &form) : m_form(form)
{
    setObjectName(QStringLiteral("RangeReportTS"));
    auto *layout = new QVBoxLayout(this);

    auto *range = new QGroupBox(this);
    auto *grid = new QGridLayout(range);
    m_byNumbers = new QRadioButton(QStringLiteral("Wg Nr"), range);
    m_byNumbers->setObjectName(QStringLiteral("NoRangeGB"));
    m_byNumbers->setChecked(true);
    m_byDates = new QRadioButton(QStringLiteral("Wg Dat"), range);
    m_byDates->setObjectName(QStringLiteral("DatesRangeRG"));
    auto *group = new QButtonGroup(range);
    group->addButton(m_byNumbers);
    group->addButton(m_byDates);
    m_fromNo = new QLineEdit(range);
    m_fromNo->setObjectName(QStringLiteral("FromNoEd"));
    m_toNo = new QLineEdit(range);
    m_toNo->setObjectName(QStringLiteral("ToNoEd"));
    m_fromDate = new QDateEdit(QDate::currentDate(), range);
    m_fromDate->setObjectName(QStringLiteral("FromDateEd"));
    m_fromDate->setCalendarPopup(true);
    m_toDate = new QDateEdit(QDate::currentDate(), range);
    m_toDate->setObjectName(QStringLiteral("ToDateEd"));
    m_toDate->setCalendarPopup(true);
    grid->addWidget(m_byNumbers, 0, 0);
    grid->addWidget(m_fromNo, 0, 1);
    grid->addWidget(m_toNo, 0, 2);
    grid->addWidget(m_byDates, 1, 0);
    grid->addWidget(m_fromDate, 1, 1);
    grid->addWidget(m_toDate, 1, 2);

    grid->addWidget(new QLabel(QStringLiteral("Wariant:"), range), 0, 3);
    m_viewType = new QComboBox(range);
    m_viewType->setObjectName(QStringLiteral("ViewTypeCB"));
    m_viewType->addItems({kFullData, kSummary});
    grid->addWidget(m_viewType, 0, 4);
    m_filter = new QPushButton(QStringLiteral("Filtruj"), range);
    m_filter->setObjectName(QStringLiteral("FiltrBT"));
    grid->addWidget(m_filter, 1, 3);
    m_save = new QPushButton(QStringLiteral("Zapisz"), range);
    m_save->setObjectName(QStringLiteral("SaveReportBT"));
    // Starts disabled; updateSaveButton enables it once a text of more than one line is shown.
    m_save->setEnabled(false);
    grid->addWidget(m_save, 1, 4);
    grid->setColumnStretch(5, 1);
    layout->addWidget(range);

    auto *previewPanel = new QGroupBox(QStringLiteral("Podgląd"), this);
    auto *previewLayout = new QVBoxLayout(previewPanel);
    m_memo = new QPlainTextEdit(previewPanel);
    m_memo->setObjectName(QStringLiteral("RangeReportMemo"));
    m_memo->setReadOnly(true);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setFont(PreviewFont());
    // Read-only: an undo history would only double the memory of a long report.
    m_memo->setUndoRedoEnabled(false);
    previewLayout->addWidget(m_memo);
    layout->addWidget(previewPanel, 1);

    connect(m_filter, &QPushButton::clicked, this, &TPrintoutsReportPage::FiltrBTClick);
    // Refresh sets the index under m_refreshing so that showing the stored variant does not start
    // another report; only a change by the operator reruns Filtruj.
    connect(m_viewType, &QComboBox::currentIndexChanged, this, [this]() {
        if (!m_refreshing)
            FiltrBTClick();
    });
    connect(m_save, &QPushButton::clicked, this, &TPrintoutsReportPage::SaveReportBTClick);
    m_fillTimer = new QTimer(this);
    // Zero interval: the next batch runs after the pending events, and fillSlice restarts the
    // timer while text remains.
    m_fillTimer->setSingleShot(true);
    m_fillTimer->setInterval(0);
    connect(m_fillTimer, &QTimer::timeout, this, &TPrintoutsReportPage::fillSlice);
}

void TPrintoutsReportPage::Refresh()
{
    const TPrintoutsData &data = m_form.data();
    m_refreshing = true;
    m_viewType->setCurrentIndex(data.ViewType());
    m_refreshing = false;
    ShowText(data.RangeReportText());
}

void TPrintoutsReportPage::SetBusy(bool busy)
{
    m_filter->setEnabled(!busy);
    m_viewType->setEnabled(!busy);
    updateSaveButton();
    // The enabled state follows the text first and is then forced off while busy; ending the busy
    // state lets the text decide again.
    if (busy)
        m_save->setEnabled(false);
}

void TPrintoutsReportPage::ShowText(const QString &text)
{
    // Shown again unchanged (every refresh of the window): the view keeps its place.
    if (text != m_text) {
        m_text = text;
        // Starting from 0 makes the first slice replace whatever an earlier, possibly unfinished,
        // fill left in the view.
        m_filled = 0;
        fillSlice();
        updateSaveButton();
    }
    // Emitted on every call, even when the text was unchanged.
    Q_EMIT reportShown();
}

void TPrintoutsReportPage::fillSlice()
{
    // Slices end at a line end; the first replaces the view's text, the others are added
    // with the line break before them, so the view ends up with exactly m_text. Each turn
    // adds slices for a few milliseconds, then lets the window paint and take input.
    const qint64 start = m_clock();
    do {
        qsizetype end = m_text.size();
        if (end - m_filled > kFillSlice) {
            // Example: 40,000 characters with a line break at 16,400 give a first slice of
            // characters 0 to 16,399. The break then opens the second slice of 23,600 characters,
            // which goes in whole.
            const qsizetype lineEnd = m_text.indexOf(QLatin1Char('\n'), m_filled + kFillSlice);
            // If no line break follows the slice's minimum length, the rest goes in at once.
            end = lineEnd < 0 ? m_text.size() : lineEnd;
        }
        const QString slice = m_text.mid(m_filled, end - m_filled);
        if (m_filled == 0) {
            m_memo->setPlainText(slice);
        } else {
            QTextCursor cursor(m_memo->document());
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(slice);
        }
        m_filled = end;
    } while (filling() && m_clock() - start < kFillMs);
    if (filling())
        m_fillTimer->start();
}

void TPrintoutsReportPage::updateSaveButton()
{
    // More than one line ("Brak danych w zakresie" alone is not worth saving).
    m_save->setEnabled(m_text.contains(QLatin1Char('\n')));
}

void TPrintoutsReportPage::FiltrBTClick()
{
    // Checked before reading the edits, so a bad number brings no warning while a job runs.
    if (m_form.isBusy())
        return;
    TReportRange range;
    if (m_byNumbers->isChecked()) {
        try {
            range = MakeNumberRange(m_fromNo->text(), m_toNo->text());
        } catch (const Exception &e) {
            m_form.prompt().show({e.message(), QStringLiteral("Błędne dane"), TMsgDlgType::mtWarning, mbOK});
            return;
        }
    } else {
        range = MakeDateRange(m_fromDate->date(), m_toDate->date());
    }
    const bool fullData = m_viewType->currentIndex() == 0;
    // Stored in the data set so that Refresh can put the combo back after the job.
    const int viewType = m_viewType->currentIndex();
    // Captures only values: the job runs on a worker and touches the data set, never the page's
    // widgets.
    m_form.RunDataJob([range, fullData, viewType](TPrintoutsData &data) {
        TDailyReportFormatter &formatter = data.DailyReportFormatter();
        const QStringList notes = CheckOtherCards(data.IDFileReader(), data.GetCardIndex(), range, formatter.LineLen);
        // Empty edits: the whole list, headed by the lowest and highest report listed, as
        // when the data set was loaded.
        if (range.IsWhole()) {
            int lowest = 0, highest = 0;
            for (const TPrintoutRow &row : data.Rows()) {
                // Example: rows numbered 12, 7 and 9 give lowest 7 and highest 12 for the header,
                // with 0 standing for "not yet set".
                const int n = row.PrintoutNo.value_or(0);
                lowest = lowest == 0 ? n : qMin(lowest, n);
                highest = qMax(highest, n);
            }
            AddRangeHeader(formatter, NumberRange(lowest, highest));
            formatter.PeriodicalReport(range, fullData);
        } else {
            BuildPeriodicReport(formatter, range, fullData);
        }
        data.SetViewType(viewType);
        // The range the print title names; the whole list keeps the loaded one.
        if (!range.IsWhole() && range.Numbers()) {
            data.RangeType = rtFromNumber;
            data.FromNo = range.FromNo;
            data.ToNo = range.ToNo;
        } else if (!range.IsWhole()) {
            data.RangeType = rtFromDate;
            data.FromDate = range.FromDate;
            data.ToDate = range.ToDate;
        }
        // Any notes about other cards come first, set off from the report by an empty line.
        QStringList lines = notes;
        if (!notes.isEmpty())
            lines << QString();
        lines << formatter.Lines();
        // Joined with '\n', which ShowText slices on and SaveReportBTClick splits on again.
        data.SetRangeReportText(lines.join(QLatin1Char('\n')));
    });
}

void TPrintoutsReportPage::SaveReportBTClick()
{
    const QString fileName = m_form.dialogs().saveFileName(this, QStringLiteral("Zapisz"),
                                                           QStringLiteral("Pliki raportu (*.txt);;Wszystkie pliki (*)"),
                                                           QStringLiteral("txt"));
    // An empty name means the dialog was cancelled.
    if (fileName.isEmpty())
        return;
    try {
        // Saves the whole m_text, so saving works even while the view is still filling.
        SaveReportLines(fileName, reportText().split(QLatin1Char('\n')));
    } catch (const Exception &e) {
        m_form.prompt().show({e.message(),
                              QStringLiteral("Błąd"), TMsgDlgType::mtError, mbOK});
    }
}

} // namespace velmor::gui
