#include "print/toolbar_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kx::print {

namespace {

// Drawn on a 16 x 16 grid; lines sit on half units to stay sharp at 16 pixels.
const QColor kInk(70, 70, 70);
const QColor kAdd(40, 150, 60), kAddFill(190, 235, 190);
const QColor kRemove(200, 40, 40), kRemoveFill(250, 200, 200);
const QColor kBlue(45, 110, 180), kBlueFill(200, 222, 245);

void page(QPainter &p, const QRectF &r)
{
    const double fold = 3;
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    p.setPen(QPen(kInk, 1));
    p.setBrush(Qt::white);
    p.drawPath(path);
    p.drawPolyline(
        QPolygonF{{r.right() - fold, r.top()}, {r.right() - fold, r.top() + fold}, {r.right(), r.top() + fold}});
}

// Grey lines of text from `top` down, one every two units.
void textLines(QPainter &p, double left, double top, std::initializer_list<double> widths)
{
    p.setPen(QPen(QColor(150, 150, 150), 1));
    for (double w : widths) {
        p.drawLine(QPointF(left, top), QPointF(left + w, top));
        top += 2;
    }
}

// A plus or a cross with a white rim, centred at c.
void mark(QPainter &p, QPointF c, bool plus, const QColor &colour)
{
    const double a = 2.5;
    const QLineF one = plus ? QLineF(c.x() - a, c.y(), c.x() + a, c.y())
                            : QLineF(c.x() - a, c.y() - a, c.x() + a, c.y() + a);
    const QLineF two = plus ? QLineF(c.x(), c.y() - a, c.x(), c.y() + a)
                            : QLineF(c.x() - a, c.y() + a, c.x() + a, c.y() - a);
    for (const auto &[ink, width] : {std::pair{QColor(Qt::white), 4.0}, std::pair{colour, 2.0}}) {
        p.setPen(QPen(ink, width, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(one);
        p.drawLine(two);
    }
}

// A table of 3 x 3 cells and its strip 0, 1 or 2: a column or a row.
QRectF stripOf(const QRectF &t, bool column, int strip)
{
    return column ? QRectF(t.left() + t.width() * strip / 3, t.top(), t.width() / 3, t.height())
                  : QRectF(t.left(), t.top() + t.height() * strip / 3, t.width(), t.height() / 3);
}

void table(QPainter &p, const QRectF &t)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(Qt::white);
    p.drawRect(t);
    p.setPen(QPen(QColor(140, 140, 140), 1));
    for (int i = 1; i < 3; ++i) {
        const double x = t.left() + t.width() * i / 3, y = t.top() + t.height() * i / 3;
        p.drawLine(QPointF(x, t.top()), QPointF(x, t.bottom()));
        p.drawLine(QPointF(t.left(), y), QPointF(t.right(), y));
    }
}

// A table whose column or row `strip` is added (green, plus) or removed (red,
// cross); the mark stands above the column or left of the row.
void tableChange(QPainter &p, bool column, int strip, bool add)
{
    const QRectF t = column ? QRectF(1.5, 5.5, 13, 9) : QRectF(5.5, 1.5, 9, 13);
    table(p, t);
    const QRectF r = stripOf(t, column, strip);
    p.setPen(QPen(add ? kAdd : kRemove, 1));
    p.setBrush(add ? kAddFill : kRemoveFill);
    p.drawRect(r);
    mark(p, column ? QPointF(r.center().x(), 2.5) : QPointF(2.5, r.center().y()), add, add ? kAdd : kRemove);
}

void arrow(QPainter &p, QPointF from, QPointF to, const QColor &colour)
{
    p.setPen(QPen(colour, 1.5, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(from, to);
    const double d = to.x() > from.x() ? -2 : 2;
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF{to + QPointF(d * 0.2, 0), to + QPointF(d * 1.4, -2.2), to + QPointF(d * 1.4, 2.2)});
}

void draw(QPainter &p, int number)
{
    switch (number) {
    case 1: // 新建: a new page
        page(p, QRectF(2.5, 1.5, 10, 13));
        mark(p, QPointF(12, 12), true, kAdd);
        break;
    case 2: { // 打开: an open folder
        const QColor edge(150, 105, 10);
        p.setPen(QPen(edge, 1));
        p.setBrush(QColor(225, 165, 40));
        p.drawPolygon(QPolygonF{{1.5, 3.5}, {6, 3.5}, {7.5, 5}, {13.5, 5}, {13.5, 13.5}, {1.5, 13.5}});
        p.setBrush(QColor(250, 205, 80));
        p.drawPolygon(QPolygonF{{4, 7.5}, {15.5, 7.5}, {13.5, 13.5}, {1.5, 13.5}});
        break;
    }
    case 3: // 保存: a disk
        p.setPen(QPen(QColor(25, 65, 110), 1));
        p.setBrush(kBlue);
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
        p.setBrush(QColor(215, 222, 230));
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(kBlue);
        p.drawRect(QRectF(8.5, 2.5, 2, 3));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3.5, 9.5, 9, 5));
        break;
    case 4: // 打印设置: a page with its printed area between the margins
        page(p, QRectF(2.5, 1.5, 11, 13));
        p.setPen(QPen(kBlue, 1, Qt::DashLine));
        p.setBrush(kBlueFill);
        p.drawRect(QRectF(4.5, 5.5, 7, 7));
        break;
    case 5: // 打印预览: a page under a magnifying glass
        page(p, QRectF(1.5, 1.5, 10, 12));
        textLines(p, 3.5, 5.5, {5, 4, 5});
        p.setPen(QPen(kInk, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12, 12), QPointF(14.5, 14.5));
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(QColor(190, 220, 250, 200));
        p.drawEllipse(QPointF(9.5, 9.5), 3.5, 3.5);
        break;
    case 6: // 打印: a printer with a sheet coming out
        p.setPen(QPen(kInk, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(QColor(140, 145, 152));
        p.drawRoundedRect(QRectF(1.5, 5.5, 13, 7), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 10.5, 7, 4));
        textLines(p, 5.5, 12.5, {5});
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 200, 80));
        p.drawEllipse(QPointF(12.5, 7.5), 1, 1);
        break;
    case 7: // 剪切: scissors
        p.setPen(QPen(QColor(90, 90, 90), 1.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5.5, 10), QPointF(11, 1.5));
        p.drawLine(QPointF(10.5, 10), QPointF(5, 1.5));
        p.setPen(QPen(kRemove, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(4.5, 12), 2.3, 2.3);
        p.drawEllipse(QPointF(11.5, 12), 2.3, 2.3);
        break;
    case 8: // 复制: a page and its copy
        page(p, QRectF(1.5, 1.5, 8, 10));
        page(p, QRectF(6.5, 5.5, 8, 10));
        textLines(p, 8.5, 9.5, {4, 4});
        break;
    case 9: // 粘贴: a clipboard with a sheet on it
        p.setPen(QPen(QColor(110, 74, 31), 1));
        p.setBrush(QColor(176, 122, 60));
        p.drawRoundedRect(QRectF(2.5, 2.5, 11, 13), 1, 1);
        p.setPen(QPen(kInk, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 5.5, 7, 8));
        p.setBrush(QColor(160, 165, 170));
        p.drawRect(QRectF(5.5, 1.5, 5, 3));
        textLines(p, 5.5, 8.5, {5, 4});
        break;
    case 10: // 合并: two cells become one
        p.setPen(QPen(kInk, 1));
        p.setBrush(kBlueFill);
        p.drawRect(QRectF(1.5, 3.5, 13, 9));
        arrow(p, QPointF(2.5, 8), QPointF(7.5, 8), kBlue);
        arrow(p, QPointF(13.5, 8), QPointF(8.5, 8), kBlue);
        break;
    case 11: // 分割: one cell becomes two
        p.setPen(QPen(kInk, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 3.5, 13, 9));
        p.setPen(QPen(QColor(220, 120, 20), 1.5));
        p.drawLine(QPointF(8, 3.5), QPointF(8, 12.5));
        arrow(p, QPointF(6.5, 8), QPointF(2, 8), QColor(220, 120, 20));
        arrow(p, QPointF(9.5, 8), QPointF(14, 8), QColor(220, 120, 20));
        break;
    case 12: tableChange(p, true, 1, true); break;   // 插入列: a column added between
    case 13: tableChange(p, false, 1, true); break;  // 插入行: a row added between
    case 14: tableChange(p, true, 1, false); break;  // 删除列: a column removed
    case 15: tableChange(p, false, 1, false); break; // 删除行: a row removed
    case 16: tableChange(p, true, 2, true); break;   // 追加列: a column added at the right
    case 17: tableChange(p, false, 2, true); break;  // 追加行: a row added at the bottom
    case 18: // 编辑脚本: a page of code under a pencil
        page(p, QRectF(1.5, 1.5, 10, 13));
        p.setPen(QPen(kBlue, 1));
        p.drawLine(QPointF(3.5, 5.5), QPointF(7.5, 5.5));
        p.setPen(QPen(kAdd, 1));
        p.drawLine(QPointF(5.5, 7.5), QPointF(9.5, 7.5));
        p.drawLine(QPointF(5.5, 9.5), QPointF(8.5, 9.5));
        p.setPen(QPen(kBlue, 1));
        p.drawLine(QPointF(3.5, 11.5), QPointF(5.5, 11.5));
        p.setPen(QPen(QColor(60, 60, 60), 3.5, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(15, 5.5), QPointF(8.5, 12));
        p.setPen(QPen(QColor(245, 190, 40), 2.2, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(14.6, 5.9), QPointF(9.5, 11));
        break;
    case 19: { // 冻结行列: a table whose first row and column stay
        const QRectF t(1.5, 2.5, 13, 11);
        table(p, t);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(kBlue.red(), kBlue.green(), kBlue.blue(), 80));
        p.drawRect(stripOf(t, false, 0));
        p.drawRect(stripOf(t, true, 0).adjusted(0, t.height() / 3, 0, 0));
        const double x = stripOf(t, true, 1).left(), y = stripOf(t, false, 1).top();
        p.setPen(QPen(kBlue, 1.5));
        p.drawLine(QPointF(x, t.top()), QPointF(x, t.bottom()));
        p.drawLine(QPointF(t.left(), y), QPointF(t.right(), y));
        break;
    }
    default:
        break;
    }
}

} // namespace

QIcon toolbarPicture(int number)
{
    if (number < 1 || number > 19)
        return {};
    QIcon icon;
    for (int size : {16, 32}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 16.0, size / 16.0);
        draw(p, number);
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace kx::print
