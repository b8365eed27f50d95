/*
 * Renders the aggregate-grade table into a fixed-size white image with a QPainter: a bold title
 * band, a two-row heading (grade name, nominal size, then one column per sieve) and one row per
 * grade. Column widths and row heights are divided out of the image size, so every table fills the
 * same canvas however many sieves and grades it has. A thick rule separates the coarse grades from
 * the fine grades that follow them. Without a table, the error text is drawn in the table's place.
 */
#include "shell/panels/spec_image.h"

#include <QFont>
#include <QPainter>
#include <QString>

namespace kx {

QImage drawAggregateTable(const std::optional<AggregateTable> &table, const std::string &error)
{
    QImage img(kSpecImageWidth, kSpecImageHeight, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    QFont font(QStringLiteral("WenQuanYi Zen Hei"));
    font.setPixelSize(12);
    p.setFont(font);
    p.setPen(Qt::black);
    // With no table, only the message is drawn, wrapped inside a 20-pixel margin.
    if (!table) {
        p.drawText(QRect(20, 20, kSpecImageWidth - 40, 60), Qt::AlignLeft | Qt::TextWordWrap,
                   QStringLiteral("集料规格表读不出: ") + QString::fromStdString(error));
        return img;
    }

    // Title, two heading rows, then one row per grade.
    const int titleHeight = 34, headHeight = 26;
    const int left = 3, nameWidth = 58, nominalWidth = 82;
    const int sieves = static_cast<int>(table->sieves.size());
    const int rows = static_cast<int>(table->grades.size());
    // The sieve columns share what the name and nominal columns leave, and std::max keeps an empty
    // sieve list from dividing by zero. The division truncates, so the leftover pixels stay blank
    // at the right. For example, with 13 sieves, (1013 - 6 - 58 - 82) / 13 = 66, so right = 3 +
    // 140 + 858 = 1001.
    const int cellWidth = (kSpecImageWidth - 2 * left - nameWidth - nominalWidth) / std::max(sieves, 1);
    const int right = left + nameWidth + nominalWidth + cellWidth * sieves;
    const int top = titleHeight;
    // The rows share the height left under the title and the two heading rows, less a 4-pixel
    // bottom margin. A zero rowHeight for an empty grade list avoids dividing by zero.
    const int rowHeight = rows ? (kSpecImageHeight - 4 - top - 2 * headHeight) / rows : 0;
    const int bottom = top + 2 * headHeight + rowHeight * rows;

    QFont title = font;
    title.setPixelSize(16);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(0, 0, kSpecImageWidth, titleHeight), Qt::AlignCenter,
               QStringLiteral("沥青混合料用粗集料(S1~S14)及细集料(S15、S16)规格"));
    p.setFont(font);

    const int sieveLeft = left + nameWidth + nominalWidth;
    // Each cell draws its border and then its centred, wrapped text in the same rectangle.
    auto cell = [&](int x, int y, int w, int h, const QString &text) {
        p.drawRect(x, y, w, h);
        p.drawText(QRect(x, y, w, h), Qt::AlignCenter | Qt::TextWordWrap, text);
    };
    cell(left, top, nameWidth, 2 * headHeight, QStringLiteral("规格名称"));
    cell(left + nameWidth, top, nominalWidth, 2 * headHeight, QStringLiteral("公称粒径\n(mm)"));
    cell(sieveLeft, top, cellWidth * sieves, headHeight, QStringLiteral("通过下列筛孔(mm)的质量百分率(%)"));
    for (int k = 0; k < sieves; ++k)
        cell(sieveLeft + k * cellWidth, top + headHeight, cellWidth, headHeight,
             QString::fromStdString(table->sieves[k]));
    for (int r = 0; r < rows; ++r) {
        const auto &g = table->grades[r];
        const int y = top + 2 * headHeight + r * rowHeight;
        // The rule is drawn only at the first fine grade that directly follows a coarse one, so a
        // table with no coarse-to-fine change gets none.
        if (r > 0 && g.fine && !table->grades[r - 1].fine)
            p.fillRect(left, y - 1, right - left, 2, Qt::black); // coarse above, fine below
        cell(left, y, nameWidth, rowHeight, QString::fromStdString(g.name));
        cell(left + nameWidth, y, nominalWidth, rowHeight, QString::fromStdString(g.nominal));
        for (int k = 0; k < sieves; ++k) {
            // A grade with fewer passing values than there are sieves gets empty strings for the
            // missing ones, and those show as a dash.
            const std::string &v = k < static_cast<int>(g.passing.size()) ? g.passing[k] : std::string();
            cell(sieveLeft + k * cellWidth, y, cellWidth, rowHeight,
                 v.empty() ? QStringLiteral("—") : QString::fromStdString(v));
        }
    }
    // The outer border is redrawn last, over all the cell edges.
    p.drawRect(left, top, right - left, bottom - top);
    return img;
}

} // namespace kx
