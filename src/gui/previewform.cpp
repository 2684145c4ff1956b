/*
 * A print-preview child window for report lines. It holds one report job (lines, title, date,
 * layout) and shows it page by page, with toolbar commands for printing, opening and saving
 * prepared reports, PDF export, text search, zoom and page navigation. Lines arrive through
 * AddLines followed by ShowReport, which chooses a layout, or through LoadFromFile, which keeps
 * the stored layout. Dialogs go through a replaceable TDialogs set and messages through an
 * operator prompt; by default these are the system dialogs and a prompt owned by the form. The
 * view's previewChanged signal keeps the page box and status text current.
 */
#include "previewform.h"

#include "guiprompt.h"
#include "mainform.h"
#include "preparedreport.h"
#include "printqueue.h"
#include "reportpageview.h"

#include "analysis/ecopytext.h"
#include "common/errors.h"
#include "common/messages.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

namespace velmor::gui {

namespace {

// These are the percentages of the first six zoom-box items; the two fitting modes follow at
// indexes 6 and 7, which must stay in step with ZoomSteps.
const double kZoomPercents[] = {25, 50, 75, 100, 150, 200};
const int kPageWidthIndex = 6;
const int kWholePageIndex = 7;

TMyPreviewForm::TDialogs systemDialogs()
{
    const QString reportFilter = QStringLiteral("Pliki raportów (*.fp3)");
    TMyPreviewForm::TDialogs d;
    // Each lambda captures the filter by value, so the returned set keeps no reference to this
    // function's locals.
    d.openReport = [reportFilter](QWidget *parent) {
        return QFileDialog::getOpenFileName(parent, QStringLiteral("Otwórz"), QString(), reportFilter);
    };
    d.saveReport = [reportFilter](QWidget *parent) {
        // A dialog object is used instead of the static helper so that a default suffix can be
        // set: typing "raport" saves "raport.fp3".
        QFileDialog dialog(parent, QStringLiteral("Zapisz"), QString(), reportFilter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("fp3"));
        // An empty name means the dialog was cancelled, and every caller tests for it.
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    d.savePdf = [](QWidget *parent) {
        QFileDialog dialog(parent, QStringLiteral("Eksport do PDF"), QString(), QStringLiteral("Pliki PDF (*.pdf)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("pdf"));
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    d.print = [](QWidget *parent, QPrinter &printer) {
        QPrintDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    };
    d.pageSetup = [](QWidget *parent, QPrinter &printer) {
        QPageSetupDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    };
    return d;
}

} // namespace

TMyPreviewForm::TMyPreviewForm(QWidget *parent)
    : QWidget(parent), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)), m_dialogs(systemDialogs())
{
    // The default prompt is a child of the form and is deleted with it. setPrompt only repoints
    // m_prompt, so a prompt given there must stay alive while the form uses it.
    auto *ownPrompt = new TGuiPrompt(this);
    ownPrompt->setParentWindow(this);
    m_prompt = ownPrompt;
    setObjectName(QStringLiteral("MyPreviewForm"));
    setWindowTitle(QStringLiteral("Podgląd wydruku"));
    setProperty(kHelpKeywordProperty, QStringLiteral("generowanie_raportow"));
    // The job is stamped with today's date once, at construction; LoadFromFile replaces this along
    // with the rest of the job.
    m_job.Date = QDate::currentDate();
    // Layouts are measured from the paper's corner; A4 portrait until the operator changes it.
    print::SetReportPage(*m_printer);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("PreviewToolBar"));
    layout->addWidget(m_toolBar);
    FPreview = new TReportPageView(*m_printer, this);
    FPreview->setObjectName(QStringLiteral("FPreview"));
    layout->addWidget(FPreview, 1);
    auto *statusBar = new QStatusBar(this);
    m_status = new QLabel(statusBar);
    m_status->setObjectName(QStringLiteral("PageStatus"));
    statusBar->addWidget(m_status);
    if (logicalDpiX() > 96)
        statusBar->setFixedHeight(24);
    layout->addWidget(statusBar);

    buildToolBar();
    // This is connected only after buildToolBar, because updateStatus uses m_pageEdit, which is
    // created there.
    connect(FPreview, &TReportPageView::previewChanged, this, &TMyPreviewForm::updateStatus);
}

TMyPreviewForm::~TMyPreviewForm() = default;

void TMyPreviewForm::setPrompt(IOperatorPrompt &prompt)
{
    m_prompt = &prompt;
}

void TMyPreviewForm::setDialogs(TDialogs dialogs)
{
    m_dialogs = std::move(dialogs);
}

QStringList TMyPreviewForm::ZoomSteps()
{
    QStringList steps;
    for (double p : kZoomPercents)
        steps << QStringLiteral("%1%").arg(p);
    // The fitting modes are appended after the percentages, so their indexes are 6 and 7; a
    // percentage such as 25 prints as "25%".
    steps << QStringLiteral("Szerokość strony") << QStringLiteral("Cała strona");
    return steps;
}

void TMyPreviewForm::buildToolBar()
{
    // The generic slot parameter lets each command keep its own lambda type. The wrapper reports
    // an Exception through the prompt, so a failing command leaves the window open; other
    // exception types are not caught here.
    auto add = [this](const char *name, const QString &text, QStyle::StandardPixmap icon, auto slot) {
        QAction *a = m_toolBar->addAction(style()->standardIcon(icon), text);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(text);
        connect(a, &QAction::triggered, this, [this, slot]() {
            try {
                slot();
            } catch (const Exception &e) {
                ShowError(*m_prompt, e.message());
            }
        });
        return a;
    };
    add("acPrint", QStringLiteral("Drukuj"), QStyle::SP_FileDialogDetailedView, [this] { acPrintExecute(); });
    add("acOpen", QStringLiteral("Otwórz"), QStyle::SP_DialogOpenButton, [this] { acOpenExecute(); });
    add("acSave", QStringLiteral("Zapisz"), QStyle::SP_DialogSaveButton, [this] { acSaveExecute(); });
    add("acPdf", QStringLiteral("Eksport do PDF"), QStyle::SP_FileIcon, [this] { acPdfExecute(); });
    m_toolBar->addSeparator();

    m_findEdit = new QLineEdit(m_toolBar);
    m_findEdit->setObjectName(QStringLiteral("FindEdit"));
    m_findEdit->setPlaceholderText(QStringLiteral("Znajdź"));
    m_findEdit->setMaximumWidth(160);
    m_toolBar->addWidget(m_findEdit);
    // Enter in the find field searches forward, as "Znajdź następny" does.
    connect(m_findEdit, &QLineEdit::returnPressed, this, [this] { findNext(true); });
    add("acFindPrev", QStringLiteral("Znajdź poprzedni"), QStyle::SP_ArrowUp, [this] { findNext(false); });
    add("acFindNext", QStringLiteral("Znajdź następny"), QStyle::SP_ArrowDown, [this] { findNext(true); });
    m_toolBar->addSeparator();

    add("acZoomIn", QStringLiteral("Powiększ"), QStyle::SP_ArrowUp, [this] { zoomBy(true); })->setText(QStringLiteral("+"));
    m_zoom = new QComboBox(m_toolBar);
    m_zoom->setObjectName(QStringLiteral("ZoomBox"));
    m_zoom->addItems(ZoomSteps());
    // The box starts at page width, and ShowReport and LoadFromFile apply whatever index is
    // current.
    m_zoom->setCurrentIndex(kPageWidthIndex);
    m_toolBar->addWidget(m_zoom);
    // activated fires only on the user's choice, not on setCurrentIndex, which is why zoomBy calls
    // applyZoom itself.
    connect(m_zoom, &QComboBox::activated, this, &TMyPreviewForm::applyZoom);
    add("acZoomOut", QStringLiteral("Pomniejsz"), QStyle::SP_ArrowDown, [this] { zoomBy(false); })->setText(QStringLiteral("-"));
    add("acPageSetup", QStringLiteral("Ustawienia strony"), QStyle::SP_FileDialogListView,
        [this] { acPageSetupExecute(); });
    m_toolBar->addSeparator();

    add("acFirstPage", QStringLiteral("Pierwsza strona"), QStyle::SP_MediaSkipBackward, [this] { setCurrentPage(1); });
    // setCurrentPage clamps, so "Poprzednia strona" on page 1 stays on page 1.
    add("acPriorPage", QStringLiteral("Poprzednia strona"), QStyle::SP_MediaSeekBackward,
        [this] { setCurrentPage(currentPage() - 1); });
    m_pageEdit = new QSpinBox(m_toolBar);
    m_pageEdit->setObjectName(QStringLiteral("PageEdit"));
    // The range stays 1 to 1 until updateStatus learns the page count.
    m_pageEdit->setRange(1, 1);
    m_toolBar->addWidget(m_pageEdit);
    // editingFinished is used instead of valueChanged, so typing "12" does not jump to page 1
    // first.
    connect(m_pageEdit, &QSpinBox::editingFinished, this, [this] { setCurrentPage(m_pageEdit->value()); });
    add("acNextPage", QStringLiteral("Następna strona"), QStyle::SP_MediaSeekForward,
        [this] { setCurrentPage(currentPage() + 1); });
    add("acLastPage", QStringLiteral("Ostatnia strona"), QStyle::SP_MediaSkipForward,
        [this] { setCurrentPage(pageCount()); });
    m_toolBar->addSeparator();
    add("acClose", QStringLiteral("Zamknij"), QStyle::SP_DialogCloseButton, [this] { close(); });
}

void TMyPreviewForm::AddLines(const QStringList &lines)
{
    m_job.Lines = lines;
    // Pictures are formatted in the stored copy, and the old search hit is dropped because its
    // index may not exist among the new lines.
    FormatPictures(m_job.Lines);
    m_found = -1;
}

void TMyPreviewForm::setReportTitle(const QString &title)
{
    m_job.Title = title;
}

void TMyPreviewForm::ShowReport()
{
    // The layout is chosen afresh from the lines on each call; a loaded prepared report never
    // passes through here.
    m_job.Layout = ChoosePageLayout(m_job.Lines, false);
    FPreview->setJob(m_job);
    // Applies the zoom box's current choice to the new job.
    applyZoom(m_zoom->currentIndex());
}

void TMyPreviewForm::LoadFromFile(const QString &fileName)
{
    m_job = print::LoadPreparedReport(fileName);
    // Drops the search position left over from the previous job.
    m_found = -1;
    setWindowTitle(QStringLiteral("Podgląd wydruku - ") + QFileInfo(fileName).fileName());
    // A prepared report keeps its layout.
    FPreview->setJob(m_job);
    applyZoom(m_zoom->currentIndex());
}

void TMyPreviewForm::SaveToFile(const QString &fileName) const
{
    print::SavePreparedReport(fileName, m_job);
}

void TMyPreviewForm::ExportPdf(const QString &fileName) const
{
    print::WriteReportPdf(fileName, m_job);
}

int TMyPreviewForm::pageCount() const
{
    return FPreview->pageCount();
}

int TMyPreviewForm::currentPage() const
{
    return FPreview->currentPage();
}

void TMyPreviewForm::setCurrentPage(int page)
{
    // Examples: page 0 becomes 1, and page 9 of 5 becomes 5. With no pages, max(1, 0) keeps the
    // upper bound at 1, so std::clamp's lower bound never exceeds its upper one.
    FPreview->setCurrentPage(std::clamp(page, 1, std::max(1, pageCount())));
    updateStatus();
}

void TMyPreviewForm::updateStatus()
{
    // The same lower bound of 1 holds for an empty job.
    m_pageEdit->setRange(1, std::max(1, pageCount()));
    m_pageEdit->setValue(currentPage());
    m_status->setText(QStringLiteral("Strona %1 z %2").arg(currentPage()).arg(pageCount()));
}

void TMyPreviewForm::applyZoom(int index)
{
    if (index == kPageWidthIndex) {
        FPreview->fitToWidth();
    } else if (index == kWholePageIndex) {
        FPreview->fitInView();
    } else if (index >= 0 && index < kPageWidthIndex) {
        FPreview->setZoomMode(TReportPageView::CustomZoom);
        // The widget's factor 1 shows the page at the screen's size of the paper.
        FPreview->setZoomFactor(kZoomPercents[index] / 100.0);
    }
}

void TMyPreviewForm::zoomBy(bool in)
{
    // The next step of the zoom box from the factor shown now.
    const double now = FPreview->zoomFactor() * 100;
    // Example: at 100%, zooming in picks the first step above 100.5, which is 150, and zooming out
    // picks the last below 99.5, which is 75. The 0.5 margin covers factors left between steps by
    // a fit mode: at 98.7%, zooming in gives 100.
    int index = -1;
    if (in) {
        for (int i = 0; i < kPageWidthIndex && index < 0; ++i)
            if (kZoomPercents[i] > now + 0.5)
                index = i;
    } else {
        for (int i = kPageWidthIndex - 1; i >= 0 && index < 0; --i)
            if (kZoomPercents[i] < now - 0.5)
                index = i;
    }
    // When already at 200% going in, or at 25% going out, no step qualifies and nothing changes.
    if (index < 0)
        return;
    m_zoom->setCurrentIndex(index);
    applyZoom(index);
}

bool TMyPreviewForm::FindText(const QString &text, bool forward)
{
    const qsizetype n = m_job.Lines.size();
    if (text.isEmpty() || n == 0)
        return false;
    const qsizetype start = m_found < 0 ? (forward ? -1 : n) : m_found;
    for (qsizetype step = 1; step <= n; ++step) {
        // The index wraps both ways, and adding n before the second modulo turns a negative
        // remainder non-negative: with n = 5, start 0 and a backward search, (−1 % 5 + 5) % 5 = 4.
        // The n steps visit every line once, ending on the current hit, so a single match is found
        // again.
        const qsizetype i = ((start + (forward ? step : -step)) % n + n) % n;
        // Picture lines are skipped, and markers are stripped before the comparison, which ignores
        // case.
        if (!IsPictureInLine(m_job.Lines[i]) && ClearMarkers(m_job.Lines[i]).contains(text, Qt::CaseInsensitive)) {
            m_found = i;
            FPreview->setHighlightLine(i);
            const int page = FPreview->pageOfLine(i);
            // pageOfLine counts from 0 and setCurrentPage from 1; a negative result keeps the line
            // highlighted but leaves the page unchanged.
            if (page >= 0)
                setCurrentPage(page + 1);
            return true;
        }
    }
    return false;
}

void TMyPreviewForm::findNext(bool forward)
{
    // An empty search text fails silently, while a non-empty text that is not found is reported to
    // the operator.
    if (!FindText(m_findEdit->text(), forward) && !m_findEdit->text().isEmpty())
        ShowInfo(*m_prompt, QStringLiteral("Nie znaleziono tekstu \"%1\".").arg(m_findEdit->text()));
}

void TMyPreviewForm::acPrintExecute()
{
    // A cancelled dialog prints nothing; settings chosen in it stay on the shared printer for
    // later prints and for the preview.
    if (!m_dialogs.print(this, *m_printer))
        return;
    print::PrintOnPrinter(*m_printer, m_job);
}

void TMyPreviewForm::acOpenExecute()
{
    const QString fileName = m_dialogs.openReport(this);
    // An empty name means the dialog was cancelled, and nothing is loaded.
    if (!fileName.isEmpty())
        LoadFromFile(fileName);
}

void TMyPreviewForm::acSaveExecute()
{
    const QString fileName = m_dialogs.saveReport(this);
    if (!fileName.isEmpty())
        SaveToFile(fileName);
}

void TMyPreviewForm::acPdfExecute()
{
    const QString fileName = m_dialogs.savePdf(this);
    if (!fileName.isEmpty())
        ExportPdf(fileName);
}

void TMyPreviewForm::acPageSetupExecute()
{
    // The preview is redrawn only when the page setup is confirmed.
    if (m_dialogs.pageSetup(this, *m_printer))
        FPreview->updatePreview();
}

} // namespace velmor::gui
