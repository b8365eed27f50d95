#include "platform/desktop.h"

#include "platform/files.h"

#include <QStandardPaths>

namespace kx {

namespace {
// The desktop's default handler of documents and addresses.
bool openWithHandler(const std::string &what)
{
    const QString handler = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    return !handler.isEmpty() && startDetached(handler.toStdString(), {what});
}

class RealDesktop : public Desktop {
public:
    bool openDocument(const std::string &path) override
    {
        if (path.empty() || path[0] != '/')
            return false;
        return openWithHandler(path);
    }
    bool start(const std::string &program, const std::vector<std::string> &args) override
    {
        return startDetached(program, args);
    }
    bool openUrl(const std::string &address) override
    {
        // Only web addresses: anything else could name a file or a command.
        if (address.rfind("https://", 0) != 0 && address.rfind("http://", 0) != 0)
            return false;
        return openWithHandler(address);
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
