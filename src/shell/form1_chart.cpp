// The main window's chart and hot-bin handlers: the hot-bin screen analysis
// `Command4_Click` writing the hot-bin frame and the detail panel, the chart
// drawing of the full refresh, and the magnifier over the chart.
#include "analysis/chart.h"
#include "analysis/hot_bins.h"
#include "shell/form1.h"
#include "shell/panels/chart_panel.h"
#include "shell/panels/detail_panel.h"
#include "shell/vbcolor.h"

#include <QCheckBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>

#include <exception>

namespace kx {

namespace {

// Qt's std::string conversions use UTF-8 in both directions.
QString text(const std::string &s) { return QString::fromStdString(s); }
std::string utf8(const QString &s) { return s.toStdString(); }

// The tooltip is set only when its text differs, so repeated analysis runs leave unchanged
// tooltips alone.
void setToolTipIfChanged(QWidget *w, const std::string &tip)
{
    const QString t = text(tip);
    if (w->toolTip() != t)
        w->setToolTip(t);
}

} // namespace

// ---------------------------------------------------------------- hot-bin screen shares

void Form1::Command4_Click()
{
    // Errors inside are skipped: what was not written keeps what it showed.
    try {
        // Gathers the ranges and names of kHotScreens rows, plus the stop states, proportions and
        // labels of kHotBins rows and the passing table. It then runs analyseHotBins and writes
        // only the parts of the result that carry a value.
        RecipeSheet &s = *sheet_;
        DetailPanel &d = *detail_;
        HotBinInputs in;
        for (int j = 1; j <= kHotScreens; ++j) {
            in.ranges[j - 1] = utf8(s.shaikongfanwei[j]->text());
            in.binNames[j - 1] = utf8(s.cang[j]->text());
        }
        for (int j = 1; j <= kHotBins; ++j) {
            in.screenStopped[j - 1] = s.Check3[j]->isChecked();
            in.proportion[j - 1] = utf8(s.Text20[j]->text());
            in.proportionLabel[j - 1] = utf8(s.Lab_Text20[j]->text());
        }
        in.passing = s.readPassing();
        const HotBinResult r = analyseHotBins(in);

        for (int j = 1; j <= kHotScreens; ++j) {
            setBoxText(d.xiangxi_shaikongfanwei[j], text(r.rangeCopies[j - 1]));
            setBoxText(d.xiangxi_cang[j], text(r.nameCopies[j - 1]));
        }
        // An empty warningVisible leaves the warning shape and label as they were. A true value
        // also sets the warning caption before both are shown.
        if (r.warningVisible) {
            if (*r.warningVisible)
                setBoxText(s.Lab_shaipeihebi[0], QString::fromUtf8(kRangeWarning));
            setVisibleIfChanged(s.Shape2[12], *r.warningVisible);
            setVisibleIfChanged(s.Lab_shaipeihebi[0], *r.warningVisible);
        }
        // Caption and tooltip are each optional, so a share can update one without the other.
        const auto writeLabel = [](QLabel *l, const ShareLabel &share) {
            if (share.caption)
                setBoxText(l, text(*share.caption));
            if (share.tooltip)
                setToolTipIfChanged(l, *share.tooltip);
        };
        for (int k = 1; k <= kHotBins; ++k)
            writeLabel(s.Lab_shaipeihebi[k], r.bins[k - 1]);
        writeLabel(s.Lab_shaipeihebi[20], r.sum);
        // Without a detail result, the detail grid and its enable states stay as last written.
        if (!r.detail)
            return;
        const HotBinDetail &m = *r.detail;
        for (int k = 1; k <= kHotBins; ++k) {
            for (int c = 1; c <= kBinColumns; ++c) {
                const DetailCell &cell = m.cells[k - 1][c - 1];
                QLabel *l = d.xiangxi_bili[k][c];
                if (cell.caption)
                    setBoxText(l, text(*cell.caption));
                if (cell.tooltip)
                    setToolTipIfChanged(l, *cell.tooltip);
                setEnabledIfChanged(l, cell.enabled);
                if (cell.fore)
                    setForeColorIfChanged(l, *cell.fore);
            }
            const bool row = m.rowEnabled[k - 1];
            const bool column = m.columnEnabled[k - 1];
            setEnabledIfChanged(d.Lab_re[k], row);
            setEnabledIfChanged(d.xiangxi_shaipeihebi[k], row);
            setEnabledIfChanged(d.Lab_leng[k], column);
            setEnabledIfChanged(d.xiangxi_Text20[k], column);
            // Only the first kHotScreens rows have range and name boxes, so higher k skip them.
            if (k <= kHotScreens) {
                setEnabledIfChanged(d.xiangxi_shaikongfanwei[k], row);
                setEnabledIfChanged(d.xiangxi_cang[k], column);
            }
            setBoxText(d.xiangxi_Text20[k], text(m.proportionCopies[k - 1]));
            // The panel copies the sheet labels written just above, so this must run after the
            // writeLabel loop.
            setBoxText(d.xiangxi_shaipeihebi[k], s.Lab_shaipeihebi[k]->text());
        }
        setBoxText(d.xiangxi_shaipeihebi[20], s.Lab_shaipeihebi[20]->text());
    } catch (const std::exception &) {
    }
}

// ---------------------------------------------------------------- the chart of the full refresh

void Form1::drawChart()
{
    // Reads five text columns for each sieve row and converts them with chartValuesFrom, then
    // draws the grid and the curves on the same picture. The curve client is created on the first
    // draw and reused afterwards.
    const RecipeSheet &s = *sheet_;
    ChartTexts t;
    for (int r = 1; r <= kSieveRows; ++r) {
        t.taylor[r - 1] = utf8(s.taile[r]->text());
        t.blend[r - 1] = utf8(s.hecheng[r]->text());
        t.lower[r - 1] = utf8(s.Text[r][kLowerElement]->text());
        t.upper[r - 1] = utf8(s.Text[r][kUpperElement]->text());
        t.target[r - 1] = utf8(s.mubiao[r]->text());
    }
    const ChartScale scale = chart_->scale();
    const ChartValues values = chartValuesFrom(t);
    chart_->picture().drawGrid(scale, values);
    if (!quxian)
        quxian = std::make_unique<CurveClient>();
    chart_->picture().drawCurves(scale, values, *quxian);
}

// ---------------------------------------------------------------- the magnifier

void Form1::Picture1_MouseMove(int, int, int x, int y)
{
    QLabel *box = chart_->Picture4;
    // The chart's width and height are multiplied by 15 before magnifierMove compares them with x
    // and y, while the box size stays in pixels.
    const MagnifierMove m = magnifierMove(chart_->width() * 15, chart_->height() * 15, box->width(), box->height(), x, y);
    // Outside the area magnifierMove accepts, the box is hidden and nothing is drawn.
    if (!m.visible) {
        setVisibleIfChanged(box, false);
        return;
    }
    // m.left and m.top are offsets from the top-left of the chart's contents rectangle.
    box->move(chart_->contentsRect().topLeft() + QPoint(m.left, m.top));
    setVisibleIfChanged(box, true);
    box->setPixmap(QPixmap::fromImage(magnify(chart_->picture().image(), m)));
}

void Form1::Picture1_MouseUp(int button, int, int, int)
{
    // Only button code 2 opens the jisuan menu.
    if (button != 2)
        return;
    if (QMenu *m = menu(QStringLiteral("jisuan")))
        m->popup(QCursor::pos());
}

} // namespace kx
