#pragma once
// The main window `Form1`: its handlers and the wiring of the controls to
// them, the menus, the timers, start-up and shutdown, and the switch between
// view and edit mode. The controls belong to the typed recipe sheet
// (shell/recipe_sheet.h) and the panel classes (shell/panels); every
// control's objectName is its name, with "_" and the element index for an
// element of a control array ("Text20_3", "Lab_Text1_5").
#include "analysis/curve_client.h"
#include "shell/controls.h"
#include "shell/recipe_sheet.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QScrollArea;
class QTimer;

namespace kx {
namespace print {
class PrintWindow;
}

namespace undo {
class History;
}

struct Numbering;
class UndoSheet;
enum class QueryKind;
class BusyPanel;
class ChartPanel;
class DetailPanel;
class FloatingPanel;
class NotesFrame;
class SieveCalcPanel;
class SpecImagePanel;

// What an optimisation run (form1_optimise.cpp) may do to the window besides
// reading and writing its sheet: the run's method and stop request, the status
// timer and its one tick, the pointer, the normalisation, and the tests' hook.
class OptimiseHost {
public:
    virtual RecipeSheet &runSheet() = 0;
    virtual BusyPanel &runPanel() = 0;
    // The method of the run in progress ("旧版", "新版价格", "新版养分"); empty ends it.
    virtual void setRunMethod(const QString &method) = 0;
    virtual bool stopRequested() const = 0;
    virtual void clearStopRequest() = 0;
    virtual void setStatusTimer(bool on) = 0;
    virtual void setBusyPointer(bool busy) = 0;
    virtual void normalise() = 0;  // geshihuashuzi_Click
    virtual void statusTick() = 0; // Timer1_Timer
    virtual void pumped() = 0;     // after every pump of the run

protected:
    ~OptimiseHost() = default;
};

class Form1 : public QMainWindow, private OptimiseHost {
    Q_OBJECT
public:
    // Builds every control and runs Form_Load.
    explicit Form1(QWidget *parent = nullptr);
    ~Form1() override;

    // The sheet and the panels, typed: the way code reaches the window's controls.
    RecipeSheet &sheet() { return *sheet_; }
    const RecipeSheet &sheet() const { return *sheet_; }
    ChartPanel &chart() const { return *chart_; }
    SpecImagePanel &specImage() const { return *specImage_; }
    DetailPanel &detail() const { return *detail_; }
    BusyPanel &busyPanel() const { return *busyPanel_; }
    DataControl *data1() const { return sheet_->data1; }
    QScrollArea *scrollArea() const { return scroll_; }

    // For tests: a control by name and element index (-1 for a single
    // control), nullptr if none; a timer by name.
    QWidget *control(const QString &name, int index = -1) const { return registry_.find(name, index); }
    template <class T>
    T *ctl(const QString &name, int index = -1) const
    {
        return qobject_cast<T *>(control(name, index));
    }
    QTimer *timer(const QString &name) const;
    // A menu item (or submenu's item) by name and element index; nullptr if none.
    QAction *menuItem(const QString &name, int index = -1) const { return menus_.item(name, index); }
    // A menu or submenu by name and element index; nullptr if none.
    QMenu *menu(const QString &name, int index = -1) const { return menus_.menu(name, index); }
    // Adds an item of a menu-item array at the end of `parent`, its caption as given.
    QAction *addMenuItem(QMenu *parent, const QString &name, int index, const QString &caption);
    // Removes an item created by addMenuItem (or at design).
    void removeMenuItem(const QString &name, int index) { menus_.remove(name, index); }

    // Opens the record navigator on its database and starts the timers; runs
    // once after the window is first shown. A database that cannot be opened
    // leaves the design texts and tells the user.
    void openRecords();

    // ---- form-level state ----
    bool editMode() const { return bianji_moshi; }
    // The optimisation's stop request ("停止" means stop), kept until the next run.
    const QString &stopRequest() const { return tingzhi; }
    // The method of the optimisation run in progress, empty between runs.
    const QString &runMethod() const { return suanfa; }
    // The one-shot permission that lets the normalisation run in edit mode
    // (the save command gives it); whether it is still unused.
    void allowNormalisationOnce();
    bool normalisationAllowed() const { return !geshihua_xuke.isEmpty(); }
    QString kaishi_biaozhi;       // start flag, "开始" until the start-up work ran
    std::function<void()> onRunPump; // tests: runs after every pump of an optimisation run
    std::unique_ptr<CurveClient> quxian; // the curve object, created by the chart on first use
    QPointer<print::PrintWindow> qvt_dayin; // the print window, when loaded
    QPointer<QWidget> Form8;      // the small window of the title-bar redraw, when loaded
    std::array<QString, 15> fuzhi_hecheng; // copied blend, [r - 1] = row r; kept for the whole run
    std::array<QString, 15> zhantieban;    // sieve-data clipboard, [r - 1] = row r; kept for the whole run

