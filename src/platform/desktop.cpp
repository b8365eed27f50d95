#include "platform/desktop.h"

#include "platform/files.h"

#include <QDesktopServices>
#include <QUrl>

namespace kx {

namespace {

class RealDesktop : public Desktop {
public:
    bool start(const std::string &program, const std::vector<std::string> &args) override
    {
        return startDetached(program, args);
    }
    bool openUrl(const std::string &address) override
    {
        const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
        return url.isValid() && QDesktopServices::openUrl(url);
    }
};

Desktop *g_installed = nullptr;

} // namespace

Desktop &desktop()
{
    static RealDesktop real;
    return g_installed ? *g_installed : real;
}

void setDesktop(Desktop *d) { g_installed = d; }

} // namespace kx
