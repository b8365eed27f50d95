#pragma once
// The desktop: opening a document or a web page in the program the desktop
// has for it, and starting other programs. Programs start by absolute path
// with an argument list, never through a shell, and are never waited for.
#include <string>
#include <vector>

namespace kx {

// Program starts, documents and web pages, through one interface that tests can replace.
class Desktop {
public:
    virtual ~Desktop() = default;
    // Opens the file (an absolute path) with the desktop's default handler
    // (xdg-open, found on the search path and started without a shell). False
    // when the path is not absolute or no handler could be started.
    virtual bool openDocument(const std::string &path) = 0;
    // False when the path is not absolute or the start failed.
    virtual bool start(const std::string &program, const std::vector<std::string> &args) = 0;
    // Opens a web address in the default browser; false when it could not.
    virtual bool openUrl(const std::string &address) = 0;
};

// The desktop in use: the real one unless a test installed another.
Desktop &desktop();
// Installs `d` (not owned); nullptr goes back to the real one.
void setDesktop(Desktop *d);

} // namespace kx
