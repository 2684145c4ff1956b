// Laying printed lines out into pages: the layout chosen by the first line, lines per page
// and column in each layout, wrapping of long lines and the room a picture takes.
#include "qtprint.h"

#include "reports/pagelayout.h"

#include <gtest/gtest.h>

using namespace velmor;

namespace {

QStringList linesOf(int count, int width = 40)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QString(width, QLatin1Char('x'));
    return lines;
}

// Records per page and column: "p1: 72+72" for two full columns on page 1.
QStringList shape(const std::vector<TPage> &pages)
{
    QStringList out;
    for (const TPage &page : pages) {
        QList<int> perColumn;
        for (const TPageItem &item : page.Items) {
            while (perColumn.size() <= item.Column)
                perColumn << 0;
            ++perColumn[item.Column];
        }
        QStringList columns;
        for (int n : perColumn)
            columns << QString::number(n);
        out << QStringLiteral("p%1%2: %3").arg(page.Number).arg(page.HasTitle ? "t" : "").arg(columns.join('+'));
    }
    return out;
}

} // namespace

TEST(PageLayout, LayoutFollowsFirstLineLengthExceptForDirectPrinting)
{
    const struct
    {
        QStringList lines;
        bool direct;
        TPageLayoutKind kind;
    } cases[] = {
        {{QString(59, 'a'), QString(80, 'b')}, false, TPageLayoutKind::plPreviewNarrow},
        {{QString(60, 'a'), QString(10, 'b')}, false, TPageLayoutKind::plPreviewWide},
        {{}, false, TPageLayoutKind::plPreviewNarrow},
        {{QString(60, 'a')}, true, TPageLayoutKind::plDirect},
        {{QString(40, 'a')}, true, TPageLayoutKind::plDirect},
    };
    for (const auto &c : cases)
        EXPECT_EQ(int(ChoosePageLayout(c.lines, c.direct)), int(c.kind)) << c.lines.value(0).size();
}

TEST(PageLayout, FormatsOfTheThreeLayouts)
{
    const TPageFormat narrow = PageFormatFor(TPageLayoutKind::plPreviewNarrow);
    const TPageFormat wide = PageFormatFor(TPageLayoutKind::plPreviewWide);
    const TPageFormat direct = PageFormatFor(TPageLayoutKind::plDirect);
    EXPECT_EQ(narrow.PageWidth, 210);
    EXPECT_EQ(narrow.PageHeight, 297);
    EXPECT_EQ((QList<double>{narrow.MarginLeft, narrow.MarginRight, narrow.MarginTop, narrow.MarginBottom}),
              (QList<double>{5, 5, 10, 10}));
    EXPECT_EQ(direct.MarginLeft, 20);
    EXPECT_EQ((QList<int>{narrow.Columns, wide.Columns, direct.Columns}), (QList<int>{2, 1, 2}));
    EXPECT_EQ((QList<double>{narrow.FieldWidth, wide.FieldWidth, direct.FieldWidth}), (QList<double>{100, 140, 100}));
    EXPECT_EQ((QList<double>{narrow.DetailHeight, wide.DetailHeight, direct.DetailHeight}),
              (QList<double>{3.5, 3.5, 4}));
    // An 8 pt monospaced character is 1.693 mm: the 100 mm field holds the 59 characters
    // that decide the layout.
    EXPECT_EQ(narrow.CharsPerRow(), NarrowLayoutMaxFirstLine);
    EXPECT_EQ(wide.CharsPerRow(), 82);
}

TEST(PageLayout, RecordsPerPageAndColumn)
{
    // A4: 277 mm between the margins less the 4 mm footer; the 19 mm title on page 1.
    // 3.5 mm rows: 72 under the title, 78 on a full column; 4 mm rows: 63 and 68.
    const struct
    {
        TPageLayoutKind kind;
        int lines;
        QStringList shape;
    } cases[] = {
        {TPageLayoutKind::plPreviewNarrow, 0, {"p1t: "}},
        {TPageLayoutKind::plPreviewNarrow, 72, {"p1t: 72"}},
        {TPageLayoutKind::plPreviewNarrow, 144, {"p1t: 72+72"}},
        {TPageLayoutKind::plPreviewNarrow, 145, {"p1t: 72+72", "p2: 1"}},
        {TPageLayoutKind::plPreviewNarrow, 144 + 156 + 1, {"p1t: 72+72", "p2: 78+78", "p3: 1"}},
        {TPageLayoutKind::plPreviewWide, 72 + 78 + 1, {"p1t: 72", "p2: 78", "p3: 1"}},
        {TPageLayoutKind::plDirect, 126 + 68, {"p1t: 63+63", "p2: 68"}},
    };
    for (const auto &c : cases) {
        const auto pages = Paginate(linesOf(c.lines), PageFormatFor(c.kind));
        EXPECT_EQ(shape(pages), c.shape) << int(c.kind) << " " << c.lines;
    }
}

