/*
 * Describes the SPLINORALib type library, version 1.2, as one static table of types. It holds an
 * event dispinterface and a coclass naming ISplinoraMath as its default interface and the events
 * as its default source. It also holds the dual ISplinoraMath with its five members, and Point as
 * an alias of a record with two long fields.
 */
#include "curve/splinora_typelib.h"

#include "curve/splinora_ids.h"

namespace splinora {

using namespace kx::com;

// Built on first call as a function-local static, which the language initialises once even when
// first calls run concurrently.
const TypeLibDesc &splinoraTypeLib()
{
    // Major version 1 here is the version EnsureTypeLibRegistered looks for; GetCurveCount and
    // AboutUs hand back their value through a retval parameter, and GetCurve fills the caller's
    // Point array as an out parameter.
    static const TypeLibDesc lib{
        "SPLINORALib",
        LIBID_SPLINORALib,
        1,
        2,
        0x0409,
        "win32",
        0,
        "Splinora 1.2 Type Library",
        {"stdole2.tlb"},
        {
            TypeDesc{TypeKind::Dispinterface, "_ISplinoraMathEvents", "_ISplinoraMath事件接口",
                     DIID__ISplinoraMathEvents, TYPEFLAG_FDISPATCHABLE, "IDispatch", {}, {}, {}},
            TypeDesc{TypeKind::Coclass,
                     "SplinoraMath",
                     "SplinoraMath Class",
                     CLSID_SplinoraMath,
                     TYPEFLAG_FCANCREATE,
                     "",
                     {},
                     {{"ISplinoraMath", IMPLTYPEFLAG_FDEFAULT},
                      {"_ISplinoraMathEvents", IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}},
                     {}},
            TypeDesc{TypeKind::Interface,
                     "ISplinoraMath",
                     "ISplinoraMath 接口",
                     IID_ISplinoraMath,
                     TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE,
                     "IDispatch",
                     {
                         {DISPID_InputCtlPoints, 7, "InputCtlPoints", InvokeKind::Func,
                          {{"nMax", "long", PARAMFLAG_FIN}, {"pPoints", "Point*", PARAMFLAG_FIN}},
                          "方法InputCtlPoints"},
                         {DISPID_Generate, 8, "Generate", InvokeKind::Func, {}, "方法Generate"},
                         {DISPID_GetCurve, 9, "GetCurve", InvokeKind::Func,
                          {{"nMax", "long", PARAMFLAG_FIN}, {"pPoints", "Point*", PARAMFLAG_FOUT}},
                          "方法GetCurve"},
                         {DISPID_GetCurveCount, 10, "GetCurveCount", InvokeKind::Func,
                          {{"nSize", "long*", PARAMFLAG_FOUT | PARAMFLAG_FRETVAL}},
                          "方法GetCurveCount"},
                         {DISPID_AboutUs, 11, "AboutUs", InvokeKind::PropertyGet,
                          {{"pVal", "BSTR*", PARAMFLAG_FOUT | PARAMFLAG_FRETVAL}},
                          "属性 AboutUs"},
                     },
                     {},
                     {}},
            TypeDesc{TypeKind::Alias, "Point", "", IID_NULL, 0, "__Point_0001", {}, {}, {}},
            TypeDesc{TypeKind::Record,
                     "__Point_0001",
                     "",
                     IID_NULL,
                     0,
                     "",
                     {},
                     {},
                     {{"pixX", "long", 0}, {"pixY", "long", 4}},
                     8,
                     4},
        },
    };
    // A reference to the static stays valid for the rest of the program; RegisterServer and
    // UnregisterServer pass it to the type library calls.
    return lib;
}

} // namespace splinora
