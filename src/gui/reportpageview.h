#pragma once
// The pages of a report on screen, one below the other, for the preview window. Laying the
// lines out into pages is cheap; painting them is not (tens of thousands of lines are
// hundreds of pages). So only the pages in sight are painted, each into an image at the
// zoom shown, when it comes into view: opening a preview of any length costs the layout
// and one screenful.

#include "reportprint.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <memory>

class QPrinter;

namespace velmor::gui {

class TReportPageView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    enum TZoomMode { CustomZoom, FitToWidth, FitInView };

    // The page size and the font metrics of the layout come from the printer, so the pages
    // break where they break in print.
    explicit TReportPageView(QPrinter &printer, QWidget *parent = nullptr);
    ~TReportPageView() override;

    // A copy of the job is laid out and shown from the first page.
    void setJob(const print::TReportJob &job);
    // Lays the job out again (the paper may have changed) and keeps the page shown.
    void updatePreview();
    // The line backed in colour (a found text); -1 for none.
    void setHighlightLine(qsizetype line);

    int pageCount() const;
    int currentPage() const { return m_currentPage; } // from 1
    void setCurrentPage(int page);
    // The page (from 0) holding the line; -1 for a line not laid out.
    int pageOfLine(qsizetype line) const;
    // Pages painted and kept since the last paint: those in sight, never the whole report.
    int paintedPages() const { return int(m_images.size()); }

    // 1 shows the paper at its size on the screen.
    double zoomFactor() const { return m_zoom; }
    void setZoomFactor(double factor);
    TZoomMode zoomMode() const { return m_mode; }
    void setZoomMode(TZoomMode mode);
    void fitToWidth() { setZoomMode(FitToWidth); }
    void fitInView() { setZoomMode(FitInView); }

Q_SIGNALS:
    // The layout, the zoom or the page shown changed.
    void previewChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // A page in whole pixels at the zoom shown; every position is reckoned from it.
    QSize pageSizePx() const;
    int pageTop(int index) const;
    void applyFit();
    void updateScrollBars();
    void scrollToPage(int page);
    void dropImages();
    // After a new layout or zoom: pages painted afresh, the page shown kept in view.
    void repaintPages();
    const QImage &pageImage(int index, QSize size);

    QPrinter &m_printer;
    print::TReportJob m_job;
    std::unique_ptr<print::TReportRenderer> m_renderer;
    QHash<int, QImage> m_images; // pages painted at the zoom shown, only those in sight
    qsizetype m_highlight = -1;
    int m_currentPage = 1;
    double m_zoom = 1;
    TZoomMode m_mode = FitToWidth;
    bool m_scrolling = false; // the view is being moved to a page, not by the operator
};

} // namespace velmor::gui
