#pragma once
// The print preview window: a child of the main window showing a text report laid out in
// pages, with a Polish tool bar to page through, zoom, find a text, print, save and open a
// prepared report (".fp3"), export to PDF and set up the page. Several can be open. Pages
// are painted as they come into view (TReportPageView), so a long report opens at once.

#include "reportprint.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QSpinBox;
class QToolBar;

namespace velmor {
class IOperatorPrompt;
}

namespace velmor::gui {

class TReportPageView;

class TMyPreviewForm : public QWidget
{
    Q_OBJECT
public:
    // The file dialogs, replaceable where no operator is present. Each returns an empty
    // name when cancelled.
    struct TDialogs
    {
        std::function<QString(QWidget *parent)> openReport;
        std::function<QString(QWidget *parent)> saveReport;
        std::function<QString(QWidget *parent)> savePdf;
        std::function<bool(QWidget *parent, QPrinter &printer)> print;     // true: print
        std::function<bool(QWidget *parent, QPrinter &printer)> pageSetup; // true: changed
    };

    explicit TMyPreviewForm(QWidget *parent = nullptr);
    ~TMyPreviewForm() override;

    void setDialogs(TDialogs dialogs);
    // Where messages go; a box over this window unless set.
    void setPrompt(IOperatorPrompt &prompt);

    // A copy of the lines (copy titles already inserted) with the picture lines formed.
    void AddLines(const QStringList &lines);
    void setReportTitle(const QString &title);
    QString reportTitle() const { return m_job.Title; }
    // Chooses the layout by the first line and shows the report.
    void ShowReport();
    // A prepared report saved earlier; raises velmor::Exception.
    void LoadFromFile(const QString &fileName);
    void SaveToFile(const QString &fileName) const;
    void ExportPdf(const QString &fileName) const;

    const print::TReportJob &job() const { return m_job; }
    int pageCount() const;
    int currentPage() const; // from 1
    void setCurrentPage(int page);
    TReportPageView *preview() const { return FPreview; }
    QComboBox *zoomBox() const { return m_zoom; }

    // Finds the text (case ignored) after or before the line found last, wrapping round;
    // the line is backed in colour and its page shown. False when no line holds it.
    bool FindText(const QString &text, bool forward = true);
    qsizetype foundLine() const { return m_found; }

    // The zoom steps of the zoom box: percentages, then page width and whole page.
    static QStringList ZoomSteps();

private:
    void buildToolBar();
    void applyZoom(int index);
    void zoomBy(bool in);
    void updateStatus();
    void findNext(bool forward);

    void acPrintExecute();
    void acOpenExecute();
    void acSaveExecute();
    void acPdfExecute();
    void acPageSetupExecute();

    print::TReportJob m_job;
    std::unique_ptr<QPrinter> m_printer;
    TReportPageView *FPreview = nullptr;
    QToolBar *m_toolBar = nullptr;
    QComboBox *m_zoom = nullptr;
    QSpinBox *m_pageEdit = nullptr;
    QLineEdit *m_findEdit = nullptr;
    QLabel *m_status = nullptr;
    TDialogs m_dialogs;
    IOperatorPrompt *m_prompt = nullptr;
    qsizetype m_found = -1;
};

} // namespace velmor::gui
