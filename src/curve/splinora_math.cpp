/*
 * Implements the SplinoraMath object on top of CSplineCurve. Callers go through InputCtlPoints,
 * which copies the points and builds a fresh spline, then Generate, which computes its tangents,
 * then GetCurveCount and GetCurve, which sample it; new points clear m_generated, so Generate must
 * run again before any curve is returned. IUnknown calls from every interface go through m_pOuter,
 * the object's own InnerUnknown unless it is aggregated. Late-bound calls are checked against the
 * static type description and routed to the same methods, and the embedded connection point keeps
 * referenced sinks.
 */
#include "curve/splinora_math.h"

#include "curve/splinora_module.h"
#include "curve/splinora_typelib.h"
#include "platform/com/unknown.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace splinora {

namespace {

// The text of AboutUs: the version line, then the author and contact settings.
constexpr const char *kAboutVersion = "SplinoraMatch Ver 1.21";
constexpr const char *kAboutAuthor = "Author: Kormix project";
constexpr const char *kAboutEmail = "Email: splinora@kormix.invalid";

// What an enumerator holds of each item: a reference, taken when the item is
// copied in or handed out and given back when the enumerator goes.
void hold(IConnectionPoint *p) { p->AddRef(); }
void letGo(IConnectionPoint *p) { p->Release(); }
void hold(const CONNECTDATA &c) { c.pUnk->AddRef(); }
void letGo(const CONNECTDATA &c) { c.pUnk->Release(); }

// An enumerator over a copy of the items there were when it was asked for:
// the connection points of the object, or the connections of one of them.
template <class Itf, class Item, const IID &Iid>
class CEnum final : public kx::com::Unknown<CEnum<Itf, Item, Iid>, Itf, Iid> {
public:
    // A new enumerator at `pos`, referenced once for the caller.
    static HRESULT create(const std::vector<Item> &items, std::size_t pos, Itf **ppEnum)
    {
        // The output is cleared first, so a failure leaves null. If copying the items throws, the
        // constructor body never runs, so nothing is held or locked.
        if (!ppEnum)
            return E_POINTER;
        *ppEnum = nullptr;
        try {
            *ppEnum = new CEnum(items, pos);
        } catch (const std::bad_alloc &) {
            return E_OUTOFMEMORY;
        }
        (*ppEnum)->AddRef();
        return S_OK;
    }

