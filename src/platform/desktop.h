#pragma once
// Opening a document in the program the desktop has for its kind.
#include <functional>
#include <string>

namespace kx {

// Opens the file (an absolute path) with the desktop's default handler
// (xdg-open, found on the search path and started without a shell). False
// when the path is not absolute or no handler could be started.
bool openDocument(const std::string &path);

// Tests replace the opener; an empty function restores the desktop's.
void setDocumentOpener(std::function<bool(const std::string &)> opener);

} // namespace kx
