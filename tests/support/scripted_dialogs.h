#pragma once
// Dialogs for tests: every box the program shows must be expected, in order,
// with its exact text; the scripted answer is given back.
#include "platform/dialogs.h"

#include <QStringList>

#include <deque>
#include <functional>

namespace kx::test {

class ScriptedDialogs : public Dialogs {
public:
    ScriptedDialogs();  // installs itself
    ~ScriptedDialogs() override; // restores Qt's dialogs; fails on unanswered expectations

    ScriptedDialogs &expectYesNo(const QString &text, bool yes);
    ScriptedDialogs &expectMessage(const QString &text);
    ScriptedDialogs &expectExclamation(const QString &text, const QString &title);
    // std::nullopt answers Cancel.
    ScriptedDialogs &expectInput(const QString &prompt, std::optional<QString> answer);
    ScriptedDialogs &expectOpenFile(std::optional<QString> answer);
    ScriptedDialogs &expectSaveFile(std::optional<QString> answer);
    // A save dialog with filters, answered with the file and the filter index (from 1).
    ScriptedDialogs &expectSaveFileAs(std::optional<QString> answer, int filter);
    // What happens elsewhere while the box last expected stands open: run
    // when it is shown, before it is answered.
    ScriptedDialogs &meanwhile(std::function<void()> work);

    // Every text shown so far, in order.
    const QStringList &shown() const { return shown_; }
    // The filters and proposed name of the last save dialog with filters.
    const QStringList &lastFilters() const { return lastFilters_; }
    const QString &lastProposedName() const { return lastProposed_; }
    int beeps() const { return beeps_; }
    bool allAnswered() const { return script_.empty(); }

    bool yesNo(const QString &text) override;
    void message(const QString &text) override;
    void exclamation(const QString &text, const QString &title) override;
    std::optional<QString> input(const QString &prompt, const QString &defaultText) override;
    std::optional<QString> openFileName(const QString &caption, const QString &filter) override;
    std::optional<QString> saveFileName(const QString &caption, const QString &filter) override;
    std::optional<SaveChoice> saveFileAs(const QString &caption, const QStringList &filters,
                                         const QString &proposedName) override;
    void beep() override { ++beeps_; }

private:
    enum class Kind { YesNo, Message, Exclamation, Input, OpenFile, SaveFile };
    struct Step {
        Kind kind;
        QString text;
        bool yes = false;
        std::optional<QString> answer;
        QString title; // of an exclamation box
        int filter = 1;
        std::function<void()> meanwhile;
    };
    std::optional<Step> next(Kind kind, const QString &text);

    std::deque<Step> script_;
    QStringList shown_;
    QStringList lastFilters_;
    QString lastProposed_;
    int beeps_ = 0;
};

} // namespace kx::test
