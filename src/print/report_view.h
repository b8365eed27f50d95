#pragma once
// The report grid on screen: a table view over the report model with the
// sheet's merges as spans, its widths and heights, borders drawn by the cell
// delegate, and frozen rows and columns as views laid over the main one that
// keep still while it scrolls.
#include <QTableView>

#include <array>

namespace kx::print {

class ReportModel;

class ReportView : public QTableView {
    Q_OBJECT
public:
    explicit ReportView(ReportModel *model, QWidget *parent = nullptr);

    // Shows the sheet's spans, sizes, frozen panes, current cell and selection.
    void syncFromSheet();
    // The frozen strips (left columns, top rows, their corner); hidden when unused.
    QTableView *frozenColumnsView() const { return overlays_[0]; }
    QTableView *frozenRowsView() const { return overlays_[1]; }

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    void updateGeometries() override;

private:
    void placeOverlays();
    void selectionToSheet();

    ReportModel *model_;
    std::array<QTableView *, 3> overlays_{}; // columns, rows, corner
    bool syncing_ = false;
};

} // namespace kx::print
