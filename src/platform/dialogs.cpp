/*
 * Implements the Qt dialogs and the replaceable global instance behind dialogs(). Each box is
 * parented to the active window, which may be null, and is titled with the application's name
 * unless a title is given. Message boxes show their text as plain text, so markup in a message
 * appears literally.
 */
#include "dialogs.h"

#include <algorithm>

#include <QApplication>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QTranslator>
#include <QInputDialog>
#include <QMessageBox>

namespace kx {

namespace {
Dialogs *g_installed = nullptr;

QWidget *activeParent() { return QApplication::activeWindow(); }

QString title() { return QApplication::applicationName(); }
} // namespace

Dialogs &dialogs()
{
    // The Qt implementation is built on first use and kept for the program's life; an installed
    // replacement only shadows it.
    static QtDialogs qt;
    return g_installed ? *g_installed : qt;
}

void setDialogs(Dialogs *d) { g_installed = d; }

bool QtDialogs::yesNo(const QString &text)
{
    QMessageBox box(QMessageBox::Question, title(), text, QMessageBox::Yes | QMessageBox::No, activeParent());
    box.setTextFormat(Qt::PlainText);
    // Pressing Escape or closing the box gives No.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void QtDialogs::message(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, title(), text, QMessageBox::Ok, activeParent());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void QtDialogs::exclamation(const QString &text, const QString &boxTitle)
{
    // A lone carriage return ends a line as well.
    QString shown = text;
    // CRLF is replaced before lone CRs so that a Windows line ending becomes one newline, not two:
    // "a\r\nb\rc" shows as "a\nb\nc".
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(QMessageBox::Warning, boxTitle, shown, QMessageBox::Ok, activeParent());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

std::optional<QString> QtDialogs::input(const QString &prompt, const QString &defaultText)
{
    bool ok = false;
    QString answer = QInputDialog::getText(activeParent(), title(), prompt, QLineEdit::Normal, defaultText, &ok);
    if (!ok)
        return std::nullopt;
    return answer;
}

std::optional<QString> QtDialogs::openFileName(const QString &caption, const QString &filter)
{
    // An empty name means the dialog was cancelled.
    QString f = QFileDialog::getOpenFileName(activeParent(), caption, {}, filter);
    if (f.isEmpty())
        return std::nullopt;
    return f;
}

std::optional<QString> QtDialogs::saveFileName(const QString &caption, const QString &filter)
{
    QString f = QFileDialog::getSaveFileName(activeParent(), caption, {}, filter);
    if (f.isEmpty())
        return std::nullopt;
    return f;
}

std::optional<Dialogs::SaveChoice> Dialogs::saveFileAs(const QString &caption, const QStringList &filters,
                                                       const QString &)
{
    // Fallback for implementations without their own: all filters are joined into Qt's single
    // filter string, the proposed name is ignored and the first filter is always reported.
    const auto f = saveFileName(caption, filters.join(QStringLiteral(";;")));
    if (!f)
        return std::nullopt;
    return SaveChoice{*f, 1};
}

std::optional<Dialogs::SaveChoice> QtDialogs::saveFileAs(const QString &caption, const QStringList &filters,
                                                         const QString &proposedName)
{
    QString chosen;
    const QString f = QFileDialog::getSaveFileName(activeParent(), caption, proposedName, filters.join(";;"), &chosen);
    if (f.isEmpty())
        return std::nullopt;
    // indexOf gives -1 when the chosen filter is not in the list, which becomes 1; otherwise
    // picking the second of {"A (*.a)", "B (*.b)"} gives 2.
    return SaveChoice{f, std::max(1, int(filters.indexOf(chosen)) + 1)};
}

void QtDialogs::beep() { QApplication::beep(); }

bool installQtTranslations(const QLocale &locale)
{
    // Parented to the application object so that it lives as long as the application; on failure
    // it is deleted here.
    auto *t = new QTranslator(QCoreApplication::instance());
    if (t->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(t))
        return true;
    delete t;
    return false;
}

} // namespace kx
