/*
 * Writes and removes a type library's registry entries, and checks which versions are registered,
 * each through one RegistryFile transaction; it also finds types in a library description by name
 * or by GUID. Registration and removal use the same test for which types get an Interface key.
 */
#include "platform/com/typelib.h"

#include <cstdio>

namespace kx::com {

// A linear scan; if two types share a name, the first in declaration order wins.
const TypeDesc *TypeLibDesc::findType(std::string_view typeName) const
{
    for (const TypeDesc &t : types)
        if (t.name == typeName)
            return &t;
    return nullptr;
}

// Types without a GUID (IID_NULL) are skipped, so looking up IID_NULL finds nothing instead of the
// first alias or record.
const TypeDesc *TypeLibDesc::findType(const GUID &guid) const
{
    for (const TypeDesc &t : types)
        if (t.guid != IID_NULL && t.guid == guid)
            return &t;
    return nullptr;
}

std::string versionText(const TypeLibDesc &lib)
{
    return std::to_string(lib.majorVersion) + "." + std::to_string(lib.minorVersion);
}

namespace {

// Lower-case hex with no prefix or padding, so 0x409 gives "409".
std::string lcidText(LCID lcid)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x", lcid);
    return buf;
}

// Dispinterfaces always qualify, plain interfaces only when dual or marked for automation;
// coclasses, aliases and records never get an Interface key.
bool isRegisteredInterface(const TypeDesc &t)
{
    return t.kind == TypeKind::Dispinterface ||
           (t.kind == TypeKind::Interface && (t.flags & (TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION)));
}

} // namespace

HRESULT registerTypeLib(const TypeLibDesc &lib, const std::string &path, const std::string &helpDir,
                        const RegistryFile &file)
{
    const std::string libid = guidToString(lib.libid);
    const std::string version = versionText(lib);
    return file.update([&](RegKey &root) {
        // create reuses an existing version key, so the values written here replace older ones
        // while unrelated subkeys stay; for example TypeLib\{LIBID}\1.2\409\win32 holds the path.
        RegKey &v = root.create("TypeLib\\" + libid + "\\" + version);
        v.setValue("", lib.helpString);
        v.create(lcidText(lib.lcid) + "\\" + std::string(lib.sysKind)).setValue("", path);
        v.create("FLAGS").setValue("", std::to_string(lib.flags));
        v.create("HELPDIR").setValue("", helpDir);
        for (const TypeDesc &t : lib.types) {
            if (!isRegisteredInterface(t))
                continue;
            const std::string iid = guidToString(t.guid);
            RegKey *parent = &root.create("Interface");
            // The interface key is cleared first so that subkeys left by an earlier registration
            // of this IID do not survive next to the new ones.
            parent->removeSubkey(iid);
            RegKey &k = parent->create(iid);
            k.setValue("", t.name);
            k.create("ProxyStubClsid").setValue("", guidToString(CLSID_PSOAInterface));
            k.create("ProxyStubClsid32").setValue("", guidToString(CLSID_PSOAInterface));
            RegKey &tl = k.create("TypeLib");
            tl.setValue("", libid);
            tl.setValue("Version", version);
        }
        // Always success, so update writes whenever the tree changed.
        return S_OK;
    });
}

HRESULT unregisterTypeLib(const TypeLibDesc &lib, const RegistryFile &file)
{
    const std::string libid = guidToString(lib.libid);
    const std::string version = versionText(lib);
    return file.update([&](RegKey &root) {
        // Only the libid is compared, not the version, so an interface entry goes whichever
        // version of this library wrote it; entries now pointing to another library stay.
        if (RegKey *interfaces = root.find("Interface")) {
            for (const TypeDesc &t : lib.types) {
                if (!isRegisteredInterface(t))
                    continue;
                const std::string iid = guidToString(t.guid);
                const RegKey *tl = interfaces->find(iid + "\\TypeLib");
                const std::optional<std::string> owner = tl ? tl->value("") : std::nullopt;
                // A missing TypeLib link, a missing default value or a string that does not parse
                // as a GUID leaves the entry alone.
                const std::optional<GUID> ownerId = owner ? guidFromString(*owner) : std::nullopt;
                if (ownerId && *ownerId == lib.libid)
                    interfaces->removeSubkey(iid);
            }
        }
        if (RegKey *l = root.find("TypeLib\\" + libid)) {
            l->removeSubkey(version);
            // root.find cannot be null here because l was found below it; the library key goes
            // once its last version is gone.
            if (!l->hasSubkeys())
                root.find("TypeLib")->removeSubkey(libid);
        }
        return S_OK;
    });
}

HRESULT findRegisteredTypeLib(const GUID &libid, WORD majorVersion, const RegistryFile &file)
{
    bool found = false;
    const HRESULT h = file.read([&](const RegKey &root) {
        const RegKey *l = root.find("TypeLib\\" + guidToString(libid));
        if (!l)
            return S_OK;
        // Matching on "<major>." keeps 1 from matching 10: with majorVersion 1, "1.0" and "1.12"
        // match but "10.0" does not.
        const std::string prefix = std::to_string(majorVersion) + ".";
        for (const auto &[name, sub] : l->subkeys())
            if (name.compare(0, prefix.size(), prefix) == 0)
                found = true;
        return S_OK;
    });
    // A failed read, such as one with no registry path, is passed on rather than reported as not
    // registered.
    if (FAILED(h))
        return h;
    return found ? S_OK : TYPE_E_LIBNOTREGISTERED;
}

} // namespace kx::com
