/*
 * Implements the page view. A renderer built from the job and the printer's page size lays the
 * pages out. pageSizePx turns a page's millimetres into pixels at the zoom, and every position
 * (page tops, scroll ranges, the page at the middle of the view) is reckoned from that size and
 * kGap. Changes of layout, zoom or size run applyFit, updateScrollBars and scrollToPage in that
 * order, and drop the cached images so paintEvent paints the pages in sight afresh. m_scrolling
 * tells scrollContentsBy whether a move came from this code or from the operator.
 */
#include "reportpageview.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace velmor::gui {

namespace {

constexpr int kGap = 10;        // pixels round and between the pages
constexpr int kShadow = 3;      // the page's shadow, down and right
constexpr double kMinZoom = 0.05;

} // namespace

// The printer is held by reference, so it must outlive the view.
TReportPageView::TReportPageView(QPrinter &printer, QWidget *parent) : QAbstractScrollArea(parent), m_printer(printer)
{
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    // Always there: a scroll bar coming and going would change the width a fit depends on.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

TReportPageView::~TReportPageView() = default;

void TReportPageView::setJob(const print::TReportJob &job)
{
    m_job = job;
    m_highlight = -1;
    m_currentPage = 1;
    updatePreview();
}

void TReportPageView::updatePreview()
{
    // The page size is read from the printer on each call, so a change of paper takes effect here.
    m_renderer = std::make_unique<print::TReportRenderer>(m_job, print::PageSizeMm(m_printer), &m_printer);
    // For example, page 7 of a layout that now has 5 pages becomes page 5; an empty layout gives
    // page 1.
    m_currentPage = std::clamp(m_currentPage, 1, std::max(1, pageCount()));
    // The fit comes before repaintPages because the scroll range and the image sizes depend on the
    // zoom.
    applyFit();
    repaintPages();
}

void TReportPageView::setHighlightLine(qsizetype line)
{
    m_highlight = line;
    // A highlight changes what is painted on a page, so the cached images no longer hold.
    dropImages();
    viewport()->update();
}

int TReportPageView::pageCount() const
{
    return m_renderer ? m_renderer->pageCount() : 0;
}

int TReportPageView::pageOfLine(qsizetype line) const
{
    return m_renderer ? m_renderer->pageOfLine(line) : -1;
}

void TReportPageView::setCurrentPage(int page)
{
    // The view scrolls even when the page is unchanged, bringing that page's top back into view;
    // the signal goes out only on a change.
    const int p = std::clamp(page, 1, std::max(1, pageCount()));
    const bool changed = p != m_currentPage;
    m_currentPage = p;
    scrollToPage(p);
    if (changed)
        Q_EMIT previewChanged();
}

void TReportPageView::setZoomFactor(double factor)
{
    // The mode is left as it is, so in a fit mode the next resize fits the page again and replaces
    // this factor.
    m_zoom = std::max(kMinZoom, factor);
    repaintPages();
}

void TReportPageView::repaintPages()
{
    dropImages();
    updateScrollBars();
    scrollToPage(m_currentPage);
    viewport()->update();
    Q_EMIT previewChanged();
}

void TReportPageView::setZoomMode(TZoomMode mode)
{
    m_mode = mode;
    if (mode == CustomZoom)
        return;
    applyFit();
    // Passing m_zoom through setZoomFactor clamps it and repaints the pages.
    setZoomFactor(m_zoom);
}

QSize TReportPageView::pageSizePx() const
{
    if (!m_renderer)
        return QSize();
    // Whole dots an inch, as the page image is painted at (an image keeps its resolution so).
    const double dpi = std::max(1L, std::lround(logicalDpiX() * m_zoom));
    const TPageFormat &f = m_renderer->format();
    return QSizeF(f.PageWidth / 25.4 * dpi, f.PageHeight / 25.4 * dpi).toSize();
}

int TReportPageView::pageTop(int index) const
{
    // With pages 1684 pixels high, page index 2 starts at 10 + 2 × (1684 + 10) = 3398.
    return kGap + index * (pageSizePx().height() + kGap);
}

void TReportPageView::applyFit()
{
    if (m_mode == CustomZoom || !m_renderer)
        return;
    const TPageFormat &f = m_renderer->format();
    // The fit uses the unrounded dpi, and the height uses the vertical dpi. For example, an
    // 800-pixel-wide view leaves 777 pixels, and an A4 width at 96 dpi is 793.7 pixels, which
    // gives a zoom of about 0.979.
    const double width = f.PageWidth / 25.4 * logicalDpiX();
    const double height = f.PageHeight / 25.4 * logicalDpiY();
    const QSize room = viewport()->size() - QSize(2 * kGap + kShadow, 2 * kGap + kShadow);
    double zoom = room.width() / width;
    if (m_mode == FitInView)
        zoom = std::min(zoom, room.height() / height);
    m_zoom = std::max(kMinZoom, zoom);
}

void TReportPageView::updateScrollBars()
{
    const QSize page = pageSizePx();
    const int contentWidth = page.width() + 2 * kGap + kShadow;
    // The top of the page after the last one is the bottom of the last gap, so the last page ends
    // with the same margin as the first.
    const int contentHeight = pageTop(pageCount()) + kShadow;
    const QSize view = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setRange(0, std::max(0, contentHeight - view.height()));
    verticalScrollBar()->setPageStep(view.height());
    // One step of the arrows is a twentieth of the view, and at least one pixel.
    verticalScrollBar()->setSingleStep(std::max(1, view.height() / 20));
}

void TReportPageView::scrollToPage(int page)
{
    // Moving the bar calls scrollContentsBy, and the flag keeps that call from taking the moved-to
    // position for the operator's choice of page.
    m_scrolling = true;
    // Page 1 gives 0, so the gap above the page stays in view.
    verticalScrollBar()->setValue(pageTop(page - 1) - kGap);
    m_scrolling = false;
}

void TReportPageView::dropImages()
{
    m_images.clear();
}

const QImage &TReportPageView::pageImage(int index, QSize size)
{
    auto known = m_images.find(index);
    // A cached image is reused only at the same size; otherwise the page is painted anew, and
    // insert replaces the old image.
    if (known != m_images.end() && known->size() == size)
        return *known;
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The image's resolution is the zoom's: the renderer measures millimetres and fonts
    // on the device it paints on.
    const double dotsPerMeter = std::lround(logicalDpiX() * m_zoom) / 0.0254;
    image.setDotsPerMeterX(int(std::lround(dotsPerMeter)));
    image.setDotsPerMeterY(int(std::lround(dotsPerMeter)));
    {
        // The painter ends with this block, before the image is moved into the cache.
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        m_renderer->paintPage(painter, index, m_highlight);
    }
    // The reference points into m_images and is good only until the cache next changes.
    return *m_images.insert(index, std::move(image));
}

void TReportPageView::paintEvent(QPaintEvent *)
{
    if (!m_renderer || pageCount() == 0)
        return;
    QPainter painter(viewport());
    const QSize size = pageSizePx();
    const QSize view = viewport()->size();
    const int contentWidth = size.width() + 2 * kGap + kShadow;
    // When the page fits in the width it is centred; otherwise it follows the horizontal scroll
    // bar.
    const int left = contentWidth <= view.width() ? (view.width() - size.width()) / 2 : kGap - horizontalScrollBar()->value();
    const int scroll = verticalScrollBar()->value();
    const int step = size.height() + kGap;
    // This finds the first page that may be in sight: a scroll of 3500 with a step of 1694 gives
    // (3500 − 10) / 1694 = 2.
    const int first = std::max(0, (scroll - kGap) / std::max(1, step));
    QHash<int, QImage> inSight;
    for (int i = first; i < pageCount(); ++i) {
        const int top = pageTop(i) - scroll;
        // Pages are in order down the view, so the first page starting below it ends the loop.
        if (top >= view.height())
            break;
        const QRect page(QPoint(left, top), size);
        painter.fillRect(page.translated(kShadow, kShadow), palette().color(QPalette::Shadow));
        painter.drawImage(page.topLeft(), pageImage(i, size));
        inSight.insert(i, m_images.value(i));
    }
    // Only the pages in sight are kept: memory stays that of one screenful.
    m_images.swap(inSight);
}

void TReportPageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Only a change of zoom makes the images stale. In custom zoom the factor stays the same and
    // the cached pages are kept.
    const double before = m_zoom;
    applyFit();
    if (m_zoom != before)
        dropImages();
    updateScrollBars();
    scrollToPage(m_currentPage);
    if (m_zoom != before)
        Q_EMIT previewChanged();
}

void TReportPageView::scrollContentsBy(int, int)
{
    // The viewport is painted from the scroll bars' values, so any move repaints it whole, whoever
    // made it.
    viewport()->update();
    if (m_scrolling || pageCount() == 0)
        return;
    // Scrolled by the operator: the page shown is the one in the middle of the view.
    const int step = pageSizePx().height() + kGap;
    const int middle = verticalScrollBar()->value() + viewport()->height() / 2;
    // For example, a scroll of 1700 in a 600-pixel view puts the middle at 2000, and 2000 / 1694 +
    // 1 gives page 2.
    const int page = std::clamp(middle / std::max(1, step) + 1, 1, pageCount());
    if (page != m_currentPage) {
        m_currentPage = page;
        Q_EMIT previewChanged();
    }
}

} // namespace velmor::gui
