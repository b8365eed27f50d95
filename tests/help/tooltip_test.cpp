// The balloon tooltip class driven through its dispatch interface, on real widgets.
#include "platform/control_object.h"
#include "platform/tooltip_window.h"
#include "help/tooltip.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kx;
using namespace kx::com;

namespace {

// One dispatch call by name; arguments first to last. The result is cleared by the caller.
struct Caller {
    // Borrowed pointer; the fixture owns the tooltip object and releases it.
    IDispatch *object;

    // Resolves the name to a DISPID and invokes it. IDispatch takes arguments last to first in
    // rgvarg, so args is reversed: Create's control, given first, ends at the highest index. No
    // named arguments are passed. The argument VARIANTs are not cleared here, so by-reference
    // storage stays with the caller.
    HRESULT call(const char16_t *name, WORD flags, std::vector<VARIANT> args, VARIANT *result) const
    {
        DISPID id = DISPID_UNKNOWN;
        OLECHAR *names[] = {const_cast<OLECHAR *>(name)};
        // A name the object does not know returns the lookup's failure without any invoke.
        if (const HRESULT h = object->GetIDsOfNames(IID_NULL, names, 1, 0, &id); FAILED(h))
            return h;
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
        // Initialised before Invoke, so a failing call leaves an empty VARIANT rather than stack
        // garbage.
        VariantInit(result);
        return object->Invoke(id, IID_NULL, 0, flags, &params, result, nullptr, nullptr);
    }
    std::int32_t number(const char16_t *name) const
    {
        VARIANT v;
        EXPECT_EQ(call(name, DISPATCH_PROPERTYGET, {}, &v), S_OK);
        // A VT_I4 result is read whole, and anything else is read through iVal. This keeps 2-byte
        // values such as -1 sign-extended.
        const std::int32_t n = v.vt == VT_I4 ? v.lVal : v.iVal;
        VariantClear(&v);
        return n;
    }
    std::string text(const char16_t *name) const
    {
        VARIANT v;
        EXPECT_EQ(call(name, DISPATCH_PROPERTYGET, {}, &v), S_OK);
        EXPECT_EQ(v.vt, VT_BSTR);
        // The text is converted before VariantClear frees the BSTR.
        std::string s = utf8FromBstr(v.bstrVal);
        VariantClear(&v);
        return s;
    }
};

// Value helpers; i4 and i2 give the 4-byte and 2-byte integer widths that Create and
// SubstituteFont receive.
VARIANT i4(std::int32_t v)
{
    VARIANT r;
    VariantInit(&r);
    r.vt = VT_I4;
    r.lVal = v;
    return r;
}
VARIANT i2(std::int16_t v)
{
    VARIANT r;
    VariantInit(&r);
    r.vt = VT_I2;
    r.iVal = v;
    return r;
}
// By-reference VARIANTs point at caller storage, so the BSTR or pointer must outlive the call.
VARIANT byRef(BSTR *b)
{
    VARIANT r;
    VariantInit(&r);
    r.vt = VT_BSTR | VT_BYREF;
    r.byref = b;
    return r;
}
VARIANT byRef(IDispatch **d)
{
    VARIANT r;
    VariantInit(&r);
    r.vt = VT_DISPATCH | VT_BYREF;
    r.byref = d;
    return r;
}

// Default Create arguments, in call order. Colours are 0x00BBGGRR values.
struct CreateArgs {
    std::string text = "tip";
    std::int32_t style = 0;
    std::int16_t centred = 0;
    std::int32_t icon = 0;
    std::string title;
    std::int32_t fore = 0x000000, back = 0xE1FFFF;
    std::int32_t hover = 300, popup = 4000;
};

// Each test gets a fresh 400x300 form holding a line edit and a label, and one tooltip object
// reached only through IDispatch.
struct ToolTipFixture : ::testing::Test {
    QWidget form;
    QLineEdit *box = new QLineEdit(&form);
    QLabel *label = new QLabel(QStringLiteral("筛孔"), &form);
    IDispatch *tip = nullptr;
    Caller c{nullptr};

