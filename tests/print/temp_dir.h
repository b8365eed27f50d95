#pragma once
// A folder of its own for one test, removed with everything in it at the end.
#include <QDir>
#include <QTemporaryDir>

#include <string>

namespace kx::test {

class TempDir {
public:
    std::string path() const { return dir_.path().toStdString(); }
    std::string file(const std::string &name) const { return path() + "/" + name; }

private:
    QTemporaryDir dir_;
};

} // namespace kx::test
