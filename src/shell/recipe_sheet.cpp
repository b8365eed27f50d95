// The recipe sheet: its controls from the design tables, the bound texts,
// the calculation's inputs and results, and the switch between view and edit.
#include "shell/recipe_sheet.h"

#include "store/columns.h"
#include "shell/vbcolor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

#include <utility>

namespace kx {

namespace {

constexpr int kLabelOffset = 2; // 30 twips

// Design texts of the sieve grid, rows 5..13 (other rows hold "100" everywhere):
// bins 1#..6#, filler, lower limit, upper limit; the targets all read "100".
constexpr std::array<std::array<const char *, 9>, 9> kDesignRows = {{
    {"100", "100", "70", "99.6", "100", "100", "100", "90", "100"},
    {"100", "100", "46.2", "62.9", "100", "100", "100", "68", "85"},
    {"100", "100", "10", "3.1", "97.1", "98.6", "100", "38", "68"},
    {"100", "100", "9", "6", "40", "73.1", "100", "24", "50"},
    {"100", "100", "8", "5", "21.9", "50.5", "100", "15", "38"},
    {"100", "100", "7", "4", "17.1", "40.6", "100", "10", "28"},
    {"100", "100", "6", "3", "13", "30.3", "100", "7", "20"},
    {"100", "100", "5", "2", "9.5", "19.5", "96.9", "5", "15"},
    {"100", "100", "4", "1", "7", "14.1", "88.1", "4", "8"},
}};
// Sieve rows are 360 twips apart, with row 1 at `first`. Boxes pass 1560 and labels 1620, so
// labels sit lower than boxes in the same row. For example, rowTop(3, 1620) = 1620 + 720 = 2340.
int rowTop(int r, int first) { return first + 360 * (r - 1); }
// Bin columns are 1020 twips apart: binLeft(1) = 2160 and binLeft(7) = 8280.
int binLeft(int i) { return 2160 + 1020 * (i - 1); }

// One fixed caption: the control name and index it is built under (-1 for a control without an
// index), its text, geometry and colours.
struct TextLabel {
    const char *name;
    int index;
    const char *caption;
    Twips at;
    uint32_t back;
    uint32_t fore;
};

// Fixed captions of the sheet (headers, line captions, footer).
const TextLabel kSheetLabels[] = {
    {"Label1", 0, "Gradalis", {2400, 60, 8715, 315}, kWhite, kRed},
    {"Label2", 2, "型号:", {360, 630, 555, 195}, kNone, kBlack},
    {"Label2", 3, "编号:", {11340, 630, 555, 195}, kNone, kBlack},
    {"Label2", 1, "泰勒坐标", {180, 1260, 795, 195}, kPale, kBlack},
    {"Label2", 0, " 筛孔(%)", {1140, 1260, 795, 195}, kPale, kBlack},
    {"Label2", 28, "1#", {2100, 960, 495, 195}, kPale, kBlack},
    {"Label2", 30, "2#", {3180, 960, 435, 195}, kPale, kBlack},
    {"Label2", 32, "3#", {4200, 960, 435, 195}, kPale, kBlack},
    {"Label2", 34, "4#", {5220, 960, 435, 195}, kPale, kBlack},
    {"Label2", 36, "5#", {6240, 960, 435, 195}, kPale, kBlack},
    {"Label2", 38, "6#", {7260, 960, 435, 195}, kPale, kBlack},
    {"Label2", 40, "7#矿粉", {8280, 1260, 915, 195}, kPale, kBlack},
    {"Label2", 42, "合成级配", {9300, 1200, 915, 195}, kBlendBack, kBlack},
    {"Label2", 41, "设计级配范围", {10320, 960, 2235, 195}, kPale, kBlack},
    {"Label2", 43, "下限", {10320, 1260, 675, 195}, kPale, kBlack},
    {"Label2", 45, "上限", {11100, 1260, 675, 195}, kPale, kBlack},
    {"Label2", 44, "目标级配", {11880, 1260, 675, 195}, kPale, kBlack},
    {"Label2", 7, "合成偏离比例", {12660, 1110, 735, 375}, kRatioBack, kBlack},
    {"Label2", 4, "产    地", {1140, 6990, 915, 195}, kNone, kBlack},
    {"Label2", 5, "化验单号", {1140, 7350, 915, 195}, kNone, kBlack},
    {"Label2", 6, "价    格", {1140, 7710, 915, 195}, kNone, kBlack},
    {"Label2", 22, "油 石 比", {9360, 6990, 855, 195}, kNone, kBlack},
    {"Label2", 21, "矿料损耗%", {9300, 7350, 975, 195}, kNone, kBlack},
    {"Label2", 20, "沥青价格", {11760, 6990, 855, 195}, kNone, kBlack},
    {"Label2", 23, "沥青损耗%", {11640, 7350, 975, 195}, kNone, kBlack},
    {"Label2", 8, "备 注", {10320, 7710, 675, 195}, kNone, kBlack},
    {"Label2", 46, "矿料配合比(%)", {300, 8100, 1755, 195}, kPale, kBlack},
    {"Label2", 10, "选择自动计算项：", {180, 8790, 1935, 195}, kWhite, kSelectionCaption},
    {"Label5", 0, "全选", {9300, 8790, 375, 195}, kNone, kBlack},
    {"Label5", 1, "/", {9690, 8790, 120, 195}, kNone, kBlack},
    {"Label5", 2, "全不选", {9840, 8790, 555, 195}, kNone, kBlack},
    {"Label2", 24, "超限系数:", {10500, 8790, 855, 195}, kNone, kBlack},
    {"Label1", 13, " 审   核:", {7440, 9750, 915, 195}, kNone, kBlack},
    {"Label1", 17, " 制   表:", {10080, 9750, 975, 195}, kNone, kBlack},
    {"Label1", 22, "年", {10440, 10110, 255, 195}, kNone, kBlack},
    {"Label1", 20, "月", {11280, 10110, 255, 195}, kNone, kBlack},
    {"Label1", 1, "日", {12240, 10110, 255, 195}, kNone, kBlack},
    {"Lab_cha", -1, "请输入_沥青型号:", {4260, 540, 1995, 255}, kNone, kBlack},
    {"Label9", -1, "", {13680, 600, 4995, 255}, kNone, kBlack},
};

// Single text boxes of the sheet with their view labels and geometry.
struct BoxPlace {
    SheetField field;
    // The member pointers let one table entry set both the box member and its view-label member of
    // the sheet.
    QLineEdit *RecipeSheet::*box;
    QLabel *RecipeSheet::*label;
    Twips at;
};
// The macro expands one name into the field, the box member and the Lab_ member, so the three
// always belong together.
#define KX_SINGLE(name) SheetField::name, &RecipeSheet::name, &RecipeSheet::Lab_##name
const BoxPlace kSingleBoxes[] = {
    {KX_SINGLE(fuhefeimingcheng), {960, 600, 1215, 255}}, {KX_SINGLE(peifangbianhao), {11940, 600, 1275, 255}},
    {KX_SINGLE(youshibi), {10320, 6960, 675, 210}},       {KX_SINGLE(kuangliaosunhao), {10320, 7320, 675, 210}},
    {KX_SINGLE(liqingjiage), {12660, 6960, 735, 210}},    {KX_SINGLE(liqingsunhao), {12660, 7320, 735, 210}},
    {KX_SINGLE(zhibiao), {11100, 9720, 1095, 255}},       {KX_SINGLE(nian), {9780, 10080, 615, 255}},
    {KX_SINGLE(yue), {10920, 10080, 315, 255}},           {KX_SINGLE(ri), {11820, 10080, 375, 255}},
};
#undef KX_SINGLE

// The std::string side of the sheet holds UTF-8, which is what toStdString and fromStdString use.
std::string utf8(const QString &s) { return s.toStdString(); }
// The registered name of an input field's control.
QString nameOf(SheetField f, int row = 0) { return QString::fromStdString(controlName(f, row)); }
QString fromUtf8(const std::string &s) { return QString::fromStdString(s); }

} // namespace

// The build order matters. Shape1 is built before the blend labels so that the labels lie on it.
// Every input box must exist before resolveFields checks the catalogue. The view labels need
// fields_, and the stop colours need the view labels.
RecipeSheet::RecipeSheet(QWidget *surface, ControlRegistry &registry) : surface_(surface)
{
    using F = SheetField;
    SheetBuilder b(registry);
    QWidget *s = surface;

    // Top strip: the undo frame.
    Frame3 = b.frame(s, "Frame3", -1, {240, 60, 2655, 495}, kNone, true);
    Command_chexiao = b.button(Frame3, "Command_chexiao", -1, QString(), {120, 75, 375, 345});
    // The undo and redo buttons carry only standard arrow icons and tooltips, and both start
    // disabled.
    Command_chexiao->setIcon(s->style()->standardIcon(QStyle::SP_ArrowBack));
    Command_chexiao->setToolTip(QStringLiteral("撤消"));
    Command_chexiao->setEnabled(false);
    Command_huifu = b.button(Frame3, "Command_huifu", -1, QString(), {540, 75, 375, 345});
    Command_huifu->setIcon(s->style()->standardIcon(QStyle::SP_ArrowForward));
    Command_huifu->setToolTip(QStringLiteral("恢复"));
    Command_huifu->setEnabled(false);
    Label6 = b.label(Frame3, "Label6", -1, QStringLiteral("操作: 0/0"), {1020, 150, 1500, 195});

    // Blend backgrounds go first so that the blend labels lie on them.
    Shape1.at(0) = b.frame(s, "Shape1", 0, {9240, 1140, 1035, 360}, kBlendBack, false);
    // Shape1(0) is the header's background and rows 1..15 are the per-row backgrounds behind
    // hecheng.
    for (int r = 1; r <= 15; ++r)
        Shape1.at(r) = b.frame(s, "Shape1", r, {9240, rowTop(r, 1500), 1035, 375}, kBlendBack, false);

    for (const auto &t : kSheetLabels) {
        const QString name = QString::fromUtf8(t.name);
        QLabel *l = b.label(s, name, t.index, QString::fromUtf8(t.caption), t.at, t.back, t.fore);
        // Each caption is stored in the array member of the same name at its index. Label1(0), the
        // title, is enlarged, bolded and centred.
        if (name == QLatin1String("Label1")) {
            Label1.at(t.index) = l;
            if (t.index == 0) {
                QFont big = l->font();
                big.setPixelSize(18);
                big.setBold(true);
                l->setFont(big);
                l->setAlignment(Qt::AlignCenter);
            }
        } else if (name == QLatin1String("Label2")) {
            Label2.at(t.index) = l;
            // Label2 indices 28 and up are the column headers, which are centred.
            if (t.index >= 28)
                l->setAlignment(Qt::AlignCenter);
            // Label2(7) is the two-line deviation header, so it wraps.
            if (t.index == 7) {
                l->setWordWrap(true);
                l->setAlignment(Qt::AlignCenter);
            }
        } else if (name == QLatin1String("Label5")) {
            Label5.at(t.index) = l;
        } else if (name == QLatin1String("Lab_cha")) {
            Lab_cha = l;
        } else if (name == QLatin1String("Label9")) {
            Label9 = l;
        }
    }

    // The sieve grid.
    for (int r = 1; r <= 15; ++r) {
        // Even rows get the pale background and odd rows white, giving stripes in the two caption
        // columns.
        const bool even = r % 2 == 0;
        const uint32_t rowBack = even ? kPale : kWhite;
        taile.at(r) = b.label(s, "taile", r, kTaylorTexts[r - 1], {180, rowTop(r, 1620), 795, 195}, rowBack, kBlack);
        taile[r]->setAlignment(Qt::AlignCenter);
        shaikong.at(r) = b.label(s, "shaikong", r, kSieveSizes[r - 1], {1140, rowTop(r, 1620), 795, 195}, rowBack, kBlack);
        shaikong[r]->setAlignment(Qt::AlignCenter);
        const QString rowName = nameOf(F::TextRow, r);
        for (size_t c = 0; c < kGridElements.size(); ++c) {
            const int e = kGridElements[c];
            // Rows 5..13 take their design text from kDesignRows by the column position c; every
            // other row reads "100". For example, r = 7 and c = 2 give kDesignRows[2][2], which is
            // "10".
            const QString design = (r >= 5 && r <= 13) ? QString::fromUtf8(kDesignRows[r - 5][c]) : QStringLiteral("100");
            Twips at{};
            // Elements up to 7 are bin columns placed by binLeft, and row 1's boxes are 15 twips
            // taller. Any other element is a limit column, at the lower-limit or the upper-limit
            // x.
            if (e <= 7)
                at = {binLeft(e), rowTop(r, 1560), 915, r == 1 ? 225 : 210};
            else
                at = {e == kLowerElement ? 10320 : 11100, rowTop(r, 1560), 675, 210};
            Text[r].at(e) = b.box(s, rowName, e, at, design);
        }
        hecheng.at(r) = b.label(s, "hecheng", r, QString(), {9300, rowTop(r, 1620), 915, 195}, kBlendBack, kDarkBlue);
        hecheng[r]->setAlignment(Qt::AlignCenter);
        // The target boxes are registered under the mubiao field's name with the row as index.
        mubiao.at(r) = b.box(s, nameOf(F::mubiao), r, {11880, rowTop(r, 1560), 675, 210}, QStringLiteral("100"));
        chazhi.at(r) = b.label(s, "chazhi", r, QString(), {12660, rowTop(r, 1620), 735, 195}, kRatioBack, kBlue);
        chazhi[r]->setAlignment(Qt::AlignCenter);
    }

    // Bin headers' stop boxes and the cold-bin size ranges.
    static constexpr std::array<int, 7> stopLeft = {2580, 3600, 4620, 5640, 6660, 7680, 8580};
    static constexpr std::array<const char *, 6> cangDesign = {"20-25", "15-20", "10-15", "5-10", "3-5", "0-3"};
    for (int i = 1; i <= 7; ++i)
        Check2.at(i) = b.check(s, nameOf(F::Check2), i, QStringLiteral("停"), {stopLeft[i - 1], 960, 495, 195});
    for (int i = 1; i <= 6; ++i)
        cang.at(i) = b.box(s, nameOf(F::cang), i, {binLeft(i), 1245, 915, 210}, QString::fromUtf8(cangDesign[i - 1]));

    // Material lines and the cost inputs.
    for (int i = 1; i <= 7; ++i) {
        chandi.at(i) = b.box(s, nameOf(F::chandi), i, {binLeft(i), 6960, 915, 255}, QStringLiteral("玄武岩"));
        huayandanhao.at(i) = b.box(s, nameOf(F::huayandanhao), i, {binLeft(i), 7320, 915, 255}, QStringLiteral("2015015"));
        jiage.at(i) = b.box(s, nameOf(F::jiage), i, {binLeft(i), 7680, 915, 255}, QString());
    }
    zongjiage = b.label(s, "zongjiage", -1, QString(), {9300, 7740, 915, 195}, kWhite, kDarkBlue);
    zongjiage->setAlignment(Qt::AlignCenter);
    // Design texts for the single boxes: the mix name starts empty, the recipe number, signer and
    // date boxes a single space, and all the others "100".
    for (const auto &p : kSingleBoxes) {
        QString design = QStringLiteral("100");
        if (p.field == F::fuhefeimingcheng)
            design.clear();
        else if (p.field == F::peifangbianhao || p.field == F::nian || p.field == F::yue || p.field == F::ri ||
                 p.field == F::zhibiao)
            design = QStringLiteral(" ");
        this->*p.box = b.box(s, nameOf(p.field), -1, p.at, design);
    }
    // The remarks box is a QPlainTextEdit, not a line box, so it is placed and coloured separately
    // from b.box.
    shuoming = new QPlainTextEdit(s);
    shuoming->setFrameShape(QFrame::NoFrame);
    shuoming->setPlainText(QStringLiteral("0"));
    b.place(shuoming, nameOf(F::shuoming), -1, {11100, 7680, 2295, 735});
    setBackColor(shuoming, kBoxBack);
    setForeColor(shuoming, kBoxFore);

    // Proportion line.
    static constexpr std::array<const char *, 7> proportionDesign = {"0", "0", "34", "23", "14", "26", "3"};
    for (int i = 1; i <= 7; ++i)
        Text20.at(i) =
            b.box(s, nameOf(F::Text20), i, {binLeft(i), 8040, 915, 315}, QString::fromUtf8(proportionDesign[i - 1]));
    // hecheng(20) is the label at the end of the proportion line, in the proportion line's
    // colours.
    hecheng.at(20) = b.label(s, "hecheng", 20, QStringLiteral("100"), {9300, 8100, 915, 255}, kPale, kOlive);
    hecheng[20]->setAlignment(Qt::AlignCenter);

    // Selection line (edit mode).
    for (int i = 1; i <= 7; ++i) {
        // The first six selection checks step 1020 twips from 2460; the seventh, the filler's,
        // sits at 8640.
        const int left = i <= 6 ? 2460 + 1020 * (i - 1) : 8640;
        Check1.at(i) = b.check(s, nameOf(F::Check1), i, QString(), {left, 8760, 255, 255});
    }
    // The factor combo is editable but never adds typed text to its list; read() takes whatever
    // currentText holds.
    Combo1 = new QComboBox(s);
    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Combo1->setEditText(QStringLiteral("3"));
    b.place(Combo1, nameOf(F::Combo1), -1, {11400, 8700, 915, 300});
    Command3 = b.button(s, "Command3", -1, QStringLiteral("计算配方"), {12360, 8640, 1095, 375});
    Check5 = b.check(s, "Check5", -1, QStringLiteral("用新版"), {12420, 9060, 1035, 240});

    // Footer: the record navigator.
    data1 = new DataControl(s);
    b.place(data1, "data1", -1, {2160, 9720, 5055, 375});
    data1->setCaption(QStringLiteral("正在读取数据,请稍侯..."));
    setBackColor(data1, kNavigatorBack);
    setForeColor(data1, kBoxFore);
    // Hands the navigator this sheet.
    data1->setSheet(this);

    // Never-shown buttons whose handlers run as procedures.
    Command1 = b.button(s, "Command1", -1, QStringLiteral("计算合成级配、误差、价格和差值"), {240, 9720, 1800, 375});
    Command1->setVisible(false);
    Command2 = b.button(s, "Command2", -1, QStringLiteral("显示图像"), {240, 10080, 1800, 375});
    Command2->setVisible(false);
    Command4 = b.button(s, "Command4", -1, QStringLiteral("计算筛孔所占比例"), {7440, 10080, 1800, 375});
    Command4->setVisible(false);

    // The hot-screen frame: never shown, its controls hold values.
    Frame4 = b.frame(s, "Frame4", -1, {120, 480, 13395, 9240}, kWhite, true);
    Label2.at(11) = b.label(Frame4, "Label2", 11, QStringLiteral("振动筛孔范围"), {120, 8130, 1815, 195}, kPale, kBlack);
    Label2.at(9) = b.label(Frame4, "Label2", 9, QStringLiteral("筛孔所占比例(%)"), {120, 8790, 1815, 195}, kPale, kBlack);
    Label2.at(19) = b.label(Frame4, "Label2", 19, QStringLiteral("合计"), {9180, 8430, 915, 195}, kPale, kBlack);
    for (int j = 1; j <= 7; ++j) {
        const Twips head = j <= 6 ? Twips{2100 + 1020 * (j - 1), 8580, 495, 195} : Twips{8280, 8580, 915, 195};
        Label2.at(11 + j) = b.label(Frame4, "Label2", 11 + j,
                                    j <= 6 ? QStringLiteral("%1#").arg(j) : QStringLiteral("7#矿粉"), head, kPale, kBlack);
        Check3.at(j) = b.check(Frame4, nameOf(F::Check3), j, QStringLiteral("停"), {stopLeft[j - 1], 8430, 495, 195});
        if (j <= 6)
            shaikongfanwei.at(j) =
                b.box(Frame4, nameOf(F::shaikongfanwei), j, {binLeft(j), 8130, 915, 210}, QStringLiteral("20-25"));
        Lab_shaipeihebi.at(j) = b.label(Frame4, "Lab_shaipeihebi", j, QString(), {binLeft(j), 8790, 915, 195}, kNone, kBlue);
    }
    Lab_shaipeihebi.at(20) = b.label(Frame4, "Lab_shaipeihebi", 20, QString(), {9180, 8790, 915, 195}, kNone, kBlue);
    // Shape2(12) is built under Frame4 and hidden at once, as is the red hint Lab_shaipeihebi(0)
    // below.
    Shape2.at(12) = b.frame(Frame4, "Shape2", 12, {2040, 7740, 9240, 1335}, kNone, true);
    Shape2[12]->setVisible(false);
    Lab_shaipeihebi.at(0) = b.label(Frame4, "Lab_shaipeihebi", 0,
                                    QStringLiteral("振动筛孔范围改成形如“3-6”、“6-11”等，才可以计算各级筛孔所占比例"),
                                    {2160, 7800, 9000, 195}, kNone, kRed);
    Lab_shaipeihebi[0]->setVisible(false);
    Label4.at(0) = b.label(Frame4, "Label4", 0, QStringLiteral("合成级配方差值："), {10560, 300, 1500, 195});
    wuchazhi = b.label(Frame4, "wuchazhi", -1, QString(), {12060, 300, 1095, 195}, kNone, kBlue);
    Command6 = b.button(Frame4, "Command6", -1, QStringLiteral("查看矿料占筛孔比例详情"), {10560, 780, 2835, 435});
    Frame4->setVisible(false);

    Frame5 = b.frame(s, "Frame5", -1, {13560, 9840, 2775, 615}, kNone, true);
    Check4 = b.check(Frame5, "Check4", -1, QStringLiteral("价格优先"), {120, 120, 1215, 255});
    Check22 = b.check(Frame5, "Check22", -1, QStringLiteral("精确方式"), {1440, 120, 1215, 255});
    Frame5->setVisible(false);

    // The view switch buttons under the chart's place.
    static constexpr std::array<const char *, 3> switches = {"显示图像", "注意事项", "集料规格"};
    static constexpr std::array<int, 3> switchLeft = {14100, 15720, 17280};
    for (int i = 0; i < 3; ++i)
        Command5.at(i) = b.button(s, "Command5", i, QString::fromUtf8(switches[i]), {switchLeft[i], 9360, 1095, 375});

    // View-mode strip over the selection line.
    Frame2 = b.frame(s, "Frame2", -1, {120, 8640, 13395, 495}, kWhite, false);
    Label4.at(1) = b.label(Frame2, "Label4", 1, QStringLiteral("超限系数："), {10380, 150, 975, 195});
    Label7 = b.label(Frame2, "Label7", -1, QStringLiteral("3"), {11340, 150, 735, 195}, kNone, kBlue);
    Label4.at(2) = b.label(Frame2, "Label4", 2, QStringLiteral("备注:"), {240, 150, 555, 195});
    Label4[2]->setVisible(false);
    Label8 = b.label(Frame2, "Label8", -1, QStringLiteral("0"), {840, 150, 5000, 195}, kNone, kBlue);
    Label8->setVisible(false);

    // The quick-query box (shown by the custom type query).
    Text1_cha = b.box(s, "Text1_cha", -1, {6180, 540, 2535, 255}, QString());

    // These three must run in this order: buildViewLabels looks boxes up through fields_, and
    // buildStopColours reads the Lab_ members that buildViewLabels sets.
    resolveFields(registry);
    buildViewLabels(registry);
    buildStopColours();

    // Stacking: frames lie above plain captions (the undo strip above the
    // title's white band), the view strip covers the selection line.
    Frame3->raise();
    Frame2->raise();

    // Besides the input fields, the controls that edit mode shows and view mode hides.
    for (QWidget *w : std::initializer_list<QWidget *>{Command3, Frame3, Check5, Label2[24], Label2[10]})
        editOnly_.push_back(w);
    for (int i = 0; i <= 2; ++i)
        editOnly_.push_back(Label5[i]);
}

// fieldIndex gives the element's flat position in fields_, or a negative value when the catalogue
// has no such element, which yields nullptr.
QWidget *RecipeSheet::field(SheetField f, int row, int element) const
{
    const int at = fieldIndex(f, row, element);
    return at < 0 ? nullptr : fields_[static_cast<size_t>(at)];
}

// fields_ gets exactly one entry per catalogue element, in fieldElements() order, even when the
// control is missing or of the wrong kind. This keeps the positions from fieldIndex valid.
void RecipeSheet::resolveFields(ControlRegistry &registry)
{
    // Every element of the field catalogue must name a control of its kind:
    // a sheet that lacks one would lose that value on every save, so the
    // program stops at once, naming what is missing.
    std::vector<std::string> unresolved;
    for (const FieldElement &e : fieldElements()) {
        const QString name = nameOf(e.field, e.row);
        QWidget *w = registry.find(name, e.element);
        bool right = false;
        // A missing control (null w) fails every qobject_cast, so it counts as unresolved just
        // like a control of the wrong kind.
        switch (e.from->kind) {
        case FieldKind::LineBox: right = qobject_cast<QLineEdit *>(w); break;
        case FieldKind::NotesBox: right = qobject_cast<QPlainTextEdit *>(w); break;
        case FieldKind::CheckBox: right = qobject_cast<QCheckBox *>(w); break;
        case FieldKind::ComboBox: right = qobject_cast<QComboBox *>(w); break;
        }
        if (!right)
            unresolved.push_back(controlKey(name, e.element).toStdString());
        fields_.push_back(w);
    }
    if (!unresolved.empty()) {
        std::string names;
        for (const std::string &n : unresolved)
            names += ' ' + n;
        // qFatal ends the program here, with all unresolved keys listed on one line.
        qFatal("The sheet has no control of the right kind for the fields:%s", names.c_str());
    }
}

// For each bound column, this builds a view label with the box's geometry, parent and colours,
// stacked under the box. Check and combo columns get a nullptr entry instead, so that viewLabels_,
// bound_ and boxChanged_ share one index per bound column.
void RecipeSheet::buildViewLabels(ControlRegistry &registry)
{
    SheetBuilder b(registry);
    // The view labels, in boundColumns() order, under their boxes.
    for (const auto &col : boundColumns()) {
        QWidget *box = field(col.field, col.row, col.index);
        bound_.push_back(box);
        const FieldKind kind = fieldElement(col.field, col.row, col.index)->from->kind;
        if (kind != FieldKind::LineBox && kind != FieldKind::NotesBox) {
            viewLabels_.push_back(nullptr);
            continue;
        }
        uint32_t back = kWhite;
        uint32_t fore = kBlue;
        // The stripe row comes from the grid row for TextRow, from the index for mubiao, and is 0
        // for everything else, which stays white unless the field overrides it. For example,
        // mubiao index 4 gets the pale back.
        const int row = col.field == SheetField::TextRow ? col.row : col.field == SheetField::mubiao ? col.index : 0;
        if (row % 2 == 0 && row > 0)
            back = kPale;
        if (col.field == SheetField::cang) {
            back = kPale;
            fore = kBlack;
        } else if (col.field == SheetField::mubiao) {
            fore = kBlack;
        } else if (col.field == SheetField::Text20) {
            back = kPale;
            fore = kOlive;
        }
        const QString name = nameOf(col.field, col.row);
        QLabel *l = b.label(box->parentWidget(), QStringLiteral("Lab_") + name, col.index, QString(), {0, 0, 0, 0},
                            back, fore);
        l->setGeometry(box->geometry());
        if (kind == FieldKind::NotesBox) {
            l->setWordWrap(true);
            l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        } else {
            l->setAlignment(Qt::AlignCenter);
        }
        // While both are visible, the box covers its label, so only one shows at a time.
        l->stackUnder(box);
        viewLabels_.push_back(l);
        // Each box's lambda captures its own index. The first text change after a take marks the
        // box and queues it once; further changes add nothing until takeChangedBoxes clears the
        // flag.
        const size_t i = bound_.size() - 1;
        const auto changed = [this, i] {
            if (!boxChanged_[i]) {
                boxChanged_[i] = true;
                changedBoxes_.push_back(i);
            }
        };
        // Only line boxes and notes boxes reach this point, so the static_cast covers the notes
        // case.
        if (auto *e = qobject_cast<QLineEdit *>(box))
            QObject::connect(e, &QLineEdit::textChanged, e, changed);
        else
            QObject::connect(static_cast<QPlainTextEdit *>(box), &QPlainTextEdit::textChanged, box, changed);
    }
    // Every box with a view label starts out marked as changed, so the first takeChangedBoxes
    // reports all of them.
    boxChanged_.assign(bound_.size(), false);
    for (size_t i = 0; i < bound_.size(); ++i)
        if (viewLabels_[i]) {
            boxChanged_[i] = true;
            changedBoxes_.push_back(i);
        }

    using F = SheetField;
    // boundIndexOf finds the element's bound position. An unbound element, or one without a label,
    // gives nullptr.
    const auto lab = [this](F f, int element = -1, int row = 0) {
        const int at = boundIndexOf(f, row, element);
        return at < 0 ? nullptr : viewLabels_[static_cast<size_t>(at)];
    };
    for (int r = 1; r <= kSieveRows; ++r) {
        for (int e : kGridElements)
            Lab_Text[r].at(e) = lab(F::TextRow, e, r);
        Lab_mubiao.at(r) = lab(F::mubiao, r);
    }
    for (int i = 1; i <= 7; ++i) {
        if (i <= 6) {
            Lab_cang.at(i) = lab(F::cang, i);
            Lab_shaikongfanwei.at(i) = lab(F::shaikongfanwei, i);
        }
        Lab_chandi.at(i) = lab(F::chandi, i);
        Lab_huayandanhao.at(i) = lab(F::huayandanhao, i);
        Lab_jiage.at(i) = lab(F::jiage, i);
        Lab_Text20.at(i) = lab(F::Text20, i);
    }
    for (const auto &p : kSingleBoxes)
        this->*p.label = lab(p.field);
    Lab_shuoming = lab(F::shuoming);
}

// Each entry pairs a control with its bin or hot-screen number, its running colour and the colour
// it has now. greyStopped uses these entries to avoid setting a colour the control already has.
void RecipeSheet::buildStopColours()
{
    const auto add = [this](QWidget *w, bool screen, int i, uint32_t running) {
        stopColours_.push_back({w, screen, i, running, foreColor(w)});
    };
    for (int i = 1; i <= 7; ++i) {
        // Bin i, by Check2(i).
        add(Check2[i], false, i, kRed);
        if (i <= 6) {
            add(cang[i], false, i, kMagenta);
            add(Lab_cang[i], false, i, kBlack);
        }
        // Label2(2i+26) is bin i's header: i = 1 gives Label2(28), "1#", and i = 7 gives
        // Label2(40), "7#矿粉".
        add(Label2[2 * i + 26], false, i, kBlack);
        for (int r = 1; r <= kSieveRows; ++r) {
            add(Text[r][i], false, i, kMagenta);
            add(Lab_Text[r][i], false, i, kBlue);
        }
        for (QWidget *w : {chandi[i], huayandanhao[i], jiage[i], Text20[i]})
            add(w, false, i, kMagenta);
        for (QWidget *w : {Lab_chandi[i], Lab_huayandanhao[i], Lab_jiage[i]})
            add(w, false, i, kBlue);
        add(Lab_Text20[i], false, i, kOlive);
        // Hot screen i, by Check3(i).
        add(Check3[i], true, i, kRed);
        // Label2(i+11) is screen i's header in Frame4: Label2(12) to Label2(18).
        add(Label2[i + 11], true, i, kBlack);
        if (i <= 6) {
            add(shaikongfanwei[i], true, i, kMagenta);
            add(Lab_shaikongfanwei[i], true, i, kBlack);
        }
        add(Lab_shaipeihebi[i], true, i, kShareRed);
    }
}

// A control whose bin or screen is stopped turns grey; otherwise it gets its running colour.
// setForeColor runs only when that differs from the colour last given, so repeated calls with the
// same flags change nothing.
void RecipeSheet::greyStopped(const std::array<bool, 7> &binStopped, const std::array<bool, 7> &screenStopped)
{
    for (StopColour &c : stopColours_) {
        // Indexes run 1..7, so they are shifted down to the array's 0..6.
        const bool stopped = (c.screen ? screenStopped : binStopped)[static_cast<size_t>(c.index - 1)];
        const uint32_t wanted = stopped ? kGrey : c.running;
        if (c.given != wanted) {
            setForeColor(c.control, wanted);
            c.given = wanted;
        }
    }
}

// ---------------------------------------------------------------- reading and writing

SheetTexts RecipeSheet::read() const
{
    SheetTexts s;
    s.passing = readPassing();
    for (int r = 1; r <= kSieveRows; ++r) {
        s.lower[r - 1] = utf8(Text[r][kLowerElement]->text());
        s.upper[r - 1] = utf8(Text[r][kUpperElement]->text());
        s.target[r - 1] = utf8(mubiao[r]->text());
        // The target's view-label text is read as well as the box's text.
        s.targetLabel[r - 1] = utf8(Lab_mubiao[r]->text());
    }
    for (int j = 1; j <= kBinColumns; ++j) {
        s.proportion[j - 1] = utf8(Text20[j]->text());
        s.price[j - 1] = utf8(jiage[j]->text());
    }
    s.asphaltRatio = utf8(youshibi->text());
    s.aggregateLoss = utf8(kuangliaosunhao->text());
    s.asphaltLoss = utf8(liqingsunhao->text());
    s.asphaltPrice = utf8(liqingjiage->text());
    s.factor = utf8(Combo1->currentText());
    s.remarks = utf8(shuoming->toPlainText());
    return s;
}

void RecipeSheet::write(const SheetResults &res)
{
    // Each result is optional, and an absent one leaves its label as it was.
    if (res.total)
        setBoxText(hecheng[20], fromUtf8(*res.total));
    for (int r = 1; r <= kSieveRows; ++r)
        if (const auto &b = res.blend[r - 1])
            setBoxText(hecheng[r], fromUtf8(*b));
    if (res.cost)
        setBoxText(zongjiage, fromUtf8(*res.cost));
    for (int r = 1; r <= kSieveRows; ++r)
        if (const auto &c = res.ratio[r - 1])
            setBoxText(chazhi[r], fromUtf8(*c));
    if (res.score)
        setBoxText(wuchazhi, fromUtf8(*res.score));
    if (res.factorCopy)
        setBoxText(Label7, fromUtf8(*res.factorCopy));
    if (res.remarksCopy)
        setBoxText(Label8, fromUtf8(*res.remarksCopy));

    for (int r = 1; r <= kSieveRows; ++r) {
        if (const auto &c = res.blendColours[r - 1]) {
            setForeColorIfChanged(hecheng[r], c->fore);
            setBackColorIfChanged(hecheng[r], c->back);
            // The row's Shape1 background takes the same back colour as its blend label, so the
            // row shows as one colour band.
            setBackColorIfChanged(Shape1[r], c->back);
        }
        if (const auto &c = res.targetColours[r - 1]) {
            setForeColorIfChanged(Lab_mubiao[r], c->labelFore);
            setForeColorIfChanged(mubiao[r], c->boxFore);
            setBackColorIfChanged(mubiao[r], c->boxBack);
        }
        if (const auto &c = res.limitColours[r - 1]) {
            // The lower-limit and upper-limit cells of a row always share one colour set.
            for (int e : {kLowerElement, kUpperElement}) {
                setForeColorIfChanged(Lab_Text[r][e], c->labelFore);
                setForeColorIfChanged(Text[r][e], c->boxFore);
                setBackColorIfChanged(Text[r][e], c->boxBack);
            }
        }
    }
}

// Collects only the bin columns 1..kBinColumns of every sieve row, leaving out the limit columns.
PassingTexts RecipeSheet::readPassing() const
{
    PassingTexts cells;
    for (int r = 1; r <= kSieveRows; ++r)
        for (int j = 1; j <= kBinColumns; ++j)
            cells[r - 1][j - 1] = utf8(Text[r][j]->text());
    return cells;
}

std::array<std::string, kSieveRows> RecipeSheet::readColumn(int element) const
{
    std::array<std::string, kSieveRows> out;
    for (int r = 1; r <= kSieveRows; ++r)
        out[r - 1] = utf8(Text[r][element]->text());
    return out;
}

// The row and bin of a CellWrite are used as the 1-based indexes of the Text arrays.
void RecipeSheet::writeCells(const std::vector<CellWrite> &writes)
{
    for (const CellWrite &w : writes)
        setBoxText(Text[w.row][w.bin], fromUtf8(w.text));
}

void RecipeSheet::showBound(const std::vector<std::string> &texts)
{
    // Taking the shorter length means a short list leaves the remaining boxes untouched and a long
    // list's extra texts are ignored.
    const size_t n = std::min(texts.size(), bound_.size());
    for (size_t i = 0; i < n; ++i)
        setBoxText(bound_[i], QString::fromStdString(texts[i]));
}

std::vector<std::string> RecipeSheet::boundTexts() const
{
    std::vector<std::string> out;
    out.reserve(bound_.size());
    // The texts come back in bound_ order, the same order showBound writes them in.
    for (const QWidget *w : bound_)
        out.push_back(boxText(w).toStdString());
    return out;
}

std::vector<size_t> RecipeSheet::takeChangedBoxes()
{
    // The flags are cleared before the list is handed over, so changes made after this call are
    // queued afresh.
    for (size_t i : changedBoxes_)
        boxChanged_[i] = false;
    return std::exchange(changedBoxes_, {});
}

// ---------------------------------------------------------------- view and edit

void RecipeSheet::layViewLabels()
{
    // Copies each box's text to its view label and realigns the label with the box, touching a
    // label only where its text or y position differs.
    for (size_t i = 0; i < bound_.size(); ++i) {
        QLabel *label = viewLabels_[i];
        if (!label)
            continue;
        QWidget *box = bound_[i];
        const QString text = boxText(box);
        if (label->text() != text)
            label->setText(text);
        const QRect g = box->geometry();
        // Target labels cover their box exactly. Every other label is shifted down by kLabelOffset
        // and shortened by the same amount, so its bottom edge matches the box. For example, a box
        // at y 100 with height 14 gives a label at y 102 with height 12.
        if (boundColumns()[i].field == SheetField::mubiao) {
            if (label->y() != g.y())
                label->setGeometry(g);
        } else if (label->y() != g.y() + kLabelOffset) {
            label->setGeometry(g.x(), g.y() + kLabelOffset, g.width(), g.height() - kLabelOffset);
        }
    }
}

// k true is edit mode, showing the input fields; false is view mode, where the boxes hide and the
// view labels beneath them show.
void RecipeSheet::setEditMode(bool k)
{
    // Visibility: every input field and the edit-only controls.
    for (QWidget *w : fields_)
        w->setVisible(k);
    for (QWidget *w : editOnly_)
        w->setVisible(k);
    // The view strip covers the selection line only in view mode.
    Frame2->setVisible(!k);
    // Sheet headers.
    for (int i = 1; i <= 6; ++i) {
        QLabel *bin = Label2[2 * i + 26];
        // Edit mode shows the short headers, such as "3#", in 495-twip widths. View mode shows
        // "3#料仓" and "3#筛" in 975-twip widths.
        bin->setText(k ? QStringLiteral("%1#").arg(i) : QStringLiteral("%1#料仓").arg(i));
        bin->resize(twipsToPixels(k ? 495 : 975), bin->height());
        QLabel *screen = Label2[i + 11];
        screen->setText(k ? QStringLiteral("%1#").arg(i) : QStringLiteral("%1#筛").arg(i));
        screen->resize(twipsToPixels(k ? 495 : 975), screen->height());
    }
    // The filler header Label2(40) and the screen header Label2(18) move to a different height in
    // each mode.
    Label2[40]->move(Label2[40]->x(), twipsToPixels(k ? 1250 : 1100));
    Label2[18]->move(Label2[18]->x(), twipsToPixels(k ? 8580 : 8430));
    // Remarks colours.
    setBackColor(shuoming, k ? kBoxBack : kWhite);
    setForeColor(shuoming, k ? kBoxFore : kBlue);
}

} // namespace kx
