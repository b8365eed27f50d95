/*
 * Provides, on a POSIX system, a small COM-style runtime. It parses and prints GUIDs, allocates
 * length-prefixed strings and converts them between UTF-8 and UTF-16, clears VARIANTs and maps
 * dispatch names to ids. It also creates objects from in-process servers named in the registry.
 * Servers are loaded by absolute path into a process-wide table under one mutex; CoGetClassObject
 * fills that table and CoFreeUnusedLibraries empties it.
 */
#include "platform/com/com.h"
#include "platform/com/registry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <mutex>

namespace kx::com {

bool operator==(const GUID &a, const GUID &b)
{
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}

std::string guidToString(const GUID &g)
{
    char buf[40];
    // Prints the upper-case braced form: Data1 as eight digits, Data2 and Data3 as four, then the
    // eight Data4 bytes in order, with hyphens after the first two of them.
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2,
                  g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                  g.Data4[7]);
    return buf;
}

std::optional<GUID> guidFromString(std::string_view text)
{
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    if (text.size() != 38 || text.front() != '{' || text.back() != '}')
        return std::nullopt;
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::uint8_t bytes[16];
    std::size_t b = 0;
    for (std::size_t i = 1; i < 37;) {
        // Positions 9, 14, 19 and 24 must hold hyphens; every other position from 1 to 36 pairs
        // into one byte, giving 32 digits and 16 bytes.
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            if (text[i] != '-')
                return std::nullopt;
            ++i;
            continue;
        }
        const int hi = hex(text[i]), lo = hex(text[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes[b++] = static_cast<std::uint8_t>(hi * 16 + lo);
        i += 2;
    }
    GUID g{};
    // The first three fields are read most significant byte first, as written; e.g.
    // "{00000001-..." gives Data1 = 1. Data4 keeps the text's byte order.
    g.Data1 = (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) |
              bytes[3];
    g.Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
    g.Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
    std::memcpy(g.Data4, bytes + 8, 8);
    return g;
}

// ---- BSTR

BSTR SysAllocStringLen(const OLECHAR *text, UINT length)
{
    // [byte length: 4][characters][terminating zero]
    const std::size_t bytes = sizeof(std::uint32_t) + (std::size_t(length) + 1) * sizeof(OLECHAR);
    // Layout: a 4-byte byte count, the characters, then a zero. The caller gets a pointer past the
    // count; e.g. length 3 stores 3 * sizeof(OLECHAR).
    auto *block = static_cast<unsigned char *>(std::malloc(bytes));
    if (!block)
        return nullptr;
    const std::uint32_t byteLength = length * sizeof(OLECHAR);
    std::memcpy(block, &byteLength, sizeof byteLength);
    auto *chars = reinterpret_cast<OLECHAR *>(block + sizeof(std::uint32_t));
    if (text)
        std::memcpy(chars, text, std::size_t(length) * sizeof(OLECHAR));
    else
        std::memset(chars, 0, std::size_t(length) * sizeof(OLECHAR));
    chars[length] = 0;
    return chars;
}

BSTR SysAllocString(const OLECHAR *text)
{
    if (!text)
        return nullptr;
    UINT n = 0;
    while (text[n])
        ++n;
    return SysAllocStringLen(text, n);
}

void SysFreeString(BSTR text)
{
    if (text)
        std::free(reinterpret_cast<unsigned char *>(text) - sizeof(std::uint32_t));
}

UINT SysStringLen(BSTR text)
{
    if (!text)
        return 0;
    std::uint32_t byteLength;
    std::memcpy(&byteLength, reinterpret_cast<unsigned char *>(text) - sizeof(std::uint32_t), sizeof byteLength);
    // Read from the prefix, not by scanning, so embedded zeros count toward the length.
    return byteLength / sizeof(OLECHAR);
}

std::u16string utf16FromUtf8(std::string_view s)
{
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        std::size_t len;
        if (c < 0x80) {
            cp = c;
            len = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            len = 4;
        } else {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        // A sequence cut off by the end of the input gives one U+FFFD and ends the conversion.
        if (i + len > s.size()) {
            out += u'\uFFFD';
            break;
        }
        bool bad = false;
        for (std::size_t k = 1; k < len; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80)
                bad = true;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // A sequence with a bad continuation byte is skipped whole, its length taken from the
        // lead, and replaced by one U+FFFD.
        i += len;
        if (bad || cp > 0x10FFFF) {
            out += u'\uFFFD';
        } else if (cp >= 0x10000) {
            cp -= 0x10000;
            // E.g. U+1F600: 0xF600 splits into a high unit 0xD83D and a low unit 0xDE00.
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string utf8FromUtf16(std::u16string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // A lone surrogate, high or low, is written as U+FFFD, which takes three UTF-8 bytes.
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

BSTR bstrFromUtf8(std::string_view utf8)
{
    const std::u16string w = utf16FromUtf8(utf8);
    return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

std::string utf8FromBstr(const OLECHAR *text)
{
    if (!text)
        return {};
    std::size_t n = 0;
    while (text[n])
        ++n;
    // Scans to the first zero rather than reading a length prefix, so any zero-terminated OLECHAR
    // text works, and text stops at an embedded zero.
    return utf8FromUtf16(std::u16string_view(text, n));
}

// ---- VARIANT

void VariantInit(VARIANT *v)
{
    if (v) {
        std::memset(v, 0, sizeof *v);
        v->vt = VT_EMPTY;
    }
}

HRESULT VariantClear(VARIANT *v)
{
    if (!v)
        return E_INVALIDARG;
    // Only a BSTR is freed and only an interface is released; other types, reference forms
    // included, are just reset.
    switch (v->vt) {
    case VT_BSTR:
        SysFreeString(v->bstrVal);
        break;
    case VT_UNKNOWN:
        if (v->punkVal)
            v->punkVal->Release();
        break;
    case VT_DISPATCH:
        if (v->pdispVal)
            v->pdispVal->Release();
        break;
    default:
        break;
    }
    VariantInit(v);
    return S_OK;
}

bool equalsNoCaseAscii(std::string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only A to Z are folded; a's bytes are widened unsigned, so a byte of 0x80 or more
        // matches only the UTF-16 unit of that value.
        char16_t x = static_cast<unsigned char>(a[i]), y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char16_t>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char16_t>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

HRESULT memberIds(OLECHAR **names, UINT count, DISPID *ids, std::span<const char *const> members)
{
    if (!names || !ids || count == 0)
        return E_POINTER;
    ids[0] = DISPID_UNKNOWN;
    // The id is the 1-based position in members; the loop does not stop at a match, so with
    // duplicates the last one wins. E.g. members {"Open", "Run"} with name "run" give 2.
    for (std::size_t i = 0; names[0] && i < members.size(); ++i)
        if (equalsNoCaseAscii(members[i], names[0]))
            ids[0] = static_cast<DISPID>(i + 1);
    for (UINT i = 1; i < count; ++i)
        ids[i] = DISPID_UNKNOWN; // no named arguments
    // Any extra name fails the call even when the first one matched and got its id.
    return ids[0] == DISPID_UNKNOWN || count > 1 ? DISP_E_UNKNOWNNAME : S_OK;
}

bool argLong(const VARIANT &v, std::int32_t &out)
{
    switch (v.vt) {
    // Accepts 32- and 16-bit integers by value or by reference, the 16-bit ones sign-extended; a
    // null reference or any other type returns false and leaves out unchanged.
    case VT_I4: out = v.lVal; return true;
    case VT_I2: out = v.iVal; return true;
    case VT_I4 | VT_BYREF: if (!v.plVal) return false; out = *v.plVal; return true;
    case VT_I2 | VT_BYREF: if (!v.piVal) return false; out = *v.piVal; return true;
    default: return false;
    }
}

// ---- Servers loaded by class identifier

namespace {

struct LoadedServer {
    void *handle;
    // Both function pointers are looked up once, at load; canUnloadNow may be null.
    PFN_DllGetClassObject getClassObject;
    PFN_DllCanUnloadNow canUnloadNow;
};

std::mutex &serversMutex()
{
    static std::mutex m;
    return m;
}

std::map<std::string, LoadedServer> &servers()
{
    static std::map<std::string, LoadedServer> s;
    return s;
}

} // namespace

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, void *, REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // Only in-process servers are served; any other context is reported as an unregistered class.
    if (!(dwClsContext & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;
    const std::optional<std::string> path = regQueryValue("CLSID\\" + guidToString(rclsid) + "\\InprocServer32");
    if (!path || path->empty())
        return REGDB_E_CLASSNOTREG;
    // Only an absolute path is loaded: a bare or relative name would be searched for
    // along the library path or resolved against the current folder.
    if ((*path)[0] != '/')
        return CO_E_DLLNOTFOUND;

    PFN_DllGetClassObject getClassObject = nullptr;
    {
        std::lock_guard<std::mutex> lock(serversMutex());
        auto it = servers().find(*path);
        if (it == servers().end()) {
            void *handle = ::dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!handle)
                return CO_E_DLLNOTFOUND;
            // DllGetClassObject is required and its absence unloads the library again; without
            // DllCanUnloadNow the library is never freed by CoFreeUnusedLibraries.
            auto get = reinterpret_cast<PFN_DllGetClassObject>(::dlsym(handle, "DllGetClassObject"));
            auto can = reinterpret_cast<PFN_DllCanUnloadNow>(::dlsym(handle, "DllCanUnloadNow"));
            if (!get) {
                ::dlclose(handle);
                return CO_E_ERRORINDLL;
            }
            it = servers().emplace(*path, LoadedServer{handle, get, can}).first;
        }
        getClassObject = it->second.getClassObject;
    }
    // Called after the lock is released, so a server that calls back into this function does not
    // block on the non-recursive mutex.
    return getClassObject(rclsid, riid, ppv);
}

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown *pUnkOuter, DWORD dwClsContext, REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    IClassFactory *factory = nullptr;
    HRESULT h = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory, reinterpret_cast<void **>(&factory));
    if (FAILED(h))
        return h;
    h = factory->CreateInstance(pUnkOuter, riid, ppv);
    // The factory is released whatever CreateInstance returned; on failure *ppv is left as the
    // factory set it.
    factory->Release();
    return h;
}

HRESULT CLSIDFromProgID(const char *progId, CLSID *pclsid)
{
    if (!progId || !pclsid)
        return E_INVALIDARG;
    const std::string_view name(progId);
    // A backslash is refused, so the name cannot reach a key path other than its own CLSID value.
    if (name.empty() || name.find('\\') != std::string_view::npos)
        return CO_E_CLASSSTRING;
    const std::string key = std::string(name) + "\\CLSID";
    const std::optional<std::string> text = regQueryValue(key);
    if (!text)
        return CO_E_CLASSSTRING;
    const std::optional<GUID> g = guidFromString(*text);
    if (!g)
        return CO_E_CLASSSTRING;
    *pclsid = *g;
    return S_OK;
}

void CoFreeUnusedLibraries()
{
    std::lock_guard<std::mutex> lock(serversMutex());
    for (auto it = servers().begin(); it != servers().end();) {
        // Each server whose DllCanUnloadNow returns S_OK is closed and forgotten; the next
        // CoGetClassObject for it loads it again.
        if (it->second.canUnloadNow && it->second.canUnloadNow() == S_OK) {
            ::dlclose(it->second.handle);
            it = servers().erase(it);
        } else {
            ++it;
        }
    }
}

std::size_t loadedServerCount()
{
    std::lock_guard<std::mutex> lock(serversMutex());
    // Read under the lock; the count can change as soon as it returns.
    return servers().size();
}

} // namespace kx::com
