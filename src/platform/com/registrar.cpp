/*
 * Runs the registry scripts of in-process servers against the registry file. The script text first
 * has its %NAME% replacements applied, is then split into tokens and parsed into a tree of
 * ScriptKey entries. Only after all of that succeeds does one RegistryFile::update walk the tree,
 * either writing the entries or removing them. Any ParseError raised along the way turns into
 * DISP_E_EXCEPTION before the file is touched.
 */
#include "platform/com/registrar.h"

#include <memory>
#include <stdexcept>
#include <vector>

namespace kx::com {

namespace {

// One entry of a script: either a key, with an optional default value and subkeys, or a named
// value; parseEntry makes sure a value always has data and never a flag.
struct ScriptKey {
    enum class Flag { None, ForceRemove, NoRemove } flag = Flag::None;
    bool isValue = false;         // "val Name = s '...'"
    std::string name;
    std::optional<std::string> data; // "= s '...'"
    std::vector<ScriptKey> children;
};

// A type of its own so that runRegistryScript can tell script errors apart from other exceptions.
struct ParseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

bool equalsNoCase(std::string_view a, std::string_view b)
{
    return !NoCaseLess{}(a, b) && !NoCaseLess{}(b, a);
}

// Example: with MODULE = "/a/it's.so", "%MODULE%" becomes "/a/it''s.so", so the later tokenizer
// still reads it as one quoted text; "%%" gives "%". A lone % or an unknown name throws.
std::string substitute(std::string_view script, const Replacements &replacements)
{
    std::string out;
    for (std::size_t i = 0; i < script.size(); ++i) {
        if (script[i] != '%') {
            out += script[i];
            continue;
        }
        const std::size_t end = script.find('%', i + 1);
        if (end == std::string_view::npos)
            throw ParseError("unterminated replacement");
        const std::string_view name = script.substr(i + 1, end - i - 1);
        if (name.empty()) {
            out += '%';
        } else {
            auto it = replacements.find(std::string(name));
            if (it == replacements.end())
                throw ParseError("unknown replacement " + std::string(name));
            for (char c : it->second) {
                out += c;
                if (c == '\'')
                    out += '\'';
            }
        }
        // Jumps to the closing %, so the loop's ++i resumes right after it.
        i = end;
    }
    return out;
}

struct Token {
    std::string text;
    bool quoted = false;
};

// Unquoted tokens run up to the next white space, so braces must stand apart: "CLSID{" would be
// read as one name. In a quoted text, '' gives one quote and spaces are kept.
std::vector<Token> tokenize(std::string_view s)
{
    std::vector<Token> tokens;
    std::size_t i = 0;
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (i < s.size()) {
        if (space(s[i])) {
            ++i;
            continue;
        }
        Token t;
        if (s[i] == '\'') {
            t.quoted = true;
            ++i;
            while (true) {
                if (i >= s.size())
                    throw ParseError("unterminated text");
                if (s[i] == '\'') {
                    if (i + 1 < s.size() && s[i + 1] == '\'') {
                        t.text += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                t.text += s[i++];
            }
        } else {
            while (i < s.size() && !space(s[i]))
                t.text += s[i++];
        }
        tokens.push_back(std::move(t));
    }
    return tokens;
}

class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    // Each root must be an unquoted HKCR or HKEY_CLASSES_ROOT followed by a block; the root entry
    // keeps an empty name and only its children are used.
    std::vector<ScriptKey> parseScript()
    {
        std::vector<ScriptKey> roots;
        while (pos_ < tokens_.size()) {
            const Token &root = next();
            if (root.quoted || !(equalsNoCase(root.text, "HKCR") || equalsNoCase(root.text, "HKEY_CLASSES_ROOT")))
                throw ParseError("only HKCR is supported as root");
            ScriptKey key;
            expect("{");
            key.children = parseBlock();
            roots.push_back(std::move(key));
        }
        return roots;
    }

private:
    const Token &next()
    {
        if (pos_ >= tokens_.size())
            throw ParseError("unexpected end of script");
        return tokens_[pos_++];
    }
    // Only unquoted tokens match, so a quoted '}' or '=' is read as a name, not as syntax.
    bool peekIs(std::string_view word) const
    {
        return pos_ < tokens_.size() && !tokens_[pos_].quoted && tokens_[pos_].text == word;
    }
    void expect(std::string_view word)
    {
        const Token &t = next();
        if (t.quoted || t.text != word)
            throw ParseError("expected " + std::string(word));
    }

    // After "{": entries up to the matching "}". Blocks nest at most
    // kMaxRegistryDepth deep, which bounds this recursion.
    std::vector<ScriptKey> parseBlock()
    {
        // depth_ counts the blocks open; it is lowered only on a normal return, since any throw
        // ends the whole parse.
        if (++depth_ > kMaxRegistryDepth)
            throw ParseError("keys nested deeper than " + std::to_string(kMaxRegistryDepth));
        std::vector<ScriptKey> keys;
        while (!peekIs("}"))
            keys.push_back(parseEntry());
        expect("}");
        --depth_;
        return keys;
    }

    // Order of an entry: an optional flag, an optional val, the name, an optional "= s text",
    // then, for keys only, an optional block. Example: "ForceRemove val X = s 'y'" throws "val
    // takes no flag".
    ScriptKey parseEntry()
    {
        ScriptKey key;
        const Token *t = &next();
        if (!t->quoted && equalsNoCase(t->text, "ForceRemove")) {
            key.flag = ScriptKey::Flag::ForceRemove;
            t = &next();
        } else if (!t->quoted && equalsNoCase(t->text, "NoRemove")) {
            key.flag = ScriptKey::Flag::NoRemove;
            t = &next();
        }
        if (!t->quoted && equalsNoCase(t->text, "val")) {
            key.isValue = true;
            t = &next();
        }
        if (!t->quoted && (t->text == "{" || t->text == "}" || t->text == "="))
            throw ParseError("key name expected");
        // A backslash would make RegKey::create split the name into a path of several keys.
        if (t->text.empty() || t->text.find('\\') != std::string::npos)
            throw ParseError("bad key name");
        key.name = t->text;
        if (peekIs("=")) {
            ++pos_;
            const Token &type = next();
            if (type.quoted || !equalsNoCase(type.text, "s"))
                throw ParseError("only string values are supported");
            // The data token may be quoted or bare; only its text is kept.
            key.data = next().text;
        }
        if (key.isValue) {
            if (!key.data)
                throw ParseError("val needs a value");
            if (key.flag != ScriptKey::Flag::None)
                throw ParseError("val takes no flag");
            return key;
        }
        if (peekIs("{")) {
            ++pos_;
            key.children = parseBlock();
        }
        return key;
    }

    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
    int depth_ = 0;
};

// ForceRemove deletes the existing key first, so old values and subkeys go; otherwise create
// reuses an existing key, which makes registering twice give the same tree. The default value is
// stored under the empty value name.
void registerKeys(RegKey &parent, const std::vector<ScriptKey> &keys)
{
    for (const ScriptKey &k : keys) {
        if (k.isValue) {
            parent.setValue(k.name, *k.data);
            continue;
        }
        if (k.flag == ScriptKey::Flag::ForceRemove)
            parent.removeSubkey(k.name);
        RegKey &key = parent.create(k.name);
        if (k.data)
            key.setValue("", *k.data);
        registerKeys(key, k.children);
    }
}

// Keys that are not there are skipped. NoRemove keys are never deleted, but their children are
// still processed. Keys without a flag are deleted once the removal leaves them with no subkeys.
void removeKeys(RegKey &parent, const std::vector<ScriptKey> &keys)
{
    for (const ScriptKey &k : keys) {
        if (k.isValue) {
            parent.removeValue(k.name);
            continue;
        }
        RegKey *key = parent.find(k.name);
        if (!key)
            continue;
        if (k.flag == ScriptKey::Flag::ForceRemove) {
            parent.removeSubkey(k.name);
            continue;
        }
        removeKeys(*key, k.children);
        // Only subkeys keep the key: a key left with values but no subkeys is still deleted.
        if (k.flag == ScriptKey::Flag::None && !key->hasSubkeys())
            parent.removeSubkey(k.name);
    }
}

} // namespace

// Parsing runs outside the update, so a bad script never opens the file for writing. The lambda
// always returns S_OK, so any failure comes from reading or writing the file.
HRESULT runRegistryScript(std::string_view script, const Replacements &replacements, bool doRegister,
                          const RegistryFile &file)
{
    std::vector<ScriptKey> roots;
    try {
        roots = Parser(tokenize(substitute(script, replacements))).parseScript();
    } catch (const ParseError &) {
        return DISP_E_EXCEPTION;
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    }
    // Every HKCR block of the script is applied to the same file root, in script order.
    return file.update([&](RegKey &root) {
        for (const ScriptKey &r : roots) {
            if (doRegister)
                registerKeys(root, r.children);
            else
                removeKeys(root, r.children);
        }
        return S_OK;
    });
}

} // namespace kx::com
