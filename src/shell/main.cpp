// Kormix: loads the main window, which does all the rest.
#include "platform/dialogs.h"
#include "platform/files.h"
#include "shell/form1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Gradalis"));
    kx::installQtTranslations();
    kx::setProgramFolder(QCoreApplication::applicationDirPath().toStdString());
    kx::Form1 form;
    form.openMaximised();
    return app.exec();
}
