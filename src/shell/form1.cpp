// Construction of the main window: the sheet's controls from their tables,
// the panels that other parts of the program fill, the menus.
#include "shell/form1.h"

#include "calc/failure.h"
#include "store/columns.h"
#include "shell/vbcolor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>

#include <array>

namespace kx {

QRect toPixels(const Twips &t)
{
    return QRect(twipsToPixels(t.left), twipsToPixels(t.top), twipsToPixels(t.width), twipsToPixels(t.height));
}

namespace {

constexpr int kErrNoSuchControl = 340; // control array element does not exist
constexpr uint32_t kNone = 0xFFFFFFFFu; // no colour of its own

// Colours of the design.
constexpr uint32_t kBoxBack = 0xF4E6F0;
constexpr uint32_t kBoxFore = 0xFF00FF;
constexpr uint32_t kPale = 0xFFFFC0;
constexpr uint32_t kBlue = 0xFF0000;
constexpr uint32_t kOlive = 0x808000;
constexpr uint32_t kBlendBack = 0x80FFFF;
constexpr uint32_t kRatioBack = 0xC0E0FF;

// Sieve rows 1..15: size in mm and Taylor coordinate (size^0.45, three decimals).
constexpr std::array<const char *, 15> kSieves = {"53",  "37.5", "31.5", "26.5", "19",  "16",  "13.2", "9.5",
                                                  "4.75", "2.36", "1.18", "0.6",  "0.3", "0.15", "0.075"};
constexpr std::array<const char *, 15> kTaylor = {"5.969", "5.109", "4.723", "4.370", "3.762",
                                                  "3.482", "3.193", "2.754", "2.016", "1.472",
                                                  "1.077", "0.795", "0.582", "0.426", "0.312"};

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
// Elements of each row array Text1..Text15, in the order of kDesignRows' columns.
constexpr std::array<int, 9> kRowElements = {1, 2, 3, 4, 5, 6, 7, 11, 12};

int rowTop(int r, int first) { return first + 360 * (r - 1); }
int binLeft(int i) { return 2160 + 1020 * (i - 1); }

QString key(const QString &name, int index)
{
    return index < 0 ? name : name + QLatin1Char('_') + QString::number(index);
}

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
    {"Label2", 10, "选择自动计算项：", {180, 8790, 1935, 195}, kWhite, 0x0040C0},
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

struct BoxPlace {
    const char *name;
    int index;
    Twips at;
};

// Single text boxes of the sheet with their geometry.
const BoxPlace kSingleBoxes[] = {
    {"fuhefeimingcheng", -1, {960, 600, 1215, 255}}, {"peifangbianhao", -1, {11940, 600, 1275, 255}},
    {"youshibi", -1, {10320, 6960, 675, 210}},       {"kuangliaosunhao", -1, {10320, 7320, 675, 210}},
    {"liqingjiage", -1, {12660, 6960, 735, 210}},    {"liqingsunhao", -1, {12660, 7320, 735, 210}},
    {"zhibiao", -1, {11100, 9720, 1095, 255}},       {"nian", -1, {9780, 10080, 615, 255}},
    {"yue", -1, {10920, 10080, 315, 255}},           {"ri", -1, {11820, 10080, 375, 255}},
};

// Notes of Frame1, top to bottom: index, top, caption.
struct Note {
    int index;
    int top;
    int height;
    const char *text;
};
const Note kNotes[] = {
    {1, 240, 300, "说明："},
    {0, 600, 780,
     "    1、振动筛孔范围要填写成0-3、3-6、6-11这样的形式，否则“筛孔所占比例”计算会导致偏差。比如3#热料仓对应的过筛尺寸为4"
     "到11，则写成4-11。"},
    {5, 1440, 1140,
     "    2、在一个生成配方中，7个仓位（含一个矿粉仓）没有全部用上，则没有使用的仓位必须勾选“停”，否则“筛孔所占比例”计算会导"
     "致偏差（停用仓位，软件就不进行对应筛孔的计算，自动化生产线生产过程中也不参与跟踪，保证理论和实际的一致性）。"},
    {2, 2640, 1740,
     "    3、在生成工艺中，如果集料中小于0.075mm的粉料在烘干后抽走除去，则通过量要改成去除小于0.075mm的重量后重新计算的通过"
     "量，也可以直接在软件中菜单“计算”-“转换通过量”-“除底层粉料”，让软件自动修改。如果集料中大于某个筛孔的粗料作为废料去掉，"
     "则通过量要改成去除顶层废料的重量后重新计算的通过量，也可以直接在软件中菜单“计算”-“转换通过量”-“除顶层废料”，让软件自动"
     "修改。"},
    {3, 4440, 720, "    4、矿料配合比：矿料分别烘干称量配料，各种矿料的重量比例，就是矿料配合比，这个比例原理上是最准确的配方。"},
    {4, 5220, 660, "    5、筛孔所占比例：指在矿料配合比的情况下，全部矿料对应的不同规格振动筛完全筛分后的重量比例。"},
    {6, 5940, 2400,
     "    6、(最优方案)以走仓料筛分结果进行级配，操作方法如下：a、以原始矿料筛分结果，计算得出“筛孔所占比例”，在自动生产线中"
     "不加沥青，以“筛孔所占比例”进行模拟配料生产，然后检测几个仓位走仓料筛分量；b、再以走仓料筛分结果进行级配得出“矿料配合比”"
     "，以“矿料配合比”再次进行模拟生产，检测走仓料筛分量；c、重复b步骤，直到几个仓位走仓料最后2次筛分量结果大致相同。"},
};

} // namespace

// Creates controls on a parent, names them and registers them with the window.
class SheetBuilder {
public:
    explicit SheetBuilder(Form1 *form) : f_(form) {}