    // pcFetched may be null only when one item is asked for. Each item handed out gets its own
    // reference for the caller. With three items and the position at 2, Next(2) fetches one, sets
    // *pcFetched to 1 and returns S_FALSE.
    HRESULT Next(ULONG c, Item *out, ULONG *pcFetched) override
    {
        if (!out || (c != 1 && !pcFetched))
            return E_POINTER;
        ULONG fetched = 0;
        while (fetched < c && m_pos < m_items.size()) {
            out[fetched] = m_items[m_pos++];
            hold(out[fetched]);
            ++fetched;
        }
        if (pcFetched)
            *pcFetched = fetched;
        return fetched == c ? S_OK : S_FALSE;
    }
    // Moves at most to the end: with one item left, Skip(3) stops at the end and returns S_FALSE.
    HRESULT Skip(ULONG c) override
    {
        const std::size_t left = m_items.size() - m_pos;
        m_pos += std::min<std::size_t>(c, left);
        return c <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override
    {
        m_pos = 0;
        return S_OK;
    }
    // The clone copies the snapshot and the current position and takes its own references to the
    // items.
    HRESULT Clone(Itf **ppEnum) override { return create(m_items, m_pos, ppEnum); }

private:
    friend kx::com::Unknown<CEnum, Itf, Iid>;
    // The module lock is held while the enumerator lives, and each copied item is held, so the
    // snapshot stays usable after the source gives back its own reference.
    CEnum(const std::vector<Item> &items, std::size_t pos) : m_items(items), m_pos(pos)
    {
        splinoraModule().Lock();
        for (const Item &item : m_items)
            hold(item);
    }
    ~CEnum()
    {
        for (const Item &item : m_items)
            letGo(item);
        splinoraModule().Unlock();
    }
    std::vector<Item> m_items;
    std::size_t m_pos;
};

using CEnumConnectionPoints = CEnum<IEnumConnectionPoints, IConnectionPoint *, IID_IEnumConnectionPoints>;
using CEnumConnections = CEnum<IEnumConnections, CONNECTDATA, IID_IEnumConnections>;

// Counts up to the terminating zero; s must not be null, which both callers check first.
std::u16string_view olestr(const OLECHAR *s)
{
    std::size_t n = 0;
    while (s[n])
        ++n;
    return {s, n};
}

// A `Point*` argument: the caller's first record, passed as VT_RECORD | VT_BYREF.
bool argPoints(const VARIANT &v, Point *&out)
{
    // Any other type makes Invoke report a type mismatch for this argument.
    if (v.vt != (VT_RECORD | VT_BYREF))
        return false;
    out = static_cast<Point *>(v.rec.pvRecord);
    return true;
}

} // namespace

// ---- Creation and lifetime

CSplinoraMath::CSplinoraMath(IUnknown *pUnkOuter)
{
    // When not aggregated, m_pOuter is the object's own inner unknown, so every interface counts
    // on m_dwRef; when aggregated, they count on the outer object.
    m_inner.self = this;
    m_pOuter = pUnkOuter ? pUnkOuter : &m_inner;
    m_cp.owner = this;
    splinoraModule().Lock();
}

// Gives back each sink reference taken in Advise and the site reference taken in SetSite.
CSplinoraMath::~CSplinoraMath()
{
    for (CONNECTDATA &cd : m_cp.sinks)
        cd.pUnk->Release();
    safeRelease(m_spUnkSite);
    splinoraModule().Unlock();
}

HRESULT CSplinoraMath::CreateInstance(IUnknown *pUnkOuter, REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (pUnkOuter && riid != IID_IUnknown)
        return CLASS_E_NOAGGREGATION;
    auto *obj = new (std::nothrow) CSplinoraMath(pUnkOuter);
    if (!obj)
        return E_OUTOFMEMORY;
    // The count starts at 0: the temporary reference keeps the object alive across QueryInterface,
    // and the Release then leaves the caller's one reference or, if QueryInterface failed, deletes
    // the object. Asking the inner unknown gives an aggregating outer the non-delegating IUnknown.
    obj->m_inner.AddRef();
    const HRESULT h = obj->m_inner.QueryInterface(riid, ppv);
    obj->m_inner.Release();
    return h;
}

HRESULT CSplinoraMath::UpdateRegistry(bool bRegister)
{
    return splinoraModule().UpdateRegistryFromResource(IDR_SPLINORAMATH, bRegister);
}

ULONG CSplinoraMath::InnerUnknown::AddRef() { return ++self->m_dwRef; }

// r is read before the delete, so no member is touched once the object is gone.
ULONG CSplinoraMath::InnerUnknown::Release()
{
    const ULONG r = --self->m_dwRef;
    if (r == 0)
        delete self;
    return r;
}

// IUnknown is answered with the inner unknown, the object's identity; the other interfaces are
// AddRef'd through m_pOuter. IDispatch gives the same pointer as ISplinoraMath.
HRESULT CSplinoraMath::InternalQueryInterface(REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown) {
        *ppv = static_cast<IUnknown *>(&m_inner);
        m_inner.AddRef();
        return S_OK;
    }
    IUnknown *itf = nullptr;
    if (riid == IID_ISplinoraMath || riid == IID_IDispatch)
        itf = static_cast<ISplinoraMath *>(this);
    else if (riid == IID_IConnectionPointContainer)
        itf = static_cast<IConnectionPointContainer *>(this);
    else if (riid == IID_IObjectWithSite)
        itf = static_cast<IObjectWithSite *>(this);
    if (!itf)
        return E_NOINTERFACE;
    itf->AddRef();
    *ppv = itf;
    return S_OK;
}

// ---- ISplinoraMath

