/*
 * Builds the sieve calculator panel. Each group gets a sample-mass box and a mass box per row,
 * with blue output labels for partial, cumulative and passing percentages; there is also a mean
 * passing column and three totals under the grid. inputs() and setInputs() move the boxes' texts
 * to and from SieveGroupInput strings, readShaifen fills the boxes from a sieve file, and
 * showResult writes a SieveResult's strings into the outputs. The panel starts hidden, with Timer2
 * running every 100 ms.
 */
#include "shell/panels/sieve_calc_panel.h"

#include "analysis/sieve_file.h"
#include "calc/gradation.h"
#include "shell/vbcolor.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace kx {

namespace {

// Left edges of the grid's columns.
constexpr int kCaptionLeft = 300;
// Index 0 is the first group's column, index 1 the second's, 4080 twips further right.
constexpr int kMassLeft[2] = {1320, 5400};
constexpr int kPartialLeft[2] = {2340, 6420};
constexpr int kCumulativeLeft[2] = {3360, 7440};
constexpr int kPassingLeft[2] = {4380, 8460};
constexpr int kMeanLeft = 9600;
constexpr int kTotalLeft[2] = {1380, 5460};
// Tops of the three rows under the grid: the totals and their captions, plus the extra partial
// label in the first.
constexpr int kLowerTop[3] = {6660, 6960, 7260};

// Rows are 300 twips apart from 1860, so row 2 starts at 2460.
int rowTop(int i) { return 1860 + 300 * i; }
// Odd rows are pale and even rows white, which stripes the grid.
uint32_t rowBack(int i) { return i % 2 ? kPale : kWhite; }

struct Caption {
    const char *text;
    Twips at;
};

// The captions shai(0..12) above the grid: the sample mass row and the column headings.
const Caption kHeadings[] = {
    {"干燥试样总量m0(g)", {kCaptionLeft, 900, 2295, 270}},
    {"第1组", {2700, 600, 1095, 255}},
    {"第2组", {6780, 600, 1095, 255}},
    {"平均", {kMeanLeft, 900, 795, 255}},
    {"筛孔尺寸(mm)", {kCaptionLeft, 1320, 960, 480}},
    {"筛上重m1(g)", {kMassLeft[0], 1320, 960, 480}},
    {"分计筛余(%)", {kPartialLeft[0], 1320, 960, 480}},
    {"累计筛余(%)", {kCumulativeLeft[0], 1320, 960, 480}},
    {"通过百分率(%)", {kPassingLeft[0], 1320, 960, 480}},
    {"筛上重m1(g)", {kMassLeft[1], 1320, 960, 480}},
    {"分计筛余(%)", {kPartialLeft[1], 1320, 960, 480}},
    {"累计筛余(%)", {kCumulativeLeft[1], 1320, 960, 480}},
    {"通过百分率(%)", {kPassingLeft[1], 1320, 960, 480}},
};
// Indices of shai: 0..12 are the headings in kHeadings order, 13 the mean heading, 14..29 the row
// captions and 30..32 the lower captions.
constexpr int kMeanHeading = 13; // "通过百分率(%)" over the mean column
constexpr int kFirstRowCaption = 14;
constexpr int kFirstLowerCaption = kFirstRowCaption + kSieveCalcRows; // 30.. : the rows under the grid
constexpr const char *kLowerCaptions[3] = {"筛分后总量", "损耗", "损耗率(%)"};

} // namespace