    QLabel *label(QWidget *parent, const QString &name, int index, const QString &text, const Twips &at,
                  uint32_t back = kNone, uint32_t fore = kBlack)
    {
        auto *l = new QLabel(parent);
        l->setTextFormat(Qt::PlainText);
        l->setText(text);
        place(l, name, index, at);
        if (back != kNone)
            setBackColor(l, back);
        setForeColor(l, fore);
        return l;
    }

    QLineEdit *box(QWidget *parent, const QString &name, int index, const Twips &at, const QString &text)
    {
        auto *e = new QLineEdit(parent);
        e->setFrame(false);
        e->setTextMargins(0, 0, 0, 0);
        e->setMaxLength(1 << 24); // no practical limit: a stored text comes back whole
        e->setText(text);
        place(e, name, index, at);
        setBackColor(e, kBoxBack);
        setForeColor(e, kBoxFore);
        return e;
    }

    QCheckBox *check(QWidget *parent, const QString &name, int index, const QString &caption, const Twips &at)
    {
        auto *c = new QCheckBox(caption, parent);
        place(c, name, index, at);
        return c;
    }

    QPushButton *button(QWidget *parent, const QString &name, int index, const QString &caption, const Twips &at)
    {
        auto *b = new QPushButton(caption, parent);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::TabFocus);
        place(b, name, index, at);
        return b;
    }

    // A frame, picture box or shape: a plain rectangle that may hold controls.
    QFrame *frame(QWidget *parent, const QString &name, int index, const Twips &at, uint32_t back = kNone,
                  bool border = false)
    {
        auto *fr = new QFrame(parent);
        if (border)
            fr->setFrameStyle(QFrame::Box | QFrame::Plain);
        place(fr, name, index, at);
        if (back != kNone)
            setBackColor(fr, back);
        return fr;
    }

    void place(QWidget *w, const QString &name, int index, const Twips &at)
    {
        w->setGeometry(toPixels(at));
        w->setVisible(true); // its own flag: shown unless hidden below
        f_->registerControl(w, name, index);
    }

private:
    Form1 *f_;
};

void Form1::registerControl(QWidget *w, const QString &name, int index)
{
    const QString k = key(name, index);
    Q_ASSERT(!controls_.contains(k));
    w->setObjectName(k);
    controls_.insert(k, w);
}

void Form1::registerMenu(QAction *a, QMenu *m, const QString &name, int index)
{
    const QString k = key(name, index);
    Q_ASSERT(!menuItems_.contains(k));
    a->setObjectName(k);
    menuItems_.insert(k, a);
    if (m) {
        m->setObjectName(k);
        menus_.insert(k, m);
    }
}

QWidget *Form1::control(const QString &name, int index) const
{
    return controls_.value(key(name, index), nullptr);
}

QWidget *Form1::need(const QString &name, int index) const
{
    if (QWidget *w = control(name, index))
        return w;
    throw Failure(kErrNoSuchControl, "no control " + key(name, index).toStdString());
}

QAction *Form1::menuItem(const QString &name, int index) const
{
    return menuItems_.value(key(name, index), nullptr);
}

QMenu *Form1::menu(const QString &name, int index) const
{
    return menus_.value(key(name, index), nullptr);
}

QTimer *Form1::timer(const QString &name) const
{
    return timers_.value(name, nullptr);
}

