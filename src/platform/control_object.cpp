/*
 * Wraps a QWidget as an IDispatch object with two read-only properties, hWnd and Parent.
 * GetIDsOfNames resolves their names through kNames and Invoke answers them. The widget is held
 * through a QPointer, so an object that outlives its control fails its calls instead of touching
 * the destroyed widget.
 */
#include "platform/control_object.h"

#include "platform/com/unknown.h"
#include "platform/tooltip_window.h"

#include <QLabel>
#include <QPointer>

#include <array>

namespace kx {

using namespace com;

namespace {

// The members; a member's DISPID is its place here, from 1.
constexpr std::array<const char *, 2> kNames = {"hWnd", "Parent"};
constexpr DISPID DISPID_hWnd = 1;
constexpr DISPID DISPID_Parent = 2;

class ControlObject final : public Unknown<ControlObject, IDispatch, IID_IDispatch> {
public:
    // The one initial reference belongs to the caller of controlObject.
    explicit ControlObject(QWidget *w) : Unknown(1), widget_(w) {}

    HRESULT GetTypeInfoCount(UINT *n) override
    {
        if (!n)
            return E_POINTER;
        *n = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, OLECHAR **names, UINT count, LCID, DISPID *ids) override
    {
        return memberIds(names, count, ids, kNames);
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS *params, VARIANT *result, EXCEPINFO *,
                   UINT *) override
    {
        // Both members are property reads, so method calls and property puts are refused, and
        // passing any argument is an error.
        if (!(flags & DISPATCH_PROPERTYGET))
            return DISP_E_MEMBERNOTFOUND;
        if (params && params->cArgs != 0)
            return DISP_E_BADPARAMCOUNT;
        if (!widget_)
            return E_FAIL; // the control is gone
        if (result)
            VariantInit(result);
        switch (id) {
        case DISPID_hWnd:
            // A label has no window of its own, so hWnd is reported as absent for it.
            if (qobject_cast<QLabel *>(widget_.data()))
                return DISP_E_MEMBERNOTFOUND;
            if (result) {
                result->vt = VT_I4;
                result->lVal = windowHandle(widget_);
            }
            return S_OK;
        case DISPID_Parent:
            if (!widget_->parentWidget())
                return E_FAIL;
            if (result) {
                result->vt = VT_DISPATCH;
                // Each read makes a new object with one reference, and that reference passes to
                // the caller through the VARIANT.
                result->pdispVal = controlObject(widget_->parentWidget());
            }
            return S_OK;
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    // Release deletes through the derived type, so Unknown must be able to reach the private
    // destructor; no other code can delete the object directly.
    friend Unknown;
    ~ControlObject() = default;
    QPointer<QWidget> widget_;
};

} // namespace

IDispatch *controlObject(QWidget *w) { return w ? new ControlObject(w) : nullptr; }

} // namespace kx
