/*
 * Provides a late-bound automation object that puts a tooltip on another automation control.
 * Create finds the control's window through its hWnd property, or its Parent's, and checks the
 * style and icon. It then stores the settings, builds a tip window over the whole client area and
 * applies the default font through substituteFont. The getters only report what Create and
 * substituteFont stored. Invoke maps each DISPID, a name's place in kNames, to those slots and
 * converts the VARIANT arguments, and createCToolTip hands out new instances.
 */
#include "help/tooltip.h"

#include "platform/com/unknown.h"
#include "platform/tooltip_window.h"

#include <QString>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>

namespace kx {

using namespace com;

namespace {

// This style bit is split off in Create and kept apart, and get_Style puts it back.
constexpr std::int32_t kCloseFlag = 128;
constexpr std::uint32_t TTF_CENTERTIP = 2;
constexpr std::uint32_t TTF_SUBCLASS = 16;
constexpr int kDefaultFontSize = 9;
const char *const kDefaultFace = "Tahoma";

// The names in slot order; a name's DISPID is its place here, from 1.
constexpr std::array<const char *, 17> kNames = {
    "BackCol", "Centered", "Create",       "FontBold",  "FontItalic", "FontName",       "FontSize", "ForeCol", "HoverTime",
    "Icon",    "InitialText", "InitialTitle", "PopupTime", "Style",      "SubstituteFont", "Text",     "Title",
};
// These values must follow kNames entry for entry, since GetIDsOfNames answers with a name's place
// there and Invoke switches on these values.
enum Dispid : DISPID {
    ID_BackCol = 1, ID_Centered, ID_Create, ID_FontBold, ID_FontItalic, ID_FontName, ID_FontSize, ID_ForeCol,
    ID_HoverTime, ID_Icon, ID_InitialText, ID_InitialTitle, ID_PopupTime, ID_Style, ID_SubstituteFont, ID_Text,
    ID_Title,
};

// A negative value names a system colour by its low 31 bits, and any other value is the colour
// itself: -2147483643, that is 0x80000005, gives sysColor(5).
std::uint32_t colourOf(std::int32_t value)
{
    if (value < 0)
        return sysColor(static_cast<int>(static_cast<std::uint32_t>(value) & 0x7FFFFFFF));
    return static_cast<std::uint32_t>(value);
}

// The text of a BSTR passed by reference; none reads as the empty text.
std::string utf8(const BSTR *text) { return text ? utf8FromBstr(*text) : std::string(); }

// The new string belongs to the caller, who frees it.
HRESULT putString(BSTR *out, const std::string &text)
{
    if (!out)
        return E_POINTER;
    *out = bstrFromUtf8(text);
    return S_OK;
}

template <class T> HRESULT put(T *out, T value)
{
    if (!out)
        return E_POINTER;
    *out = value;
    return S_OK;
}

// Reads a property of an automation object; nullopt when it cannot be read.
std::optional<VARIANT> property(IDispatch *object, const char16_t *name)
{
    // Resolves the name to its DISPID first, then calls it as a property get with no arguments;
    // the caller owns the returned VARIANT and must clear it.
    if (!object)
        return std::nullopt;
    DISPID id = DISPID_UNKNOWN;
    OLECHAR *names[] = {const_cast<OLECHAR *>(name)};
    if (FAILED(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id)))
        return std::nullopt;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT v;
    VariantInit(&v);
    // A failed call may still have written into v, so it is cleared before giving up.
    if (FAILED(object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr))) {
        VariantClear(&v);
        return std::nullopt;
    }
    return v;
}

std::optional<WindowHandle> hWndOf(IDispatch *object)
{
    auto v = property(object, u"hWnd");
    if (!v)
        return std::nullopt;
    std::optional<WindowHandle> h;
    // Only 32-bit and 16-bit integer handles are accepted; any other type gives nullopt, and the
    // variant is cleared either way.
    if (v->vt == VT_I4)
        h = v->lVal;
    else if (v->vt == VT_I2)
        h = v->iVal;
    VariantClear(&*v);
    return h;
}