Form1::Form1(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Gradalis"));
    endProgram = [] { QCoreApplication::exit(0); };

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("scrollArea"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(false);
    setBackColor(scroll_->viewport(), kWhite);
    sheet_ = new QWidget;
    sheet_->setObjectName(QStringLiteral("sheet"));
    QFont font(QStringLiteral("WenQuanYi Zen Hei"));
    font.setPixelSize(12);
    sheet_->setFont(font);
    setBackColor(sheet_, kWhite);
    sheet_->setFixedSize(toPixels({0, 0, 18960, 10500}).size());
    sheet_->setMouseTracking(true);
    sheet_->installEventFilter(this);
    scroll_->viewport()->setMouseTracking(true);
    scroll_->viewport()->installEventFilter(this);
    scroll_->setWidget(sheet_);
    setCentralWidget(scroll_);
    resize(1024, 720);

    buildSheet();
    buildMenus();
    wireCalcControls();
    qApp->installEventFilter(this); // Esc reaches Form_KeyPress whichever control has the focus

    Form_Load();
}

Form1::~Form1() = default;

void Form1::buildSheet()
{
    SheetBuilder b(this);
    QWidget *s = sheet_;

    // Top strip: the undo frame.
    QFrame *frame3 = b.frame(s, "Frame3", -1, {240, 60, 2655, 495}, kNone, true);
    auto *undo = b.button(frame3, "Command_chexiao", -1, QString(), {120, 75, 375, 345});
    undo->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    undo->setToolTip(QStringLiteral("撤消"));
    undo->setEnabled(false);
    auto *redo = b.button(frame3, "Command_huifu", -1, QString(), {540, 75, 375, 345});
    redo->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    redo->setToolTip(QStringLiteral("恢复"));
    redo->setEnabled(false);
    b.label(frame3, "Label6", -1, QStringLiteral("操作: 0/0"), {1020, 150, 1500, 195});
    connect(undo, &QPushButton::clicked, this, [this] { Command_chexiao_Click(); });
    connect(redo, &QPushButton::clicked, this, [this] { Command_huifu_Click(); });

    // Blend backgrounds go first so that the blend labels lie on them.
    b.frame(s, "Shape1", 0, {9240, 1140, 1035, 360}, kBlendBack);
    for (int r = 1; r <= 15; ++r)
        b.frame(s, "Shape1", r, {9240, rowTop(r, 1500), 1035, 375}, kBlendBack);

    for (const auto &t : kSheetLabels) {
        QLabel *l = b.label(s, t.name, t.index, QString::fromUtf8(t.caption), t.at, t.back, t.fore);
        if (QString::fromUtf8(t.name) == QLatin1String("Label1") && t.index == 0) {
            QFont big = l->font();
            big.setPixelSize(18);
            big.setBold(true);
            l->setFont(big);
            l->setAlignment(Qt::AlignCenter);
        }
        if (QString::fromUtf8(t.name) == QLatin1String("Label2") && t.index >= 28)
            l->setAlignment(Qt::AlignCenter);
        if (QString::fromUtf8(t.name) == QLatin1String("Label2") && t.index == 7) {
            l->setWordWrap(true);
            l->setAlignment(Qt::AlignCenter);
        }
    }

    // The sieve grid.
    for (int r = 1; r <= 15; ++r) {
        const bool even = r % 2 == 0;
        const uint32_t rowBack = even ? kPale : kWhite;
        b.label(s, "taile", r, kTaylor[r - 1], {180, rowTop(r, 1620), 795, 195}, rowBack, kBlack)
            ->setAlignment(Qt::AlignCenter);
        b.label(s, "shaikong", r, kSieves[r - 1], {1140, rowTop(r, 1620), 795, 195}, rowBack, kBlack)
            ->setAlignment(Qt::AlignCenter);
        const QString rowName = QStringLiteral("Text%1").arg(r);
        for (size_t c = 0; c < kRowElements.size(); ++c) {
            const int e = kRowElements[c];
            const QString design = (r >= 5 && r <= 13) ? QString::fromUtf8(kDesignRows[r - 5][c]) : QStringLiteral("100");
            Twips at{};
            if (e <= 7)
                at = {binLeft(e), rowTop(r, 1560), 915, r == 1 ? 225 : 210};
            else
                at = {e == 11 ? 10320 : 11100, rowTop(r, 1560), 675, 210};
            b.box(s, rowName, e, at, design);
        }
        b.label(s, "hecheng", r, QString(), {9300, rowTop(r, 1620), 915, 195}, kBlendBack, kDarkBlue)
            ->setAlignment(Qt::AlignCenter);
        b.box(s, "mubiao", r, {11880, rowTop(r, 1560), 675, 210}, QStringLiteral("100"));
        b.label(s, "chazhi", r, QString(), {12660, rowTop(r, 1620), 735, 195}, kRatioBack, kBlue)
            ->setAlignment(Qt::AlignCenter);
    }

    // Bin headers' stop boxes and the cold-bin size ranges.
    static constexpr std::array<int, 7> stopLeft = {2580, 3600, 4620, 5640, 6660, 7680, 8580};
    static constexpr std::array<const char *, 6> cangDesign = {"20-25", "15-20", "10-15", "5-10", "3-5", "0-3"};
    for (int i = 1; i <= 7; ++i) {
        auto *c = b.check(s, "Check2", i, QStringLiteral("停"), {stopLeft[i - 1], 960, 495, 195});
        connect(c, &QCheckBox::stateChanged, this, [this, i] { Check2_Click(i); });
    }
    for (int i = 1; i <= 6; ++i)
        b.box(s, "cang", i, {binLeft(i), 1245, 915, 210}, QString::fromUtf8(cangDesign[i - 1]));

    // Material lines and the cost inputs.
    for (int i = 1; i <= 7; ++i) {
        b.box(s, "chandi", i, {binLeft(i), 6960, 915, 255}, QStringLiteral("玄武岩"));
        b.box(s, "huayandanhao", i, {binLeft(i), 7320, 915, 255}, QStringLiteral("2015015"));
        b.box(s, "jiage", i, {binLeft(i), 7680, 915, 255}, QString());
    }
    b.label(s, "zongjiage", -1, QString(), {9300, 7740, 915, 195}, kWhite, kDarkBlue)->setAlignment(Qt::AlignCenter);
    for (const auto &p : kSingleBoxes) {
        const QString name = QString::fromUtf8(p.name);
        QString design = QStringLiteral("100");
        if (name == QLatin1String("fuhefeimingcheng"))
            design.clear();
        else if (name == QLatin1String("peifangbianhao") || name == QLatin1String("nian") ||
                 name == QLatin1String("yue") || name == QLatin1String("ri") || name == QLatin1String("zhibiao"))
            design = QStringLiteral(" ");
        b.box(s, name, p.index, p.at, design);
    }
    auto *remarks = new QPlainTextEdit(s);
    remarks->setFrameShape(QFrame::NoFrame);
    remarks->setPlainText(QStringLiteral("0"));
    b.place(remarks, "shuoming", -1, {11100, 7680, 2295, 735});
    setBackColor(remarks, kBoxBack);
    setForeColor(remarks, kBoxFore);

    // Proportion line.
    static constexpr std::array<const char *, 7> proportionDesign = {"0", "0", "34", "23", "14", "26", "3"};
    for (int i = 1; i <= 7; ++i)
        b.box(s, "Text20", i, {binLeft(i), 8040, 915, 315}, QString::fromUtf8(proportionDesign[i - 1]));
    b.label(s, "hecheng", 20, QStringLiteral("100"), {9300, 8100, 915, 255}, kPale, kOlive)
        ->setAlignment(Qt::AlignCenter);

    // Selection line (edit mode).
    for (int i = 1; i <= 7; ++i) {
        const int left = i <= 6 ? 2460 + 1020 * (i - 1) : 8640;
        auto *c = b.check(s, "Check1", i, QString(), {left, 8760, 255, 255});
        connect(c, &QCheckBox::stateChanged, this, [this, i] { Check1_Click(i); });
    }
    auto *combo = new QComboBox(s);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setEditText(QStringLiteral("3"));
    b.place(combo, "Combo1", -1, {11400, 8700, 915, 300});
    auto *cmd3 = b.button(s, "Command3", -1, QStringLiteral("计算配方"), {12360, 8640, 1095, 375});
    connect(cmd3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    b.check(s, "Check5", -1, QStringLiteral("用新版"), {12420, 9060, 1035, 240});

    // Footer: the record navigator.
    data1_ = new DataControl(s);
    b.place(data1_, "data1", -1, {2160, 9720, 5055, 375});
    data1_->setCaption(QStringLiteral("正在读取数据,请稍侯..."));
    setBackColor(data1_, 0xC0FFC0);
    setForeColor(data1_, kBoxFore);
    data1_->setSheet(this);

    // Never-shown buttons whose handlers run as procedures.
    b.button(s, "Command1", -1, QStringLiteral("计算合成级配、误差、价格和差值"), {240, 9720, 1800, 375})->setVisible(false);
    b.button(s, "Command2", -1, QStringLiteral("显示图像"), {240, 10080, 1800, 375})->setVisible(false);
    b.button(s, "Command4", -1, QStringLiteral("计算筛孔所占比例"), {7440, 10080, 1800, 375})->setVisible(false);
    connect(ctl<QPushButton>("Command1"), &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(ctl<QPushButton>("Command2"), &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(ctl<QPushButton>("Command4"), &QPushButton::clicked, this, [this] { Command4_Click(); });

    // The hot-screen frame: never shown, its controls hold values.
    QFrame *frame4 = b.frame(s, "Frame4", -1, {120, 480, 13395, 9240}, kWhite, true);
    b.label(frame4, "Label2", 11, QStringLiteral("振动筛孔范围"), {120, 8130, 1815, 195}, kPale, kBlack);
    b.label(frame4, "Label2", 9, QStringLiteral("筛孔所占比例(%)"), {120, 8790, 1815, 195}, kPale, kBlack);
    b.label(frame4, "Label2", 19, QStringLiteral("合计"), {9180, 8430, 915, 195}, kPale, kBlack);
    for (int j = 1; j <= 7; ++j) {
        const Twips head = j <= 6 ? Twips{2100 + 1020 * (j - 1), 8580, 495, 195} : Twips{8280, 8580, 915, 195};
        b.label(frame4, "Label2", 11 + j, j <= 6 ? QStringLiteral("%1#").arg(j) : QStringLiteral("7#矿粉"), head,
                kPale, kBlack);
        auto *c = b.check(frame4, "Check3", j, QStringLiteral("停"), {stopLeft[j - 1], 8430, 495, 195});
        connect(c, &QCheckBox::stateChanged, this, [this, j] { Check3_Click(j); });
        if (j <= 6)
            b.box(frame4, "shaikongfanwei", j, {binLeft(j), 8130, 915, 210}, QStringLiteral("20-25"));
        b.label(frame4, "Lab_shaipeihebi", j, QString(), {binLeft(j), 8790, 915, 195}, kNone, kBlue);
    }
    b.label(frame4, "Lab_shaipeihebi", 20, QString(), {9180, 8790, 915, 195}, kNone, kBlue);
    b.frame(frame4, "Shape2", 12, {2040, 7740, 9240, 1335}, kNone, true)->setVisible(false);
    auto *warning = b.label(frame4, "Lab_shaipeihebi", 0,
                            QStringLiteral("振动筛孔范围改成形如“3-6”、“6-11”等，才可以计算各级筛孔所占比例"),
                            {2160, 7800, 9000, 195}, kNone, kRed);
    warning->setVisible(false);
    b.label(frame4, "Label4", 0, QStringLiteral("合成级配方差值："), {10560, 300, 1500, 195});
    b.label(frame4, "wuchazhi", -1, QString(), {12060, 300, 1095, 195}, kNone, kBlue);
    auto *cmd6 = b.button(frame4, "Command6", -1, QStringLiteral("查看矿料占筛孔比例详情"), {10560, 780, 2835, 435});
    connect(cmd6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    frame4->setVisible(false);

    QFrame *frame5 = b.frame(s, "Frame5", -1, {13560, 9840, 2775, 615}, kNone, true);
    b.check(frame5, "Check4", -1, QStringLiteral("价格优先"), {120, 120, 1215, 255});
    b.check(frame5, "Check22", -1, QStringLiteral("精确方式"), {1440, 120, 1215, 255});
    frame5->setVisible(false);

    // Right of the sheet: the chart with its magnifier and axis labels, the view switch buttons.
    QFrame *chart = b.frame(s, "Picture1", -1, {13560, 900, 5295, 8355}, kWhite, true);
    const int plotLeft = 600, plotWidth = 4395, plotTop = 300, plotHeight = 7500;
    for (int k = 1; k <= 15; ++k) {
        const double t = QString::fromUtf8(kTaylor[15 - k]).toDouble();
        const int centre = plotLeft + static_cast<int>(plotWidth * t / 6.0);
        b.label(chart, "Lab_x", k, QString::fromUtf8(kSieves[15 - k]), {centre - 240, plotTop + plotHeight + (k % 2 ? 60 : 255), 480, 195})
            ->setAlignment(Qt::AlignCenter);
    }
    for (int k = 0; k <= 10; ++k)
        b.label(chart, "Lab_y", k, QString::number(10 * k), {120, plotTop + plotHeight - plotHeight * k / 10 - 97, 435, 195})
            ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    static constexpr std::array<const char *, 4> legend = {"上限", "目标", "下限", "合成"};
    for (int k = 11; k <= 14; ++k)
        b.label(chart, "Lab_y", k, QString::fromUtf8(legend[k - 11]), {4200, 360 + 240 * (k - 11), 735, 195});
    b.frame(chart, "Picture4", -1, {2400, 2400, 1800, 1800}, kWhite, true)->setVisible(false);
    static constexpr std::array<const char *, 3> switches = {"显示图像", "注意事项", "集料规格"};
    static constexpr std::array<int, 3> switchLeft = {14100, 15720, 17280};
    for (int i = 0; i < 3; ++i) {
        auto *c = b.button(s, "Command5", i, QString::fromUtf8(switches[i]), {switchLeft[i], 9360, 1095, 375});
        connect(c, &QPushButton::clicked, this, [this, i] { Command5_Click(i); });
    }

    // The notes frame in the chart's place.
    QFrame *frame1 = b.frame(s, "Frame1", -1, {13560, 780, 5295, 8475}, kWhite, true);
    for (const auto &n : kNotes) {
        const bool heading = n.index == 1;
        auto *l = b.label(frame1, "Label3", n.index, QString::fromUtf8(n.text), {120, n.top, heading ? 4815 : 5055, n.height});
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QFont bold = l->font();
        bold.setBold(true);
        if (heading)
            bold.setPixelSize(16);
        l->setFont(bold);
    }
    frame1->setVisible(false);

    // View-mode strip over the selection line.
    QFrame *frame2 = b.frame(s, "Frame2", -1, {120, 8640, 13395, 495}, kWhite);
    b.label(frame2, "Label4", 1, QStringLiteral("超限系数："), {10380, 150, 975, 195});
    b.label(frame2, "Label7", -1, QStringLiteral("3"), {11340, 150, 735, 195}, kNone, kBlue);
    b.label(frame2, "Label4", 2, QStringLiteral("备注:"), {240, 150, 555, 195})->setVisible(false);
    b.label(frame2, "Label8", -1, QStringLiteral("0"), {840, 150, 5000, 195}, kNone, kBlue)->setVisible(false);

    // The quick-query box (shown by the custom type query).
    auto *quick = b.box(s, "Text1_cha", -1, {6180, 540, 2535, 255}, QString());
    connect(quick, &QLineEdit::returnPressed, this, [this] { Text1_cha_KeyPress(13); });

    // The view labels, in boundColumns() order, under their boxes.
    for (const auto &col : boundColumns()) {
        const QString name = QString::fromStdString(col.control);
        QWidget *box = need(name, col.index);
        bound_.push_back(box);
        const bool textBox = qobject_cast<QLineEdit *>(box) || qobject_cast<QPlainTextEdit *>(box);
        if (!textBox) {
            viewLabels_.push_back(nullptr);
            continue;
        }
        uint32_t back = kWhite;
        uint32_t fore = kBlue;
        int row = 0;
        if (name.startsWith(QLatin1String("Text")) && name != QLatin1String("Text20"))
            row = name.mid(4).toInt();
        else if (name == QLatin1String("mubiao"))
            row = col.index;
        if (row % 2 == 0 && row > 0)
            back = kPale;
        if (name == QLatin1String("cang")) {
            back = kPale;
            fore = kBlack;
        } else if (name == QLatin1String("mubiao")) {
            fore = kBlack;
        } else if (name == QLatin1String("Text20")) {
            back = kPale;
            fore = kOlive;
        }
        QLabel *l = b.label(box->parentWidget(), QStringLiteral("Lab_") + name, col.index, QString(),
                            {0, 0, 0, 0}, back, fore);
        l->setGeometry(box->geometry());
        if (qobject_cast<QPlainTextEdit *>(box)) {
            l->setWordWrap(true);
            l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        } else {
            l->setAlignment(Qt::AlignCenter);
        }
        l->stackUnder(box);
        viewLabels_.push_back(l);
    }

    // Panels above the sheet and the chart: the aggregate sizes picture, the
    // detail panel, the sieve calculator and the optimisation busy panel.
    QFrame *pic2 = b.frame(s, "Picture2", -1, {1500, 1500, 15225, 8325}, kWhite, true);
    auto *cmd8 = b.button(pic2, "Command8", -1, QStringLiteral("×"), {14880, 60, 255, 240});
    connect(cmd8, &QPushButton::clicked, this, [this] { Command8_Click(); });
    pic2->setVisible(false);

    QFrame *pic3 = b.frame(s, "Picture3", -1, {1500, 1500, 11325, 5355}, 0xE0E0E0, true);
    auto *cmd7 = b.button(pic3, "Command7", -1, QStringLiteral("×"), {10980, 60, 255, 240});
    connect(cmd7, &QPushButton::clicked, this, [this] { Command7_Click(); });
    for (int i = 1; i <= 7; ++i) {
        const int left = 1560 + 1140 * (i - 1);
        if (i <= 6) {
            b.label(pic3, "xiangxi_cang", i, QString(), {left, 600, 1035, 195});
            b.label(pic3, "xiangxi_shaikongfanwei", i, QString(), {240, 1200 + 360 * (i - 1), 1035, 195});
        }
        b.label(pic3, "xiangxi_Text20", i, QString(), {left, 4200, 1035, 195});
        b.label(pic3, "xiangxi_shaipeihebi", i, QString(), {left, 4560, 1035, 195});
    }
    b.label(pic3, "xiangxi_shaipeihebi", 20, QString(), {1560 + 1140 * 7, 4560, 1035, 195});
    pic3->setVisible(false);

    QFrame *pic5 = b.frame(s, "Picture5", -1, {1500, 1500, 11145, 8175}, kWhite, true);
    auto *cmd9 = b.button(pic5, "Command9", -1, QStringLiteral("×"), {10800, 60, 255, 240});
    connect(cmd9, &QPushButton::clicked, this, [this] { Command9_Click(); });
    b.label(pic5, "Label_shaifen", -1, QStringLiteral("集料筛分自动计算"), {4020, 180, 3000, 255});
    b.box(pic5, "Text16", -1, {2700, 900, 1095, 270}, QString());
    b.box(pic5, "Text17", -1, {6780, 900, 1095, 270}, QString());
    for (int i = 0; i <= 15; ++i) {
        b.box(pic5, "Text18", i, {2700, 1320 + 375 * i, 855, 225}, QString());
        b.box(pic5, "Text19", i, {6780, 1320 + 375 * i, 855, 225}, QString());
    }
    auto *save = b.button(pic5, "Command10", 0, QStringLiteral("保存数据"), {5340, 7620, 1335, 375});
    auto *clear = b.button(pic5, "Command10", 1, QStringLiteral("清空筛分数据"), {2760, 7620, 1455, 375});
    connect(save, &QPushButton::clicked, this, [this] { Command10_Click(0); });
    connect(clear, &QPushButton::clicked, this, [this] { Command10_Click(1); });
    pic5->setVisible(false);

    QFrame *busy = b.frame(s, "Picture1_jisuan", -1, {3480, 2640, 6255, 1815}, kWhite, true);
    b.label(busy, "Label1_jisuan", 0, QStringLiteral("正在计算，请等待...(按Esc键停止计算)"), {240, 240, 5775, 255});
    b.label(busy, "Label1_jisuan", 1, QStringLiteral("预计剩余时间:0分0秒"), {240, 660, 5775, 255});
    auto *stop = b.button(busy, "Command1_jisuan", -1, QStringLiteral("停止计算"), {2280, 1140, 1455, 435});
    connect(stop, &QPushButton::clicked, this, [this] { Command1_jisuan_Click(); });
    busy->setVisible(false);

    // Stacking: frames lie above plain captions (the undo strip above the title's
    // white band), the view strip covers the selection line, notes and panels lie above everything.
    frame3->raise();
    frame2->raise();
    frame1->raise();
    for (QWidget *w : {static_cast<QWidget *>(pic2), static_cast<QWidget *>(pic3), static_cast<QWidget *>(pic5),
                       static_cast<QWidget *>(busy)})
        w->raise();

    // Timers: Timer1 and Timer4 start once the records are open; Timer3 only runs during delete-all.
    auto makeTimer = [this](const QString &name, int ms, QObject *owner) {
        auto *t = new QTimer(owner);
        t->setObjectName(name);
        t->setInterval(ms);
        timers_.insert(name, t);
        return t;
    };
    connect(makeTimer(QStringLiteral("Timer1"), 100, this), &QTimer::timeout, this, [this] { Timer1_Timer(); });
    connect(makeTimer(QStringLiteral("Timer4"), 100, this), &QTimer::timeout, this, [this] { Timer4_Timer(); });
    connect(makeTimer(QStringLiteral("Timer3"), 250, this), &QTimer::timeout, this, [this] { Timer3_Timer(); });
    connect(makeTimer(QStringLiteral("Timer2"), 100, pic5), &QTimer::timeout, this, [this] { Timer2_Timer(); });
    timer(QStringLiteral("Timer2"))->start();

    // The controls that edit mode shows and view mode hides.
    auto add = [this](const QString &name, int from, int to) {
        for (int i = from; i <= to; ++i)
            editOnly_.push_back(need(name, i));
    };
    for (const char *single : {"fuhefeimingcheng", "peifangbianhao", "youshibi", "liqingjiage", "kuangliaosunhao",
                               "liqingsunhao", "Combo1", "shuoming", "zhibiao", "nian", "yue", "ri", "Command3",
                               "Frame3", "Check5"})
        editOnly_.push_back(need(QString::fromUtf8(single)));
    add(QStringLiteral("cang"), 1, 6);
    add(QStringLiteral("shaikongfanwei"), 1, 6);
    for (int r = 1; r <= 15; ++r)
        for (int e : kRowElements)
            editOnly_.push_back(need(QStringLiteral("Text%1").arg(r), e));
    add(QStringLiteral("mubiao"), 1, 15);
    add(QStringLiteral("Text20"), 1, 7);
    for (const char *arr : {"chandi", "huayandanhao", "jiage", "Check1", "Check2", "Check3"})
        add(QString::fromUtf8(arr), 1, 7);
    add(QStringLiteral("Label2"), 24, 24);
    add(QStringLiteral("Label2"), 10, 10);
    add(QStringLiteral("Label5"), 0, 2);
}

QAction *Form1::addMenuItem(QMenu *parent, const QString &name, int index, const QString &caption)
{
    auto *a = new QAction(caption, parent);
    if (caption == QLatin1String("-"))
        a->setSeparator(true);
    parent->addAction(a);
    registerMenu(a, nullptr, name, index);
    return a;
}

void Form1::removeMenuItem(const QString &name, int index)
{
    const QString k = key(name, index);
    if (QAction *a = menuItems_.take(k)) {
        menus_.remove(k);
        delete a;
    }
}

void Form1::buildMenus()
{
    QMenuBar *bar = menuBar();
    // A top-level menu or a submenu; its item carries the same name.
    auto sub = [this](QWidget *parent, const QString &name, int index, const QString &caption) {
        auto *m = new QMenu(caption, parent);
        if (auto *pm = qobject_cast<QMenu *>(parent))
            pm->addMenu(m);
        else
            static_cast<QMenuBar *>(parent)->addMenu(m);
        registerMenu(m->menuAction(), m, name, index);
        return m;
    };
    auto item = [this](QMenu *parent, const QString &name, int index, const QString &caption,
                       std::function<void()> handler) {
        QAction *a = addMenuItem(parent, name, index, caption);
        if (handler)
            connect(a, &QAction::triggered, this, std::move(handler));
        return a;
    };
    auto sep = [this](QMenu *parent, const QString &name, int index) { return addMenuItem(parent, name, index, "-"); };
    int separators = 0;
    // Separators between single items are items of their own, named here in order.
    auto bare = [&](QMenu *parent) { return sep(parent, QStringLiteral("fengexian"), separators++); };

    QMenu *wenjian = sub(bar, "wenjian", -1, "文件(&F)");
    item(wenjian, "qvt_tianjia", -1, "添加配方(&T)", [this] { qvt_tianjia_Click(); });
    item(wenjian, "qvt_fuzhi", -1, "复制配方(&F)", [this] { qvt_fuzhi_Click(); });
    bare(wenjian);
    item(wenjian, "baocun", -1, "保存记录(&V)", [this] { baocun_Click(); });
    item(wenjian, "quxiao", -1, "取消记录(&N)", [this] { quxiao_Click(); });
    bare(wenjian);
    QMenu *dayin = sub(wenjian, "dayin", -1, "打印(&P)");
    const char *dayinCaptions[] = {"普通打印(&A)", "-", "调用“目标级配”模板打印(&B)", "调用“生产级配”模板打印(&C)"};
    for (int i = 0; i < 4; ++i)
        item(dayin, "dayin1", i, QString::fromUtf8(dayinCaptions[i]), [this, i] { dayin1_Click(i); });
    bare(wenjian);
    item(wenjian, "tuichu", -1, "退出(&X)", [this] { tuichu_Click(); });

    QMenu *edit = sub(bar, "bianjijilu", -1, "编辑(&E)");
    const char *editCaptions[] = {"添加(&A)", "复制(&C)", "复制到(&D)", "修改(&E)", "-", "删除(&D)", "删除全部记录(&Q)", "", ""};
    for (int i = 0; i < 9; ++i) {
        QAction *a = item(edit, "bianji", i, QString::fromUtf8(editCaptions[i]), [this, i] { bianji_Click(i); });
        if (i == 2 || i == 7 || i == 8)
            a->setVisible(false);
    }

    QMenu *chakan = sub(bar, "chakan", -1, "查询(&U)");
    QMenu *byType = sub(chakan, "chamingcheng", -1, "按型号查询(&M)");
    item(byType, "chakanmingcheng", 0, "自 定 义", [this] { chakanmingcheng_Click(0); });
    item(byType, "chakanmingcheng", 1, "-", {});
    item(chakan, "chakanbianhao", -1, "按编号查询(&B)", [this] { chakanbianhao_Click(); });
    bare(chakan);
    QMenu *sort = sub(chakan, "jingxingpaixu", -1, "数据库排序(&P)");
    const char *sortCaptions[] = {"按沥青型号(&F)", "按编号(&B)", "按日期(&R)", "-", "恢复(&H)"};
    for (int i = 0; i < 5; ++i)
        item(sort, "paixu", i, QString::fromUtf8(sortCaptions[i]), [this, i] { paixu_Click(i); });

    QMenu *jisuan = sub(bar, "jisuan", -1, "计算(&C)");
    item(jisuan, "jisuanpeifang", -1, "计算配方(&C)", [this] { jisuanpeifang_Click(); });
    item(jisuan, "geshihuashuzi", -1, "格式化数字(&G)", [this] { geshihuashuzi_Click(); });
    QMenu *convert = sub(jisuan, "choufenhou", -1, "转换通过量(&F)");
    QMenu *chufen = sub(convert, "chufen", -1, "除底层粉料(&F)");
    for (int i = 0; i <= 7; ++i) {
        if (i == 1) {
            sep(chufen, "chufen1", 1);
            continue;
        }
        const QString caption = i == 0 ? QStringLiteral("将1#-6#全部转换为除粉后通过量(&A)")
                                       : QStringLiteral("将%1#转换(&%2)").arg(QString::number(i - 1), QChar('B' + i - 2));
        QMenu *m = sub(chufen, "chufen1", i, caption);
        const int k = i == 0 ? 0 : i - 1; // chu0 for all bins, chuk for bin k
        for (int e = 0; e <= 11; ++e) {
            const QString c = e <= 9 ? QStringLiteral("除粉%1%").arg(10 * (e + 1))
                                     : (e == 10 ? QStringLiteral("-") : QStringLiteral("自定义"));
            item(m, QStringLiteral("chu%1").arg(k), e, c, [this, k, e] { chu_Click(k, e); });
        }
    }
    QMenu *waste = sub(convert, "chufeiliao", -1, "除顶层废料(&L)");
    for (int i = 0; i <= 7; ++i) {
        const QString caption = i == 0   ? QStringLiteral("将1#-6#全部转换为除顶层废料后通过量(&A)")
                                : i == 1 ? QStringLiteral("-")
                                         : QStringLiteral("将%1#转换(&%2)").arg(QString::number(i - 1), QChar('B' + i - 2));
        item(waste, "chufeiliao1", i, caption, [this, i] { chufeiliao1_Click(i); });
    }
    bare(jisuan);
    item(jisuan, "fuzhi_mubiao", -1, "★复制当前“合成级配”数值(&A)", [this] { fuzhi_mubiao_Click(); });
    item(jisuan, "shiyong_fuzhi_mubiao", -1, "★使用复制的“合成级配”数值作为“目标级配”(&B)",
         [this] { shiyong_fuzhi_mubiao_Click(); });
    bare(jisuan);
    item(jisuan, "pingjun_mubiao", -1, "使用下限和上限平均值作为“目标级配”(&P)", [this] { pingjun_mubiao_Click(); });
    bare(jisuan);
    QMenu *presets = sub(jisuan, "shejijipei", -1, "使用预设的设计级配(&Y)");
    item(presets, "quzheng", 0, "使用AC-5设计级配", [this] { quzheng_Click(0); });

    QMenu *tools = sub(bar, "gongju", -1, "工具(&G)");
    item(tools, "shaifenjisuan", -1, "矿料筛分计算(&A)", [this] { shaifenjisuan_Click(); });
    item(tools, "chakanshaikong", -1, "查看矿料占筛孔比例详情(&B)", [this] { chakanshaikong_Click(); });

    QMenu *help = sub(bar, "bangzhu", -1, "帮助(&H)");
    const std::pair<int, const char *> helpItems[] = {
        {0, "Gradalis演示(&Y))"}, {1, "Gradalis功能介绍(&S)"}, {4, "-"},           {5, "软件主页(&R)"},
        {6, "-"},                 {7, "联系方式(&L)"},         {8, "关于...(&C)"}, {9, "-"},
        {10, "打开计算器(&J)"},
    };
    for (const auto &[i, caption] : helpItems)
        item(help, "bangzhu1", i, QString::fromUtf8(caption), [this, i = i] { bangzhu1_Click(i); });

    // Pop-up menus: top-level menus that never show in the bar.
    QMenu *rescale = sub(bar, "kuangzhuanhuan", -1, "矿料配合比转换");
    item(rescale, "kuangzhuanhuan1", 0, "将矿料配合比转换为100%(&S)", [this] { kuangzhuanhuan1_Click(0); });
    QMenu *binCopy = sub(bar, "fuzhicang", -1, "复制筛分数据");
    item(binCopy, "fuzhicang1", 0, "复制1#仓筛分数据(&S)", [this] { fuzhicang1_Click(0); });
    item(binCopy, "fuzhicang1", 1, "1#仓使用“粘贴板”筛分数据(&T)", [this] { fuzhicang1_Click(1); });
    QMenu *groupCopy = sub(bar, "fuzhishu", -1, "复制筛分数据2");
    const char *groupCaptions[] = {"复制第1组筛分数据(&A)", "复制第2组筛分数据(&B)", "复制平均筛分数据(&C)"};
    for (int i = 0; i < 3; ++i)
        item(groupCopy, "fuzhishu1", i, QString::fromUtf8(groupCaptions[i]), [this, i] { fuzhishu1_Click(i); });
    for (QMenu *popup : {rescale, binCopy, groupCopy})
        popup->menuAction()->setVisible(false);
}

QString Form1::boxText(const QWidget *box)
{
    if (auto *l = qobject_cast<const QLabel *>(box))
        return l->text();
    if (auto *e = qobject_cast<const QLineEdit *>(box))
        return e->text();
    if (auto *c = qobject_cast<const QCheckBox *>(box))
        return c->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto *c = qobject_cast<const QComboBox *>(box))
        return c->currentText();
    if (auto *t = qobject_cast<const QPlainTextEdit *>(box))
        return t->toPlainText();
    return {};
}

void Form1::setBoxText(QWidget *box, const QString &text)
{
    if (auto *l = qobject_cast<QLabel *>(box)) {
        if (l->text() != text)
            l->setText(text);
    } else if (auto *e = qobject_cast<QLineEdit *>(box)) {
        if (e->text() != text)
            e->setText(text);
    } else if (auto *c = qobject_cast<QCheckBox *>(box)) {
        // A check-box column holds 0 or 1; anything else shows clear.
        c->setChecked(text.trimmed() == QLatin1String("1"));
    } else if (auto *c = qobject_cast<QComboBox *>(box)) {
        c->setEditText(text);
    } else if (auto *t = qobject_cast<QPlainTextEdit *>(box)) {
        if (t->toPlainText() != text)
            t->setPlainText(text);
    }
}

void Form1::showBound(const std::vector<std::string> &texts)
{
    const size_t n = std::min(texts.size(), bound_.size());
    for (size_t i = 0; i < n; ++i)
        setBoxText(bound_[i], QString::fromStdString(texts[i]));
}

std::vector<std::string> Form1::boundTexts() const
{
    std::vector<std::string> out;
    out.reserve(bound_.size());
    for (const QWidget *w : bound_)
        out.push_back(boxText(w).toStdString());
    return out;
}

} // namespace kx
