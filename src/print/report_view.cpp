/*
 * Shows the sheet of a ReportModel in a QTableView and lays three more table views over it: frozen
 * columns on the left, frozen rows on top, and their corner. All four share the model and the
 * selection model. syncFromSheet pushes the sheet's spans, sizes, frozen counts, current cell and
 * selection into every view, while the syncing_ flag stops the signals this raises from writing
 * back. Resizes and selection changes made by the user flow the other way, into the sheet. Each
 * strip's scroll bars follow the grid in the free direction and are held at zero in the frozen
 * one.
 */
#include "print/report_view.h"

#include "print/report_model.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace kx::print {

namespace {

// Paints the cell as usual, then its borders (1 pixel thin, 2 pixels thick).
class BorderDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(p, option, index);
        // b holds four weights in Side order (left, top, right, bottom), each used as the pen
        // width in pixels. Any other size means the model gave no borders, and only the normal
        // cell is drawn.
        const QVariantList b = index.data(ReportModel::BordersRole).toList();
        if (b.size() != 4)
            return;
        const QRect r = option.rect;
        // Save and restore keep the pen change from leaking into later painting with the same
        // painter.
        p->save();
        auto line = [&](int weight, QLine l) {
            if (weight <= 0)
                return;
            p->setPen(QPen(Qt::black, weight));
            p->drawLine(l);
        };
        line(b[0].toInt(), QLine(r.left(), r.top(), r.left(), r.bottom()));
        line(b[1].toInt(), QLine(r.left(), r.top(), r.right(), r.top()));
        line(b[2].toInt(), QLine(r.right(), r.top(), r.right(), r.bottom()));
        line(b[3].toInt(), QLine(r.left(), r.bottom(), r.right(), r.bottom()));
        p->restore();
    }
};

} // namespace

ReportView::ReportView(ReportModel *model, QWidget *parent) : QTableView(parent), model_(model)
{
    setModel(model);
    setItemDelegate(new BorderDelegate(this));
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerPixel);
    setWordWrap(true);
    setStyleSheet(QStringLiteral("QTableView { background: white; }"));
    // Index 0 is the frozen-columns strip, 1 the frozen-rows strip and 2 the corner, matching the
    // order placeOverlays and the accessors use.
    for (int i = 0; i < 3; ++i) {
        auto *v = new QTableView(this);
        v->setObjectName(i == 0 ? QStringLiteral("frozenColumns") : i == 1 ? QStringLiteral("frozenRows")
                                                                          : QStringLiteral("frozenCorner"));
        v->setModel(model);
        // Sharing the selection model makes a click in a strip the same selection and current cell
        // as in the grid.
        v->setSelectionModel(selectionModel());
        v->setItemDelegate(new BorderDelegate(v)); // each view hears only its own editors
        v->setFocusPolicy(Qt::NoFocus);
        v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        v->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        v->setHorizontalScrollMode(ScrollPerPixel);
        v->setVerticalScrollMode(ScrollPerPixel);
        v->setWordWrap(true);
        v->setAutoScroll(false); // the current cell never scrolls a strip
        v->setStyleSheet(QStringLiteral("QTableView { border: none; background: white; }"));
        // The strips stay hidden until syncFromSheet finds frozen columns or rows.
        v->hide();
        overlays_[i] = v;
    }
    // The frozen strips scroll along the free direction only, with the grid;
    // the wheel over a strip scrolls the grid too.
    auto follow = [](QScrollBar *a, QScrollBar *b) {
        connect(a, &QScrollBar::valueChanged, b, &QScrollBar::setValue);
        connect(b, &QScrollBar::valueChanged, a, &QScrollBar::setValue);
    };
    // The bars are connected both ways. setValue with an unchanged value emits nothing, so the
    // pair settles instead of looping. The left strip follows vertically and the top strip
    // horizontally.
    follow(verticalScrollBar(), overlays_[0]->verticalScrollBar());
    follow(horizontalScrollBar(), overlays_[1]->horizontalScrollBar());
    // Any move of a pinned bar is undone at once. The left strip is pinned horizontally, the top
    // strip vertically, and the corner both ways.
    auto pinned = [](QScrollBar *bar) {
        connect(bar, &QScrollBar::valueChanged, bar, [bar](int v) {
            if (v != 0)
                bar->setValue(0);
        });
    };
    pinned(overlays_[0]->horizontalScrollBar());
    pinned(overlays_[1]->verticalScrollBar());
    pinned(overlays_[2]->horizontalScrollBar());
    pinned(overlays_[2]->verticalScrollBar());
    // Every change of the sheet's shape from the model redraws spans, sizes, strips and selection.
    connect(model, &ReportModel::reshaped, this, &ReportView::syncFromSheet);
    // Both a selection change and a current-cell change write the whole selection back;
    // selectionToSheet returns at once while syncing.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { selectionToSheet(); });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { selectionToSheet(); });
    // A size dragged by the user goes to the sheet and the strips; while the
    // sheet is being shown, syncFromSheet sets them all and places the strips.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (syncing_)
            return;
        // Header sections count from 0 and sheet columns from 1. The strips are resized by hand
        // because they have their own headers.
        model_->sheet().setColumnWidth(section + 1, size);
        for (QTableView *v : overlays_)
            v->setColumnWidth(section, size);
        placeOverlays();
    });
    connect(verticalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (syncing_)
            return;
        model_->sheet().setRowHeight(section + 1, size);
        for (QTableView *v : overlays_)
            v->setRowHeight(section, size);
        placeOverlays();
    });
}

