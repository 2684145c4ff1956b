/*
 * Lays a list of report lines out onto pages, measured in millimetres. ChoosePageLayout picks a
 * layout kind and PageFormatFor turns that kind into a TPageFormat. Paginate then walks the lines
 * in order through a TPaginator, which holds the current page, column and vertical position. Text
 * lines go through placeText, which can split a line over several columns. Picture lines are
 * placed whole, each as one record. Only the first page carries the title band, and it pushes
 * every column of that page down by TitleHeight.
 */
#include "reports/pagelayout.h"

#include <algorithm>
#include <cmath>

namespace velmor {

TPageLayoutKind ChoosePageLayout(const QStringList &lines, bool directPrinting)
{
    // Direct printing takes its layout whatever the lines contain.
    if (directPrinting)
        return TPageLayoutKind::plDirect;
    if (!lines.isEmpty() && lines.first().size() > NarrowLayoutMaxFirstLine)
        return TPageLayoutKind::plPreviewWide;
    return TPageLayoutKind::plPreviewNarrow;
}

// For the wide layout, 140 mm / 1.6933 mm is 82.68, which gives 82 characters.
int TPageFormat::CharsPerRow() const
{
    // A hair of tolerance: 59 characters of 1.6933 mm fill the 100 mm field exactly.
    return std::max(1, int(std::floor((FieldWidth + 1e-6) / CharWidth)));
}

TPageFormat PageFormatFor(TPageLayoutKind kind)
{
    TPageFormat f;
    switch (kind) {
    // The narrow preview keeps the defaults: two 100 mm columns with 5 mm margins and 3.5 mm rows.
    case TPageLayoutKind::plPreviewNarrow:
        break;
    case TPageLayoutKind::plPreviewWide:
        f.Columns = 1;
        f.ColumnWidth = 200;
        f.FieldWidth = 140;
        break;
    case TPageLayoutKind::plDirect:
        // With a 20 mm left margin, the two 100 mm columns start at 20 mm and 120 mm.
        f.MarginLeft = 20;
        f.DetailHeight = 4;
        break;
    }
    return f;
}

int RowsOfLine(const QString &line, int charsPerRow)
{
    // Ceiling division. For example, 130 characters at 59 per row gives (130 + 58) / 59 = 3 rows.
    // An empty line computes 0 and is clamped up to 1 row. The upper clamp keeps the result within
    // int range. charsPerRow must be positive, and CharsPerRow guarantees at least 1.
    const qsizetype rows = (line.size() + charsPerRow - 1) / charsPerRow;
    return int(std::clamp<qsizetype>(rows, 1, 1 << 24));
}

namespace {

// Fills columns top to bottom, pages one after another.
class TPaginator
{
public:
    // Opening the first page here means Paginate returns at least one page even for an empty list
    // of lines.
    explicit TPaginator(const TPageFormat &format) : m_f(format) { newPage(); }

    // A record of the given height; it moves to the next column unless it is the first of
    // its column.
    TPageItem &place(double height)
    {
        // A record that does not fit moves to the next column, but not when its column is still
        // empty. In that case it stays where it is and is cut to the column height below.
        if (m_y + height > m_f.FooterTop() + 1e-6 && !m_columnEmpty)
            nextColumn();
        TPageItem item;
        item.Column = m_column;
        item.X = m_f.MarginLeft + m_column * m_f.ColumnWidth;
        item.Y = m_y;
        // A picture taller than a column is recorded with the column's height.
        item.Height = std::min(height, columnSpace());
        m_y += item.Height;
        m_columnEmpty = false;
        m_pages.back().Items.push_back(item);
        return m_pages.back().Items.back();
    }
    // Whole rows that still fit in the current column (0 when it is full).
    int rowsLeft() const { return int(std::floor((m_f.FooterTop() - m_y + 1e-6) / m_f.DetailHeight)); }
    // Narrow layout, first page: FooterTop is 297 − 10 − 4 = 283 and the top is 10 + 19 = 29, so
    // 254 / 3.5 gives 72 rows. Later pages have no title, so 273 / 3.5 gives 78 rows.
    int rowsPerColumn() const { return std::max(1, int(std::floor((columnSpace() + 1e-6) / m_f.DetailHeight))); }
    void nextColumn()
    {
        // Moving past the last column starts a new page at column 0.
        if (++m_column >= m_f.Columns)
            newPage();
        else
            startColumn();
    }
    std::vector<TPage> take() { return std::move(m_pages); }

private:
    void newPage()
    {
        TPage page;
        page.Number = int(m_pages.size()) + 1;
        // Only the page created first has a title.
        page.HasTitle = m_pages.empty();
        m_pages.push_back(std::move(page));
        m_column = 0;
        startColumn();
    }
    void startColumn()
    {
        m_top = m_f.MarginTop + (m_pages.back().HasTitle ? m_f.TitleHeight : 0);
        m_y = m_top;
        m_columnEmpty = true;
    }
    // The space is at least one row, so even a title band reaching the footer leaves room for one
    // record.
    double columnSpace() const { return std::max(m_f.DetailHeight, m_f.FooterTop() - m_top); }

    const TPageFormat &m_f;
    std::vector<TPage> m_pages;
    int m_column = 0;
    double m_top = 0;
    double m_y = 0;
    bool m_columnEmpty = true;
};

void placeText(TPaginator &p, qsizetype line, int rows, const TPageFormat &f)
{
    // Kept together when the rows fit in a column; otherwise split where the column ends.
    if (rows > p.rowsLeft() && rows <= p.rowsPerColumn() && p.rowsLeft() < p.rowsPerColumn())
        p.nextColumn();
    int first = 0;
    while (first < rows) {
        if (p.rowsLeft() <= 0)
            p.nextColumn();
        // At least one row is placed on each pass, so the loop always advances, even when rowsLeft
        // reports 0 after a move.
        const int now = std::min(rows - first, std::max(1, p.rowsLeft()));
        TPageItem &item = p.place(now * f.DetailHeight);
        item.Line = line;
        item.FirstRow = first;
        item.Rows = now;
        first += now;
    }
}

} // namespace

std::vector<TPage> Paginate(const QStringList &lines, const TPageFormat &format, const TPictureHeight &pictureHeight)
{
    TPaginator p(format);
    const int charsPerRow = format.CharsPerRow();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Without a callback every line counts as text. A negative answer means text, while a
        // height of 0 is still a picture.
        const double picture = pictureHeight ? pictureHeight(lines[i], format.FieldWidth) : -1;
        if (picture >= 0) {
            TPageItem &item = p.place(std::max(picture, 0.0));
            item.Line = i;
            item.Picture = true;
        } else {
            placeText(p, i, RowsOfLine(lines[i], charsPerRow), format);
        }
    }
    return p.take();
}

QString ReportFooterText(const QString &programVersion)
{
    // The version text is appended after a fixed prefix with a trailing space.
    return QStringLiteral("Talvero 2014 Velmor wersja ") + programVersion;
}

} // namespace velmor