TEST(PageLayout, PlacesRecordsInColumnsBelowTheTitle)
{
    const TPageFormat f = PageFormatFor(TPageLayoutKind::plDirect);
    const auto pages = Paginate(linesOf(200), f);
    const TPageItem &first = pages[0].Items.front();
    EXPECT_DOUBLE_EQ(first.X, 20);
    EXPECT_DOUBLE_EQ(first.Y, 10 + 19);
    const TPageItem &secondColumn = pages[0].Items[63];
    EXPECT_EQ(secondColumn.Line, 63);
    EXPECT_DOUBLE_EQ(secondColumn.X, 120);
    EXPECT_DOUBLE_EQ(secondColumn.Y, 29);
    const TPageItem &nextPage = pages[1].Items.front();
    EXPECT_EQ(nextPage.Line, 126);
    EXPECT_DOUBLE_EQ(nextPage.Y, 10);
    EXPECT_DOUBLE_EQ(f.FooterTop(), 283);
}

TEST(PageLayout, LongLinesWrapAndStayTogetherUnlessLongerThanAColumn)
{
    const TPageFormat f = PageFormatFor(TPageLayoutKind::plPreviewNarrow);
    // 71 short lines, then a line of three rows: it no longer fits under them and moves to
    // the second column whole.
    QStringList lines = linesOf(71);
    lines << QString(59 * 2 + 1, QLatin1Char('y'));
    auto pages = Paginate(lines, f);
    ASSERT_EQ(pages[0].Items.size(), 72u);
    EXPECT_EQ(pages[0].Items.back().Column, 1);
    EXPECT_EQ(pages[0].Items.back().Rows, 3);
    EXPECT_DOUBLE_EQ(pages[0].Items.back().Height, 3 * 3.5);

    // A line of 200 rows fills columns and continues where the last part ended.
    pages = Paginate({QString(59 * 200, QLatin1Char('z')), QStringLiteral("next")}, f);
    QList<int> rows;
    for (const TPage &page : pages)
        for (const TPageItem &item : page.Items)
            if (item.Line == 0)
                rows << item.FirstRow << item.Rows;
    EXPECT_EQ(rows, (QList<int>{0, 72, 72, 72, 144, 56}));
    EXPECT_EQ(pages[1].Items.back().Line, 1);
    EXPECT_DOUBLE_EQ(pages[1].Items.back().Y, 10 + 56 * 3.5);
}

TEST(PageLayout, PictureLinesTakeThePictureHeightBoundedByAColumn)
{
    const TPageFormat f = PageFormatFor(TPageLayoutKind::plPreviewNarrow);
    const TPictureHeight height = [](const QString &line, double) {
        return line.startsWith(QLatin1String("PIC")) ? line.mid(3).toDouble() : -1.0;
    };
    const auto pages = Paginate({QStringLiteral("PIC30"), QStringLiteral("text"), QStringLiteral("PIC999")}, f, height);
    const auto &items = pages[0].Items;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(items[0].Picture);
    EXPECT_DOUBLE_EQ(items[0].Height, 30);
    EXPECT_DOUBLE_EQ(items[1].Y, 29 + 30);
    // Taller than a column: a column of its own, cut to the column's height.
    const TPageItem &tall = items[2];
    EXPECT_EQ(tall.Line, 2);
    EXPECT_EQ(tall.Column, 1);
    EXPECT_DOUBLE_EQ(tall.Height, 283 - 29);
}

TEST(PageLayout, FooterText)
{
    EXPECT_EQ(ReportFooterText(QStringLiteral("2.6.1")), QStringLiteral("Talvero 2014 Velmor wersja 2.6.1"));
}