class CToolTip final : public Unknown<CToolTip, ICToolTip, IID_IDispatch, IID_ICToolTip> {
public:
    CToolTip() : Unknown(1) {}

    // ---- IDispatch
    HRESULT GetTypeInfoCount(UINT *n) override { return put<UINT>(n, 0); }
    // No type information is offered, so clients reach the members only through GetIDsOfNames and
    // Invoke.
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, OLECHAR **names, UINT count, LCID, DISPID *ids) override
    {
        return memberIds(names, count, ids, kNames);
    }
    HRESULT Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS *params, VARIANT *result, EXCEPINFO *,
                   UINT *argErr) override;

    // ---- the class's own slots
    HRESULT get_BackCol(std::int32_t *v) override { return put(v, static_cast<std::int32_t>(backCol_)); }
    HRESULT get_Centered(std::int16_t *v) override
    {
        // Reported as an automation Boolean: -1 for true, 0 for false.
        return put<std::int16_t>(v, (toolFlags_ & TTF_CENTERTIP) ? -1 : 0);
    }
    HRESULT Create(IDispatch **control, BSTR *text, std::int32_t style, std::int16_t centred, std::int32_t icon,
                   BSTR *title, std::int32_t foreCol, std::int32_t backCol, std::int32_t hoverTime,
                   std::int32_t popupTime, std::int32_t *result) override;
    HRESULT get_FontBold(std::int16_t *v) override { return put(v, fontBold_); }
    HRESULT get_FontItalic(std::int16_t *v) override { return put(v, fontItalic_); }
    HRESULT get_FontName(BSTR *v) override { return putString(v, fontName_); }
    HRESULT get_FontSize(std::int32_t *v) override { return put(v, fontSize_); }
    HRESULT get_ForeCol(std::int32_t *v) override { return put(v, static_cast<std::int32_t>(foreCol_)); }
    HRESULT get_HoverTime(std::int32_t *v) override { return put(v, hoverTime_); }
    HRESULT get_Icon(std::int32_t *v) override { return put(v, icon_); }
    HRESULT get_InitialText(BSTR *v) override { return putString(v, initialText_.value_or(std::string())); }
    HRESULT get_InitialTitle(BSTR *v) override { return putString(v, initialTitle_.value_or(std::string())); }
    HRESULT get_PopupTime(std::int32_t *v) override { return put(v, popupTime_); }
    // style_ is -1 until a Create succeeds and after terminate, so the result is then -1 whatever
    // the close flag.
    HRESULT get_Style(std::int32_t *v) override { return put(v, closeFlag_ | style_); }
    HRESULT SubstituteFont(BSTR *face, std::int32_t size, std::int16_t bold, std::int16_t italic,
                           std::int32_t *result) override
    {
        return put(result, substituteFont(utf8(face), size, bold, italic));
    }
    HRESULT get_Text(BSTR *v) override { return putString(v, text_); }
    HRESULT get_Title(BSTR *v) override { return putString(v, title_); }

private:
    friend Unknown;
    // The destructor is private and Unknown is a friend, so the object is destroyed only through
    // its reference counting.
    ~CToolTip() { terminate(); }

    void releaseFont() { font_ = 0; } // the tip window's font goes with the next one or with the window
    void terminate()
    {
        releaseFont();
        tip_.reset();
        style_ = -1;
    }
    std::int32_t substituteFont(const std::string &face, std::int32_t size, std::int16_t bold,
                                std::int16_t italic);

    std::unique_ptr<TipWindow> tip_;
    std::int32_t font_ = 0;
    std::int32_t style_ = -1;
    std::int32_t closeFlag_ = 0;
    std::int32_t icon_ = 0;
    std::uint32_t foreCol_ = 0, backCol_ = 0;
    std::string title_, text_;
    std::int32_t hoverTime_ = 0, popupTime_ = 0;
    std::optional<std::string> initialText_, initialTitle_;
    std::string fontName_;
    std::int32_t fontSize_ = 0;
    std::int16_t fontBold_ = 0, fontItalic_ = 0;
    // The tool record: flags, the tool's window and its client rectangle.
    std::uint32_t toolFlags_ = 0;
    WindowHandle toolWindow_ = 0;
    TipRect toolRect_{0, 0, 0, 0};
};

