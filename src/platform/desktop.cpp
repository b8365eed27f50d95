#include "platform/desktop.h"

#include "platform/files.h"

#include <QStandardPaths>

namespace kx {

namespace {
std::function<bool(const std::string &)> &opener()
{
    static std::function<bool(const std::string &)> f;
    return f;
}
} // namespace

bool openDocument(const std::string &path)
{
    if (path.empty() || path[0] != '/')
        return false;
    if (opener())
        return opener()(path);
    const QString handler = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    return !handler.isEmpty() && startDetached(handler.toStdString(), {path});
}

void setDocumentOpener(std::function<bool(const std::string &)> f) { opener() = std::move(f); }

} // namespace kx
