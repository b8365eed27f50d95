// Build tool: the pictures of the demonstration. Opens the real main window
// offscreen on a copy of the starter database, walks through designing one
// recipe as a user would, and saves the window at every step as stepNN.png,
// the controls of the step framed in red.
//
//   kx_demoshots <program folder> <regsvr32> <curve server> <picture folder>
//
// The program folder gives the starter database and the preset ranges; the
// curve server is registered in a private registry for the chart.
#include "platform/dialogs.h"
#include "platform/files.h"
#include "print/demo/demo_steps.h"
#include "print/print_window.h"
#include "shell/controls.h"
#include "shell/form1.h"
#include "shell/held_timers.h"
#include "shell/panels/chart_panel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <vector>

using namespace kx;

namespace {

// The user answers every question with Yes and cancels every input; a message
// means the walk went astray, and is told on the way (the pictures are still
// taken: the build goes on).
class YesDialogs : public Dialogs {
public:
    bool yesNo(const QString &) override { return true; }
    void message(const QString &text) override { tell(text); }
    void exclamation(const QString &text, const QString &) override { tell(text); }
    std::optional<QString> input(const QString &, const QString &) override { return std::nullopt; }
    std::optional<QString> openFileName(const QString &, const QString &) override { return std::nullopt; }
    std::optional<QString> saveFileName(const QString &, const QString &) override { return std::nullopt; }
    void beep() override {}

private:
    static void tell(const QString &text)
    {
        std::fprintf(stderr, "kx_demoshots: the window said: %s\n", text.toUtf8().constData());
    }
};

// The start-up work and the change watcher until the sheet rests.
void settle(Form1 &f)
{
    QApplication::processEvents();
    f.Timer1_Timer();
    for (int i = 0; i < 4; ++i)
        f.Timer4_Timer();
    QApplication::processEvents();
}

// The window as the screen shows it, with a red frame around each group of controls.
using Group = std::vector<QWidget *>;

QImage picture(QWidget &window, const std::vector<Group> &groups)
{
    QImage image = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(230, 0, 0), 3));
    const QRect inside = image.rect().adjusted(2, 2, -3, -3);
    for (const auto &group : groups) {
        QRect area;
        for (QWidget *w : group)
            if (w && w->isVisibleTo(&window))
                area |= QRect(w->mapTo(&window, QPoint(0, 0)), w->size());
        if (!area.isEmpty())
            p.drawRoundedRect(QRectF(area.adjusted(-4, -4, 4, 4) & inside), 4, 4);
    }
    return image;
}

