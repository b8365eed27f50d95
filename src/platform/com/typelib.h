#pragma once
// A type library as a static description compiled into its server, and its
// registration under HKEY_CLASSES_ROOT\TypeLib and \Interface in the layout
// the platform uses. The dispatch code of a server reads names, DISPIDs and
// parameter lists from this description instead of a compiled library file.
#include "platform/com/registry.h"

#include <string>
#include <string_view>
#include <vector>

namespace kx::com {

enum class TypeKind { Dispinterface, Coclass, Interface, Alias, Record };

enum ParamFlag : unsigned { PARAMFLAG_FIN = 0x1, PARAMFLAG_FOUT = 0x2, PARAMFLAG_FRETVAL = 0x8 };
enum class InvokeKind { Func = 1, PropertyGet = 2 };
enum TypeFlag : unsigned {
    TYPEFLAG_FCANCREATE = 0x2,
    TYPEFLAG_FHIDDEN = 0x10,
    TYPEFLAG_FDUAL = 0x40,
    TYPEFLAG_FNONEXTENSIBLE = 0x80,
    TYPEFLAG_FOLEAUTOMATION = 0x100,
    TYPEFLAG_FDISPATCHABLE = 0x1000,
};
enum ImplFlag : unsigned { IMPLTYPEFLAG_FDEFAULT = 0x1, IMPLTYPEFLAG_FSOURCE = 0x2 };

struct ParamDesc {
    std::string_view name;
    std::string_view type; // as written in the interface definition, e.g. "long", "Point*", "BSTR*"
    unsigned flags;
};

struct FuncDesc {
    std::int32_t dispid;
    int vtableSlot;
    std::string_view name;
    InvokeKind kind;
    std::vector<ParamDesc> params;
    std::string_view helpString;
};

struct ImplDesc {
    std::string_view typeName;
    unsigned flags;
};

struct FieldDesc {
    std::string_view name;
    std::string_view type;
    unsigned offset;
};

struct TypeDesc {
    TypeKind kind;
    std::string_view name;
    std::string_view helpString;
    GUID guid;                    // IID_NULL for alias and record
    unsigned flags;
    std::string_view base;        // base interface, or the aliased type
    std::vector<FuncDesc> funcs;
    std::vector<ImplDesc> impls;  // a coclass's interfaces
    std::vector<FieldDesc> fields; // a record's fields
    unsigned size = 0;
    unsigned alignment = 0;
};

struct TypeLibDesc {
    std::string_view name;
    GUID libid;
    WORD majorVersion;
    WORD minorVersion;
    LCID lcid;
    std::string_view sysKind; // registry name of the system kind, e.g. "win32"
    unsigned flags;
    std::string_view helpString;
    std::vector<std::string_view> imports;
    std::vector<TypeDesc> types;

    const TypeDesc *findType(std::string_view typeName) const;
    const TypeDesc *findType(const GUID &guid) const;
};

// "1.2"
std::string versionText(const TypeLibDesc &lib);

// TypeLib\{LIBID}\<version> with the help string, <lcid>\<syskind> = path, FLAGS and
// HELPDIR; Interface\{IID} for every interface and dispinterface with its proxy-stub
// class and its TypeLib link.
HRESULT registerTypeLib(const TypeLibDesc &lib, const std::string &path, const std::string &helpDir,
                        const RegistryFile &file = RegistryFile());
// Removes that version and the interface entries that point to this library; the
// library's key goes when no other version is left. Nothing registered is no error.
HRESULT unregisterTypeLib(const TypeLibDesc &lib, const RegistryFile &file = RegistryFile());
// Whether some version with this major number is registered (S_OK) or not
// (TYPE_E_LIBNOTREGISTERED).
HRESULT findRegisteredTypeLib(const GUID &libid, WORD majorVersion, const RegistryFile &file = RegistryFile());

} // namespace kx::com
