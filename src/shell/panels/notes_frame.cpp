#include "shell/panels/notes_frame.h"

#include "shell/vbcolor.h"

#include <QEvent>
#include <QLabel>

#include <algorithm>

namespace kx {

namespace {

// Notes of Frame1, top to bottom: index, designed top, caption.
struct Note {
    int index;
    int top;
    const char *text;
};
const Note kNotes[] = {
    {1, 240, "说明："},
    {0, 600,
     "    1、振动筛孔范围要填写成0-3、3-6、6-11这样的形式，否则“筛孔所占比例”计算会导致偏差。比如3#热料仓对应的过筛尺寸为4"
     "到11，则写成4-11。"},
    {5, 1440,
     "    2、在一个生成配方中，7个仓位（含一个矿粉仓）没有全部用上，则没有使用的仓位必须勾选“停”，否则“筛孔所占比例”计算会导"
     "致偏差（停用仓位，软件就不进行对应筛孔的计算，自动化生产线生产过程中也不参与跟踪，保证理论和实际的一致性）。"},
    {2, 2640,
     "    3、在生成工艺中，如果集料中小于0.075mm的粉料在烘干后抽走除去，则通过量要改成去除小于0.075mm的重量后重新计算的通过"
     "量，也可以直接在软件中菜单“计算”-“转换通过量”-“除底层粉料”，让软件自动修改。如果集料中大于某个筛孔的粗料作为废料去掉，"
     "则通过量要改成去除顶层废料的重量后重新计算的通过量，也可以直接在软件中菜单“计算”-“转换通过量”-“除顶层废料”，让软件自动"
     "修改。"},
    {3, 4440, "    4、矿料配合比：矿料分别烘干称量配料，各种矿料的重量比例，就是矿料配合比，这个比例原理上是最准确的配方。"},
    {4, 5220, "    5、筛孔所占比例：指在矿料配合比的情况下，全部矿料对应的不同规格振动筛完全筛分后的重量比例。"},
    {6, 5940,
     "    6、(最优方案)以走仓料筛分结果进行级配，操作方法如下：a、以原始矿料筛分结果，计算得出“筛孔所占比例”，在自动生产线中"
     "不加沥青，以“筛孔所占比例”进行模拟配料生产，然后检测几个仓位走仓料筛分量；b、再以走仓料筛分结果进行级配得出“矿料配合比”"
     "，以“矿料配合比”再次进行模拟生产，检测走仓料筛分量；c、重复b步骤，直到几个仓位走仓料最后2次筛分量结果大致相同。"},
};

} // namespace

NotesFrame::NotesFrame(QWidget *parent, SheetBuilder &b) : QFrame(parent)
{
    b.frameStyle(this, "Frame1", -1, {13560, 780, 5295, 8475}, kWhite, true);
    for (const auto &n : kNotes) {
        const bool heading = n.index == 1;
        QLabel *l = b.label(this, "Label3", n.index, QString::fromUtf8(n.text), {120, n.top, heading ? 4815 : 5055, 0});
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QFont bold = l->font();
        // 宋体 9 pt (12 pt the heading), or the CJK font the platform has.
        bold.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), bold.family()});
        bold.setBold(true);
        if (heading)
            bold.setPixelSize(16);
        l->setFont(bold);
        Label3.at(n.index) = l;
    }
    layNotes();
    setVisible(false);
}

void NotesFrame::layNotes()
{
    // Each note as tall as its wrapped text; one that would reach the next
    // note's place pushes the notes below it down.
    int free = 0; // the first pixel row under the note above
    for (const auto &n : kNotes) {
        QLabel *l = Label3[n.index];
        const int height = l->heightForWidth(l->width());
        const int designTop = toPixels({120, n.top, 0, 0}).top();
        const int top = free > designTop ? free + 6 : designTop;
        l->setGeometry(l->x(), top, l->width(), height);
        free = top + height;
    }
}

void NotesFrame::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        layNotes();
}

} // namespace kx