    ToolTipFixture()
    {
        form.resize(400, 300);
        box->setGeometry(10, 10, 120, 24);
        label->setGeometry(10, 50, 60, 20);
        // The Caller is bound to the object only after createCToolTip has filled tip.
        EXPECT_EQ(createCToolTip(IID_IDispatch, reinterpret_cast<void **>(&tip)), S_OK);
        c.object = tip;
    }
    ~ToolTipFixture() override { safeRelease(tip); }

    // Passes the control as its dispatch object and both strings by reference, then frees the
    // strings. The I4 result is the tooltip window handle, or 0 when Create refuses.
    std::int32_t create(QWidget *control, const CreateArgs &a = {})
    {
        IDispatch *object = controlObject(control);
        BSTR text = bstrFromUtf8(a.text);
        BSTR title = bstrFromUtf8(a.title);
        VARIANT result;
        const HRESULT h = c.call(u"Create", DISPATCH_METHOD,
                                 {byRef(&object), byRef(&text), i4(a.style), i2(a.centred), i4(a.icon),
                                  byRef(&title), i4(a.fore), i4(a.back), i4(a.hover), i4(a.popup)},
                                 &result);
        EXPECT_EQ(h, S_OK);
        EXPECT_EQ(result.vt, VT_I4);
        SysFreeString(text);
        SysFreeString(title);
        safeRelease(object);
        return result.lVal;
    }
    // The fourth argument is a 2-byte flag, always 0 here. The result is nonzero only once a
    // tooltip window exists, as the tests show.
    std::int32_t substituteFont(const std::string &face, std::int32_t size, std::int16_t bold = 0)
    {
        BSTR b = bstrFromUtf8(face);
        VARIANT result;
        EXPECT_EQ(c.call(u"SubstituteFont", DISPATCH_METHOD, {byRef(&b), i4(size), i2(bold), i2(0)}, &result), S_OK);
        SysFreeString(b);
        return result.lVal;
    }
};

} // namespace

