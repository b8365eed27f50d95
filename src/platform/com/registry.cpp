/*
 * Keeps the class registry as a tree of RegKey in a text file. parseRegistry reads the "KXREG 1"
 * format of key, value and end lines into a tree, and serializeRegistry writes a tree back in that
 * format. RegistryFile::read loads a copy of the tree under a shared lock on a sibling ".lock"
 * file. RegistryFile::update holds an exclusive lock across the load, the change and the write,
 * and it replaces the file through a temporary file only when the text changes. Trees are walked
 * with explicit stacks, and their depth is capped at kMaxRegistryDepth, so deep files cannot
 * exhaust the call stack.
 */
#include "platform/com/registry.h"

#include "base/write_all.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

namespace kx::com {

namespace {

// Only A..Z are lowered, and all other bytes, UTF-8 included, stay as they are, so comparisons do
// not depend on the locale.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Splits "a\b\c" into its names; empty names (doubled or edge separators) are skipped.
std::vector<std::string_view> splitPath(std::string_view path)
{
    // Example: "CLSID\\\\{x}\\" gives "CLSID" and "{x}"; an empty path gives no names, so find and
    // create return the key itself.
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The escapes are exactly those LineReader::quoted reads back: backslash, quote, newline and
// carriage return; every other byte is written raw.
void writeQuoted(std::string &out, std::string_view s)
{
    out += '"';
    for (char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    out += '"';
}

[[noreturn]] void tooDeep()
{
    throw std::runtime_error("registry keys nested deeper than " + std::to_string(kMaxRegistryDepth));
}

// Writes the values and subkeys of `root`, one level of indent per depth,
// walking the tree with a stack of its own.
void serializeTree(std::string &out, const RegKey &root)
{
    using Iter = std::map<std::string, std::unique_ptr<RegKey>, NoCaseLess>::const_iterator;
    struct Level {
        Iter next, end;
    };
    const auto writeValues = [&](const RegKey &key, std::size_t depth) {
        for (const auto &[name, data] : key.values()) {
            out.append(depth, ' ');
            out += "value ";
            writeQuoted(out, name);
            out += ' ';
            writeQuoted(out, data);
            out += '\n';
        }
    };
    writeValues(root, 0);
    // One level per open key. When the root's level is popped, no "end" is written, since the root
    // has no key line.
    std::vector<Level> stack{{root.subkeys().begin(), root.subkeys().end()}};
    while (!stack.empty()) {
        Level &level = stack.back();
        const std::size_t depth = stack.size() - 1;
        if (level.next == level.end) {
            stack.pop_back();
            if (!stack.empty()) {
                out.append(depth - 1, ' ');
                out += "end\n";
            }
            continue;
        }
        const auto &[name, sub] = *level.next++;
        // stack.size() counts the root too, which is the same bound parseRegistry uses, so any
        // tree written here can be read back. A tree grown too deep by a change throws here.
        if (stack.size() > static_cast<std::size_t>(kMaxRegistryDepth))
            tooDeep();
        out.append(depth, ' ');
        out += "key ";
        writeQuoted(out, name);
        out += '\n';
        writeValues(*sub, depth + 1);
        stack.push_back({sub->subkeys().begin(), sub->subkeys().end()});
    }
}

// A cursor over the text after the header. It counts lines only for error messages.
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}

    [[noreturn]] void fail(const char *what) const
    {
        throw std::runtime_error(std::string("registry file, line ") + std::to_string(line_) + ": " + what);
    }

    bool atEnd()
    {
        skipSpace();
        return pos_ >= text_.size();
    }

    // Reads lowercase letters only, so "Key" gives an empty word and its line fails as unknown.
    std::string_view word()
    {
        skipSpace();
        std::size_t start = pos_;
        while (pos_ < text_.size() && text_[pos_] >= 'a' && text_[pos_] <= 'z')
            ++pos_;
        return text_.substr(start, pos_ - start);
    }

    std::string quoted()
    {
        // Only spaces are skipped, so both texts of a value line must be on the same line as its
        // keyword.
        while (pos_ < text_.size() && text_[pos_] == ' ')
            ++pos_;
        if (pos_ >= text_.size() || text_[pos_] != '"')
            fail("quoted text expected");
        ++pos_;
        std::string s;
        while (true) {
            if (pos_ >= text_.size() || text_[pos_] == '\n')
                fail("unterminated text");
            char c = text_[pos_++];
            if (c == '"')
                break;
            if (c == '\\') {
                if (pos_ >= text_.size())
                    fail("unterminated text");
                char e = text_[pos_++];
                switch (e) {
                case '\\': s += '\\'; break;
                case '"': s += '"'; break;
                case 'n': s += '\n'; break;
                case 'r': s += '\r'; break;
                default: fail("unknown escape");
                }
            } else {
                s += c;
            }
        }
        return s;
    }

    // The newline itself is not consumed; the next skipSpace passes over it and counts it.
    void endOfLine()
    {
        while (pos_ < text_.size() && text_[pos_] == ' ')
            ++pos_;
        if (pos_ < text_.size() && text_[pos_] != '\n')
            fail("unexpected text at end of line");
    }

private:
    void skipSpace()
    {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n')) {
            if (text_[pos_] == '\n')
                ++line_;
            ++pos_;
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

// The first line of every non-empty file; parseRegistry rejects any other start.
constexpr std::string_view kHeader = "KXREG 1\n";

// A lock file beside the registry file, held for the life of this object.
class FileLock {
public:
    FileLock(const std::string &path, bool exclusive)
    {
        fd_ = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0)
            return;
        while (::flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0) {
            if (errno != EINTR) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
        }
    }
    ~FileLock()
    {
        if (fd_ >= 0) {
            ::flock(fd_, LOCK_UN);
            ::close(fd_);
        }
    }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Reads the whole file; nullopt when it does not exist, throws when it cannot be read.
std::optional<std::string> readWholeFile(const std::string &path)
{
    // A missing file is not an error here. Any other open or read failure throws, and interrupted
    // reads are retried.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throw std::runtime_error("cannot open " + path);
    }
    std::string text;
    char buf[8192];
    while (true) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            throw std::runtime_error("cannot read " + path);
        }
        if (n == 0)
            break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

// Writes to a temporary file in the same folder and renames it over the target.
bool replaceFile(const std::string &path, std::string_view data)
{
    // The process id in the name keeps concurrent writers apart. fsync runs before the rename so
    // that the renamed file already holds its data. On any failure, the temporary file is removed
    // and the target is left untouched.
    const std::string tmp = path + ".tmp." + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
    // close always runs, even after a failed write.
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(tmp.c_str(), path.c_str()) == 0)
        return true;
    ::unlink(tmp.c_str());
    return false;
}

RegKey loadTree(const std::string &path)
{
    auto text = readWholeFile(path);
    // A missing file reads as an empty tree.
    if (!text)
        return RegKey{};
    return parseRegistry(*text);
}

} // namespace

RegKey::~RegKey()
{
    // Children are unlinked before their parent goes, so that no destructor
    // runs inside another.
    std::vector<std::unique_ptr<RegKey>> pending;
    // Each key's subkeys are moved out before that key is destroyed, so every destructor finds an
    // empty map and none recurses. This holds however deep the tree is.
    const auto take = [&](RegKey &key) {
        for (auto &[name, sub] : key.subkeys_)
            pending.push_back(std::move(sub));
        key.subkeys_.clear();
    };
    take(*this);
    while (!pending.empty()) {
        std::unique_ptr<RegKey> key = std::move(pending.back());
        pending.pop_back();
        take(*key);
    }
}

bool NoCaseLess::operator()(std::string_view a, std::string_view b) const
{
    // Compares lowercased bytes as unsigned values; on a common prefix, the shorter name sorts
    // first. Example: "Clsid" and "CLSID" are neither less than the other, so maps treat them as
    // one name.
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char ca = lowerAscii(a[i]), cb = lowerAscii(b[i]);
        if (ca != cb)
            return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb);
    }
    return a.size() < b.size();
}