HRESULT CToolTip::Create(IDispatch **control, BSTR *text, std::int32_t style, std::int16_t centred,
                         std::int32_t icon, BSTR *title, std::int32_t foreCol, std::int32_t backCol,
                         std::int32_t hoverTime, std::int32_t popupTime, std::int32_t *result)
{
    // Every later early exit leaves *result at 0 and still returns S_OK, so a caller tells success
    // by a non-zero window handle.
    if (!result)
        return E_POINTER;
    *result = 0;
    terminate(); // any earlier tooltip of this object goes first

    closeFlag_ = style & kCloseFlag;
    style &= ~kCloseFlag;

    // The control's own window, else the window of the control it lies on.
    IDispatch *object = control ? *control : nullptr;
    std::optional<WindowHandle> tool = hWndOf(object);
    // With no control, or one without an hWnd property, the control's Parent is asked instead;
    // without any tool window Create stops below.
    if (!tool) {
        if (auto parent = property(object, u"Parent")) {
            if (parent->vt == VT_DISPATCH)
                tool = hWndOf(parent->pdispVal);
            VariantClear(&*parent);
        }
    }
    // Only no style, always-tip, balloon, or balloon with always-tip is accepted, judged after the
    // close flag has been removed.
    const bool styleKnown = style == 0 || style == TTS_ALWAYSTIP || style == TTS_BALLOON ||
                            style == (TTS_BALLOON | TTS_ALWAYSTIP);
    if (!tool || !styleKnown || icon < TTI_NONE || icon > TTI_ERROR)
        return S_OK;

    toolFlags_ = TTF_SUBCLASS | (centred ? TTF_CENTERTIP : 0);
    toolWindow_ = *tool;
    toolRect_ = {0, 0, 0, 0};
    clientRect(toolWindow_, toolRect_);

    title_ = utf8(title);
    // The initial title is the first non-empty title given and is kept across later Creates; the
    // same holds for the initial text.
    if (!initialTitle_ || initialTitle_->empty())
        initialTitle_ = title_;
    // A bar marks a line break: "A|B" becomes "A\r\nB".
    text_ = QString::fromStdString(utf8(text)).replace(QLatin1Char('|'), QStringLiteral("\r\n")).toStdString();
    if (!initialText_ || initialText_->empty())
        initialText_ = text_;

    foreCol_ = colourOf(foreCol);
    backCol_ = colourOf(backCol);
    // Equal colours would hide the text, so both fall back to the system's button-text and
    // info-background colours.
    if (foreCol_ == backCol_) {
        foreCol_ = sysColor(COLOR_BTNTEXT);
        backCol_ = sysColor(COLOR_INFOBK);
    }
    style_ = style;
    icon_ = icon;
    // Hover times from 0 to 49 become 50, and negative values pass unchanged: 20 gives 50, and -1
    // stays -1.
    hoverTime_ = hoverTime >= 0 && hoverTime < 50 ? 50 : hoverTime;
    popupTime_ = popupTime;

    // TTS_NOPREFIX is added only for the window; style_ keeps the style without it, as get_Style
    // reports.
    tip_ = TipWindow::create(toolWindow_, style_ | TTS_NOPREFIX);
    if (!tip_)
        return S_OK;
    // The tip wraps at a third of the screen width.
    tip_->setMaxTipWidth(screenWidthPixels() / 3);
    tip_->addTool(toolWindow_, toolRect_, toolFlags_ & TTF_CENTERTIP, text_);
    tip_->setTitle(icon_, title_);
    tip_->setColours(foreCol_, backCol_);
    tip_->setDelays(hoverTime_, popupTime_);
    // Each Create ends with the default 9-point Tahoma font, replacing any font set earlier.
    substituteFont(kDefaultFace, kDefaultFontSize, 0, 0);
    *result = tip_->handle();
    return S_OK;
}

