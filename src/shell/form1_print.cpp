// The print commands of the main window (menu 打印, `dayin1`): the recipe
// report in the print window and the two template workbooks. They read the
// recipe sheet's boxes as they stand, in view and edit mode alike, and write
// nothing back.
#include "shell/form1.h"

#include "print/print_window.h"

#include <QLabel>
#include <QLineEdit>

namespace kx {

namespace {

print::RecipeTexts readRecipe(const RecipeSheet &s)
{
    auto t = [](const QWidget *w) { return w ? boxText(w).toStdString() : std::string(); };
    // The calculation's input texts, and the rest box by box.
    const SheetTexts in = s.read();
    print::RecipeTexts r;
    r.passing = in.passing;
    r.lower = in.lower;
    r.upper = in.upper;
    r.target = in.target;
    r.proportion = in.proportion;
    r.remarks = in.remarks;
    r.type = t(s.fuhefeimingcheng);
    r.number = t(s.peifangbianhao);
    for (int j = 1; j <= 6; ++j)
        r.binNames[j - 1] = t(s.cang[j]);
    for (int row = 1; row <= 15; ++row) {
        r.sieves[row - 1] = t(s.shaikong[row]);
        r.blend[row - 1] = t(s.hecheng[row]);
    }
    r.total = t(s.hecheng[20]);
    for (int i = 1; i <= 7; ++i) {
        r.origin[i - 1] = t(s.chandi[i]);
        r.labReport[i - 1] = t(s.huayandanhao[i]);
    }
    r.preparer = t(s.zhibiao);
    r.year = t(s.nian);
    r.month = t(s.yue);
    r.day = t(s.ri);
    return r;
}

} // namespace

void Form1::dayin1_Click(int index)
{
    if (index == 0) {
        // One print window: made by the first use, brought to the front after.
        if (!qvt_dayin)
            qvt_dayin = new print::PrintWindow;
        qvt_dayin->showMaximized();
        qvt_dayin->raise();
        qvt_dayin->activateWindow();
        qvt_dayin->layOutRecipe(readRecipe(sheet()));
    } else if (index == 2 || index == 3) {
        print::printTemplate(index == 2 ? print::TemplateKind::Target : print::TemplateKind::Production,
                             readRecipe(sheet()));
    }
}

} // namespace kx
