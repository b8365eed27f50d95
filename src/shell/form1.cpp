// Construction of the main window: the recipe sheet, the panels that other
// parts of the program fill, the timers, the menus and the wiring of the
// controls' signals to the window's handlers.
#include "shell/form1.h"

#include "shell/panels/busy_panel.h"
#include "shell/panels/chart_panel.h"
#include "shell/panels/detail_panel.h"
#include "shell/panels/notes_frame.h"
#include "shell/panels/sieve_calc_panel.h"
#include "shell/panels/spec_image_panel.h"
#include "shell/vbcolor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

namespace kx {

// findChild searches all descendants; the window's own timers get their object names in makeTimer.
// Returns nullptr when nothing matches.
QTimer *Form1::timer(const QString &name) const
{
    return findChild<QTimer *>(name);
}

// Build order matters: surface, panels, timers, menus, wiring, event filter, then Form_Load. Each
// step uses what the earlier ones created.
Form1::Form1(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Gradalis"));
    // Default ending: leaves the event loop with code 0.
    endProgram = [] { QCoreApplication::exit(0); };

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("scrollArea"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // The sheet keeps its fixed size instead of shrinking to the viewport, so scroll bars appear
    // when the window is smaller.
    scroll_->setWidgetResizable(false);
    // Makes the area beyond the sheet's edge white, like the sheet.
    setBackColor(scroll_->viewport(), kWhite);
    auto *surface = new QWidget;
    surface->setObjectName(QStringLiteral("sheet"));
    QFont font(QStringLiteral("WenQuanYi Zen Hei"));
    font.setPixelSize(12);
    surface->setFont(font);
    setBackColor(surface, kWhite);
    // Only the size of the rectangle is used, converted by toPixels.
    surface->setFixedSize(toPixels({0, 0, 18960, 10500}).size());
    // Tracking on both the surface and the viewport lets moves with no button held reach the
    // filter for Form_MouseMove.
    surface->setMouseTracking(true);
    scroll_->viewport()->setMouseTracking(true);
    scroll_->setWidget(surface);
    // The client area: the scrolled sheet fills it, the floating panels lie above it.
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("clientArea"));
    client_->setFont(font);
    // A single cell, so the scroll area fills the client; panels parented to client_ stay outside
    // the layout and float.
    auto *fill = new QGridLayout(client_);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(scroll_, 0, 0);
    setCentralWidget(client_);
    // Starting size until openMaximised runs.
    resize(1024, 720);

    // The sheet creates its controls on the surface and records them in registry_, which control()
    // and ctl() search.
    sheet_ = std::make_unique<RecipeSheet>(surface, registry_);
    // The panels lie above the sheet and the chart, the notes frame in the chart's place.
    SheetBuilder b(registry_);
    // Panels parented to the surface scroll with the sheet. Those parented to client_ stay fixed
    // while the sheet scrolls.
    chart_ = new ChartPanel(surface, b);
    notes_ = new NotesFrame(surface, b);
    specImage_ = new SpecImagePanel(client_, b);
    detail_ = new DetailPanel(client_, b);
    sieveCalc_ = new SieveCalcPanel(client_, b);
    busyPanel_ = new BusyPanel(surface, b);
    // Raising stacks each panel above its earlier siblings; chart_ is not raised, so the notes
    // frame lies over it.
    for (QWidget *w : std::initializer_list<QWidget *>{notes_, specImage_, detail_, sieveCalc_, busyPanel_})
        w->raise();

    // Timers: Timer1 and Timer4 start once the records are open; Timer3 only runs during delete-all.
    auto makeTimer = [this](const char *name, int ms) {
        // Parented to the window, so the timer is deleted with it and timer() can find it. The
        // interval is set, but the timer is not started here.
        auto *t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(name));
        t->setInterval(ms);
        return t;
    };
    Timer1 = makeTimer("Timer1", 100);
    Timer4 = makeTimer("Timer4", 100);
    Timer3 = makeTimer("Timer3", 250);