RegKey *RegKey::find(std::string_view path)
{
    RegKey *key = this;
    for (std::string_view part : splitPath(path)) {
        // Each part is looked up ignoring case; the first part that is missing gives nullptr.
        auto it = key->subkeys_.find(part);
        if (it == key->subkeys_.end())
            return nullptr;
        key = it->second.get();
    }
    return key;
}

// The non-const find changes nothing, so casting away const here is sound.
const RegKey *RegKey::find(std::string_view path) const { return const_cast<RegKey *>(this)->find(path); }

RegKey &RegKey::create(std::string_view path)
{
    RegKey *key = this;
    for (std::string_view part : splitPath(path)) {
        auto it = key->subkeys_.find(part);
        // An existing key keeps its first spelling. Example: create("clsid") when "CLSID" exists
        // returns the existing "CLSID" key.
        if (it == key->subkeys_.end())
            it = key->subkeys_.emplace(std::string(part), std::make_unique<RegKey>(std::string(part))).first;
        key = it->second.get();
    }
    return *key;
}

bool RegKey::removeSubkey(std::string_view name)
{
    auto it = subkeys_.find(name);
    if (it == subkeys_.end())
        return false;
    subkeys_.erase(it);
    return true;
}

std::optional<std::string> RegKey::value(std::string_view valueName) const
{
    auto it = values_.find(valueName);
    if (it == values_.end())
        return std::nullopt;
    return it->second;
}

