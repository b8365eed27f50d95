// The Help menu: every click stands alone and changes nothing in the window.
// A program that cannot be started, or a page that cannot be opened, is
// passed over without a word.
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "print/help.h"
#include "print/help_settings.h"
#include "shell/form1.h"
#include "shell/form_text.h"

namespace kx {

void Form1::bangzhu1_Click(int index)
{
    const auto started = [](const std::vector<std::string> &candidates, const std::vector<std::string> &args) {
        if (const auto program = help::firstInstalled(candidates, fileExists))
            desktop().start(*program, args);
    };
    try {
        switch (index) {
        case 0:
            desktop().start(help::demoProgramPath(programFolder()), {help::kStartMinimised});
            break;
        case 1:
            started(help::textViewerCandidates(), {help::descriptionPath(programFolder())});
            break;
        case 5:
            desktop().openUrl(help::kHomePage);
            break;
        case 7:
            dialogs().exclamation(QString::fromUtf8(help::kContactText), QString::fromUtf8(help::kContactTitle));
            break;
        case 8: {
            const ProgramVersion v = programVersion();
            dialogs().exclamation(QString::fromStdString(help::aboutText(versionText(v.major, v.minor, v.revision))),
                                  QString::fromUtf8(help::kAboutTitle));
            break;
        }
        case 10:
            // Minimised where the calculator can be asked to start so.
            if (const auto calculator = help::firstInstalled(help::calculatorCandidates(), fileExists))
                desktop().start(*calculator, help::calculatorMinimisedArguments(*calculator));
            break;
        default: // the separators
            break;
        }
    } catch (const std::exception &) {
        // Silent, as every failure of this menu.
    }
}

} // namespace kx
