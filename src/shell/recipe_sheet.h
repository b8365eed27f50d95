#pragma once
// The recipe sheet: every control of the main window's sheet, typed.
//
// How other code reaches controls: through the members of RecipeSheet (and
// of the panel classes in shell/panels), named as the controls are named and
// indexed by their element index (`mubiao[r]`, `Text[r][e]` for element e of
// `Text`r, `Label2[40]`). A new subsystem gets a `RecipeSheet &` and the
// dialogs interface, never the window. Only the sheet itself finds controls
// by their names, while it binds the store's columns to their boxes and view
// labels; otherwise the registered names ("Text20_3") are there for tests
// and accessibility.
#include "calc/conversions.h"
#include "calc/gradation.h"
#include "shell/controls.h"
#include "shell/data_control.h"

#include <array>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace kx {

// The elements of each grid row `Text`r: bins 1..7, lower limit 11, upper limit 12.
inline constexpr std::array<int, 9> kGridElements = {1, 2, 3, 4, 5, 6, 7, 11, 12};
inline constexpr int kLowerElement = 11;
inline constexpr int kUpperElement = 12;

class RecipeSheet : public BoundSheet {
public:
    // Builds the sheet's controls on `surface` and registers their names.
    RecipeSheet(QWidget *surface, ControlRegistry &registry);

    QWidget *surface() const { return surface_; }

    // ---- reading and writing ----
    // The calculation's input texts.
    SheetTexts read() const;
    // The calculation's results: texts and colours of what it computed.
    void write(const SheetResults &results);
    // The passing percentages of the bins, [r - 1][j - 1].
    PassingTexts readPassing() const;
    // One element of every grid row (a bin 1..7 or a limit 11, 12), [r - 1].
    std::array<std::string, kSieveRows> readColumn(int element) const;
    void writeCells(const std::vector<CellWrite> &writes);

    // BoundSheet: the bound texts for the store, in boundColumns() order.
    void showBound(const std::vector<std::string> &texts) override;
    std::vector<std::string> boundTexts() const override;
    // The bound controls in boundColumns() order, and the view label of each
    // text box (nullptr for the check boxes and Combo1).
    const std::vector<QWidget *> &boundControls() const { return bound_; }
    const std::vector<QLabel *> &viewLabels() const { return viewLabels_; }
    // The text boxes (indexes into boundControls()) whose text changed since
    // the last call, each once; at first every text box. The change watcher
    // compares only these with their view labels.
    std::vector<size_t> takeChangedBoxes();

    // ---- view and edit ----
    // Every view label shows its box's text and lies over it (30 twips lower
    // and shorter; `Lab_mubiao` exactly over its box).
    void layViewLabels();
    // Edit mode shows the boxes, the selection line and the undo strip over
    // the view labels and the view strip; the headers and remarks follow.
    void setEditMode(bool edit);

    // ---- the status timer's colours ----
    // Greys the controls of the stopped bins (binStopped[i - 1], from Check2(i))
    // and of the stopped hot screens (screenStopped[i - 1], from Check3(i)),
    // and gives the others their own colours. Each control's colour as last
    // given is kept beside it, so a tick that changes nothing reads no palette.
    void greyStopped(const std::array<bool, 7> &binStopped, const std::array<bool, 7> &screenStopped);

    // ---- the controls ----
    // Undo strip.
    QFrame *Frame3 = nullptr;
    QPushButton *Command_chexiao = nullptr;
    QPushButton *Command_huifu = nullptr;
    QLabel *Label6 = nullptr;

    // Captions and headers (indices as designed; the gaps are nullptr).
    ControlArray<QLabel, 0, 22> Label1;
    ControlArray<QLabel, 0, 46> Label2;
    ControlArray<QLabel, 0, 2> Label4;
    ControlArray<QLabel, 0, 2> Label5;
    QLabel *Label7 = nullptr; // view strip: over-limit factor
    QLabel *Label8 = nullptr; // view strip: remarks
    QLabel *Label9 = nullptr; // gradation type caption

    // The sieve grid: Text[r][e] is element e (1..7, 11, 12) of `Text`r, r = 1..15.
    std::array<ControlArray<QLineEdit, 1, 12>, 16> Text;
    std::array<ControlArray<QLabel, 1, 12>, 16> Lab_Text;
    ControlArray<QLabel, 1, 15> taile;
    ControlArray<QLabel, 1, 15> shaikong;
    ControlArray<QLabel, 1, 20> hecheng; // blend 1..15, proportion total 20
    ControlArray<QFrame, 0, 15> Shape1;  // blend backgrounds
    ControlArray<QLineEdit, 1, 15> mubiao;
    ControlArray<QLabel, 1, 15> Lab_mubiao;
    ControlArray<QLabel, 1, 15> chazhi;