// The names are in alphabetical order, and each must get a higher DISPID than the one before.
TEST_F(ToolTipFixture, SlotsFollowTheClassOrder)
{
    const char16_t *names[] = {u"BackCol", u"Centered", u"Create", u"FontBold", u"FontItalic", u"FontName",
                               u"FontSize", u"ForeCol", u"HoverTime", u"Icon", u"InitialText", u"InitialTitle",
                               u"PopupTime", u"Style", u"SubstituteFont", u"Text", u"Title"};
    DISPID last = 0;
    for (const char16_t *name : names) {
        DISPID id = 0;
        OLECHAR *n[] = {const_cast<OLECHAR *>(name)};
        ASSERT_EQ(tip->GetIDsOfNames(IID_NULL, n, 1, 0, &id), S_OK);
        EXPECT_GT(id, last);
        last = id;
    }
    // Slot 20 is Style, slot 7 BackCol, read straight from the table of the interface.
    using Getter = HRESULT (*)(void *, std::int32_t *);
    // A COM object's first word points at its function table. Entries are called directly as
    // getters taking the object and an out parameter. v is preset to 7 so the check proves the
    // getter overwrote it.
    void **table = *reinterpret_cast<void ***>(tip);
    std::int32_t v = 7;
    EXPECT_EQ(reinterpret_cast<Getter>(table[20])(tip, &v), S_OK);
    EXPECT_EQ(v, -1); // no tooltip yet
    EXPECT_EQ(reinterpret_cast<Getter>(table[7])(tip, &v), S_OK);
    EXPECT_EQ(v, 0);
    // Properties read only.
    VARIANT r;
    // Calling a property as a method is rejected with DISP_E_MEMBERNOTFOUND.
    EXPECT_EQ(c.call(u"Text", DISPATCH_METHOD, {}, &r), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(substituteFont("Arial", 10), 0); // no tooltip window yet
}

TEST_F(ToolTipFixture, StylesAndIcons)
{
    // Styles 0, 1, 64, 65, 128 and 192 with icons 0 to 3 are accepted, while style 2, style 130,
    // icon 4 and icon -1 are refused. The window style keeps the 1 and 64 bits and adds 2: 65
    // gives 67, 192 gives 66, and 128 gives 2.
    const struct {
        std::int32_t style, icon;
        bool made;
        std::int32_t reported, windowStyle;
    } cases[] = {
        {0, 0, true, 0, 2},       {1, 1, true, 1, 3},     {64, 2, true, 64, 66}, {65, 3, true, 65, 67},
        {192, 0, true, 192, 66},  {128, 0, true, 128, 2}, {2, 0, false, -1, 0},  {0, 4, false, -1, 0},
        {64, -1, false, -1, 0},   {130, 0, false, -1, 0},
    };
    for (const auto &k : cases) {
        // The trace key is style*100+icon, e.g. 6503 for style 65 with icon 3.
        SCOPED_TRACE(k.style * 100 + k.icon);
        CreateArgs a;
        a.style = k.style;
        a.icon = k.icon;
        const std::int32_t h = create(box, a);
        EXPECT_EQ(h != 0, k.made);
        // A refusal reports Style -1 even after earlier successful cases in the same loop.
        EXPECT_EQ(c.number(u"Style"), k.reported);
        if (k.made) {
            ASSERT_NE(TipWindow::fromHandle(h), nullptr);
            EXPECT_EQ(TipWindow::fromHandle(h)->style(), k.windowStyle);
            // For a line edit the tool is the control's own window.
            EXPECT_EQ(TipWindow::fromHandle(h)->tool(), windowHandle(box));
        }
    }
}

TEST_F(ToolTipFixture, DelaysFontsAndColours)
{
    const struct {
        std::int32_t hover, stored;
    } hovers[] = {{0, 50}, {49, 50}, {50, 50}, {51, 51}, {-1, -1}};
    for (const auto &k : hovers) {
        CreateArgs a;
        a.hover = k.hover;
        a.popup = -7;
        ASSERT_NE(create(box, a), 0);
        EXPECT_EQ(c.number(u"HoverTime"), k.stored);
        EXPECT_EQ(c.number(u"PopupTime"), -7);
    }
    EXPECT_EQ(c.text(u"FontName"), "Tahoma");
    EXPECT_EQ(c.number(u"FontSize"), 9);
    // The face is trimmed of spaces. Size 7 reads back as 8 and 37 as 36, and bold -1 is kept.
    EXPECT_NE(substituteFont("  Arial  ", 7, -1), 0);
    EXPECT_EQ(c.text(u"FontName"), "Arial");
    EXPECT_EQ(c.number(u"FontSize"), 8);
    EXPECT_EQ(c.number(u"FontBold"), -1);
    substituteFont("Arial", 37);
    EXPECT_EQ(c.number(u"FontSize"), 36);

    CreateArgs same;
    // Equal fore and back colours are replaced by the system button-text and info-background
    // colours.
    same.fore = same.back = 0x123456;
    create(box, same);
    EXPECT_EQ(static_cast<std::uint32_t>(c.number(u"ForeCol")), sysColor(COLOR_BTNTEXT));
    EXPECT_EQ(static_cast<std::uint32_t>(c.number(u"BackCol")), sysColor(COLOR_INFOBK));
    CreateArgs system;
    system.fore = static_cast<std::int32_t>(0x80000008u); // window text
    system.back = 0x00FF00;
    create(box, system);
    // The top-bit value is read back as system colour 8, while the plain back colour 0x00FF00 is
    // kept.
    EXPECT_EQ(static_cast<std::uint32_t>(c.number(u"ForeCol")), sysColor(8));
    EXPECT_EQ(c.number(u"BackCol"), 0x00FF00);
}

TEST_F(ToolTipFixture, TextsTitlesAndTheirFirstValues)
{
    CreateArgs a;
    a.text = "";
    a.title = "";
    create(box, a);
    EXPECT_EQ(c.text(u"InitialText"), "");
    a.text = "上限|下限";
    a.title = "级配";
    a.centred = -1;
    create(box, a);
    // A '|' in the text becomes CR LF.
    EXPECT_EQ(c.text(u"Text"), "上限\r\n下限");
    EXPECT_EQ(c.text(u"Title"), "级配");
    EXPECT_EQ(c.number(u"Centered"), -1);
    a.text = "other";
    a.title = "other";
    a.centred = 0;
    create(box, a);
    // After the third Create, the Initial properties still hold the second call's values while
    // Text holds the new one.
    EXPECT_EQ(c.text(u"InitialText"), "上限\r\n下限");
    EXPECT_EQ(c.text(u"InitialTitle"), "级配");
    EXPECT_EQ(c.text(u"Text"), "other");
    EXPECT_EQ(c.number(u"Centered"), 0);
}

TEST_F(ToolTipFixture, ASecondCreateReplacesTheFirstAndARefusalLeavesNone)
{
    const std::int32_t first = create(box);
    ASSERT_NE(first, 0);
    const std::int32_t second = create(box);
    ASSERT_NE(second, 0);
    EXPECT_NE(first, second);
    // Each Create removes the previous tooltip window, so the old handle no longer maps to a
    // widget. A refused Create removes the current one too.
    EXPECT_EQ(windowFromHandle(first), nullptr);
    CreateArgs bad;
    bad.icon = 4;
    EXPECT_EQ(create(box, bad), 0);
    EXPECT_EQ(windowFromHandle(second), nullptr);
    // A control that is no object at all is refused as well.
    IDispatch *none = nullptr;
    BSTR text = bstrFromUtf8("x"), title = bstrFromUtf8("");
    VARIANT r;
    // Invoke itself succeeds with a null control; the refusal is the 0 result.
    ASSERT_EQ(c.call(u"Create", DISPATCH_METHOD,
                     {byRef(&none), byRef(&text), i4(0), i2(0), i4(0), byRef(&title), i4(0), i4(1), i4(0), i4(0)},
                     &r),
              S_OK);
    EXPECT_EQ(r.lVal, 0);
    SysFreeString(text);
    SysFreeString(title);
}

TEST_F(ToolTipFixture, ALabelGetsTheTipOverItsParentAndTheBalloonPaints)
{
    CreateArgs a;
    a.style = 64;
    a.icon = 1;
    a.title = "提示";
    a.text = "one";
    a.back = 0x00FFFF; // yellow, as 0x00BBGGRR
    const std::int32_t h = create(label, a);
    ASSERT_NE(h, 0);
    TipWindow *w = TipWindow::fromHandle(h);
    // The label's tip is attached to its parent form, and the tool rectangle spans the form's
    // 400x300.
    EXPECT_EQ(w->tool(), windowHandle(&form));
    EXPECT_EQ(w->toolRect().right, 400);
    EXPECT_EQ(w->toolRect().bottom, 300);

    form.show();
    // popUp shows the balloon at once, without waiting for hover.
    w->popUp();
    EXPECT_TRUE(w->shown());
    QWidget *window = windowFromHandle(h);
    const int oneLine = window->height();
    const QImage image = window->grab().toImage();
    // A pixel near the bottom middle shows the back colour: 0x00FFFF as BBGGRR is red 255, green
    // 255, blue 0.
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() - 8), QColor(255, 255, 0));
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0); // outside the rounded corner

    a.text = "one|two";
    const std::int32_t h2 = create(label, a);
    TipWindow::fromHandle(h2)->popUp();
    // Two lines make the balloon taller than the one-line balloon.
    EXPECT_GT(windowFromHandle(h2)->height(), oneLine);
    TipWindow::fromHandle(h2)->hide();
    EXPECT_FALSE(TipWindow::fromHandle(h2)->shown());
}