std::int32_t CToolTip::substituteFont(const std::string &face, std::int32_t size, std::int16_t bold,
                                      std::int16_t italic)
{
    // Without a tip window nothing is stored and 0 is returned.
    if (!tip_)
        return 0;
    // Sizes outside 8 to 36 points are clamped, so 40 becomes 36.
    size = std::clamp(size, 8, 36);
    fontName_ = QString::fromStdString(face).trimmed().toStdString();
    fontSize_ = size;
    fontBold_ = bold;
    fontItalic_ = italic;
    releaseFont();
    // Points to pixels, rounded half up (the size and the resolution are positive).
    const std::int32_t height = (fontSize_ * logPixelsY() + 36) / 72;
    // The height computed above turns 11 points at 96 pixels per inch into (1056 + 36) / 72 = 15
    // pixels.
    font_ = tip_->setFont(fontName_, height, bold != 0, italic != 0);
    return font_;
}

// Arguments of a dispatch call, by value or by reference. A number argument
// also takes a Boolean, which is 16 bits wide like VT_I2.
bool argNumber(const VARIANT &v, std::int32_t &out)
{
    // A Boolean, by value or by reference, is reread as VT_I2 with the by-reference bit kept, so
    // true arrives as -1.
    if ((v.vt & ~VT_BYREF) != VT_BOOL)
        return argLong(v, out);
    VARIANT asShort = v;
    asShort.vt = static_cast<VARTYPE>((v.vt & VT_BYREF) | VT_I2);
    return argLong(asShort, out);
}
bool argShort(const VARIANT &v, std::int16_t &out)
{
    std::int32_t wide = 0;
    // Values outside the 16-bit range, such as 40000, count as a type mismatch rather than being
    // truncated.
    if (!argNumber(v, wide) || wide < -32768 || wide > 32767)
        return false;
    out = static_cast<std::int16_t>(wide);
    return true;
}
bool argString(VARIANT &v, BSTR *&out)
{
    // By value, the pointer refers into the VARIANT itself, and by reference the stored pointer
    // must be non-null; any other type, VT_EMPTY included, is refused.
    if (v.vt == VT_BSTR) {
        out = &v.bstrVal;
        return true;
    }
    if (v.vt == (VT_BSTR | VT_BYREF) && v.byref) {
        out = static_cast<BSTR *>(v.byref);
        return true;
    }
    return false;
}
bool argObject(VARIANT &v, IDispatch **&out)
{
    if (v.vt == VT_DISPATCH) {
        out = &v.pdispVal;
        return true;
    }
    if (v.vt == (VT_DISPATCH | VT_BYREF) && v.byref) {
        out = static_cast<IDispatch **>(v.byref);
        return true;
    }
    return false;
}

