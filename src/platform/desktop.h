#pragma once
// Starting other programs and opening web pages, through one interface that
// tests can replace. Programs start by absolute path with an argument list,
// never through a shell, and are never waited for.
#include <string>
#include <vector>

namespace kx {

class Desktop {
public:
    virtual ~Desktop() = default;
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