void ReportView::syncFromSheet()
{
    syncing_ = true;
    const ReportSheet &s = model_->sheet();
    // All four views get the same spans and sizes, so strip cells line up with the grid cells
    // under them.
    std::array<QTableView *, 4> views{this, overlays_[0], overlays_[1], overlays_[2]};
    for (QTableView *v : views) {
        // Spans are cleared first so that merges removed from the sheet leave no span behind.
        v->clearSpans();
        for (const Range &m : s.merges())
            v->setSpan(m.row1 - 1, m.col1 - 1, m.row2 - m.row1 + 1, m.col2 - m.col1 + 1);
        for (int c = 1; c <= s.columns(); ++c)
            v->setColumnWidth(c - 1, s.columnWidth(c));
        for (int r = 1; r <= s.rows(); ++r)
            v->setRowHeight(r - 1, s.rowHeight(r));
    }
    // Each strip holds the whole sheet and is cut to its frozen part by its
    // size, so that a merge across the freeze line is one cell, drawn where
    // the grid draws it, and not an elided copy of its frozen part.
    overlays_[0]->setVisible(s.frozenColumns() > 0);
    overlays_[1]->setVisible(s.frozenRows() > 0);
    overlays_[2]->setVisible(s.frozenColumns() > 0 && s.frozenRows() > 0);
    const Range &sel = s.selection();
    // NoUpdate moves the current index without touching the selection, which ClearAndSelect then
    // replaces with the sheet's range. syncing_ is still set, so the signals these raise do not
    // reach the sheet.
    selectionModel()->setCurrentIndex(model_->index(s.currentRow() - 1, s.currentColumn() - 1),
                                      QItemSelectionModel::NoUpdate);
    selectionModel()->select(QItemSelection(model_->index(sel.row1 - 1, sel.col1 - 1),
                                            model_->index(sel.row2 - 1, sel.col2 - 1)),
                             QItemSelectionModel::ClearAndSelect);
    syncing_ = false;
    // The strips are placed after every size has been set, since their extents are summed from the
    // grid's widths and heights.
    placeOverlays();
}

void ReportView::selectionToSheet()
{
    if (syncing_)
        return;
    ReportSheet &s = model_->sheet();
    const QModelIndex cur = selectionModel()->currentIndex();
    if (cur.isValid())
        s.setCurrent(cur.column() + 1, cur.row() + 1);
    // The selection becomes the bounding box of every selected index, shifted from 0-based to
    // 1-based. Example: cells at (row 1, column 2) and (row 4, column 0) give columns 1..3 and
    // rows 2..5. With nothing selected, it falls back to the current cell.
    const QModelIndexList sel = selectionModel()->selectedIndexes();
    if (sel.isEmpty()) {
        s.setSelection({s.currentColumn(), s.currentRow(), s.currentColumn(), s.currentRow()});
        return;
    }
    Range r{sel[0].column() + 1, sel[0].row() + 1, sel[0].column() + 1, sel[0].row() + 1};
    for (const QModelIndex &i : sel) {
        r.col1 = std::min(r.col1, i.column() + 1);
        r.row1 = std::min(r.row1, i.row() + 1);
        r.col2 = std::max(r.col2, i.column() + 1);
        r.row2 = std::max(r.row2, i.row() + 1);
    }
    s.setSelection(r);
}