    // Bins: stop boxes, cold-bin ranges, material lines, proportions, selection.
    ControlArray<QCheckBox, 1, 7> Check2;
    ControlArray<QLineEdit, 1, 6> cang;
    ControlArray<QLabel, 1, 6> Lab_cang;
    ControlArray<QLineEdit, 1, 7> chandi;
    ControlArray<QLabel, 1, 7> Lab_chandi;
    ControlArray<QLineEdit, 1, 7> huayandanhao;
    ControlArray<QLabel, 1, 7> Lab_huayandanhao;
    ControlArray<QLineEdit, 1, 7> jiage;
    ControlArray<QLabel, 1, 7> Lab_jiage;
    ControlArray<QLineEdit, 1, 7> Text20;
    ControlArray<QLabel, 1, 7> Lab_Text20;
    ControlArray<QCheckBox, 1, 7> Check1;
    QLabel *zongjiage = nullptr;

    // Single boxes and their view labels.
    QLineEdit *fuhefeimingcheng = nullptr, *peifangbianhao = nullptr;
    QLineEdit *youshibi = nullptr, *kuangliaosunhao = nullptr, *liqingjiage = nullptr, *liqingsunhao = nullptr;
    QLineEdit *zhibiao = nullptr, *nian = nullptr, *yue = nullptr, *ri = nullptr;
    QLabel *Lab_fuhefeimingcheng = nullptr, *Lab_peifangbianhao = nullptr;
    QLabel *Lab_youshibi = nullptr, *Lab_kuangliaosunhao = nullptr, *Lab_liqingjiage = nullptr,
           *Lab_liqingsunhao = nullptr;
    QLabel *Lab_zhibiao = nullptr, *Lab_nian = nullptr, *Lab_yue = nullptr, *Lab_ri = nullptr;
    QPlainTextEdit *shuoming = nullptr;
    QLabel *Lab_shuoming = nullptr;
    QComboBox *Combo1 = nullptr;
    QPushButton *Command3 = nullptr;
    QCheckBox *Check5 = nullptr;

    // Footer: the record navigator.
    DataControl *data1 = nullptr;
    // Never-shown buttons whose handlers run as procedures.
    QPushButton *Command1 = nullptr, *Command2 = nullptr, *Command4 = nullptr;

    // The never-shown hot-screen frame.
    QFrame *Frame4 = nullptr;
    ControlArray<QCheckBox, 1, 7> Check3;
    ControlArray<QLineEdit, 1, 6> shaikongfanwei;
    ControlArray<QLabel, 1, 6> Lab_shaikongfanwei;
    ControlArray<QLabel, 0, 20> Lab_shaipeihebi; // 0 the warning, 1..7 the shares, 20 their sum
    ControlArray<QFrame, 12, 12> Shape2;         // the warning's frame
    QLabel *wuchazhi = nullptr;
    QPushButton *Command6 = nullptr;

    // The never-shown frame of the optimisation options.
    QFrame *Frame5 = nullptr;
    QCheckBox *Check4 = nullptr, *Check22 = nullptr;

    // The view switch buttons under the chart, the view-mode strip, the quick query.
    ControlArray<QPushButton, 0, 2> Command5;
    QFrame *Frame2 = nullptr;
    QLabel *Lab_cha = nullptr;
    QLineEdit *Text1_cha = nullptr;

private:
    void buildViewLabels(ControlRegistry &registry);
    void buildStopColours();

    QWidget *surface_;
    std::vector<QWidget *> bound_;
    std::vector<QLabel *> viewLabels_;
    std::vector<size_t> changedBoxes_; // as takeChangedBoxes() gives them
    std::vector<bool> boxChanged_;     // [i]: i is in changedBoxes_
    std::vector<QWidget *> editOnly_; // shown in edit mode, hidden in view mode
    // A control that the stop boxes grey: its colour while bin or screen
    // `index` runs, and the colour it was last given.
    struct StopColour {
        QWidget *control;
        bool screen; // greyed by Check3(index), else by Check2(index)
        int index;
        uint32_t running;
        uint32_t given;
    };
    std::vector<StopColour> stopColours_;
};

} // namespace kx
