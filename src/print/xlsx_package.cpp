/*
 * Wraps a libzip archive opened from a file or from bytes in memory, and finds a workbook's sheets
 * and A1-style cell references. read() first looks at bytes queued by replace(); replace() keeps
 * those bytes in pending_ and hands libzip a source over them, so they live until close() writes
 * the archive or discard() drops it. Opening again discards whatever was open before.
 */
#include "print/xlsx_package.h"

#include <pugixml.hpp>
#include <zip.h>

namespace kx::print {

ZipArchive::~ZipArchive() { discard(); }

bool ZipArchive::openFile(const std::string &path, bool forEditing)
{
    discard();
    int err = 0;
    // Flags 0 open an existing archive for writing in place; the error code is not passed on.
    zip_ = zip_open(path.c_str(), forEditing ? 0 : ZIP_RDONLY, &err);
    return zip_ != nullptr;
}

bool ZipArchive::openBytes(const std::string &bytes)
{
    discard();
    zip_error_t error;
    zip_error_init(&error);
    // The source only points at the caller's bytes, which is why they must outlive the archive.
    zip_source_t *src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (src)
        zip_ = zip_open_from_source(src, ZIP_RDONLY, &error);
    // A failed open leaves the source with the caller, so it is freed here; after a successful
    // open the archive owns it.
    if (src && !zip_)
        zip_source_free(src);
    zip_error_fini(&error);
    return zip_ != nullptr;
}

std::optional<std::string> ZipArchive::read(const std::string &name) const
{
    // Without an open archive nothing is readable; otherwise bytes queued by replace come before
    // the stored entry, newest first, so the last replace of a name wins.
    if (!zip_)
        return std::nullopt;
    // libzip cannot read back an entry that is replaced but not yet written.
    for (auto it = pending_.rbegin(); it != pending_.rend(); ++it)
        if (it->first == name)
            return it->second;
    zip_stat_t st;
    zip_stat_init(&st);
    // Entries whose size is unknown or above kMaxPartBytes are refused before any memory is
    // reserved for them.
    if (zip_stat(zip_, name.c_str(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || st.size > zip_uint64_t(kMaxPartBytes))
        return std::nullopt;
    zip_file_t *f = zip_fopen_index(zip_, st.index, 0);
    if (!f)
        return std::nullopt;
    std::string out(st.size, '\0');
    zip_int64_t got = 0;
    while (got < zip_int64_t(st.size)) {
        const zip_int64_t n = zip_fread(f, out.data() + got, st.size - got);
        if (n <= 0)
            break;
        got += n;
    }
    // Reading to the end checks the entry's checksum.
    char extra;
    const bool ok = got == zip_int64_t(st.size) && zip_fread(f, &extra, 1) == 0;
    zip_fclose(f);
    if (!ok)
        return std::nullopt;
    return out;
}

bool ZipArchive::replace(const std::string &name, std::string bytes)
{
    if (!zip_)
        return false;
    // Only an entry that already exists can be replaced; an unknown name fails.
    const zip_int64_t index = zip_name_locate(zip_, name.c_str(), 0);
    if (index < 0)
        return false;
    // A std::list keeps each element at its address as more are added, so the pointer libzip holds
    // stays valid until close.
    const std::string &kept = pending_.emplace_back(name, std::move(bytes)).second;
    zip_source_t *src = zip_source_buffer(zip_, kept.data(), kept.size(), 0);
    if (!src) {
        pending_.pop_back();
        return false;
    }
    // The archive takes the source only on success; on failure it is freed here and the queued
    // bytes dropped again.
    if (zip_file_replace(zip_, zip_uint64_t(index), src, 0) != 0) {
        zip_source_free(src);
        pending_.pop_back();
        return false;
    }
    // The new bytes are stored deflated; a failure here still leaves the entry replaced.
    zip_set_file_compression(zip_, zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
    return true;
}

bool ZipArchive::close()
{
    if (!zip_)
        return false;
    const bool ok = zip_close(zip_) == 0;
    // A failed close still releases the handle, dropping the changes; the queued bytes are cleared
    // only afterwards because libzip reads them during the close.
    if (!ok)
        zip_discard(zip_);
    zip_ = nullptr;
    pending_.clear();
    return ok;
}

void ZipArchive::discard()
{
    if (zip_)
        zip_discard(zip_);
    zip_ = nullptr;
    pending_.clear();
}

std::optional<std::string> sheetPart(const ZipArchive &zip, const std::string &name)
{
    const auto workbook = zip.read("xl/workbook.xml");
    const auto rels = zip.read("xl/_rels/workbook.xml.rels");
    if (!workbook || !rels)
        return std::nullopt;
    pugi::xml_document wb, rl;
    if (!wb.load_buffer(workbook->data(), workbook->size()) || !rl.load_buffer(rels->data(), rels->size()))
        return std::nullopt;
    std::string id;
    for (pugi::xml_node s : wb.child("workbook").child("sheets").children("sheet"))
        if (name.empty() || name == s.attribute("name").value()) {
            id = s.attribute("r:id").value();
            break;
        }
    if (id.empty())
        return std::nullopt;
    for (pugi::xml_node r : rl.child("Relationships").children("Relationship"))
        if (id == r.attribute("Id").value()) {
            std::string target = r.attribute("Target").value();
            if (target.empty())
                return std::nullopt;
            if (target[0] == '/')
                return target.substr(1);
            // Targets are relative to xl/ unless they start with "/", which makes them relative to
            // the package root: "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml".
            return "xl/" + target;
        }
    return std::nullopt;
}

std::optional<std::pair<int, int>> parseCellRef(const std::string &ref)
{
    std::size_t i = 0;
    long col = 0, row = 0;
    // Upper-case letters only, then digits; each loop stops once its value passes its limit, so
    // nothing overflows and the leftover character fails the check below. "AA1" gives column 1 *
    // 26 + 1 = 27.
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && col <= 16384)
        col = col * 26 + (ref[i++] - 'A' + 1);
    const std::size_t digits = i;
    while (i < ref.size() && ref[i] >= '0' && ref[i] <= '9' && row <= 1048576)
        row = row * 10 + (ref[i++] - '0');
    // Lower-case letters, "$", a missing letter or digit part, and trailing text all fail.
    if (digits == 0 || i == digits || i != ref.size() || col < 1 || col > 16384 || row < 1 || row > 1048576)
        return std::nullopt;
    return std::pair<int, int>(int(col), int(row));
}

std::string columnName(int col)
{
    std::string letters;
    // Bijective base 26: 28 gives 'B' from (28 - 1) % 26 = 1, then c = 1 gives 'A', so "AB"; 0 or
    // less gives an empty string.
    for (int c = col; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), char('A' + (c - 1) % 26));
    return letters;
}

std::string cellRef(int col, int row) { return columnName(col) + std::to_string(row); }

} // namespace kx::print