void ReportView::placeOverlays()
{
    if (!overlays_[2]) // still being built
        return;
    const ReportSheet &s = model_->sheet();
    int w = 0, h = 0;
    // w and h are the pixel extents of the frozen columns and rows, taken from the grid's own
    // section sizes.
    for (int c = 1; c <= s.frozenColumns(); ++c)
        w += columnWidth(c - 1);
    for (int r = 1; r <= s.frozenRows(); ++r)
        h += rowHeight(r - 1);
    // x and y are where the grid's viewport starts, inside the frame and past the headers.
    const int x = frameWidth() + verticalHeader()->width();
    const int y = frameWidth() + horizontalHeader()->height();
    const int vh = viewport()->height(), vw = viewport()->width();
    // Left strip: the frozen columns with the row header, all rows.
    overlays_[0]->verticalHeader()->setFixedWidth(verticalHeader()->width());
    // Each strip is sized to its headers plus the frozen part, so it shows only that part of the
    // full sheet it holds. The left strip runs the whole viewport height, and the top strip the
    // whole width.
    overlays_[0]->setGeometry(frameWidth(), y, verticalHeader()->width() + w, vh);
    overlays_[0]->verticalHeader()->setVisible(true);
    overlays_[0]->horizontalHeader()->setVisible(false);
    // Top strip: the frozen rows with the column header, all columns.
    overlays_[1]->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    overlays_[1]->setGeometry(x, frameWidth(), vw, horizontalHeader()->height() + h);
    overlays_[1]->horizontalHeader()->setVisible(true);
    overlays_[1]->verticalHeader()->setVisible(false);
    // Corner: both headers, the frozen cells.
    overlays_[2]->verticalHeader()->setFixedWidth(verticalHeader()->width());
    overlays_[2]->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    overlays_[2]->verticalHeader()->setVisible(true);
    overlays_[2]->horizontalHeader()->setVisible(true);
    overlays_[2]->setGeometry(frameWidth(), frameWidth(), verticalHeader()->width() + w,
                              horizontalHeader()->height() + h);
    // The corner is raised last, so it lies above both other strips where they overlap.
    for (QTableView *v : overlays_)
        if (v->isVisible())
            v->raise();
}

void ReportView::updateGeometries()
{
    // The base recomputes the headers and viewport, and the strips are then placed again to match
    // them.
    QTableView::updateGeometries();
    placeOverlays();
}

QModelIndex ReportView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // Moving into cells under a frozen strip scrolls them into the free part.
    const QModelIndex current = QTableView::moveCursor(cursorAction, modifiers);
    const ReportSheet &s = model_->sheet();
    int frozenW = 0, frozenH = 0;
    for (int c = 0; c < s.frozenColumns(); ++c)
        frozenW += columnWidth(c);
    for (int r = 0; r < s.frozenRows(); ++r)
        frozenH += rowHeight(r);
    // After a move left or up, the new cell can sit with its left or top edge under a strip. The
    // scroll bar is then moved back by the hidden amount. Example: with frozenW 128 and a cell at
    // x 100, the value drops by 28.
    if (cursorAction == MoveLeft && current.column() >= s.frozenColumns() &&
        visualRect(current).topLeft().x() < frozenW) {
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + visualRect(current).topLeft().x() - frozenW);
    }
    if (cursorAction == MoveUp && current.row() >= s.frozenRows() && visualRect(current).topLeft().y() < frozenH) {
        verticalScrollBar()->setValue(verticalScrollBar()->value() + visualRect(current).topLeft().y() - frozenH);
    }
    return current;
}

void ReportView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    const ReportSheet &s = model_->sheet();
    // A cell in a frozen row or a frozen column never scrolls the grid. A cell in a free row but a
    // frozen column therefore does not scroll vertically either.
    if (index.column() >= s.frozenColumns() && index.row() >= s.frozenRows())
        QTableView::scrollTo(index, hint);
}

} // namespace kx::print