SieveCalcPanel::SieveCalcPanel(QWidget *parent, SheetBuilder &b) : QFrame(parent)
{
    b.frameStyle(this, "Picture5", -1, {1500, 1500, 11145, 8175}, kDetailBack, true);
    Command9 = b.button(this, "Command9", -1, QString(), {10800, 60, 255, 240});
    Label_shaifen = b.label(this, "Label_shaifen", -1, QStringLiteral("集料筛分自动计算"), {4020, 180, 3000, 300});
    QFont title = Label_shaifen->font();
    title.setBold(true);
    title.setPixelSize(16);
    Label_shaifen->setFont(title);

    auto caption = [&](int k, const QString &text, const Twips &at, uint32_t back) {
        QLabel *l = b.label(this, "shai", k, text, at, back, kBlack);
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        shai.at(k) = l;
    };
    int k = 0;
    for (const auto &h : kHeadings) {
        caption(k, QString::fromUtf8(h.text), h.at, kNone);
        ++k;
    }
    caption(kMeanHeading, QStringLiteral("通过百分率(%)"), {kMeanLeft, 1320, 960, 480}, kNone);
    // Sieve rows show their size from kSieveSizes; the one row past kSieveCalcSieves gets its own
    // caption.
    for (int i = 0; i < kSieveCalcRows; ++i)
        caption(kFirstRowCaption + i, i < kSieveCalcSieves ? QString::fromLatin1(kSieveSizes[i]) : QStringLiteral("筛底"),
                {kCaptionLeft, rowTop(i), 960, 225}, rowBack(i));
    for (int j = 0; j < 3; ++j)
        caption(kFirstLowerCaption + j, QString::fromUtf8(kLowerCaptions[j]), {kCaptionLeft, kLowerTop[j], 1020, 225},
                kWhite);

    auto input = [&](const char *name, int index, const Twips &at) {
        QLineEdit *e = b.box(this, QString::fromLatin1(name), index, at, QString());
        setForeColor(e, kBlue);
        return e;
    };
    // Outputs sit 15 twips below their row's top, 795 wide, centred in blue on the row's colour.
    auto output = [&](const char *name, int index, int left, int top, uint32_t back) {
        QLabel *l = b.label(this, QString::fromLatin1(name), index, QString(), {left, top + 15, 795, 195}, back, kBlue);
        l->setAlignment(Qt::AlignCenter);
        return l;
    };
    Text16 = input("Text16", -1, {2700, 900, 1095, 270});
    Text17 = input("Text17", -1, {6780, 900, 1095, 270});
    for (int i = 0; i < kSieveCalcRows; ++i) {
        const int top = rowTop(i);
        const uint32_t back = rowBack(i);
        Text18.at(i) = input("Text18", i, {kMassLeft[0], top, 855, 225});
        Text19.at(i) = input("Text19", i, {kMassLeft[1], top, 855, 225});
        fenji1.at(i) = output("fenji1", i, kPartialLeft[0], top, back);
        fenji2.at(i) = output("fenji2", i, kPartialLeft[1], top, back);
        leiji1.at(i) = output("leiji1", i, kCumulativeLeft[0], top, back);
        leiji2.at(i) = output("leiji2", i, kCumulativeLeft[1], top, back);
        // Only sieve rows have passing and mean labels; the last row has just partial and
        // cumulative.
        if (i < kSieveCalcSieves) {
            tongguo1.at(i) = output("tongguo1", i, kPassingLeft[0], top, back);
            tongguo2.at(i) = output("tongguo2", i, kPassingLeft[1], top, back);
            pingjun.at(i) = output("pingjun", i, kMeanLeft, top, back);
        }
    }
    // fenji(kSieveCalcRows) sits in the first row under the grid, so fenji spans one more index
    // than the rows.
    fenji1.at(kSieveCalcRows) = output("fenji1", kSieveCalcRows, kPartialLeft[0], kLowerTop[0], kWhite);
    fenji2.at(kSieveCalcRows) = output("fenji2", kSieveCalcRows, kPartialLeft[1], kLowerTop[0], kWhite);
    for (int j = 0; j < 3; ++j) {
        zong1.at(j) = output("zong1", j, kTotalLeft[0], kLowerTop[j], kWhite);
        zong2.at(j) = output("zong2", j, kTotalLeft[1], kLowerTop[j], kWhite);
    }

    Command10.at(0) = b.button(this, "Command10", 0, QStringLiteral("保存数据"), {5340, 7620, 1335, 375});
    Command10.at(1) = b.button(this, "Command10", 1, QStringLiteral("清空筛分数据"), {2760, 7620, 1455, 375});
    setVisible(false);

    // Its name starts with "Timer", the prefix HeldTimers blocks timer events for, so under that
    // filter its ticks come only by hand.
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(100);
    Timer2->start();
}

std::array<SieveGroupInput, 2> SieveCalcPanel::inputs() const
{
    // Texts are copied as they stand; parsing is left to whoever reads the SieveGroupInput.
    std::array<SieveGroupInput, 2> in;
    in[0].m0 = Text16->text().toStdString();
    in[1].m0 = Text17->text().toStdString();
    for (int i = 0; i < kSieveCalcRows; ++i) {
        in[0].m1[i] = Text18[i]->text().toStdString();
        in[1].m1[i] = Text19[i]->text().toStdString();
    }
    return in;
}

void SieveCalcPanel::setInputs(const std::array<SieveGroupInput, 2> &in)
{
    Text16->setText(QString::fromStdString(in[0].m0));
    Text17->setText(QString::fromStdString(in[1].m0));
    for (int i = 0; i < kSieveCalcRows; ++i) {
        Text18[i]->setText(QString::fromStdString(in[0].m1[i]));
        Text19[i]->setText(QString::fromStdString(in[1].m1[i]));
    }
}

void SieveCalcPanel::showResult(const SieveResult &r)
{
    auto put = [](QLabel *l, const std::string &text) { l->setText(QString::fromStdString(text)); };
    // Pointers to each group's control arrays let one loop fill both groups; their index ranges
    // differ, so each column needs its own pointer type.
    const std::array<const ControlArray<QLabel, 0, 16> *, 2> fenji = {&fenji1, &fenji2};
    const std::array<const ControlArray<QLabel, 0, 15> *, 2> leiji = {&leiji1, &leiji2};
    const std::array<const ControlArray<QLabel, 0, 14> *, 2> tongguo = {&tongguo1, &tongguo2};
    const std::array<const ControlArray<QLabel, 0, 2> *, 2> zong = {&zong1, &zong2};
    for (int g = 0; g < 2; ++g) {
        const SieveGroupResult &res = r.group[g];
        // The loop runs up to and including kSieveCalcRows, so the partial label under the grid is
        // filled too.
        for (int i = 0; i <= kSieveCalcRows; ++i)
            put((*fenji[g])[i], res.fenji[i]);
        for (int i = 0; i < kSieveCalcRows; ++i)
            put((*leiji[g])[i], res.leiji[i]);
        for (int i = 0; i < kSieveCalcSieves; ++i)
            put((*tongguo[g])[i], res.tongguo[i]);
        for (int j = 0; j < 3; ++j)
            put((*zong[g])[j], res.zong[j]);
    }
    for (int i = 0; i < kSieveCalcSieves; ++i)
        put(pingjun[i], r.pingjun[i]);
}

QString SieveCalcPanel::lineCaption(int line) const
{
    const QString group = shai[1 + line % 2]->text();
    if (line < 2)
        return group + QStringLiteral(" ") + shai[0]->text();
    const int row = (line - 2) / 2;
    return group + QStringLiteral(" ") + shai[kFirstRowCaption + row]->text() +
           (row < kSieveCalcSieves ? QStringLiteral(" mm ") : QStringLiteral(" ")) + shai[5]->text();
}

// Replaces the texts of all input boxes with those parsed from the file's lines.
void SieveCalcPanel::readShaifen(const std::string &path) { setInputs(sieveInputsFromLines(readSieveFile(path))); }

} // namespace kx
