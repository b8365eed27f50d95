/*
 * Presents a ReportSheet to Qt views: free helpers turn a cell's font size, bold, alignment and
 * back colour into Qt types, and ReportModel serves them through the standard roles. The model
 * keeps a reference to the sheet and a CellScripts that it re-evaluates after each edit or
 * sheetChanged call, so DisplayRole shows a script's value while EditRole gives the stored text.
 * Qt's rows and columns count from 0 and the sheet's from 1, so each method adds one before
 * touching the sheet.
 */
#include "print/report_model.h"

#include "print/xlsx_package.h"

#include "calc/colour.h"

#include <QFontDatabase>

namespace kx::print {

void mapChineseFontNames()
{
    // A function-local static is initialised once, so the font scan and the substitutions happen
    // on the first call only.
    static const bool mapped = [] {
        const QStringList installed = QFontDatabase::families();
        // Keeps the candidates that are installed, in the order listed, so earlier names are
        // preferred as fallbacks.
        auto have = [&](std::initializer_list<const char *> names) {
            QStringList out;
            for (const char *n : names)
                if (installed.contains(QString::fromUtf8(n), Qt::CaseInsensitive))
                    out << QString::fromUtf8(n);
            return out;
        };
        // Song-style faces first where the platform has them, else any CJK face.
        const QStringList serif = have({"Noto Serif CJK SC", "AR PL UMing CN", "AR PL SungtiL GB", "Noto Sans CJK SC",
                                        "WenQuanYi Zen Hei", "WenQuanYi Micro Hei", "Droid Sans Fallback"});
        const QStringList sans = have({"Noto Sans CJK SC", "WenQuanYi Zen Hei", "WenQuanYi Micro Hei",
                                       "Droid Sans Fallback", "Noto Serif CJK SC", "AR PL UMing CN"});
        const std::pair<const char *, bool> names[] = {
            {"宋体", true},  {"新宋体", true},  {"SimSun", true},  {"NSimSun", true},  {"仿宋", true},
            {"FangSong", true}, {"楷体", true},    {"KaiTi", true},  {"黑体", false},   {"SimHei", false},
            {"微软雅黑", false}, {"Microsoft YaHei", false}};
        // Names already installed are left alone; any other name gets the serif or sans list by
        // its flag, and no substitution when that list is empty.
        for (const auto &[name, song] : names) {
            const QString n = QString::fromUtf8(name);
            const QStringList &to = song ? serif : sans;
            if (!to.isEmpty() && !installed.contains(n, Qt::CaseInsensitive))
                QFont::insertSubstitutions(n, to);
        }
        return true;
    }();
    (void)mapped;
}

QFont cellFont(const Cell &cell)
{
    // Mapping first puts the substitutions in place before any cell font is built.
    mapChineseFontNames();
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(cell.fontSize);
    f.setBold(cell.bold);
    return f;
}

Qt::Alignment cellAlignment(const Cell &cell)
{
    // Default and Left both map to AlignLeft.
    const Qt::Alignment across = cell.align == Align::Centre  ? Qt::AlignHCenter
                                 : cell.align == Align::Right ? Qt::AlignRight
                                                              : Qt::AlignLeft;
    return across | Qt::AlignVCenter;
}

QColor bgrColour(std::uint32_t bgr)
{
    const Rgb c = toRgb(bgr);
    return QColor(c.r, c.g, c.b);
}

QString lineFeedText(const std::string &text)
{
    QString t = QString::fromStdString(text);
    // CR LF is replaced before lone CR, or each CR LF would become two line breaks: "a\r\nb\rc"
    // gives "a\nb\nc".
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

// Only a reference is kept, so the sheet must outlive the model.
ReportModel::ReportModel(ReportSheet &sheet, QObject *parent) : QAbstractTableModel(parent), sheet_(sheet) {}

void ReportModel::sheetChanged()
{
    // The reset brackets the re-evaluation so views re-read every cell and the table's size;
    // reshaped follows once the reset is done.
    beginResetModel();
    scripts_.evaluate(sheet_);
    endResetModel();
    emit reshaped();
}

// A flat table: any valid parent has no children.
int ReportModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : sheet_.rows(); }
int ReportModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : sheet_.columns(); }

QVariant ReportModel::data(const QModelIndex &index, int role) const
{
    // Qt indices start at 0 and sheet cells at 1.
    const int col = index.column() + 1, row = index.row() + 1;
    if (!index.isValid() || !sheet_.valid(col, row))
        return {};
    const Cell &c = sheet_.cell(col, row);
    switch (role) {
    case Qt::DisplayRole:
        return lineFeedText(shown(col, row));
    case Qt::EditRole:
        return QString::fromStdString(c.text);
    case Qt::FontRole:
        return cellFont(c);
    case Qt::TextAlignmentRole:
        return int(cellAlignment(c));
    case Qt::BackgroundRole:
        if (c.back)
            return bgrColour(*c.back);
        // A cell with no colour returns an empty variant, leaving the view's own background.
        return {};
    case BordersRole:
        return QVariantList{c.borders[0], c.borders[1], c.borders[2], c.borders[3]};
    default:
        return {};
    }
}

bool ReportModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !sheet_.valid(index.column() + 1, index.row() + 1))
        return false;
    sheet_.setText(index.column() + 1, index.row() + 1, value.toString().toStdString());
    // Scripts are evaluated over the whole sheet, so the change signal covers every cell rather
    // than just the edited one.
    scripts_.evaluate(sheet_);
    emit dataChanged(this->index(0, 0), this->index(rowCount() - 1, columnCount() - 1));
    return true;
}

Qt::ItemFlags ReportModel::flags(const QModelIndex &index) const
{
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

QVariant ReportModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Vertical)
        return section + 1;
    // Horizontal headers take columnName of the 1-based column; vertical headers show the row
    // number from 1.
    return QString::fromStdString(columnName(section + 1));
}

} // namespace kx::print