void RegKey::setValue(std::string_view valueName, std::string_view data)
{
    // An existing value keeps the spelling of its name; only its data is replaced.
    auto it = values_.find(valueName);
    if (it == values_.end())
        values_.emplace(std::string(valueName), std::string(data));
    else
        it->second = std::string(data);
}

bool RegKey::removeValue(std::string_view valueName)
{
    auto it = values_.find(valueName);
    if (it == values_.end())
        return false;
    values_.erase(it);
    return true;
}

bool RegKey::operator==(const RegKey &other) const
{
    // Walks both trees side by side with a stack. Subkeys are paired in their sorted order, and
    // key names are compared exactly, case included.
    std::vector<std::pair<const RegKey *, const RegKey *>> pending{{this, &other}};
    while (!pending.empty()) {
        const auto [x, y] = pending.back();
        pending.pop_back();
        if (x->name_ != y->name_ || x->values_ != y->values_ || x->subkeys_.size() != y->subkeys_.size())
            return false;
        auto a = x->subkeys_.begin();
        for (auto b = y->subkeys_.begin(); a != x->subkeys_.end(); ++a, ++b)
            pending.emplace_back(a->second.get(), b->second.get());
    }
    return true;
}

std::string serializeRegistry(const RegKey &root)
{
    std::string out(kHeader);
    serializeTree(out, root);
    return out;
}

RegKey parseRegistry(std::string_view text)
{
    RegKey root;
    // A zero-length file is a valid, empty registry.
    if (text.empty())
        return root;
    if (text.substr(0, kHeader.size()) != kHeader)
        throw std::runtime_error("registry file: unknown format");
    LineReader in(text.substr(kHeader.size()));
    // The open keys, with the root at the bottom: "key" pushes, "end" pops, and "value" goes to
    // the innermost open key. A second "key" line with the same name merges into the existing key
    // through create.
    std::vector<RegKey *> stack{&root};
    while (!in.atEnd()) {
        std::string_view w = in.word();
        if (w == "key") {
            std::string name = in.quoted();
            in.endOfLine();
            // A backslash would make create split the name into a path.
            if (name.empty() || name.find('\\') != std::string::npos)
                in.fail("bad key name");
            if (stack.size() > static_cast<std::size_t>(kMaxRegistryDepth))
                in.fail("keys nested too deep");
            stack.push_back(&stack.back()->create(name));
        } else if (w == "value") {
            std::string name = in.quoted();
            std::string data = in.quoted();
            in.endOfLine();
            stack.back()->setValue(name, data);
        } else if (w == "end") {
            in.endOfLine();
            if (stack.size() < 2)
                in.fail("unbalanced end");
            stack.pop_back();
        } else {
            in.fail("unknown line");
        }
    }
    // Every key opened must be closed by the end of the file.
    if (stack.size() != 1)
        throw std::runtime_error("registry file: unterminated key");
    return root;
}

