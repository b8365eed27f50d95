/*
 * Stands in for the program's dialogs while it lives, answering each from a queue of expected
 * steps. The expect calls append steps in order, and each dialog call pops the front step through
 * next(), which checks its kind and text, runs any attached work and hands back the scripted
 * answer. A mismatch or an empty queue becomes a test failure. Steps still queued at destruction
 * fail too, and every text asked about is kept in shown_.
 */
#include "scripted_dialogs.h"

#include <gtest/gtest.h>

namespace kx::test {

ScriptedDialogs::ScriptedDialogs() { setDialogs(this); }

ScriptedDialogs::~ScriptedDialogs()
{
    // Uninstalling comes first; then each step never consumed is reported as its own failure.
    setDialogs(nullptr);
    for (const auto &s : script_)
        ADD_FAILURE() << "expected dialog never shown: " << s.text.toStdString();
}

ScriptedDialogs &ScriptedDialogs::expectYesNo(const QString &text, bool yes)
{
    script_.push_back({Kind::YesNo, text, yes, {}, {}});
    return *this;
}

ScriptedDialogs &ScriptedDialogs::expectMessage(const QString &text)
{
    script_.push_back({Kind::Message, text, false, {}, {}});
    return *this;
}

ScriptedDialogs &ScriptedDialogs::expectExclamation(const QString &text, const QString &title)
{
    script_.push_back({Kind::Exclamation, text, false, {}, title});
    return *this;
}

ScriptedDialogs &ScriptedDialogs::expectInput(const QString &prompt, std::optional<QString> answer)
{
    script_.push_back({Kind::Input, prompt, false, std::move(answer), {}});
    return *this;
}

ScriptedDialogs &ScriptedDialogs::expectOpenFile(std::optional<QString> answer)
{
    script_.push_back({Kind::OpenFile, {}, false, std::move(answer), {}});
    return *this;
}

ScriptedDialogs &ScriptedDialogs::expectSaveFile(std::optional<QString> answer)
{
    script_.push_back({Kind::SaveFile, {}, false, std::move(answer), {}});
    return *this;
}

ScriptedDialogs &ScriptedDialogs::expectSaveFileAs(std::optional<QString> answer, int filter)
{
    // Queued as the same kind as expectSaveFile, so either save dialog consumes it; the filter
    // index comes back in SaveChoice.
    script_.push_back({Kind::SaveFile, {}, false, std::move(answer), {}, filter});
    return *this;
}

ScriptedDialogs &ScriptedDialogs::meanwhile(std::function<void()> work)
{
    // The work attaches to the most recently queued step and runs when a dialog consumes that
    // step, before its answer returns.
    if (script_.empty())
        ADD_FAILURE() << "meanwhile() without an expected dialog";
    else
        script_.back().meanwhile = std::move(work);
    return *this;
}

std::optional<ScriptedDialogs::Step> ScriptedDialogs::next(Kind kind, const QString &text)
{
    // Recorded even when the dialog turns out to be unexpected.
    shown_ << text;
    if (script_.empty()) {
        ADD_FAILURE() << "unexpected dialog: " << text.toStdString();
        return std::nullopt;
    }
    // A mismatched step is still popped and dropped, so the next dialog is compared against the
    // step after it.
    Step s = script_.front();
    script_.pop_front();
    // File dialogs are matched by kind alone; their caption is not compared.
    const bool textMatters = kind != Kind::OpenFile && kind != Kind::SaveFile;
    if (s.kind != kind || (textMatters && s.text != text)) {
        ADD_FAILURE() << "unexpected dialog: " << text.toStdString() << " (expected: " << s.text.toStdString()
                      << ")";
        return std::nullopt;
    }
    if (s.meanwhile)
        s.meanwhile();
    return s;
}

bool ScriptedDialogs::yesNo(const QString &text)
{
    auto s = next(Kind::YesNo, text);
    // A mismatched or unexpected dialog answers no.
    return s && s->yes;
}

void ScriptedDialogs::message(const QString &text) { next(Kind::Message, text); }

void ScriptedDialogs::exclamation(const QString &text, const QString &title)
{
    auto s = next(Kind::Exclamation, text);
    if (s && s->title != title)
        ADD_FAILURE() << "box title " << title.toStdString() << " (expected: " << s->title.toStdString() << ")";
}

std::optional<QString> ScriptedDialogs::input(const QString &prompt, const QString &)
{
    auto s = next(Kind::Input, prompt);
    return s ? s->answer : std::nullopt;
}

std::optional<QString> ScriptedDialogs::openFileName(const QString &caption, const QString &)
{
    auto s = next(Kind::OpenFile, caption);
    return s ? s->answer : std::nullopt;
}

std::optional<QString> ScriptedDialogs::saveFileName(const QString &caption, const QString &)
{
    auto s = next(Kind::SaveFile, caption);
    return s ? s->answer : std::nullopt;
}

std::optional<Dialogs::SaveChoice> ScriptedDialogs::saveFileAs(const QString &caption, const QStringList &filters,
                                                               const QString &proposedName)
{
    // Kept before matching, so they are recorded even when the step fails.
    lastFilters_ = filters;
    lastProposed_ = proposedName;
    auto s = next(Kind::SaveFile, caption);
    // A scripted answer of nullopt acts as a cancelled dialog.
    if (!s || !s->answer)
        return std::nullopt;
    return SaveChoice{*s->answer, s->filter};
}

} // namespace kx::test
