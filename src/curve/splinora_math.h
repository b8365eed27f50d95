#pragma once
// CSplinoraMath: the class SplinoraMath. It copies the caller's control points,
// builds the spline on request and writes the sampled curve into the caller's
// buffer. It can be aggregated, offers one connection point for its (empty)
// event interface, keeps a site, and answers late-bound calls through IDispatch.
#include "curve/spline.h"
#include "curve/splinora_ids.h"

#include <atomic>
#include <memory>
#include <vector>

namespace splinora {

using namespace kx::com;

class CSplinoraMath final : public ISplinoraMath, public IConnectionPointContainer, public IObjectWithSite {
public:
    // Plain object when pUnkOuter is null, otherwise an aggregated one (then riid must be IUnknown).
    static HRESULT CreateInstance(IUnknown *pUnkOuter, REFIID riid, void **ppv);
    static HRESULT UpdateRegistry(bool bRegister);

    // IUnknown: delegates to the controlling unknown.
    HRESULT QueryInterface(REFIID riid, void **ppv) override { return m_pOuter->QueryInterface(riid, ppv); }
    ULONG AddRef() override { return m_pOuter->AddRef(); }
    ULONG Release() override { return m_pOuter->Release(); }

    // IDispatch
    HRESULT GetTypeInfoCount(UINT *pctinfo) override;
    HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo **ppTInfo) override;
    HRESULT GetIDsOfNames(REFIID riid, OLECHAR **rgszNames, UINT cNames, LCID lcid, DISPID *rgDispId) override;
    HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS *pDispParams,
                   VARIANT *pVarResult, EXCEPINFO *pExcepInfo, UINT *puArgErr) override;

    // ISplinoraMath
    HRESULT InputCtlPoints(std::int32_t nMax, Point *pPoints) override;
    HRESULT Generate() override;
    HRESULT GetCurve(std::int32_t nMax, Point *pPoints) override;
    HRESULT GetCurveCount(std::int32_t *nSize) override;
    HRESULT get_AboutUs(BSTR *pVal) override;

    // IConnectionPointContainer
    HRESULT EnumConnectionPoints(IEnumConnectionPoints **ppEnum) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint **ppCP) override;

    // IObjectWithSite
    HRESULT SetSite(IUnknown *pUnkSite) override;
    HRESULT GetSite(REFIID riid, void **ppvSite) override;

private:
    explicit CSplinoraMath(IUnknown *pUnkOuter);
    ~CSplinoraMath();

    HRESULT InternalQueryInterface(REFIID riid, void **ppv);

    // The object's own, non-delegating IUnknown.
    struct InnerUnknown final : IUnknown {
        CSplinoraMath *self;
        HRESULT QueryInterface(REFIID riid, void **ppv) override { return self->InternalQueryInterface(riid, ppv); }
        ULONG AddRef() override;
        ULONG Release() override;
    };

    // The connection point for _ISplinoraMathEvents; lives inside the object.
    struct EventsConnectionPoint final : IConnectionPoint {
        CSplinoraMath *owner;
        std::vector<CONNECTDATA> sinks;
        DWORD nextCookie = 1;

        HRESULT QueryInterface(REFIID riid, void **ppv) override;
        ULONG AddRef() override { return owner->AddRef(); }
        ULONG Release() override { return owner->Release(); }
        HRESULT GetConnectionInterface(IID *pIID) override;
        HRESULT GetConnectionPointContainer(IConnectionPointContainer **ppCPC) override;
        HRESULT Advise(IUnknown *pUnkSink, DWORD *pdwCookie) override;
        HRESULT Unadvise(DWORD dwCookie) override;
        HRESULT EnumConnections(IEnumConnections **ppEnum) override;
    };

    // Fields of the class.
    std::vector<Point> m_ctlPoints;
    std::vector<Point> m_curvePoints;
    std::unique_ptr<CSplineCurve> m_pSpline;
    bool m_generated = false; // tangents computed for the current curve

    // Object plumbing.
    std::atomic<ULONG> m_dwRef{0};
    InnerUnknown m_inner;
    IUnknown *m_pOuter;
    EventsConnectionPoint m_cp;
    IUnknown *m_spUnkSite = nullptr;
};

} // namespace splinora
