#pragma once
// HKEY_CLASSES_ROOT kept in a file. Key names are compared without regard to
// ASCII letter case and keep the case they were created with; values are
// strings, the default value has the empty name. Every change runs as one
// transaction: the file is locked, read, changed in memory and, if anything
// changed, written to a temporary file that replaces the old one in one step.
#include "platform/com/com.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx::com {

struct NoCaseLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

// Keys nest at most this deep below the root, in the file and in scripts;
// deeper nesting is refused and nothing is written.
inline constexpr int kMaxRegistryDepth = 64;

class RegKey {
public:
    explicit RegKey(std::string name = {}) : name_(std::move(name)) {}
    // Destroys the keys below without recursion, however deep they nest.
    ~RegKey();
    RegKey(RegKey &&) = default;
    RegKey &operator=(RegKey &&) = default;

    const std::string &name() const { return name_; }

    // Walks a path of names joined by "\"; null when a key on the way is missing.
    RegKey *find(std::string_view path);
    const RegKey *find(std::string_view path) const;
    // Opens the path, creating missing keys on the way.
    RegKey &create(std::string_view path);
    // Deletes a direct subkey with everything below it. False if there was none.
    bool removeSubkey(std::string_view name);

    std::optional<std::string> value(std::string_view valueName) const;
    void setValue(std::string_view valueName, std::string_view data);
    bool removeValue(std::string_view valueName);

    const std::map<std::string, std::string, NoCaseLess> &values() const { return values_; }
    const std::map<std::string, std::unique_ptr<RegKey>, NoCaseLess> &subkeys() const { return subkeys_; }
    bool hasSubkeys() const { return !subkeys_.empty(); }

    bool operator==(const RegKey &other) const;

private:
    std::string name_;
    std::map<std::string, std::string, NoCaseLess> values_;
    std::map<std::string, std::unique_ptr<RegKey>, NoCaseLess> subkeys_;
};

// Text form of a whole tree and back. Both throw std::runtime_error for keys
// nested deeper than kMaxRegistryDepth; parse also for a damaged file.
std::string serializeRegistry(const RegKey &root);
RegKey parseRegistry(std::string_view text);

class RegistryFile {
public:
    // The file named by the environment variable KX_COM_REGISTRY if it is set and not
    // empty; otherwise "classes.reg" in the user's configuration folder
    // ($XDG_CONFIG_HOME, else $HOME/.config, else the account's home folder's
    // .config) under "Kormix"; empty when there is no such folder, and then every
    // read and change fails.
    static std::string defaultPath();

    explicit RegistryFile(std::string path = defaultPath()) : path_(std::move(path)) {}
    const std::string &path() const { return path_; }

    // Reads the tree under a shared lock; a missing file is an empty tree.
    HRESULT read(const std::function<HRESULT(const RegKey &root)> &reader) const;
    // Runs the change under an exclusive lock and writes the result atomically if
    // the change succeeded and altered the tree. A failing change writes nothing.
    HRESULT update(const std::function<HRESULT(RegKey &root)> &change) const;

private:
    std::string path_;
};

// Shorthand: one value of one key, read from the default registry file.
std::optional<std::string> regQueryValue(std::string_view keyPath, std::string_view valueName = {});

} // namespace kx::com