    // How the program ends after Form_Unload; tests replace it.
    std::function<void()> endProgram;

    // ---- window handlers ----
    void Form_Load();
    void Form_Unload();
    void Form_Click();
    void Form_KeyPress(int keyAscii);
    void Form_MouseMove(int button, int shift, int x, int y);
    void Form_MouseUp(int button, int shift, int x, int y);
    void tuichu_Click();
    void nengfoubianji(bool k);
    void Timer1_Timer();
    void Timer2_Timer();
    void Timer3_Timer();
    void Timer4_Timer();
    void chengxukaishi();

    // ---- records: status, change watcher, record commands, queries ----
    QString bianji_dongzuo;                     // action word of the last record command
    std::array<std::string, 12> bianji_qian_jilu; // the 12 texts of the row shown before it
    long zhizheng = 0;                          // position kept across a delete
    double bianhaomax = 0;                      // largest recipe number value
    std::vector<QString> xinghao_mingcheng;     // preset names, read at start
    std::vector<QString> xinghao_fanwei;        // their range signatures
    int caozuo_weizhi = 0;                      // undo position
    int caozuo_zuida = 0;                       // newest undo snapshot
    std::array<QString, 9> bianhua_beifen;      // the change watcher's copies
    // The undo history's one action: "记录", "撤消" or "恢复"; any other word
    // only updates the undo buttons. A failing control passes to the caller.
    void chexiao_huifu_shuju(QStringView xiang);
    void Command2_Click();
    void qvt_tianjia_Click();
    void qvt_fuzhi_Click();
    void baocun_Click();
    void quxiao_Click();
    void bianji_Click(int index);
    void chakanmingcheng_Click(int index);
    void chakanbianhao_Click();
    void paixu_Click(int index);
    void geshihuashuzi_Click();
    void Text1_cha_KeyPress(int keyAscii);
    void xunzhaobianhaomax_and_chongzhichaxuncaidan();
    // Whether delete-all is running (Timer3 on); Esc then stops it.
    bool deletingAll() const;
    void stopDeleteAll();

    // ---- handlers that their own subsystems fill in ----
    void Command1_Click();
    void Command3_Click() { jisuanpeifang_Click(); }
    void Command4_Click();
    void Command5_Click(int index);
    void Command6_Click();
    void Command7_Click();
    void Command8_Click();
    void Command9_Click();
    void Command10_Click(int index);
    void Command1_jisuan_Click();
    void Command_chexiao_Click();
    void Command_huifu_Click();
    void Check1_Click(int index);
    void Check2_Click(int index);
    void Check3_Click(int index);
    void Label5_Click(int index);
    void dayin1_Click(int index); // the print commands (form1_print.cpp)
    void jisuanpeifang_Click();
    void chu_Click(int k, int index); // chu0 (k = 0, bins 1#..6#) .. chu6 (bin k)
    void chufeiliao1_Click(int index);
    void fuzhi_mubiao_Click();
    void shiyong_fuzhi_mubiao_Click();
    void pingjun_mubiao_Click();
    void quzheng_Click(int index);
    void shaifenjisuan_Click();
    void chakanshaikong_Click();
    void bangzhu1_Click(int index);
    void kuangzhuanhuan1_Click(int index);
    void fuzhicang1_Click(int index);
    void fuzhishu1_Click(int index);
    // A mouse move over a label of the detail panel or of the calculator, x and y
    // in twips relative to the label: the drag step of its panel.
    void Picture3_yidong(double x, double y);
    void Picture5_yidong(double x, double y);

    // Shows the window maximised; where the window system does not maximise
    // it, it takes the screen's available geometry all the same.
    void openMaximised();
    // The area under the menu bar: the scrolled sheet and, above it, the floating panels.
    QWidget *clientArea() const { return client_; }

    // The deviation score of the recipe shown; empty when it cannot be computed.
    std::optional<double> jisuanwucha(int *failure = nullptr) const;
    // Right-button releases on the sheet's labels (button 1 left, 2 right, 4 middle):
    // the calculation menu, or the rescale or bin menu where the sheet says so.
    void sheetLabel_MouseUp(int button);
    void hecheng_MouseUp(int index, int button);
    void Label2_MouseUp(int index, int button);
    void Check2_MouseUp(int index, int button);
    // The chart: the magnifier follows the cursor; the right button opens `jisuan`.
    void Picture1_MouseMove(int button, int shift, int x, int y);
    void Picture1_MouseUp(int button, int shift, int x, int y);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    void wireControls();     // the sheet's and panels' signals to the handlers
    void wireCalcControls(); // mouse handlers of the sheet's labels and stop switches
    void showMessageForFailure(const QString &prefix, int number);
    void wirePanels(); // the floating panels' mouse handling (form1_panels.cpp)

