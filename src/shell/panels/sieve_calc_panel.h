#pragma once
// The sieve-analysis calculator `Picture5` with its close button `Command9`:
// the sample masses `Text16`, `Text17`, the retained masses of the two groups
// `Text18`(0..15) and `Text19`(0..15), the results `fenji1/2`(0..16),
// `leiji1/2`(0..15), `tongguo1/2`(0..14), `pingjun`(0..14) and `zong1/2`(0..2),
// the captions `shai`(0..32), the buttons `Command10`(0) "保存数据" and (1)
// "清空筛分数据", and its timer `Timer2`; hidden at start.
#include "analysis/sieve_calc.h"
#include "shell/controls.h"

#include <QFrame>

#include <array>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace kx {

class SieveCalcPanel : public QFrame {
    Q_OBJECT
public:
    SieveCalcPanel(QWidget *parent, SheetBuilder &b);

    // Reads the calculator's data file into Text16, Text17, Text18(i), Text19(i)
    // in that order (Text18 and Text19 alternate). Lines that a short or damaged
    // file does not give as text leave their boxes empty.
    void readShaifen(const std::string &path);

    // Where the box of the data file's line `line` (0-based) stands, for
    // messages: "第1组 53 mm 筛上重m1(g)".
    QString lineCaption(int line) const;

    // The input boxes' texts, and writing them.
    std::array<SieveGroupInput, 2> inputs() const;
    void setInputs(const std::array<SieveGroupInput, 2> &in);
    // Writes every result label.
    void showResult(const SieveResult &r);

    QPushButton *Command9 = nullptr;
    QLabel *Label_shaifen = nullptr;
    QLineEdit *Text16 = nullptr;
    QLineEdit *Text17 = nullptr;
    ControlArray<QLineEdit, 0, 15> Text18;
    ControlArray<QLineEdit, 0, 15> Text19;
    ControlArray<QLabel, 0, 16> fenji1, fenji2;
    ControlArray<QLabel, 0, 15> leiji1, leiji2;
    ControlArray<QLabel, 0, 14> tongguo1, tongguo2, pingjun;
    ControlArray<QLabel, 0, 2> zong1, zong2;
    ControlArray<QLabel, 0, 32> shai; // captions
    ControlArray<QPushButton, 0, 1> Command10;
    QTimer *Timer2 = nullptr; // 100 ms, running from the start
};

} // namespace kx
