#include "shell/panels/detail_panel.h"

#include "shell/vbcolor.h"

#include <QLabel>
#include <QPushButton>

namespace kx {

namespace {

// Left edge of the matrix column of cold bin m (1..7); column 8 holds the share total.
constexpr int columnLeft(int m) { return 1920 + 1080 * (m - 1); }
constexpr int kColumnWidth = 1035;
// Top of the matrix row of hot bin k (1..7).
constexpr int rowTop(int k) { return 1200 + 360 * (k - 1); }
constexpr int kProportionTop = 3840; // xiangxi_Text20
constexpr int kShareTop = 4140;      // xiangxi_shaipeihebi
constexpr int kCaptionLeft = 120;    // row headers and the captions of the two rows under the matrix
constexpr int kRangeLeft = 840;      // xiangxi_shaikongfanwei
constexpr int kRangeWidth = 1020;    // ranges such as "9.5-13.2" and "0.075-2.36" show whole

} // namespace

DetailPanel::DetailPanel(QWidget *parent, SheetBuilder &b) : QFrame(parent)
{
    b.frameStyle(this, "Picture3", -1, {1500, 1500, 11325, 5355}, kDetailBack, true);
    Command7 = b.button(this, "Command7", -1, QStringLiteral("×"), {10980, 60, 255, 240});
    const auto centred = [](QLabel *l) {
        l->setAlignment(Qt::AlignCenter);
        return l;
    };
    for (int i = 1; i <= 7; ++i) {
        const int left = columnLeft(i);
        if (i <= 6) {
            xiangxi_cang.at(i) = centred(b.label(this, "xiangxi_cang", i, QString(), {left, 600, kColumnWidth, 195}));
            xiangxi_shaikongfanwei.at(i) =
                b.label(this, "xiangxi_shaikongfanwei", i, QString(), {kRangeLeft, rowTop(i), kRangeWidth, 195});
        }
        xiangxi_Text20.at(i) =
            centred(b.label(this, "xiangxi_Text20", i, QString(), {left, kProportionTop, kColumnWidth, 195}));
        xiangxi_shaipeihebi.at(i) =
            centred(b.label(this, "xiangxi_shaipeihebi", i, QString(), {left, kShareTop, kColumnWidth, 195}));
    }
    // The matrix: a row per hot bin, a column per cold bin, with their headers.
    for (int k = 1; k <= 7; ++k) {
        // The filler's row has no range: its header may take the range's place.
        const int headerWidth = k <= 6 ? kRangeLeft - kCaptionLeft : columnLeft(1) - 60 - kCaptionLeft;
        Lab_re.at(k) = b.label(this, "Lab_re", k, k <= 6 ? QStringLiteral("%1#筛").arg(k) : QStringLiteral("7#矿粉"),
                               {kCaptionLeft, rowTop(k), headerWidth, 195});
        Lab_leng.at(k) = centred(b.label(this, "Lab_leng", k,
                                         k <= 6 ? QStringLiteral("%1#料仓").arg(k) : QStringLiteral("7#矿粉"),
                                         {columnLeft(k), 300, kColumnWidth, 195}));
        for (int m = 1; m <= 7; ++m)
            xiangxi_bili[k].at(m) = centred(b.label(this, QStringLiteral("xiangxi_bili%1").arg(k), m, QString(),
                                                    {columnLeft(m), rowTop(k), kColumnWidth, 195}));
    }
    xiangxi_shaipeihebi.at(20) =
        centred(b.label(this, "xiangxi_shaipeihebi", 20, QString(), {columnLeft(8), kShareTop, kColumnWidth, 195}));

    // Captions of the two rows under the matrix, and the notes on the matrix.
    const int captionWidth = columnLeft(1) - 60 - kCaptionLeft;
    Label888.at(48) =
        b.label(this, "Label888", 48, QStringLiteral("矿料配合比(%)"), {kCaptionLeft, kProportionTop, captionWidth, 240});
    Label888.at(49) =
        b.label(this, "Label888", 49, QStringLiteral("筛孔所占比例(%)"), {kCaptionLeft, kShareTop, captionWidth, 240});
    const char *notes[2] = {
        "说明：每一行为一个热料仓（振动筛孔），表中数值是该热料仓矿料中来自各冷料仓的百分比(%)，按完全筛分计算。",
        "紫色数值为每行的最大值，即该热料仓矿料的主要来源；紫色数值分别落在不同冷料仓时，冷料仓与热料仓一一对应。",
    };
    for (int n = 0; n <= 1; ++n) {
        QLabel *l = b.label(this, "Label888", n, QString::fromUtf8(notes[n]), {kCaptionLeft, 4530 + 300 * n, 10860, 240});
        l->setWordWrap(true);
        Label888.at(n) = l;
    }
    setVisible(false);
}

} // namespace kx