HRESULT CSplinoraMath::InputCtlPoints(std::int32_t nMax, Point *pPoints)
{
    // With nMax of zero or less the points may be null, and the spline is built with no points.
    if (nMax > 0 && !pPoints)
        return E_POINTER;
    try {
        m_ctlPoints.clear();
        if (nMax > 0)
            m_ctlPoints.assign(pPoints, pPoints + nMax);
        // The old spline and the flag go before the new spline is built, so Generate is needed
        // again and a failure leaves no curve from the earlier points.
        m_pSpline.reset();
        m_generated = false;
        m_pSpline = std::make_unique<CSplineCurve>(m_ctlPoints.data(), static_cast<std::int32_t>(m_ctlPoints.size()));
    } catch (const std::bad_alloc &) {
        m_ctlPoints.clear();
        m_pSpline.reset();
        m_generated = false;
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// Before any points are given this does nothing and returns S_OK. With fewer than two points
// CalcTangents returns at once, the flag is still set, and the curve counts 0 points. bad_alloc
// can come from the vectors in JacobiSolve.
HRESULT CSplinoraMath::Generate()
{
    if (!m_pSpline)
        return S_OK;
    try {
        m_pSpline->CalcTangents();
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    }
    m_generated = true;
    return S_OK;
}

HRESULT CSplinoraMath::GetCurveCount(std::int32_t *nSize)
{
    if (!nSize)
        return E_POINTER;
    // Until Generate has run for the current points there is no curve to count.
    *nSize = (m_pSpline && m_generated) ? m_pSpline->CountCurvePoints() : 0;
    return S_OK;
}

// Samples the whole curve into m_curvePoints, then copies the first min(count, nMax) points: with
// 9 points and nMax 5 the caller gets 5, and a negative nMax copies none. A null buffer is an
// error only when something would be copied. Before Generate, nothing is written and S_OK is
// returned.
HRESULT CSplinoraMath::GetCurve(std::int32_t nMax, Point *pPoints)
{
    if (!m_pSpline || !m_generated)
        return S_OK;
    try {
        const std::int32_t n = m_pSpline->CountCurvePoints();
        m_curvePoints.resize(static_cast<std::size_t>(n));
        std::int32_t count = 0;
        m_pSpline->FillCurvePoints(m_curvePoints.data(), count, n);
        // The caller's buffer holds nMax points: never write past it.
        const std::int32_t toCopy = std::min(count, std::max<std::int32_t>(nMax, 0));
        if (toCopy > 0 && !pPoints)
            return E_POINTER;
        for (std::int32_t i = 0; i < toCopy; ++i) {
            pPoints[i].pixX = m_curvePoints[i].pixX;
            pPoints[i].pixY = m_curvePoints[i].pixY;
        }
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CSplinoraMath::get_AboutUs(BSTR *pVal)
{
    if (!pVal)
        return E_POINTER;
    // The three lines are joined with newlines into a BSTR that the caller owns; a null result is
    // reported as out of memory.
    const std::string text = std::string(kAboutVersion) + "\n" + kAboutAuthor + "\n" + kAboutEmail;
    *pVal = bstrFromUtf8(text);
    return *pVal ? S_OK : E_OUTOFMEMORY;
}

// ---- IDispatch, from the static description of the type library

HRESULT CSplinoraMath::GetTypeInfoCount(UINT *pctinfo)
{
    if (!pctinfo)
        return E_POINTER;
    *pctinfo = 0; // names and DISPIDs are served from the description; no ITypeInfo object
    return S_OK;
}

HRESULT CSplinoraMath::GetTypeInfo(UINT, LCID, ITypeInfo **ppTInfo)
{
    if (!ppTInfo)
        return E_POINTER;
    *ppTInfo = nullptr;
    return DISP_E_BADINDEX;
}

// riid must be IID_NULL. The first name is matched to a member with equalsNoCaseAscii; each
// further name is looked up among that member's parameters and gets the parameter's zero-based
// position. Unmatched names get DISPID_UNKNOWN and make the call return DISP_E_UNKNOWNNAME, while
// the other entries are still filled. A failure from EnsureTypeLibRegistered is returned as it is.
HRESULT CSplinoraMath::GetIDsOfNames(REFIID riid, OLECHAR **rgszNames, UINT cNames, LCID, DISPID *rgDispId)
{
    if (riid != IID_NULL)
        return DISP_E_UNKNOWNINTERFACE;
    if (!rgszNames || !rgDispId)
        return E_POINTER;
    if (const HRESULT h = splinoraModule().EnsureTypeLibRegistered(); FAILED(h))
        return h;
    if (cNames == 0)
        return S_OK;
    const TypeDesc *itf = splinoraTypeLib().findType(IID_ISplinoraMath);
    const FuncDesc *func = nullptr;
    for (const FuncDesc &f : itf->funcs)
        if (rgszNames[0] && equalsNoCaseAscii(f.name, olestr(rgszNames[0])))
            func = &f;
    HRESULT result = S_OK;
    rgDispId[0] = func ? func->dispid : DISPID_UNKNOWN;
    if (!func)
        result = DISP_E_UNKNOWNNAME;
    for (UINT i = 1; i < cNames; ++i) {
        rgDispId[i] = DISPID_UNKNOWN;
        if (func && rgszNames[i])
            for (std::size_t p = 0; p < func->params.size(); ++p)
                if (equalsNoCaseAscii(func->params[p].name, olestr(rgszNames[i])))
                    rgDispId[i] = static_cast<DISPID>(p);
        if (rgDispId[i] == DISPID_UNKNOWN)
            result = DISP_E_UNKNOWNNAME;
    }
    return result;
}

HRESULT CSplinoraMath::Invoke(DISPID dispIdMember, REFIID riid, LCID, WORD wFlags, DISPPARAMS *pDispParams,
                              VARIANT *pVarResult, EXCEPINFO *, UINT *puArgErr)
{
    if (riid != IID_NULL)
        return DISP_E_UNKNOWNINTERFACE;
    if (!pDispParams)
        return E_POINTER;
    if (const HRESULT h = splinoraModule().EnsureTypeLibRegistered(); FAILED(h))
        return h;
    const TypeDesc *itf = splinoraTypeLib().findType(IID_ISplinoraMath);
    const FuncDesc *func = nullptr;
    for (const FuncDesc &f : itf->funcs)
        if (f.dispid == dispIdMember)
            func = &f;
    if (!func)
        return DISP_E_MEMBERNOTFOUND;
    // A property-get member must be called with DISPATCH_PROPERTYGET, any other member with
    // DISPATCH_METHOD; other bits in wFlags are ignored.
    const WORD wanted = func->kind == InvokeKind::PropertyGet ? DISPATCH_PROPERTYGET : DISPATCH_METHOD;
    if (!(wFlags & wanted))
        return DISP_E_MEMBERNOTFOUND;
    if (pDispParams->cNamedArgs != 0)
        return DISP_E_NONAMEDARGS;
    // The return-value parameter is not passed by the caller, so it is left out of the count.
    UINT expected = 0;
    for (const ParamDesc &p : func->params)
        if (!(p.flags & PARAMFLAG_FRETVAL))
            ++expected;
    if (pDispParams->cArgs != expected)
        return DISP_E_BADPARAMCOUNT;
    if (expected > 0 && !pDispParams->rgvarg)
        return E_POINTER;
    // The result starts empty, so members that return nothing leave it VT_EMPTY.
    if (pVarResult)
        VariantInit(pVarResult);

    // Arguments arrive in reverse order: rgvarg[cArgs - 1] is the first.
    auto mismatch = [&](UINT index) {
        if (puArgErr)
            *puArgErr = index;
        return DISP_E_TYPEMISMATCH;
    };
    std::int32_t nMax = 0;
    Point *points = nullptr;
    // Only two-argument members read arguments: rgvarg[1] is nMax and rgvarg[0] the points, and
    // puArgErr gets that rgvarg index. Other members run with nMax 0 and null points.
    if (expected == 2) {
        if (!argLong(pDispParams->rgvarg[1], nMax))
            return mismatch(1);
        if (!argPoints(pDispParams->rgvarg[0], points))
            return mismatch(0);
    }

    switch (dispIdMember) {
    case DISPID_InputCtlPoints:
        return InputCtlPoints(nMax, points);
    case DISPID_Generate:
        return Generate();
    case DISPID_GetCurve:
        return GetCurve(nMax, points);
    case DISPID_GetCurveCount: {
        std::int32_t n = 0;
        const HRESULT h = GetCurveCount(&n);
        if (SUCCEEDED(h) && pVarResult) {
            pVarResult->vt = VT_I4;
            pVarResult->lVal = n;
        }
        return h;
    }
    case DISPID_AboutUs: {
        BSTR text = nullptr;
        const HRESULT h = get_AboutUs(&text);
        // The BSTR moves into pVarResult, which the caller then owns; with no result slot, or on
        // failure, it is freed here.
        if (SUCCEEDED(h) && pVarResult) {
            pVarResult->vt = VT_BSTR;
            pVarResult->bstrVal = text;
        } else {
            SysFreeString(text);
        }
        return h;
    }
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

// ---- IConnectionPointContainer and the one connection point

HRESULT CSplinoraMath::EnumConnectionPoints(IEnumConnectionPoints **ppEnum)
{
    // The snapshot holds the embedded connection point, and holding it AddRefs the object, so the
    // enumerator keeps the object alive.
    return CEnumConnectionPoints::create({&m_cp}, 0, ppEnum);
}

HRESULT CSplinoraMath::FindConnectionPoint(REFIID riid, IConnectionPoint **ppCP)
{
    if (!ppCP)
        return E_POINTER;
    *ppCP = nullptr;
    // Only the event interface has a connection point; AddRef on it counts on the object.
    if (riid != DIID__ISplinoraMathEvents)
        return CONNECT_E_NOCONNECTION;
    *ppCP = &m_cp;
    m_cp.AddRef();
    return S_OK;
}

// Answers only IUnknown and IConnectionPoint without asking the object, while its reference count
// is the object's.
HRESULT CSplinoraMath::EventsConnectionPoint::QueryInterface(REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IConnectionPoint) {
        *ppv = static_cast<IConnectionPoint *>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

HRESULT CSplinoraMath::EventsConnectionPoint::GetConnectionInterface(IID *pIID)
{
    if (!pIID)
        return E_POINTER;
    *pIID = DIID__ISplinoraMathEvents;
    return S_OK;
}

HRESULT CSplinoraMath::EventsConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer **ppCPC)
{
    if (!ppCPC)
        return E_POINTER;
    *ppCPC = static_cast<IConnectionPointContainer *>(owner);
    (*ppCPC)->AddRef();
    return S_OK;
}

// The sink must answer QueryInterface for the event interface; that reference is what sinks keeps,
// given back in Unadvise or in the object's destructor. Cookies start at 1 and are not reused: two
// Advise calls return 1 and 2, and after Unadvise(1) the next is 3. On failure the cookie stays 0.
HRESULT CSplinoraMath::EventsConnectionPoint::Advise(IUnknown *pUnkSink, DWORD *pdwCookie)
{
    if (!pUnkSink || !pdwCookie)
        return E_POINTER;
    *pdwCookie = 0;
    IUnknown *sink = nullptr;
    if (FAILED(pUnkSink->QueryInterface(DIID__ISplinoraMathEvents, reinterpret_cast<void **>(&sink))) || !sink)
        return CONNECT_E_CANNOTCONNECT;
    try {
        sinks.push_back(CONNECTDATA{sink, nextCookie});
    } catch (const std::bad_alloc &) {
        sink->Release();
        return E_OUTOFMEMORY;
    }
    *pdwCookie = nextCookie++;
    return S_OK;
}

HRESULT CSplinoraMath::EventsConnectionPoint::Unadvise(DWORD dwCookie)
{
    auto it = std::find_if(sinks.begin(), sinks.end(), [&](const CONNECTDATA &cd) { return cd.dwCookie == dwCookie; });
    if (it == sinks.end())
        return CONNECT_E_NOCONNECTION;
    IUnknown *sink = it->pUnk;
    // The entry leaves the list before the release, so the list no longer holds the pointer while
    // the sink's own Release code runs.
    sinks.erase(it);
    sink->Release();
    return S_OK;
}

HRESULT CSplinoraMath::EventsConnectionPoint::EnumConnections(IEnumConnections **ppEnum)
{
    // Each connection in the snapshot gets its own reference to its sink.
    return CEnumConnections::create(sinks, 0, ppEnum);
}

// ---- IObjectWithSite

HRESULT CSplinoraMath::SetSite(IUnknown *pUnkSite)
{
    // The new site is AddRef'd before the old one is released, so setting the same site again
    // never drops it to zero; a null site just clears it.
    if (pUnkSite)
        pUnkSite->AddRef();
    safeRelease(m_spUnkSite);
    m_spUnkSite = pUnkSite;
    return S_OK;
}

HRESULT CSplinoraMath::GetSite(REFIID riid, void **ppvSite)
{
    if (!ppvSite)
        return E_POINTER;
    *ppvSite = nullptr;
    // With no site the call fails with E_FAIL; otherwise the site answers the query itself.
    if (!m_spUnkSite)
        return E_FAIL;
    return m_spUnkSite->QueryInterface(riid, ppvSite);
}

} // namespace splinora
