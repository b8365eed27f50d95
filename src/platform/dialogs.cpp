#include "dialogs.h"

#include <QApplication>
#include <QFileDialog>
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
    static QtDialogs qt;
    return g_installed ? *g_installed : qt;
}

void setDialogs(Dialogs *d) { g_installed = d; }

bool QtDialogs::yesNo(const QString &text)
{
    QMessageBox box(QMessageBox::Question, title(), text, QMessageBox::Yes | QMessageBox::No, activeParent());
    box.setTextFormat(Qt::PlainText);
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

void QtDialogs::beep() { QApplication::beep(); }

} // namespace kx
