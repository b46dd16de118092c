/*
 * Holds automation keyframes as immutable curves and evaluates them at one time or over a run of
 * samples. A container keeps a shared pointer to its curve; a setter builds or adopts another
 * curve and hands it to Replace, which swaps the pointer and compares contents to decide whether
 * Changed runs. Copies of a container therefore share one curve until one of them is set. Changed
 * calls the holder's notice and then the signal's slots; while a ChangeSuspender is open it only
 * marks the change, and the last suspender to close makes one call for them all.
 */
#include "hvc/KeyframeContainer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include <boost/signals2/dummy_mutex.hpp>
#include <boost/signals2/signal.hpp>
#include <boost/signals2/signal_type.hpp>

namespace hvc {

// ---- curve -----------------------------------------------------------------------------------

KeyframeCurve::KeyframeCurve() = default;

// Lays the keyframes out as parallel arrays, index k being the same keyframe in each, so lookups
// search plain times. slopes_ is filled only with splines on and two or more keyframes; Between
// reads it under the same switch and is reached only when two keyframes surround the time.
KeyframeCurve::KeyframeCurve(KeyframeSet keyframes, float defaultValue, bool splines)
    : keyframes_(std::move(keyframes)), default_(defaultValue), splines_(splines)
{
    times_.reserve(keyframes_.size());
    values_.reserve(keyframes_.size());
    flags_.reserve(keyframes_.size());
    for (const auto& k : keyframes_) {
        times_.push_back(k.GetTime());
        values_.push_back(double(k.GetValue()));
        flags_.push_back(uint8_t((k.GetFirstFlag() ? kFirstFlag : 0) | (k.GetSecondFlag() ? kSecondFlag : 0)));
    }
    const size_t n = times_.size();
    if (!splines_ || n < 2)
        return;
    // Monotone cubic tangents (weighted harmonic mean of the neighbouring secants, zero at a
    // turn): each piece stays between its two keyframes' values, so automation never overshoots.
    std::vector<double> secant(n - 1), width(n - 1);
    // The times are subtracted as doubles, since the distance between two int64_t times can
    // overflow int64_t.
    for (size_t k = 0; k + 1 < n; ++k) {
        width[k] = double(times_[k + 1]) - double(times_[k]);
        secant[k] = (values_[k + 1] - values_[k]) / width[k];
    }
    slopes_.assign(n, 0.0);
    // An end keyframe has one neighbour, so it takes that single secant as its slope.
    slopes_[0] = secant[0];
    slopes_[n - 1] = secant[n - 2];
    for (size_t k = 1; k + 1 < n; ++k) {
        const double a = secant[k - 1], b = secant[k];
        // Secants of opposite sign mean a peak or a dip, a zero one a flat piece: the slope stays
        // 0. The test also keeps a zero out of the divisions below.
        if (a * b <= 0.0)
            continue;
        // Times 0, 10, 30 with values 0, 1, 2 give secants 0.1 and 0.05, wa 50, wb 40 and a slope
        // of 90 / (500 + 800), about 0.069, between the two secants.
        const double wa = 2.0 * width[k] + width[k - 1], wb = width[k] + 2.0 * width[k - 1];
        slopes_[k] = (wa + wb) / (wa / a + wb / b);
    }
}

// Needs k + 1 to be a keyframe and time to lie from keyframe k to k + 1, so that s runs from 0 to
// 1. Without splines, value 0 at time 0 and 1 at time 100 give 0.25 at time 25.
float KeyframeCurve::Between(size_t k, int64_t time) const
{
    const double v0 = values_[k], v1 = values_[k + 1];
    const double h = double(times_[k + 1]) - double(times_[k]);
    const double s = (double(time) - double(times_[k])) / h;
    if (!splines_)
        return float(v0 + (v1 - v0) * s);
    const double s2 = s * s, s3 = s2 * s;
    // Cubic Hermite form. The slopes are per unit of time while s spans the whole piece, hence the
    // factor h. At s = 0 only v0 is left and at s = 1 only v1, so pieces meet at the keyframes.
    const double v = (2 * s3 - 3 * s2 + 1) * v0 + (s3 - 2 * s2 + s) * h * slopes_[k] + (-2 * s3 + 3 * s2) * v1 +
                     (s3 - s2) * h * slopes_[k + 1];
    // Rounding must not take it past its neighbours either.
    return float(std::clamp(v, std::min(v0, v1), std::max(v0, v1)));
}

float KeyframeCurve::GetValue(int64_t time) const
{
    const size_t n = times_.size();
    if (n == 0)
        return default_;
    if (time <= times_.front())
        return float(values_.front());
    if (time >= times_.back())
        return float(values_.back());
    // The time is now strictly inside the curve, so k and k + 1 both exist. With times 0, 10, 30,
    // time 10 finds position 2 and gives k = 1: a time on a keyframe belongs to the piece it
    // starts.
    const size_t k = size_t(std::upper_bound(times_.begin(), times_.end(), time) - times_.begin()) - 1;
    return Between(k, time);
}

// Gives what GetValue would for start, start + 1 and so on, but searches once and then only moves
// k forward.
void KeyframeCurve::GetValues(int64_t start, float* out, size_t count) const
{
    if (count == 0)
        return;
    const size_t n = times_.size();
    if (n < 2) {
        std::fill(out, out + count, GetValue(start));
        return;
    }
    // k counts the keyframes at or before the current time. With times 0 and 10, time -1 gives 0
    // (first value), 4 gives 1 (the piece from keyframe 0) and 10 gives 2 (last value).
    size_t k = size_t(std::upper_bound(times_.begin(), times_.end(), start) - times_.begin());
    for (size_t i = 0; i < count; ++i) {
        const int64_t t = start + int64_t(i);
        while (k < n && times_[k] <= t)
            ++k;
        if (k == 0)
            out[i] = float(values_.front());
        else if (k == n)
            out[i] = float(values_.back());
        else
            out[i] = Between(k - 1, t);
    }
}

// ---- container -------------------------------------------------------------------------------

namespace {

// Most parameters never get a keyframe: their empty curves are shared, one per default and
// splines switch (a few hundred kinds; past the bound a curve is made for its container).
std::shared_ptr<const KeyframeCurve> EmptyCurve(float defaultValue, bool splines)
{
    constexpr size_t kMaxShared = 1024;
    struct Registry {
        std::mutex mutex;
        std::map<std::pair<uint32_t, bool>, std::shared_ptr<const KeyframeCurve>> curves;
    };
    // Never destroyed: containers made while the process ends still find it.
    static Registry& registry = *new Registry;
    // The key is the float's bits: a NaN default would break the ordering a map needs, and 0.0 and
    // -0.0 each get their own curve.
    uint32_t bits;
    std::memcpy(&bits, &defaultValue, sizeof bits);
    const std::pair<uint32_t, bool> key(bits, splines);
    std::lock_guard<std::mutex> lock(registry.mutex);
    if (const auto it = registry.curves.find(key); it != registry.curves.end())
        return it->second;
    auto curve = std::make_shared<const KeyframeCurve>(KeyframeSet{}, defaultValue, splines);
    if (registry.curves.size() < kMaxShared)
        registry.curves.emplace(key, curve);
    return curve;
}

std::shared_ptr<const KeyframeCurve> CurveOf(const KeyframeSet& keyframes, float defaultValue, bool splines)
{
    if (keyframes.empty())
        return EmptyCurve(defaultValue, splines);
    return std::make_shared<const KeyframeCurve>(keyframes, defaultValue, splines);
}

} // namespace

// Made by the first ConnectChanged or SetChangeNotice, so a container nobody listens to carries
// just a null pointer.
struct KeyframeContainer::Notifier {
    // The container belongs to the main thread: its signal takes no lock.
    using Signal =
        boost::signals2::signal_type<void(), boost::signals2::keywords::mutex_type<boost::signals2::dummy_mutex>>::type;
    std::unique_ptr<Signal> changed; // made when the first slot connects
    // Not owned: the holder empties the notice before it goes.
    const void* holder = nullptr;
    std::function<void()> notice;
};

KeyframeContainer::KeyframeContainer(float defaultValue) : curve_(EmptyCurve(defaultValue, false)) {}

// Takes the curve only: listeners and any open suspension stay with the other container.
KeyframeContainer::KeyframeContainer(const KeyframeContainer& other) : curve_(other.curve_) {}

KeyframeContainer& KeyframeContainer::operator=(const KeyframeContainer& other)
{
    if (this != &other)
        Replace(other.curve_, true);
    return *this;
}

KeyframeContainer::~KeyframeContainer() = default;

KeyframeSet KeyframeContainer::GetKeyframes() const { return curve_->GetKeyframes(); }

// Both ends are included: keyframes at 10, 20, 30 asked for 10 to 20 give two. Without the test
// for a reversed range, the two bounds could form an invalid iterator pair. The probes' value of 0
// is irrelevant, as order goes by time alone.
KeyframeSet KeyframeContainer::GetKeyframesInRange(int64_t start, int64_t end) const
{
    if (end < start)
        return {};
    const KeyframeSet& all = curve_->GetKeyframes();
    return KeyframeSet(all.lower_bound(KeyframeBase<float>(0.0f, start)), all.upper_bound(KeyframeBase<float>(0.0f, end)));
}

void KeyframeContainer::SetKeyframes(const KeyframeSet& keyframes, bool notify)
{
    Replace(CurveOf(keyframes, curve_->GetDefaultValue(), curve_->AreSplinesEnabled()), notify);
}

// The curve itself is shared when its default and splines switch match this container's; otherwise
// only its keyframes are taken, so those two settings never change here. Null is ignored, because
// curve_ is dereferenced unchecked elsewhere.
void KeyframeContainer::SetKeyframesOf(const std::shared_ptr<const KeyframeCurve>& curve, bool notify)
{
    if (!curve)
        return;
    if (curve->GetDefaultValue() == curve_->GetDefaultValue() && curve->AreSplinesEnabled() == curve_->AreSplinesEnabled())
        Replace(curve, notify);
    else
        SetKeyframes(curve->GetKeyframes(), notify);
}

float KeyframeContainer::GetDefaultValue() const { return curve_->GetDefaultValue(); }

void KeyframeContainer::SetDefaultValue(float value)
{
    // The keyframes passed belong to curve_; CurveOf has copied them before Replace lets the old
    // curve go.
    Replace(CurveOf(curve_->GetKeyframes(), value, curve_->AreSplinesEnabled()), true);
}

bool KeyframeContainer::AreSplinesEnabled() const { return curve_->AreSplinesEnabled(); }

void KeyframeContainer::EnableSplines(bool on)
{
    Replace(CurveOf(curve_->GetKeyframes(), curve_->GetDefaultValue(), on), true);
}

bool KeyframeContainer::IsEmpty() const { return curve_->IsEmpty(); }

float KeyframeContainer::GetValue(int64_t time) const { return curve_->GetValue(time); }

boost::signals2::connection KeyframeContainer::ConnectChanged(const std::function<void()>& slot)
{
    if (!notifier_)
        notifier_ = std::make_unique<Notifier>();
    if (!notifier_->changed)
        notifier_->changed = std::make_unique<Notifier::Signal>();
    return notifier_->changed->connect(slot);
}

void KeyframeContainer::SetChangeNotice(const void* holder, std::function<void()> notice)
{
    if (!notifier_)
        notifier_ = std::make_unique<Notifier>();
    // There is room for one notice: a later holder displaces the earlier one.
    notifier_->holder = holder;
    notifier_->notice = std::move(notice);
}

// Does nothing once another holder has taken over, so a late release cannot silence its successor.
void KeyframeContainer::ReleaseChangeNotice(const void* holder)
{
    if (!notifier_ || notifier_->holder != holder)
        return;
    notifier_->holder = nullptr;
    notifier_->notice = {};
}

namespace {

bool SameCurve(const KeyframeCurve& a, const KeyframeCurve& b)
{
    if (a.GetDefaultValue() != b.GetDefaultValue() || a.AreSplinesEnabled() != b.AreSplinesEnabled())
        return false;
    // Keyframes order by time only: compare every field.
    return std::equal(a.GetKeyframes().begin(), a.GetKeyframes().end(), b.GetKeyframes().begin(),
                      b.GetKeyframes().end(), [](const auto& x, const auto& y) { return x == y; });
}

} // namespace

bool operator==(const KeyframeContainer& a, const KeyframeContainer& b)
{
    return a.curve_ == b.curve_ || SameCurve(*a.curve_, *b.curve_);
}

void KeyframeContainer::Replace(std::shared_ptr<const KeyframeCurve> curve, bool notify)
{
    const bool changed = curve != curve_ && !SameCurve(*curve, *curve_);
    // The pointer is swapped even for equal contents, so the curve becomes shared and later
    // comparisons can end at the pointer. A change made with notify false leaves no trace in
    // pending_.
    curve_ = std::move(curve);
    if (changed && notify)
        Changed();
}

void KeyframeContainer::Changed()
{
    if (suspended_ > 0) {
        pending_ = true;
        return;
    }
    if (!notifier_)
        return;
    if (notifier_->notice)
        notifier_->notice();
    if (notifier_->changed)
        (*notifier_->changed)();
}

// Suspenders nest by count. The container is held by reference and must outlive them.
KeyframeContainer::ChangeSuspender::ChangeSuspender(KeyframeContainer& container) : container_(container)
{
    ++container_.suspended_;
}

KeyframeContainer::ChangeSuspender::~ChangeSuspender()
{
    if (--container_.suspended_ > 0 || !container_.pending_)
        return;
    // Cleared before the call: a slot that opens and closes a suspender of its own would otherwise
    // find it still set and start Changed again, without end.
    container_.pending_ = false;
    container_.Changed();
}

} // namespace hvc
