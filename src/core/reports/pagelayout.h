#pragma once
// Page layout of printed text: a list of lines laid out into report pages with a title band
// on the first page, one detail record per line in page columns, and a page footer. Pure
// geometry in millimetres: no fonts and no painter, so that the preview, direct printing,
// the PDF export and the command line share one pagination that is tested without a window.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace velmor {

// The three layouts: two of the preview window (chosen by the first line's length) and the
// one of direct printing.
enum class TPageLayoutKind {
    plPreviewNarrow, // two columns, for a first line of at most 59 characters
    plPreviewWide,   // one wide column, for a longer first line
    plDirect,        // direct printing: two columns with a 20 mm left margin
};

// The longest first line that the two-column preview layout takes.
inline constexpr int NarrowLayoutMaxFirstLine = 59;

// Two columns for a first line of at most 59 characters, else one wide column; direct
// printing always two columns. An empty list counts as a short first line.
TPageLayoutKind ChoosePageLayout(const QStringList &lines, bool directPrinting);

// Everything is in millimetres from the paper's top left corner.
struct TPageFormat
{
    double PageWidth = 210;
    double PageHeight = 297;
    double MarginLeft = 5;
    double MarginRight = 5;
    double MarginTop = 10;
    double MarginBottom = 10;
    int Columns = 2;
    double ColumnWidth = 100;
    double FieldWidth = 100;   // width of the line field in a column
    double TitleHeight = 19;   // title band; the caller makes it taller for a title of many lines
    double TitleRuleY = 17;    // the dotted line, from the top of the title band
    double DetailHeight = 3.5; // one text row
    double FooterHeight = 4;
    double CharWidth = 8 * 0.6 * 25.4 / 72; // an 8 pt monospaced character (0.6 em)

    // Characters of one row of the line field (at least 1).
    int CharsPerRow() const;
    // The band area between the margins.
    double BandWidth() const { return PageWidth - MarginLeft - MarginRight; }
    double FooterTop() const { return PageHeight - MarginBottom - FooterHeight; }
};

// A4 portrait with the margins, columns and bands of the layout.
TPageFormat PageFormatFor(TPageLayoutKind kind);

// One detail record placed on a page.
struct TPageItem
{
    qsizetype Line = 0; // index into the laid-out lines
    int Column = 0;
    double X = 0;       // left edge of the column
    double Y = 0;       // top of the record
    double Height = 0;
    bool Picture = false;
    int FirstRow = 0; // a text line split over columns: its rows from FirstRow
    int Rows = 1;     // rows of the line in this record (1 for a picture)
};

struct TPage
{
    int Number = 1;        // "Strona N"
    bool HasTitle = false; // the title band opens the first page only
    std::vector<TPageItem> Items;
};

// The height in millimetres of a picture line drawn in a field of the given width, or a
// negative value when the line is text.
using TPictureHeight = std::function<double(const QString &line, double fieldWidth)>;

// Lays the lines out into pages. A text line longer than the field wraps into several rows,
// kept together unless they fill more than a column; a picture line takes the picture's
// height, at most one column (the painter scales it down). Every report has at least one
// page.
std::vector<TPage> Paginate(const QStringList &lines, const TPageFormat &format,
                            const TPictureHeight &pictureHeight = {});

// The rows a text line takes in the field.
int RowsOfLine(const QString &line, int charsPerRow);

// The version footer of every page.
QString ReportFooterText(const QString &programVersion);

} // namespace velmor
