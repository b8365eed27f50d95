// The demonstration program: shipped in the help folder, it finds its
// pictures beside itself.
#include "help/demo/demo_steps.h"
#include "help/demo/demo_window.h"
#include "help/help.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    kx::demo::DemoWindow window(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                                QString::fromUtf8(kx::demo::kPictureFolder));
    if (QCoreApplication::arguments().contains(QString::fromUtf8(kx::help::kStartMinimised)))
        window.showMinimized();
    else
        window.show();
    return app.exec();
}
