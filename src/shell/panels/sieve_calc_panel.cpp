#include "shell/panels/sieve_calc_panel.h"

#include "analysis/sieve_file.h"
#include "shell/vbcolor.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <vector>

namespace kx {

SieveCalcPanel::SieveCalcPanel(QWidget *parent, SheetBuilder &b) : QFrame(parent)
{
    b.frameStyle(this, "Picture5", -1, {1500, 1500, 11145, 8175}, kWhite, true);
    Command9 = b.button(this, "Command9", -1, QStringLiteral("×"), {10800, 60, 255, 240});
    Label_shaifen = b.label(this, "Label_shaifen", -1, QStringLiteral("集料筛分自动计算"), {4020, 180, 3000, 255});
    Text16 = b.box(this, "Text16", -1, {2700, 900, 1095, 270}, QString());
    Text17 = b.box(this, "Text17", -1, {6780, 900, 1095, 270}, QString());
    for (int i = 0; i <= 15; ++i) {
        Text18.at(i) = b.box(this, "Text18", i, {2700, 1320 + 375 * i, 855, 225}, QString());
        Text19.at(i) = b.box(this, "Text19", i, {6780, 1320 + 375 * i, 855, 225}, QString());
    }
    Command10.at(0) = b.button(this, "Command10", 0, QStringLiteral("保存数据"), {5340, 7620, 1335, 375});
    Command10.at(1) = b.button(this, "Command10", 1, QStringLiteral("清空筛分数据"), {2760, 7620, 1455, 375});
    setVisible(false);

    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(100);
    Timer2->start();
}

void SieveCalcPanel::readShaifen(const std::string &path)
{
    // Lines the file does not reach or cannot give as text leave their boxes empty.
    const auto in = sieveInputsFromLines(readSieveFile(path));
    Text16->setText(QString::fromStdString(in[0].m0));
    Text17->setText(QString::fromStdString(in[1].m0));
    for (int i = 0; i < kSieveCalcRows; ++i) {
        Text18[i]->setText(QString::fromStdString(in[0].m1[i]));
        Text19[i]->setText(QString::fromStdString(in[1].m1[i]));
    }
}

} // namespace kx
