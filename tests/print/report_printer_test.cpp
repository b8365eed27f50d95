// The report on paper: how a cell's text is broken into lines and shrunk, and
// rows or columns larger than the page.
#include "print/report_printer.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <deque>

using namespace kx::print;

namespace {

TEST(ReportPrinter, LinesBreakOnlyAtSpacesAndBetweenChineseCharacters)
{
    // Every character one unit wide, lines one unit high.
    const auto width = [](const QString &t) { return double(t.size()); };
    struct Case {
        const char *text;
        double w, h;
        QStringList lines;
        double scale;
    };
    const Case cases[] = {
        {"9.5-13.2mm", 5, 3, {"9.5-13.2mm"}, 0.5},      // a bin size shrinks, never breaks
        {"2.36-4.75mm", 10, 5, {"2.36-4.75mm"}, 10.0 / 11},
        {"202604120001201", 5, 1, {"202604120001201"}, 1.0 / 3},
        {"HY202604120001-JX", 17, 1, {"HY202604120001-JX"}, 1},
        {"石料 来自 东山料场", 6, 3, {"石料 来自", "东山料场"}, 1},
        {"东山料场第三批", 4, 2, {"东山料场", "第三批"}, 1},
        {"AC-13矿料级配", 7, 2, {"AC-13矿料", "级配"}, 1}, // "13矿" is no place to break
        {"ab cd  ef", 5, 2, {"ab cd", "ef"}, 1},        // the spaces at a break go
        // The least shrink: two lines at 1/2 rather than one line at 3/8.
        {"x 123456", 3, 2, {"x", "123456"}, 0.5},
        {" 筛孔\n(%)", 10, 2, {" 筛孔", "(%)"}, 1},      // its own line break, its leading space
        {"abc", 10, 0.5, {"abc"}, 0.5},                   // too low for one line
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const FittedText f = fitText(QString::fromUtf8(c.text), QSizeF(c.w, c.h), 1, width);
        EXPECT_EQ(f.lines, c.lines);
        EXPECT_NEAR(f.scale, c.scale, 1e-9);
    }
}

// Whether any pixel of the part of the page is dark (drawn text).
bool inked(const QImage &page, const QRect &part)
{
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x)
            if (qGray(page.pixel(x, y)) < 100)
                return true;
    return false;
}

TEST(ReportPrinter, ARowOrColumnLargerThanThePagePrintsOnAPageOfItsOwn)
{
    const QSize pageSize(600, 800);
    struct Case {
        const char *what;
        bool tallRow;
    };
    for (const Case c : {Case{"tall row", true}, Case{"wide column", false}}) {
        SCOPED_TRACE(c.what);
        ReportSheet s(2, 2);
        // As large as a workbook's row or column may come in; the text stands
        // in its middle.
        if (c.tallRow)
            s.setRowHeight(1, 10000);
        else
            s.setColumnWidth(1, 10000);
        s.setText(1, 1, "ab");
        s.setAlign(1, 1, Align::Centre);
        s.setText(2, 2, "12.5");
        std::deque<QImage> pages;
        QPainter p;
        auto newPage = [&] {
            if (p.isActive())
                p.end();
            pages.emplace_back(pageSize, QImage::Format_RGB32).fill(Qt::white);
            p.begin(&pages.back());
        };
        newPage();
        paintPages(p, pageSize, 96, newPage, s, [&](int col, int row) { return s.cell(col, row).text; });
        p.end();
        ASSERT_EQ(pages.size(), 2u);
        // The first page holds the large cell cut to the page, with its text.
        EXPECT_TRUE(inked(pages[0], QRect(QPoint(0, 0), pageSize)));
        // The next page goes on with the cell (2, 2) at its top left.
        EXPECT_TRUE(inked(pages[1], QRect(c.tallRow ? 64 : 0, c.tallRow ? 0 : 20, 64, 20)));
    }
}

} // namespace