bool copyFolder(const std::filesystem::path &from, const std::filesystem::path &to)
{
    std::error_code ec;
    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive, ec);
    return !ec;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: kx_demoshots <program folder> <regsvr32> <curve server> <picture folder>\n");
        return 2;
    }
    const std::filesystem::path source = argv[1];
    const QString regsvr32 = QString::fromLocal8Bit(argv[2]);
    const QString server = QString::fromLocal8Bit(argv[3]);
    const QString out = QString::fromLocal8Bit(argv[4]);

    // A window that waits for a user would stop the build: end instead.
    ::alarm(300);

    QTemporaryDir work;
    if (!work.isValid())
        return 1;
    const std::filesystem::path folder = work.path().toStdString();
    if (!copyFolder(source / "数据库", folder / "数据库") || !copyFolder(source / "型号", folder / "型号")) {
        std::fprintf(stderr, "kx_demoshots: no starter database or presets in %s\n", argv[1]);
        return 1;
    }
    qputenv("KX_COM_REGISTRY", (work.path() + QStringLiteral("/classes.reg")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    if (QProcess::execute(regsvr32, {QStringLiteral("/s"), server}) != 0) {
        std::fprintf(stderr, "kx_demoshots: the curve server could not be registered\n");
        return 1;
    }
    HeldTimers held;
    app.installEventFilter(&held);
    YesDialogs answers;
    setDialogs(&answers);
    setProgramFolder(folder.string());
    QDir().mkpath(out);

    int failures = 0;
    int number = 0;
    const auto save = [&](const QImage &image) {
        const QString file = out + QLatin1Char('/') + QString::fromStdString(demo::pictureName(++number));
        if (!image.save(file, "PNG")) {
            std::fprintf(stderr, "kx_demoshots: cannot write %s\n", file.toUtf8().constData());
            ++failures;
        }
    };
    {
        Form1 f;
        f.endProgram = [] {};
        f.resize(1280, 740);
        f.show();
        QApplication::processEvents(); // the records open after the first show
        settle(f);
        RecipeSheet &s = f.sheet();

        // What the user types into the new recipe, step by step: the starter
        // recipe's own values, taken before the new record clears the sheet.
        const auto grid = [&](std::initializer_list<int> elements) {
            Group w;
            for (int e : elements)
                for (int r = 1; r <= 15; ++r)
                    w.push_back(e == 13 ? static_cast<QWidget *>(s.mubiao[r]) : s.Text[r][e]);
            return w;
        };
        const auto row = [](auto &controls, int first, int last) {
            Group w;
            for (int i = first; i <= last; ++i)
                w.push_back(controls[i]);
            return w;
        };
        struct Typed {
            Group boxes;
            QStringList texts;
        };
        const auto typed = [](const std::vector<Group> &groups) {
            Typed t;
            for (const Group &g : groups)
                for (QWidget *w : g) {
                    t.boxes.push_back(w);
                    t.texts << boxText(w);
                }
            return t;
        };
        const auto type = [&](const Typed &t) {
            for (std::size_t i = 0; i < t.boxes.size(); ++i)
                setBoxText(t.boxes[i], t.texts[int(i)]);
            settle(f);
        };
        Group materials = row(s.chandi, 1, 7);
        for (auto *controls : {&s.huayandanhao, &s.jiage})
            for (QWidget *w : row(*controls, 1, 7))
                materials.push_back(w);
        const Group singles = {s.youshibi, s.liqingjiage, s.kuangliaosunhao, s.liqingsunhao, s.shuoming, s.zhibiao};
        const Group sieves = grid({1, 2, 3, 4, 5, 6, 7});
        const Group limits = grid({11, 12});
        const Group target = grid({13});
        const Typed analyses = typed({{s.fuhefeimingcheng}, row(s.cang, 1, 6), sieves, materials, singles});
        const Typed design = typed({limits, target});
        const Typed proportions = typed({row(s.Text20, 1, 7)});

        // 1. The window as it opens.
        save(picture(f, {Group{f.menuBar()}, Group{s.data1}}));

        // 2. A new recipe.
        f.qvt_tianjia_Click();
        settle(f);
        save(picture(f, {Group{s.Frame3}, Group{s.peifangbianhao}, Group{s.nian, s.yue, s.ri}}));

        // 3. The sieve analyses of the bins and the filler.
        type(analyses);
        save(picture(f, {Group{s.fuhefeimingcheng}, row(s.cang, 1, 6), sieves, materials}));

        // 4. The design limits and the target.
        type(design);
        save(picture(f, {limits, target, Group{s.Label9}}));

        // 5. The proportions, and the bins whose proportions the program finds.
        type(proportions);
        for (int i : {3, 4, 5})
            s.Check1[i]->setChecked(true);
        settle(f);
        save(picture(f, {row(s.Text20, 1, 7), row(s.Check1, 1, 7), row(s.Check2, 1, 7)}));

        // 6. What the calculation shows.
        save(picture(f, {row(s.hecheng, 1, 15), Group{s.hecheng[20]}, row(s.chazhi, 1, 15), Group{s.zongjiage}, Group{&f.chart()}}));

        // 7. The proportions found.
        setBoxText(s.Combo1, QStringLiteral("3"));
        f.Command3_Click();
        settle(f);
        save(picture(f, {Group{s.Combo1}, Group{s.Command3, s.Check5}, row(s.Text20, 1, 7)}));

        // 8. Saved, back in view mode.
        f.baocun_Click();
        settle(f);
        save(picture(f, {Group{s.Lab_peifangbianhao}, Group{s.data1}}));

        // 9. The print window.
        f.dayin1_Click(0);
        QApplication::processEvents();
        if (f.qvt_dayin) {
            f.qvt_dayin->resize(1100, 700);
            QApplication::processEvents();
            save(picture(*f.qvt_dayin, {}));
            f.qvt_dayin->close();
            // It deletes itself on close; no event loop runs after this to do it.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        } else {
            std::fprintf(stderr, "kx_demoshots: the print window did not open\n");
            ++failures;
        }
        f.hide();
        for (const char *t : {"Timer1", "Timer3", "Timer4"})
            f.timer(QString::fromLatin1(t))->stop();
    }
    setDialogs(nullptr);
    if (number != static_cast<int>(demo::steps().size())) {
        std::fprintf(stderr, "kx_demoshots: %d pictures for %zu steps\n", number, demo::steps().size());
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
