// The Help menu on the main window: what each item starts, opens or shows.
#include "platform/files.h"
#include "print/help.h"
#include "print/help_settings.h"
#include "shell/form1.h"
#include "support/fixture_db.h"
#include "support/recording_desktop.h"
#include "support/scripted_dialogs.h"

#include <QAction>
#include <QFile>
#include <QStringDecoder>

#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;

namespace {

// Looks up item `index` of the "bangzhu1" menu and triggers it like a user choice. ASSERT_NE in a
// void helper returns only from this helper, so a missing item records a failure but the calling
// test keeps running.
void click(Form1 &f, int index)
{
    QAction *item = f.menuItem(QStringLiteral("bangzhu1"), index);
    ASSERT_NE(item, nullptr) << index;
    item->trigger();
}

} // namespace

TEST(HelpMenu, EveryItem)
{
    // Every expected program and argument path below is built from folder.dir, so the checks hold
    // wherever the temporary folder lands.
    ProgramFolder folder("help menu"); // a blank in the folder's path
    Form1 f;
    RecordingDesktop desktop; // answers false, as if nothing were installed: the menu stays silent
    ScriptedDialogs boxes;

    click(f, 0);
    ASSERT_EQ(desktop.starts.size(), 1u);
    EXPECT_EQ(desktop.starts[0].program, folder.dir.string() + "/帮助/Gradalis演示");
    EXPECT_EQ(desktop.starts[0].args, std::vector<std::string>{"--minimised"});

    desktop.starts.clear();
    click(f, 1);
    // The expectation depends on the host: the first text viewer for which fileExists answers true
    // is the one item 1 must start, with the description file as its only argument; with none
    // installed, nothing is started.
    const auto viewer = help::firstInstalled(help::textViewerCandidates(), fileExists);
    if (viewer) {
        ASSERT_EQ(desktop.starts.size(), 1u);
        EXPECT_EQ(desktop.starts[0].program, *viewer);
        EXPECT_EQ(desktop.starts[0].args,
                  std::vector<std::string>{folder.dir.string() + "/帮助/Gradalis功能介绍.txt"});
    } else {
        EXPECT_TRUE(desktop.starts.empty());
    }

    click(f, 5);
    EXPECT_EQ(desktop.urls, std::vector<std::string>{help::kHomePage});

    // Both boxes are queued before the clicks and are answered in order: item 7 must show the
    // contact text and item 8 the about box with version 5.60.
    boxes.expectExclamation(QString::fromUtf8(help::kContactText), QStringLiteral("联系方式..."))
        .expectExclamation(QStringLiteral("  Gradalis\r\r  版本号: 5.60\r"), QStringLiteral("关于Gradalis..."));
    click(f, 7);
    click(f, 8);

    desktop.starts.clear();
    click(f, 10);
    const auto calculator = help::firstInstalled(help::calculatorCandidates(), fileExists);
    // The same host check as for the text viewer: the count of starts is 1 only when a calculator
    // was found.
    ASSERT_EQ(desktop.starts.size(), calculator ? 1u : 0u);
    if (calculator) {
        EXPECT_EQ(desktop.starts[0].program, *calculator);
        EXPECT_EQ(desktop.starts[0].args, help::calculatorMinimisedArguments(*calculator));
    }

    // Separators and unknown indices do nothing; nothing went through a shell.
    desktop.starts.clear();
    desktop.urls.clear();
    // Indices 4, 6 and 9 are the separators, and -1 and 11 lie outside the menu. Since no QAction
    // exists for them, the handler is called directly.
    for (int index : {4, 6, 9, -1, 11})
        f.bangzhu1_Click(index);
    EXPECT_TRUE(desktop.starts.empty());
    EXPECT_TRUE(desktop.urls.empty());
    // allAnswered confirms that items 7 and 8 really showed the two queued boxes.
    EXPECT_TRUE(boxes.allAnswered());
}

TEST(HelpMenu, TheProgramFolderShipsTheDescriptionInUtf8)
{
    // UTF-8, the encoding the desktop's text viewers read.
    QFile f(QString::fromStdString(std::string(KX_PROGRAM_DIR) + "/帮助/Gradalis功能介绍.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The decoder keeps its state across the call, so hasError reports an invalid byte anywhere in
    // the file, not just at the end.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    EXPECT_FALSE(utf8.hasError());
    // The file must use "\r\n" line ends, and its heading must come first, with no byte-order mark
    // before it.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Gradalis 功能介绍\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("矿料级配")));
}