std::string RegistryFile::defaultPath()
{
    // Lookup order: KX_COM_REGISTRY, then XDG_CONFIG_HOME if it is absolute, then HOME/.config,
    // then the home folder from the user database. An empty result makes read and update fail with
    // REGDB errors.
    if (const char *env = std::getenv("KX_COM_REGISTRY"); env && *env)
        return env;
    std::filesystem::path dir;
    if (const char *xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && xdg[0] == '/')
        dir = xdg;
    else if (const char *home = std::getenv("HOME"); home && *home)
        dir = std::filesystem::path(home) / ".config";
    else if (const struct passwd *pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir)
        dir = std::filesystem::path(pw->pw_dir) / ".config";
    else
        return {}; // no folder of this user: no registry, rather than one others could write
    return (dir / "Kormix" / "classes.reg").string();
}

HRESULT RegistryFile::read(const std::function<HRESULT(const RegKey &root)> &reader) const
{
    if (path_.empty())
        return REGDB_E_READREGDB;
    try {
        std::error_code ec;
        const auto dir = std::filesystem::path(path_).parent_path();
        // The lock is only taken when the folder exists. Read never creates folders, and opening
        // the lock file in a missing folder would fail.
        std::optional<FileLock> lock;
        if (std::filesystem::is_directory(dir, ec))
            lock.emplace(path_, false);
        const RegKey root = loadTree(path_);
        // The lock is released before reader runs, so the reader works on a snapshot. Exceptions
        // thrown by the reader are mapped like read errors.
        lock.reset();
        return reader(root);
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    } catch (const std::exception &) {
        return REGDB_E_READREGDB;
    }
}

HRESULT RegistryFile::update(const std::function<HRESULT(RegKey &root)> &change) const
{
    if (path_.empty())
        return REGDB_E_WRITEREGDB;
    try {
        std::error_code ec;
        const auto dir = std::filesystem::path(path_).parent_path();
        // Folder creation errors are ignored here; the lock that follows then fails, and update
        // gives REGDB_E_WRITEREGDB.
        if (!dir.empty())
            std::filesystem::create_directories(dir, ec);
        FileLock lock(path_, true);
        if (!lock.held())
            return REGDB_E_WRITEREGDB;
        RegKey root;
        try {
            root = loadTree(path_);
        } catch (const std::runtime_error &) {
            return REGDB_E_READREGDB; // a damaged file is left as it is
        }
        // The before and after texts are compared so that a change that leaves the tree as it was
        // writes nothing. Example: removing keys when no file exists leaves no file behind.
        const std::string before = serializeRegistry(root);
        const HRESULT h = change(root);
        // A failing change discards the edited tree and writes nothing.
        if (FAILED(h))
            return h;
        const std::string after = serializeRegistry(root);
        if (after != before && !replaceFile(path_, after))
            return REGDB_E_WRITEREGDB;
        return h;
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    } catch (const std::exception &) {
        return REGDB_E_WRITEREGDB;
    }
}

std::optional<std::string> regQueryValue(std::string_view keyPath, std::string_view valueName)
{
    // nullopt covers an unreadable registry, a missing key and a missing value alike; the HRESULT
    // from read is not kept.
    std::optional<std::string> result;
    RegistryFile().read([&](const RegKey &root) {
        if (const RegKey *key = root.find(keyPath))
            result = key->value(valueName);
        return S_OK;
    });
    return result;
}

} // namespace kx::com
