/*
 * File-system helpers: path joining, a process-wide program folder, listing regular files, and
 * conversion between UTF-8 and GB18030 through iconv. They also read and write GB18030 text files
 * as UTF-8 lines and start detached programs. Text files are always written with CRLF endings,
 * through a temporary file that is then renamed over the target.
 */
#include "files.h"

#include <QProcess>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iconv.h>
#include <sstream>
#include <unistd.h>

namespace kx {

std::string joinPath(std::string_view folder, std::string_view name)
{
    // Adds a slash only when one is missing: ("a", "b") and ("a/", "b") both give "a/b", and an
    // empty folder gives "/b".
    std::string out(folder);
    if (out.empty() || out.back() != '/')
        out += '/';
    out += name;
    return out;
}

namespace {
std::string &folderSlot()
{
    // Function-local, so it exists before first use; it stays empty until setProgramFolder runs.
    static std::string f;
    return f;
}

std::optional<std::string> convert(const char *to, const char *from, std::string_view in)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string out;
    // Allows four output bytes per input byte plus some slack; a conversion that needs more fails
    // and gives nullopt.
    out.resize(in.size() * 4 + 16);
    char *src = const_cast<char *>(in.data());
    size_t srcLeft = in.size();
    char *dst = out.data();
    size_t dstLeft = out.size();
    // The first call fails on invalid or incomplete input; the second writes out any final state
    // of the converter.
    bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1);
    ok = ok && iconv(cd, nullptr, nullptr, &dst, &dstLeft) != static_cast<size_t>(-1);
    iconv_close(cd);
    if (!ok)
        return std::nullopt;
    // Trims the unused tail of the buffer.
    out.resize(out.size() - dstLeft);
    return out;
}
} // namespace

const std::string &programFolder() { return folderSlot(); }
void setProgramFolder(std::string folder) { folderSlot() = std::move(folder); }

bool fileExists(const std::string &path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

std::vector<std::string> listFiles(const std::string &folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    // A missing or unreadable folder, or a failed step, ends the listing with whatever was found
    // so far; entries whose type cannot be read are skipped.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fec;
        if (it->is_regular_file(fec))
            names.push_back(it->path().filename().string());
    }
    // Sorted by byte value, so the order does not depend on the directory.
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::string> gb18030ToUtf8(std::string_view bytes) { return convert("UTF-8", "GB18030", bytes); }
std::optional<std::string> utf8ToGb18030(std::string_view text) { return convert("GB18030", "UTF-8", text); }

bool isUtf8(std::string_view bytes)
{
    // Stateless, so the input is judged on its own; an empty input counts as UTF-8.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return !decoder.hasError();
}

std::optional<std::vector<std::string>> readAnsiLines(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    auto text = gb18030ToUtf8(ss.str());
    if (!text)
        return std::nullopt;
    std::vector<std::string> lines;
    size_t start = 0;
    // Splits on LF and drops one CR before it; a final newline adds no empty line. For example,
    // "a\r\n\r\nb\n" gives {"a", "", "b"}, and an empty file gives no lines.
    while (start < text->size()) {
        size_t nl = text->find('\n', start);
        size_t end = nl == std::string::npos ? text->size() : nl;
        size_t len = end - start;
        if (len > 0 && (*text)[end - 1] == '\r')
            --len;
        lines.emplace_back(*text, start, len);
        if (nl == std::string::npos)
            break;
        start = nl + 1;
    }
    return lines;
}

bool writeAnsiLines(const std::string &path, const std::vector<std::string> &lines)
{
    std::string utf8;
    for (const auto &l : lines) {
        utf8 += l;
        utf8 += "\r\n";
    }
    // If any line has no GB18030 form, the whole write fails before any file is touched.
    auto bytes = utf8ToGb18030(utf8);
    if (!bytes)
        return false;
    // Written beside the target so that the rename stays within one folder and replaces the old
    // file in one step; a failed write or rename removes the temporary file.
    const std::string tmp = path + ".tmp~";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
        out.flush();
        if (!out) {
            out.close();
            std::remove(tmp.c_str());
            return false;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

bool startDetached(const std::string &program, const std::vector<std::string> &args)
{
    // Only absolute program paths are started; the arguments are passed as a list, never through a
    // shell.
    if (program.empty() || program.front() != '/')
        return false;
    QStringList list;
    for (const auto &a : args)
        list << QString::fromStdString(a);
    return QProcess::startDetached(QString::fromStdString(program), list);
}

} // namespace kx
