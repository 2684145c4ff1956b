/*
 * Paints text reports on paged devices. TReportRenderer is built once per job and device: it sets
 * the real page size on the layout's format, widens the title band to fit the title's lines in
 * that device's metrics, and paginates. paintPage then paints one page's title band, items and
 * footer, placing millimetre positions through the device's dots per millimetre. PaintReport
 * builds a renderer, moves the origin to the paper corner and paints every page. WriteReportPdf
 * runs it into a PDF that is committed only after painting succeeds. The renderer keeps a
 * reference to the job, so the job must outlive it.
 */
#include "reportprint.h"

#include "analysis/ecopytext.h"
#include "common/atomicfiles.h"
#include "common/errors.h"
#include "common/formatsettings.h"
#include "config/programversion.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>

namespace velmor::print {

namespace {

QFont installedFont(const QString &wanted, const QString &compatible, QFont::StyleHint hint)
{
    const QStringList families = QFontDatabase::families();
    // The wanted family is matched case-insensitively against installed ones. Otherwise the
    // compatible name is used whether installed or not, and the style hint guides Qt's fallback.
    QFont font(families.contains(wanted, Qt::CaseInsensitive) ? wanted : compatible);
    font.setStyleHint(hint);
    return font;
}

// Text lines of a title (the search title has one line per criterion).
QStringList titleLines(const QString &title)
{
    QString t = title;
    // CR LF is folded first so that it splits only once. An empty title still yields one empty
    // line, so the title band counts one line.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.split(QLatin1Char('\n'));
}

QRectF mmRect(double dpmm, double x, double y, double w, double h)
{
    return QRectF(x * dpmm, y * dpmm, w * dpmm, h * dpmm);
}

} // namespace

QStringList PreparePrintLines(QStringList lines)
{
    AddKopiaTitle(lines);
    FormatPictures(lines);
    return lines;
}

QFont ReportLineFont()
{
    QFont font = installedFont(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"), QFont::Monospace);
    font.setFixedPitch(true);
    font.setPointSizeF(8);
    return font;
}

QFont ReportTextFont(double pointSize)
{
    QFont font = installedFont(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QFont::SansSerif);
    font.setPointSizeF(pointSize);
    return font;
}

QImage PictureImage(const QString &line)
{
    const TMonoPicture picture = DecodePictureLine(line);
    if (picture.Width <= 0 || picture.Height <= 0)
        return QImage();
    QImage image(picture.Width, picture.Height, QImage::Format_Mono);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    // Colour index 0 is white, so the fill clears the image and only the set dots become black.
    image.fill(0);
    for (int y = 0; y < picture.Height; ++y)
        for (int x = 0; x < picture.Width; ++x)
            if (picture.Rows[y][x])
                image.setPixel(x, y, 1);
    return image;
}

double PictureHeightMm(const QString &line, double fieldWidth)
{
    if (!IsPictureInLine(line))
        return -1;
    const TPictureSize size = PictureLineSize(line);
    if (size.isEmpty())
        return 0; // damaged: an empty picture
    const double width = size.Width * PictureDotPitchMm;
    const double maxWidth = std::min(PictureMaxWidthMm, fieldWidth);
    // Example: with a field of at least 99 mm, a picture 1000 dots wide is 125 mm, above the
    // limit, so the scale is 0.792. A height of 400 dots, 50 mm, becomes 39.6 mm.
    const double scale = width > maxWidth ? maxWidth / width : 1.0;
    return size.Height * PictureDotPitchMm * scale;
}

TReportRenderer::TReportRenderer(const TReportJob &job, QSizeF pageSizeMm, const QPaintDevice *metricsDevice,
                                 TLineCleaner cleaner)
    : m_job(job), m_cleaner(cleaner ? std::move(cleaner) : TLineCleaner(&ClearMarkers)),
      m_footer(ReportFooterText(ProgramVersion())), m_format(PageFormatFor(job.Layout))
{
    m_format.PageWidth = pageSizeMm.width();
    m_format.PageHeight = pageSizeMm.height();
    // The title band stretches for a title of several lines.
    const QFontMetricsF fm(ReportTextFont(14), const_cast<QPaintDevice *>(metricsDevice));
    // Without a device, 96 dpi is assumed. Example: at 96 dpi, 3.78 units a millimetre, a
    // three-line title with a line spacing of 20 units needs 60 units, about 15.9 mm.
    const double dpmm = (metricsDevice ? metricsDevice->logicalDpiY() : 96) / 25.4;
    const double textHeight = titleLines(job.Title).size() * fm.lineSpacing() / dpmm;
    // The rule never moves up from the layout's own position; it sits 1 mm below the text, and the
    // band ends 2 mm below the rule.
    m_format.TitleRuleY = std::max(m_format.TitleRuleY, textHeight + 1);
    m_format.TitleHeight = m_format.TitleRuleY + 2;
    // Pagination reads the band heights set just above, so it must come last.
    m_pages = Paginate(job.Lines, m_format, PictureHeightMm);
}

int TReportRenderer::pageOfLine(qsizetype line) const
{
    // Pages hold ascending lines: a binary search over the first line of each page.
    const auto after = std::upper_bound(m_pages.begin(), m_pages.end(), line, [](qsizetype l, const TPage &page) {
        return !page.Items.empty() && l < page.Items.front().Line;
    });
    // upper_bound yields the first page whose first line comes after the line; empty pages never
    // count as after it. The page before that is the only candidate, and its last item must reach
    // the line, otherwise the line lies on no page.
    if (after == m_pages.begin())
        return -1;
    const auto &page = *(after - 1);
    if (page.Items.empty() || line > page.Items.back().Line)
        return -1;
    return int(after - m_pages.begin()) - 1;
}

void TReportRenderer::paintPage(QPainter &painter, int index, qsizetype highlightLine) const
{
    if (index < 0 || index >= pageCount())
        return;
    const double dpmm = painter.device()->logicalDpiX() / 25.4;
    const TPage &page = m_pages[size_t(index)];
    painter.setPen(Qt::black);
    if (page.HasTitle)
        paintTitle(painter, dpmm);
    // One font for every line of the page, each line on the middle of its row.
    painter.setFont(ReportLineFont());
    const QFontMetricsF fm(painter.font(), painter.device());
    // Centres the text on the row between ascent and descent. Example: a 4 mm row at 600 dpi is
    // 94.5 units; with ascent 60 and descent 15 the baseline is at 69.75.
    const double baseline = (m_format.DetailHeight * dpmm + fm.ascent() - fm.descent()) / 2;
    for (const TPageItem &item : page.Items) {
        // The backing is filled before the line is painted, so the text stays on top of it.
        if (item.Line == highlightLine)
            painter.fillRect(mmRect(dpmm, item.X, item.Y, m_format.FieldWidth, item.Height), QColor(255, 235, 110));
        paintItem(painter, dpmm, baseline, item);
    }
    paintFooter(painter, dpmm, page);
}

void TReportRenderer::paintTitle(QPainter &painter, double dpmm) const
{
    const TPageFormat &f = m_format;
    const double top = f.MarginTop;
    painter.setFont(ReportTextFont(14));
    const double textWidth = f.BandWidth() - 29;
    painter.drawText(mmRect(dpmm, f.MarginLeft + 29, top, textWidth, f.TitleRuleY),
                     Qt::AlignLeft | Qt::AlignVCenter, titleLines(m_job.Title).join(QLatin1Char('\n')));
    painter.setFont(ReportTextFont(10));
    painter.drawText(mmRect(dpmm, f.MarginLeft + 156, top, 28, f.TitleRuleY), Qt::AlignRight | Qt::AlignVCenter,
                     m_job.Date.toString(TFormatSettings::system().ShortDateFormat));
    QPen dotted(Qt::black, 0.2 * dpmm, Qt::DotLine);
    painter.setPen(dotted);
    // The dotted rule runs from margin to margin along the bottom of the title band.
    const double y = (top + f.TitleRuleY) * dpmm;
    painter.drawLine(QPointF(f.MarginLeft * dpmm, y), QPointF((f.PageWidth - f.MarginRight) * dpmm, y));
    painter.setPen(Qt::black);
}

void TReportRenderer::paintFooter(QPainter &painter, double dpmm, const TPage &page) const
{
    const TPageFormat &f = m_format;
    const double top = f.FooterTop();
    painter.setFont(ReportTextFont(8));
    painter.setPen(QPen(Qt::black, 0.2 * dpmm));
    painter.drawLine(QPointF(f.MarginLeft * dpmm, top * dpmm), QPointF((f.MarginLeft + 186) * dpmm, top * dpmm));
    painter.drawText(mmRect(dpmm, f.MarginLeft, top, 186, f.FooterHeight), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("Strona %1").arg(page.Number));
    painter.drawText(mmRect(dpmm, f.MarginLeft + 38, top, 122, f.FooterHeight), Qt::AlignHCenter | Qt::AlignVCenter,
                     m_footer);
}

void TReportRenderer::paintItem(QPainter &painter, double dpmm, double baseline, const TPageItem &item) const
{
    const QString &line = m_job.Lines[item.Line];
    if (item.Picture) {
        const QImage image = PictureImage(line);
        // A damaged picture, or one laid out with no height, paints nothing.
        if (image.isNull() || item.Height <= 0)
            return;
        // Scaled to the laid-out height, which also bounds the width to the picture field.
        const double height = item.Height;
        const double width = height * image.width() / image.height();
        painter.drawImage(mmRect(dpmm, item.X, item.Y, width, height), image);
        return;
    }
    const double rowHeight = m_format.DetailHeight * dpmm;
    const QString &text = cleanedLine(item.Line);
    const int perRow = m_format.CharsPerRow();
    for (int r = 0; r < item.Rows; ++r) {
        // An item holds the rows of the wrapped line from FirstRow onward. Example: with 80
        // characters a row and FirstRow 2, row 0 of the item paints characters 160 to 239.
        const qsizetype from = qsizetype(item.FirstRow + r) * perRow;
        // Painting stops at the end of the cleaned line, which may come before the item's last
        // row.
        if (from >= text.size())
            break;
        const double y = item.Y * dpmm + r * rowHeight + baseline;
        painter.drawText(QPointF(item.X * dpmm, y), text.mid(from, perRow));
    }
}

const QString &TReportRenderer::cleanedLine(qsizetype line) const
{
    // A one-entry cache: the returned reference stays valid only until a different line is asked
    // for.
    if (line != m_cleanedIndex) {
        m_cleaned = m_cleaner(m_job.Lines[line]);
        m_cleanedIndex = line;
    }
    return m_cleaned;
}

QSizeF PageSizeMm(const QPagedPaintDevice &device)
{
    return device.pageLayout().fullRect(QPageLayout::Millimeter).size();
}

bool PaintReport(QPagedPaintDevice &device, const TReportJob &job, qsizetype highlightLine)
{
    // The renderer measures fonts on the device before painting begins.
    const TReportRenderer renderer(job, PageSizeMm(device), &device);
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // Device coordinates start at the printable area; the layout at the paper's corner.
    const QPageLayout layout = device.pageLayout();
    const int dpi = device.logicalDpiX();
    // Example: a 5 mm printable margin at 600 dpi puts the paint rectangle 118 units in, so the
    // painter moves back 118 units and millimetre positions count from the paper edge.
    const QPointF origin = layout.paintRectPixels(dpi).topLeft() - layout.fullRectPixels(dpi).topLeft();
    painter.translate(-origin);
    for (int i = 0; i < renderer.pageCount(); ++i) {
        // A device that refuses a new page ends the report with false.
        if (i > 0 && !device.newPage())
            return false;
        renderer.paintPage(painter, i, highlightLine);
    }
    return painter.end();
}

void WriteReportPdf(const QString &fileName, const TReportJob &job)
{
    TFileWriter file(fileName);
    bool painted = false;
    {
        // The writer lives only in this block, so it no longer uses the device when the file is
        // finished.
        QPdfWriter pdf(file.device());
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        pdf.setResolution(600);
        pdf.setTitle(titleLines(job.Title).join(QLatin1Char(' ')));
        pdf.setCreator(QStringLiteral("Velmor ") + ProgramVersion());
        painted = PaintReport(pdf, job);
    }
    // A failed write also spoils the painting; its reason is the one to give.
    file.finish();
    if (!painted)
        throw FileWriteError(fileName, QStringLiteral("nie udało się utworzyć dokumentu PDF"));
    // The file is committed only after the painting check has passed.
    file.commit();
}

} // namespace velmor::print
