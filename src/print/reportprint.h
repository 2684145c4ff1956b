#pragma once
// A text report painted page by page on a paged device: QPrinter for the preview and for
// printing, QPdfWriter for PDF. The pages come from the pure layout (reports/pagelayout.h);
// here only fonts, pictures and the painter are added.

#include "reports/pagelayout.h"

#include <QDate>
#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QPagedPaintDevice;
class QPaintDevice;
class QPainter;

namespace velmor::print {

// What is printed: the lines (copy titles inserted and picture lines formed, as
// PreparePrintLines makes them; markers are cleaned while painting), the title and the
// date of the title band, and the layout.
struct TReportJob
{
    QStringList Lines;
    QString Title;
    QDate Date;
    TPageLayoutKind Layout = TPageLayoutKind::plPreviewNarrow;
};

// A document's lines as both print paths take them: "K O P I A" after every printout title,
// then each run of picture source lines replaced by one picture line.
QStringList PreparePrintLines(QStringList lines);

// The line font: Courier New 8 pt, or the metric-compatible Liberation Mono where Courier
// New is not installed (the same 0.6 em advance, so the columns hold the same characters).
QFont ReportLineFont();
// Arial of the given size, or the metric-compatible Liberation Sans.
QFont ReportTextFont(double pointSize);

// The picture of a picture line as a two-colour image; a null image for none.
QImage PictureImage(const QString &line);
// A picture is drawn at the devices' print-head pitch (8 dots a millimetre), scaled down to
// the 99 mm of the picture field when wider. Height in mm; negative for a text line.
double PictureHeightMm(const QString &line, double fieldWidth);
inline constexpr double PictureDotPitchMm = 0.125;
inline constexpr double PictureMaxWidthMm = 99;

// The laid-out pages of a job on a page of the given size in millimetres; font metrics are
// taken from the device that will be painted on.
class TReportRenderer
{
public:
    // What a text line is painted as: ClearMarkers unless another is given.
    using TLineCleaner = std::function<QString(const QString &line)>;

    TReportRenderer(const TReportJob &job, QSizeF pageSizeMm, const QPaintDevice *metricsDevice,
                    TLineCleaner cleaner = {});

    const TPageFormat &format() const { return m_format; }
    const std::vector<TPage> &pages() const { return m_pages; }
    int pageCount() const { return int(m_pages.size()); }
    // The page (from 0) holding the line's first row; -1 for a line not laid out.
    int pageOfLine(qsizetype line) const;

    // Paints one page (from 0); the painter's device coordinates start at the paper's top
    // left corner. highlightLine is backed in colour (a found text).
    void paintPage(QPainter &painter, int index, qsizetype highlightLine = -1) const;

private:
    void paintTitle(QPainter &painter, double dpmm) const;
    void paintFooter(QPainter &painter, double dpmm, const TPage &page) const;
    void paintItem(QPainter &painter, double dpmm, double baseline, const TPageItem &item) const;
    const QString &cleanedLine(qsizetype line) const;

    const TReportJob &m_job;
    TLineCleaner m_cleaner;
    // The last line cleaned: a long line spans many items and pages, painted one after
    // another, and is cleaned once rather than once for each of them.
    mutable qsizetype m_cleanedIndex = -1;
    mutable QString m_cleaned;
    QString m_footer;
    TPageFormat m_format;
    std::vector<TPage> m_pages;
};

// Every page on the device, newPage() between pages. Returns false when the device could not
// be painted on (no printer, a file that cannot be written).
bool PaintReport(QPagedPaintDevice &device, const TReportJob &job, qsizetype highlightLine = -1);

// The job as a PDF file, written whole or not at all. Raises velmor::Exception.
void WriteReportPdf(const QString &fileName, const TReportJob &job);

// The page size of a paged device in millimetres (the paper, whatever the margins).
QSizeF PageSizeMm(const QPagedPaintDevice &device);

} // namespace velmor::print
