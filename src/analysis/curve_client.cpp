/*
 * Turns control points into a sampled spline through a COM curve object. The object is created on
 * the first sample and kept until release, so later samples reuse it. Each interface call passes
 * through check, which turns a failed HRESULT into a Failure carrying that result. The file also
 * builds the regsvr32 command from the program folder.
 */
#include "analysis/curve_client.h"

#include <cstdio>
#include <filesystem>

namespace kx {

namespace {

void check(kx::com::HRESULT h, const char *call)
{
    if (kx::com::FAILED(h)) {
        char text[96];
        // The result is printed as eight hex digits after the call's name; snprintf cuts the text
        // to fit the 96-byte buffer.
        std::snprintf(text, sizeof text, "%s failed (0x%08X)", call, static_cast<unsigned>(h));
        throw Failure(static_cast<int>(h), text);
    }
}

} // namespace

std::vector<splinora::Point> CurveClient::sample(const std::vector<splinora::Point> &controlPoints)
{
    using namespace kx::com;
    if (!m_object) {
        void *p = nullptr;
        const HRESULT h = CoCreateInstance(splinora::CLSID_SplinoraMath, nullptr, CLSCTX_INPROC_SERVER,
                                           splinora::IID_ISplinoraMath, &p);
        if (FAILED(h) || !p)
            throw Failure(kErrCannotCreateObject, "the curve object cannot be created");
        m_object = static_cast<splinora::ISplinoraMath *>(p);
    }
    std::vector<splinora::Point> control = controlPoints;
    check(m_object->InputCtlPoints(static_cast<std::int32_t>(control.size()), control.data()), "InputCtlPoints");
    check(m_object->Generate(), "Generate");
    std::int32_t n = 0;
    check(m_object->GetCurveCount(&n), "GetCurveCount");
    // A count of zero or below gives an empty buffer.
    std::vector<splinora::Point> curve(static_cast<std::size_t>(n > 0 ? n : 0));
    check(m_object->GetCurve(n, curve.data()), "GetCurve");
    return curve;
}

void CurveClient::release()
{
    kx::com::safeRelease(m_object);
}

RegistrationCommand curveRegistrationCommand(const std::string &programDir)
{
    // absolute resolves a relative folder against the current directory, and lexically_normal
    // drops its . and .. parts, so both paths in the command are absolute.
    const std::filesystem::path dir = std::filesystem::absolute(programDir).lexically_normal();
    return RegistrationCommand{(dir / "regsvr32").string(), {(dir / splinora::kServerFileName).string(), "/s"}};
}

} // namespace kx