    // The wiring needs every panel and the sheet built, since it dereferences their members.
    buildMenus();
    wireControls();
    wireCalcControls();
    wirePanels();
    // Esc reaches Form_KeyPress whichever control has the focus, and the mouse on
    // the bare sheet Form_MouseMove and Form_MouseUp (the application's filter
    // sees every event: the sheet needs no filter of its own).
    qApp->installEventFilter(this);

    // Runs last, so its handlers find the menus, timers and wiring in place.
    Form_Load();
}

// Members are destroyed before the QMainWindow base, so sheet_ goes while its widgets still exist;
// Qt deletes those afterwards as children.
Form1::~Form1() = default;

void Form1::wireControls()
{
    RecipeSheet &s = *sheet_;
    connect(s.Command_chexiao, &QPushButton::clicked, this, [this] { Command_chexiao_Click(); });
    connect(s.Command_huifu, &QPushButton::clicked, this, [this] { Command_huifu_Click(); });
    for (int i = 1; i <= 7; ++i) {
        // stateChanged also fires when code changes the box, so setting a check programmatically
        // runs the handler too. The arrays are used from index 1 to 7.
        connect(s.Check2[i], &QCheckBox::stateChanged, this, [this, i] { Check2_Click(i); });
        connect(s.Check1[i], &QCheckBox::stateChanged, this, [this, i] { Check1_Click(i); });
        connect(s.Check3[i], &QCheckBox::stateChanged, this, [this, i] { Check3_Click(i); });
    }
    connect(s.Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(s.Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(s.Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(s.Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(s.Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    for (int i = 0; i <= 2; ++i)
        connect(s.Command5[i], &QPushButton::clicked, this, [this, i] { Command5_Click(i); });
    // Return is passed to the KeyPress handler as ASCII 13, the code it expects.
    connect(s.Text1_cha, &QLineEdit::returnPressed, this, [this] { Text1_cha_KeyPress(13); });

    connect(specImage_->Command8, &QPushButton::clicked, this, [this] { Command8_Click(); });
    connect(detail_->Command7, &QPushButton::clicked, this, [this] { Command7_Click(); });
    connect(chart_, &ChartPanel::mouseMoved, this, &Form1::Picture1_MouseMove);
    connect(chart_, &ChartPanel::mouseReleased, this, &Form1::Picture1_MouseUp);
    connect(sieveCalc_->Command9, &QPushButton::clicked, this, [this] { Command9_Click(); });
    for (int i = 0; i <= 1; ++i)
        connect(sieveCalc_->Command10[i], &QPushButton::clicked, this, [this, i] { Command10_Click(i); });
    // Timer2 belongs to the sieve calculator panel; only its timeout is connected here.
    connect(sieveCalc_->Timer2, &QTimer::timeout, this, [this] { Timer2_Timer(); });
    connect(busyPanel_->Command1_jisuan, &QPushButton::clicked, this, [this] { Command1_jisuan_Click(); });

    // The three window timers are connected but not started.
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    connect(Timer4, &QTimer::timeout, this, [this] { Timer4_Timer(); });
    connect(Timer3, &QTimer::timeout, this, [this] { Timer3_Timer(); });
}

QAction *Form1::addMenuItem(QMenu *parent, const QString &name, int index, const QString &caption)
{
    // The action is parented to its menu and dies with it.
    auto *a = new QAction(caption, parent);
    parent->addAction(a);
    // Registered under name and index (-1 for a single item), so menuItem finds it and
    // removeMenuItem drops it.
    menus_.add(a, nullptr, name, index);
    return a;
}

void Form1::buildMenus()
{
    QMenuBar *bar = menuBar();
    // A top-level menu or a submenu; its item carries the same name.
    auto sub = [this](QWidget *parent, const QString &name, int index, const QString &caption) {
        auto *m = new QMenu(caption, parent);
        // A QMenu parent gives a submenu; any other parent is treated as the menu bar. The menu's
        // own action is registered, so menuItem and menu both answer to the name.
        if (auto *pm = qobject_cast<QMenu *>(parent))
            pm->addMenu(m);
        else
            static_cast<QMenuBar *>(parent)->addMenu(m);
        menus_.add(m->menuAction(), m, name, index);
        return m;
    };
    // A caption "-" in the tables below makes a separator, which shows no
    // text (styles draw a separator's text as a heading).
    auto item = [this](QMenu *parent, const QString &name, int index, const QString &caption,
                       std::function<void()> handler) {
        const bool separator = caption == QLatin1String("-");
        QAction *a = addMenuItem(parent, name, index, separator ? QString() : caption);
        a->setSeparator(separator);
        // Separators and placeholders pass an empty handler and get no connection.
        if (handler)
            connect(a, &QAction::triggered, this, std::move(handler));
        return a;
    };
    auto sep = [&item](QMenu *parent, const QString &name, int index) { return item(parent, name, index, "-", {}); };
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
    // The separator at index 1 keeps its slot, so the other items' indices match dayin1_Click's
    // argument.
    const char *dayinCaptions[] = {"普通打印(&A)", "-", "调用“目标级配”模板打印(&B)", "调用“生产级配”模板打印(&C)"};
    for (int i = 0; i < 4; ++i)
        item(dayin, "dayin1", i, QString::fromUtf8(dayinCaptions[i]), [this, i] { dayin1_Click(i); });
    bare(wenjian);
    item(wenjian, "tuichu", -1, "退出(&X)", [this] { tuichu_Click(); });

    QMenu *edit = sub(bar, "bianjijilu", -1, "编辑(&E)");
    const char *editCaptions[] = {"添加(&A)", "复制(&C)", "复制到(&D)", "修改(&E)", "-", "删除(&D)", "删除全部记录(&Q)", "", ""};
    for (int i = 0; i < 9; ++i) {
        QAction *a = item(edit, "bianji", i, QString::fromUtf8(editCaptions[i]), [this, i] { bianji_Click(i); });
        // Items 2, 7 and 8 are hidden but stay registered, so menuItem still finds them.
        if (i == 2 || i == 7 || i == 8)
            a->setVisible(false);
    }

    QMenu *chakan = sub(bar, "chakan", -1, "查询(&U)");
    QMenu *byType = sub(chakan, "chamingcheng", -1, "按型号查询(&M)");
    item(byType, "chakanmingcheng", 0, "自 定 义", [this] { chakanmingcheng_Click(0); });
    // Items from index 2 on are added later with addMenuItem.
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
    // Index 1 is a separator, so submenus sit at 0 and 2 to 7. For i = 2 the caption names bin 1#
    // with accelerator B; for i = 7 it names 6# with G.
    for (int i = 0; i <= 7; ++i) {
        if (i == 1) {
            sep(chufen, "chufen1", 1);
            continue;
        }
        const QString caption = i == 0 ? QStringLiteral("将1#-6#全部转换为除粉后通过量(&A)")
                                       : QStringLiteral("将%1#转换(&%2)").arg(QString::number(i - 1), QChar('B' + i - 2));
        QMenu *m = sub(chufen, "chufen1", i, caption);
        // i = 0 maps to chu0 (all bins); i = 2 to 7 maps to chu1 to chu6.
        const int k = i == 0 ? 0 : i - 1; // chu0 for all bins, chuk for bin k
        // Items 0 to 9 remove 10·(e+1) percent (e = 4 gives 50%); 10 is a separator and 11 the
        // custom entry.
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
        // The same layout as the submenus above, but plain items, and i is passed straight to the
        // handler.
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
    // Indices 2 and 3 are skipped; each pair's number is the index both registered and passed to
    // bangzhu1_Click.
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
    // Hiding the menu action removes only the title from the bar; the QMenu itself can still pop
    // up.
    for (QMenu *popup : {rescale, binCopy, groupCopy})
        popup->menuAction()->setVisible(false);
}

} // namespace kx
