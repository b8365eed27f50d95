#pragma once
// The table model over a report sheet: texts (a script cell shows its value),
// fonts, alignment and back colours by Qt's roles, borders by BordersRole.
#include "print/cell_scripts.h"
#include "print/report_sheet.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>

namespace kx::print {

class ReportModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Four weights (left, top, right, bottom), 0 none, 1 thin, 2 thick.
    static constexpr int BordersRole = Qt::UserRole + 1;

    explicit ReportModel(ReportSheet &sheet, QObject *parent = nullptr);

    ReportSheet &sheet() { return sheet_; }
    // The text a cell shows.
    std::string shown(int col, int row) const { return scripts_.shown(sheet_, col, row); }

    // After the sheet changed: scripts are worked out again and the views
    // show it anew, once.
    void sheetChanged();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // The sheet's shape, merges, sizes or frozen panes may have changed.
    void reshaped();

private:
    ReportSheet &sheet_;
    CellScripts scripts_;
};

// The font of a cell: 宋体 at the cell's size.
QFont cellFont(const Cell &cell);
// The Chinese font names the reports use (宋体 and its kin) stand for a CJK
// font the platform has, where it has none of that name. Done once.
void mapChineseFontNames();
// A cell's alignment for Qt: its own across, centred down.
Qt::Alignment cellAlignment(const Cell &cell);
// A colour kept as 0x00BBGGRR.
QColor bgrColour(std::uint32_t bgr);
// The text with CR LF and lone CR turned into LF, the line break Qt draws.
QString lineFeedText(const std::string &text);

} // namespace kx::print