HRESULT CToolTip::Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS *params, VARIANT *result,
                         EXCEPINFO *, UINT *argErr)
{
    if (riid != IID_NULL)
        return DISP_E_UNKNOWNINTERFACE;
    if (!params)
        return E_POINTER;
    if (id < ID_BackCol || id > ID_Title)
        return DISP_E_MEMBERNOTFOUND;
    // Create and SubstituteFont must be called as methods and every other member as a property
    // get; there is no property put.
    const bool method = id == ID_Create || id == ID_SubstituteFont;
    if (!(flags & (method ? DISPATCH_METHOD : DISPATCH_PROPERTYGET)))
        return DISP_E_MEMBERNOTFOUND;
    if (params->cNamedArgs != 0)
        return DISP_E_NONAMEDARGS;
    // Create takes 10 arguments, SubstituteFont 4 and the properties none.
    const UINT expected = id == ID_Create ? 10 : id == ID_SubstituteFont ? 4 : 0;
    if (params->cArgs != expected)
        return DISP_E_BADPARAMCOUNT;
    if (expected > 0 && !params->rgvarg)
        return E_POINTER;
    if (result)
        VariantInit(result);
    // Arguments arrive last first: argument k of n is rgvarg[n - 1 - k].
    VARIANT *args = params->rgvarg;
    // With Create's 10 arguments, arg(0), the control, is rgvarg[9].
    const auto arg = [&](UINT k) -> VARIANT & { return args[expected - 1 - k]; };
    const auto mismatch = [&](UINT k) {
        // argErr receives the rgvarg index of the bad argument, not its position in the call.
        if (argErr)
            *argErr = expected - 1 - k;
        return DISP_E_TYPEMISMATCH;
    };
    const auto setLong = [&](std::int32_t v) {
        if (result) {
            result->vt = VT_I4;
            result->lVal = v;
        }
    };
    const auto setBool = [&](std::int16_t v) {
        if (result) {
            result->vt = VT_BOOL;
            result->iVal = v;
        }
    };
    // Without a result VARIANT the getter's string has no owner, so it is freed here.
    const auto setText = [&](BSTR b) {
        if (result) {
            result->vt = VT_BSTR;
            result->bstrVal = b;
        } else {
            SysFreeString(b);
        }
    };

    std::int32_t l = 0;
    std::int16_t s = 0;
    BSTR b = nullptr;
    switch (id) {
    case ID_Create: {
        IDispatch **control = nullptr;
        BSTR *text = nullptr, *title = nullptr;
        std::int32_t style = 0, icon = 0, fore = 0, back = 0, hover = 0, popup = 0;
        std::int16_t centred = 0;
        if (!argObject(arg(0), control)) return mismatch(0);
        if (!argString(arg(1), text)) return mismatch(1);
        if (!argNumber(arg(2), style)) return mismatch(2);
        if (!argShort(arg(3), centred)) return mismatch(3);
        if (!argNumber(arg(4), icon)) return mismatch(4);
        if (!argString(arg(5), title)) return mismatch(5);
        if (!argNumber(arg(6), fore)) return mismatch(6);
        if (!argNumber(arg(7), back)) return mismatch(7);
        if (!argNumber(arg(8), hover)) return mismatch(8);
        if (!argNumber(arg(9), popup)) return mismatch(9);
        // Create's handle is copied into the result even when it is 0.
        const HRESULT h = Create(control, text, style, centred, icon, title, fore, back, hover, popup, &l);
        setLong(l);
        return h;
    }
    case ID_SubstituteFont: {
        BSTR *face = nullptr;
        std::int32_t size = 0;
        std::int16_t bold = 0, italic = 0;
        if (!argString(arg(0), face)) return mismatch(0);
        if (!argNumber(arg(1), size)) return mismatch(1);
        if (!argShort(arg(2), bold)) return mismatch(2);
        if (!argShort(arg(3), italic)) return mismatch(3);
        const HRESULT h = SubstituteFont(face, size, bold, italic, &l);
        setLong(l);
        return h;
    }
    // The getters fail only on a null pointer, which l, s and b never are, so S_OK is returned
    // directly.
    case ID_BackCol: get_BackCol(&l); setLong(l); return S_OK;
    case ID_Centered: get_Centered(&s); setBool(s); return S_OK;
    case ID_FontBold: get_FontBold(&s); setBool(s); return S_OK;
    case ID_FontItalic: get_FontItalic(&s); setBool(s); return S_OK;
    case ID_FontName: get_FontName(&b); setText(b); return S_OK;
    case ID_FontSize: get_FontSize(&l); setLong(l); return S_OK;
    case ID_ForeCol: get_ForeCol(&l); setLong(l); return S_OK;
    case ID_HoverTime: get_HoverTime(&l); setLong(l); return S_OK;
    case ID_Icon: get_Icon(&l); setLong(l); return S_OK;
    case ID_InitialText: get_InitialText(&b); setText(b); return S_OK;
    case ID_InitialTitle: get_InitialTitle(&b); setText(b); return S_OK;
    case ID_PopupTime: get_PopupTime(&l); setLong(l); return S_OK;
    case ID_Style: get_Style(&l); setLong(l); return S_OK;
    case ID_Text: get_Text(&b); setText(b); return S_OK;
    case ID_Title: get_Title(&b); setText(b); return S_OK;
    default: return DISP_E_MEMBERNOTFOUND;
    }
}

} // namespace

HRESULT createCToolTip(REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // Release balances the reference the object is created with, so the object lives on only
    // through the reference QueryInterface returned, if any.
    auto *object = new CToolTip;
    const HRESULT h = object->QueryInterface(riid, ppv);
    object->Release();
    return h;
}

} // namespace kx
