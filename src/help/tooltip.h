#pragma once
// `cToolTip`: attaches one plain or balloon tooltip to one control: a text of
// several lines ("|" breaks a line), an optional title with a standard icon,
// its own colours, delays and font ("Tahoma" 9 points unless replaced). A
// second Create replaces the first tooltip. The class is an automation object:
// IUnknown, IDispatch, then its operations in the slot order below; every
// property reads only. It draws through our tooltip control (platform/tooltip_window.h).
#include "platform/com/com.h"

#include <cstdint>

namespace kx {

// {6A3C1E52-94D7-4B8E-A1F0-3C5D7E9B2A41}
inline constexpr com::IID IID_ICToolTip = {
    0x6A3C1E52, 0x94D7, 0x4B8E, {0xA1, 0xF0, 0x3C, 0x5D, 0x7E, 0x9B, 0x2A, 0x41}};

struct ICToolTip : com::IDispatch {
    virtual com::HRESULT get_BackCol(std::int32_t *colour) = 0;                       // 7
    virtual com::HRESULT get_Centered(std::int16_t *centred) = 0;                     // 8
    // The control is asked for its hWnd, else for its Parent's. *result is the
    // tooltip window's handle, or 0 when nothing was made.
    virtual com::HRESULT Create(com::IDispatch **control, com::BSTR *text, std::int32_t style,
                                std::int16_t centred, std::int32_t icon, com::BSTR *title, std::int32_t foreCol,
                                std::int32_t backCol, std::int32_t hoverTime, std::int32_t popupTime,
                                std::int32_t *result) = 0;                              // 9
    virtual com::HRESULT get_FontBold(std::int16_t *bold) = 0;                        // 10
    virtual com::HRESULT get_FontItalic(std::int16_t *italic) = 0;                    // 11
    virtual com::HRESULT get_FontName(com::BSTR *face) = 0;                           // 12
    virtual com::HRESULT get_FontSize(std::int32_t *points) = 0;                      // 13
    virtual com::HRESULT get_ForeCol(std::int32_t *colour) = 0;                       // 14
    virtual com::HRESULT get_HoverTime(std::int32_t *ms) = 0;                         // 15
    virtual com::HRESULT get_Icon(std::int32_t *icon) = 0;                            // 16
    virtual com::HRESULT get_InitialText(com::BSTR *text) = 0;                        // 17
    virtual com::HRESULT get_InitialTitle(com::BSTR *title) = 0;                      // 18
    virtual com::HRESULT get_PopupTime(std::int32_t *ms) = 0;                         // 19
    virtual com::HRESULT get_Style(std::int32_t *style) = 0;                          // 20
    // *result is the new font's number, or 0.
    virtual com::HRESULT SubstituteFont(com::BSTR *face, std::int32_t size, std::int16_t bold,
                                        std::int16_t italic, std::int32_t *result) = 0; // 21
    virtual com::HRESULT get_Text(com::BSTR *text) = 0;                               // 22
    virtual com::HRESULT get_Title(com::BSTR *title) = 0;                             // 23
};

// Makes a new object (without a tooltip yet) and asks it for `riid`.
com::HRESULT createCToolTip(com::REFIID riid, void **ppv);

} // namespace kx