    ControlRegistry registry_;
    QScrollArea *scroll_ = nullptr;
    std::unique_ptr<RecipeSheet> sheet_;
    // Undo (form1_undo.cpp): the snapshots, and the sheet's controls as one table.
    std::shared_ptr<undo::History> chexiao_lishi_;
    std::shared_ptr<UndoSheet> undoSheet_;
    ChartPanel *chart_ = nullptr;
    NotesFrame *notes_ = nullptr;
    SpecImagePanel *specImage_ = nullptr;
    DetailPanel *detail_ = nullptr;
    SieveCalcPanel *sieveCalc_ = nullptr;
    BusyPanel *busyPanel_ = nullptr;
    QWidget *client_ = nullptr;
    // Drag state and mouse handling of Picture2, Picture3 and Picture5.
    FloatingPanel *Picture2_mouse = nullptr;
    FloatingPanel *Picture3_mouse = nullptr;
    FloatingPanel *Picture5_mouse = nullptr;
    QTimer *Timer1 = nullptr; // status, 100 ms
    QTimer *Timer3 = nullptr; // delete-all, 250 ms
    QTimer *Timer4 = nullptr; // change watcher, 100 ms
    MenuRegistry menus_;
    bool opened_ = false;
    bool heldAtOpen_ = false; // another program held the file when the records were opened
    bool unloading_ = false;

    // Mode flags.
    bool bianji_moshi = false; // edit mode
    QString geshihua_xuke;     // one-shot permission of the normalisation
    QString tingzhi;           // optimisation stop request, "停止" means stop
    QString suanfa;            // method of the optimisation run in progress, empty between runs

    // The optimisation run (form1_optimise.cpp) and what it may do to the window.
    bool optimising_ = false;
    RecipeSheet &runSheet() override { return *sheet_; }
    BusyPanel &runPanel() override { return *busyPanel_; }
    void setRunMethod(const QString &method) override { suanfa = method; }
    bool stopRequested() const override;
    void clearStopRequest() override { tingzhi.clear(); }
    void setStatusTimer(bool on) override;
    void setBusyPointer(bool busy) override;
    void normalise() override { geshihuashuzi_Click(); }
    void statusTick() override { Timer1_Timer(); }
    void pumped() override
    {
        if (onRunPump)
            onRunPump();
    }

    // Record work (form1_records.cpp, form1_queries.cpp).
    // Timer1 off and the hourglass on for the scope; both are restored on
    // every way out, a failure included.
    class Busy {
    public:
        explicit Busy(Form1 &f);
        ~Busy();
        Busy(const Busy &) = delete;
        Busy &operator=(const Busy &) = delete;

    private:
        Form1 &f_;
    };
    // While in scope the navigator moves without showing rows; at its end
    // the row that ends current is shown once.
    class Quiet {
    public:
        explicit Quiet(Form1 &f);
        ~Quiet();
        Quiet(const Quiet &) = delete;
        Quiet &operator=(const Quiet &) = delete;

    private:
        Form1 &f_;
    };
    // A pause of `seconds` that keeps timers and painting going, with the
    // user's input held back; `caption`, when given, is written into the
    // navigator's caption on every turn.
    void pause(double seconds, const QString &caption = {});
    // Whether a record command may start now: never inside a busy pause.
    bool mayStart() const { return busyDepth_ == 0; }
    // The refusal of a delete that would take the last recipe: the window
    // stands on a recipe the file holds, also when the one it showed is
    // gone, and the message says why. With no recipe of the set left in the
    // file there is nothing to refuse, and no message.
    void refuseLastRecipe();
    // Before the question of 删除 and 删除全部记录: counts the recipes of the
    // set that the file still holds and, with one left, refuses.
    bool refusedAsLastRecipe();
    // Steps 1 to 6 of a filtered query (form1_queries.cpp).
    void runQuery(QueryKind kind, const QString &text);
    Numbering numberingWalk(const std::array<std::string, 12> *match);
    void setTypeCaption();
    void drawChart(); // scales, grid and curves of the full refresh
    std::optional<QString> counterText_; // the record counter Timer1 last centred,
    QString counterCentred_;             // and the centred text
    int busyDepth_ = 0;      // inside a busy pause: no click runs
    int quietDepth_ = 0;     // the sheet shows only the row that ends current
    bool refreshing_ = false;
    bool refreshAgain_ = false;
    int typeItems_ = 0;      // items 2.. of chakanmingcheng
    QString deleteAllTitle_; // Label1(0) before delete-all
};

} // namespace kx
