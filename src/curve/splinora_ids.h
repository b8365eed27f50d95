#pragma once
// The curve component's identity and interface, shared by the component and
// by every client. The identifiers are fixed: clients create the object and
// call it through them, and the registry entries carry them.
#include "platform/com/com.h"

#include <cstdint>

namespace splinora {

using kx::com::BSTR;
using kx::com::HRESULT;

inline constexpr kx::com::CLSID CLSID_SplinoraMath = {
    0x6E9BBB2D, 0x0D09, 0x46B3, {0x99, 0x38, 0x02, 0x0A, 0x3B, 0xA5, 0x19, 0xD5}};
inline constexpr kx::com::IID IID_ISplinoraMath = {
    0x01F3893A, 0xA956, 0x4476, {0x98, 0x79, 0xC4, 0xAC, 0x52, 0x97, 0xEB, 0x58}};
inline constexpr kx::com::IID DIID__ISplinoraMathEvents = {
    0x276A3B3E, 0xD60D, 0x4AA8, {0xB2, 0x8E, 0x8A, 0xBE, 0x67, 0x6B, 0x9B, 0x07}};
inline constexpr kx::com::GUID LIBID_SPLINORALib = {
    0xC94B2B11, 0x00E5, 0x41E3, {0x8A, 0xB9, 0x6E, 0xE3, 0xED, 0x21, 0x5C, 0x0F}};

inline constexpr const char *kProgId = "Splinora.SplinoraMath.1";
inline constexpr const char *kVersionIndependentProgId = "Splinora.SplinoraMath";
// File name of the server in the program folder.
inline constexpr const char *kServerFileName = "Splinora.so";

// A pixel position: the element of every point array that crosses the interface.
struct Point {
    std::int32_t pixX;
    std::int32_t pixY;
};
static_assert(sizeof(Point) == 8 && alignof(Point) == 4);

// Dual interface: the seven IDispatch slots, then the five methods in slots 7..11.
struct ISplinoraMath : kx::com::IDispatch {
    virtual HRESULT InputCtlPoints(std::int32_t nMax, Point *pPoints) = 0; // DISPID 1
    virtual HRESULT Generate() = 0;                                      // DISPID 2
    virtual HRESULT GetCurve(std::int32_t nMax, Point *pPoints) = 0;      // DISPID 3
    virtual HRESULT GetCurveCount(std::int32_t *nSize) = 0;               // DISPID 4
    virtual HRESULT get_AboutUs(BSTR *pVal) = 0;                          // DISPID 5, read-only property
};

enum : std::int32_t {
    DISPID_InputCtlPoints = 1,
    DISPID_Generate = 2,
    DISPID_GetCurve = 3,
    DISPID_GetCurveCount = 4,
    DISPID_AboutUs = 5,
};

} // namespace splinora
