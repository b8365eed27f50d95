#pragma once
// The chart's hold on the curve object: created through COM by its class
// identifier on first use, kept until released, called through its interface.
// Kormix never links the curve server; only its identifiers and interface.
#include "base/failure.h"
#include "curve/splinora_ids.h"

#include <string>
#include <vector>

namespace kx {

class CurveClient {
public:
    CurveClient() = default;
    ~CurveClient() { release(); }
    CurveClient(const CurveClient &) = delete;
    CurveClient &operator=(const CurveClient &) = delete;

    // Sends the control points, generates the spline and returns the sampled curve:
    // InputCtlPoints, Generate, GetCurveCount, then GetCurve into a buffer of that
    // many points. Creates the object first if none is held. Throws Failure with
    // kErrCannotCreateObject when it cannot be created, or with the failing result
    // of a call.
    std::vector<splinora::Point> sample(const std::vector<splinora::Point> &controlPoints);

    bool holdsObject() const { return m_object != nullptr; }
    // Releases the object; the last release destroys it.
    void release();

private:
    splinora::ISplinoraMath *m_object = nullptr;
};

// The registration command started at program start: regsvr32 in the program
// folder, silently, on the server in the same folder, both by absolute path.
struct RegistrationCommand {
    std::string program;
    std::vector<std::string> arguments;
};
RegistrationCommand curveRegistrationCommand(const std::string &programDir);

} // namespace kx
