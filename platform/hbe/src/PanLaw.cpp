#include "hbe/PanLaw.h"

#include <atomic>
#include <cmath>

namespace hbe {

namespace {
std::atomic<int> gPanMode{kPanModeLinear};
std::atomic<double> gPanPower{-3.0};
} // namespace

void SetPanMode(int mode)
{
    if (mode == kPanModeLogarithmic || mode == kPanModeLinear)
        gPanMode.store(mode);
}

int GetPanMode() { return gPanMode.load(); }

void SetPanPower(double powerInDB)
{
    // A non-finite power would turn every mix into noise or silence.
    if (std::isfinite(powerInDB))
        gPanPower.store(powerInDB);
}

double GetPanPower() { return gPanPower.load(); }

} // namespace hbe
