#pragma once
// Every message box, input box and file dialog of the program goes through
// this interface, so that tests can script the answers.
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace kx {

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Yes/No confirmation; true for Yes. Closing the box counts as No.
    virtual bool yesNo(const QString &text) = 0;
    // Information box with an OK button only.
    virtual void message(const QString &text) = 0;
    // Box with the exclamation icon, an OK button only and its own title.
    virtual void exclamation(const QString &text, const QString &title) = 0;
    // Input box; std::nullopt when cancelled.
    virtual std::optional<QString> input(const QString &prompt, const QString &defaultText = {}) = 0;
    // File dialogs; std::nullopt when cancelled. `filter` as Qt writes it ("Excel (*.xls)").
    virtual std::optional<QString> openFileName(const QString &caption, const QString &filter) = 0;
    virtual std::optional<QString> saveFileName(const QString &caption, const QString &filter) = 0;
    // Save dialog with one filter per file kind ("Excel文件 (*.xlsx)") and a
    // proposed file name; gives the file and the chosen filter's index from 1.
    struct SaveChoice {
        QString path;
        int filter = 1;
    };
    // (Dialogs without it answer through saveFileName with the first filter.)
    virtual std::optional<SaveChoice> saveFileAs(const QString &caption, const QStringList &filters,
                                                 const QString &proposedName);
    // The system beep.
    virtual void beep() = 0;
};

// Qt's own dialogs (file, print, page setup, preview, the buttons of message
// boxes) speak the language of `locale` where Qt ships a translation for it;
// the program's own texts are untouched. True when one was installed.
bool installQtTranslations(const QLocale &locale = QLocale::system());

// The dialogs in use; Qt's own unless a test installed others.
Dialogs &dialogs();
// Installs `d` (not owned) for the dialogs in use; nullptr goes back to Qt's.
void setDialogs(Dialogs *d);

// Qt implementation: plain-text boxes titled with the application's name.
class QtDialogs : public Dialogs {
public:
    bool yesNo(const QString &text) override;
    void message(const QString &text) override;
    void exclamation(const QString &text, const QString &title) override;
    std::optional<QString> input(const QString &prompt, const QString &defaultText) override;
    std::optional<QString> openFileName(const QString &caption, const QString &filter) override;
    std::optional<QString> saveFileName(const QString &caption, const QString &filter) override;
    std::optional<SaveChoice> saveFileAs(const QString &caption, const QStringList &filters,
                                         const QString &proposedName) override;
    void beep() override;
};

} // namespace kx
