#pragma once
// The parts of a workbook package (.xlsx) that the program reads and edits:
// entries of the zip archive, the sheets by name, cell references.
#include <list>
#include <optional>
#include <string>
#include <utility>

struct zip;

namespace kx::print {

// The largest part of a workbook the program unpacks.
constexpr long long kMaxPartBytes = 64LL * 1024 * 1024;

// An open zip archive, read-only or for editing in place.
class ZipArchive {
public:
    ZipArchive() = default;
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    bool openFile(const std::string &path, bool forEditing);
    // Over bytes in memory (read-only); the bytes must outlive the archive.
    bool openBytes(const std::string &bytes);
    // The entry's bytes (as replaced, once it is); std::nullopt when it is
    // missing, damaged or too large.
    std::optional<std::string> read(const std::string &name) const;
    // Replaces an entry's bytes; written by close().
    bool replace(const std::string &name, std::string bytes);
    // Writes the changes (to a file beside it, renamed over it). False on failure.
    bool close();
    void discard();

private:
    zip *zip_ = nullptr;
    // Names and bytes of the replaced entries, kept until close (libzip reads
    // the bytes then); a later replace of the same entry comes after.
    std::list<std::pair<std::string, std::string>> pending_;
};

// The path inside the package of the sheet named `name`, or of the first sheet
// for an empty name; std::nullopt when there is none.
std::optional<std::string> sheetPart(const ZipArchive &zip, const std::string &name);

// "C19" -> (column 3, row 19); std::nullopt for anything else.
std::optional<std::pair<int, int>> parseCellRef(const std::string &ref);
// 1 -> "A", 27 -> "AA".
std::string columnName(int col);
std::string cellRef(int col, int row);

} // namespace kx::print
