#pragma once
// The automation of one component parameter: its keyframes, the value it takes where there are
// none, and whether the curve between two keyframes is a spline or a straight line.
//
// The curve itself is an immutable KeyframeCurve behind a shared pointer. Copying a container or
// taking its curve costs one reference count; an edit makes a new curve. So a renderer takes the
// curves it needs on the main thread (GetCurve, or copies of the containers) and reads them on
// its workers while the main thread goes on editing. A container and its signal belong to the
// main thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "hvc/KeyframeBase.h"

namespace hvc {

/// The keyframes of one parameter, ordered by time, at most one per time.
using KeyframeSet = std::set<KeyframeBase<float>>;

/// A parameter's curve as it was when taken: never changes, safe to read from any thread.
class KeyframeCurve {
public:
    /// No keyframes, the default value 0, straight lines.
    KeyframeCurve();
    /// Takes the set over (copy or move it in).
    KeyframeCurve(KeyframeSet keyframes, float defaultValue, bool splines);

    /// The default value without keyframes; the first keyframe's value at and before it, the
    /// last one's at and after it; between two keyframes a straight line, or with splines a
    /// monotone cubic that never leaves the range of the two keyframes' values. O(log n).
    float GetValue(int64_t time) const;
    /// GetValue of `count` consecutive times from `start` into `out`, in one walk.
    void GetValues(int64_t start, float* out, size_t count) const;

    const KeyframeSet& GetKeyframes() const { return keyframes_; }
    /// The k-th keyframe's parts (k < GetKeyframeCount()), in time order, read from arrays kept
    /// beside the set: walking a long automation this way touches no tree node.
    size_t GetKeyframeCount() const { return times_.size(); }
    int64_t GetKeyframeTime(size_t k) const { return times_[k]; }
    float GetKeyframeValue(size_t k) const { return float(values_[k]); }
    bool GetKeyframeFirstFlag(size_t k) const { return (flags_[k] & kFirstFlag) != 0; }
    bool GetKeyframeSecondFlag(size_t k) const { return (flags_[k] & kSecondFlag) != 0; }
    float GetDefaultValue() const { return default_; }
    bool AreSplinesEnabled() const { return splines_; }
    bool IsEmpty() const { return keyframes_.empty(); }

private:
    float Between(size_t k, int64_t time) const; // k + 1 < size, times_[k] <= time < times_[k + 1]

    KeyframeSet keyframes_;
    std::vector<int64_t> times_;  // of the keyframes, in order
    std::vector<double> values_;  // of the keyframes, in order
    std::vector<double> slopes_;  // per keyframe, for splines (value per sample)
    static constexpr uint8_t kFirstFlag = 1, kSecondFlag = 2;
    std::vector<uint8_t> flags_;  // of the keyframes, in order
    float default_ = 0.0f;
    bool splines_ = false;
};

class KeyframeContainer {
public:
    /// No keyframes, straight lines, the given default.
    explicit KeyframeContainer(float defaultValue = 0.0f);
    /// Copies the curve; the copy has no listeners and no suspender of its own.
    KeyframeContainer(const KeyframeContainer& other);
    KeyframeContainer& operator=(const KeyframeContainer& other);
    ~KeyframeContainer();

    /// A copy of the keyframes.
    KeyframeSet GetKeyframes() const;
    /// The keyframes from `start` to `end`, both included; none when `end` is before `start`.
    KeyframeSet GetKeyframesInRange(int64_t start, int64_t end) const;
    /// Replaces the keyframes. `notify`: tell the listeners when they changed (false: a silent
    /// change, as when the caller tells them itself).
    void SetKeyframes(const KeyframeSet& keyframes, bool notify = true);
    /// Replaces the keyframes by those of a curve taken earlier: the curve itself is kept when its
    /// default and splines switch are the container's (no copy), else its keyframes are. Null
    /// changes nothing.
    void SetKeyframesOf(const std::shared_ptr<const KeyframeCurve>& curve, bool notify = true);
    float GetDefaultValue() const;
    void SetDefaultValue(float value);
    bool AreSplinesEnabled() const;
    void EnableSplines(bool on);
    bool IsEmpty() const;
    /// As KeyframeCurve::GetValue of the current curve.
    float GetValue(int64_t time) const;

    /// The current curve, to read on another thread or after later edits. Never null.
    std::shared_ptr<const KeyframeCurve> GetCurve() const { return curve_; }
    /// The current curve without taking a share, for a read on the main thread that ends before
    /// the next change of the container (which replaces the curve).
    const KeyframeCurve& PeekCurve() const { return *curve_; }

    /// Calls `slot` on the main thread after each change of the keyframes, the default or the
    /// splines switch (once at the end of a suspension that spanned changes).
    boost::signals2::connection ConnectChanged(const std::function<void()>& slot);
    /// Called after each change as the slots of ConnectChanged are, before them: the one holder
    /// that must hear of every change (a clip of its envelopes) sets it, at the cost of no signal,
    /// and releases it when it lets the container go. A copy has none.
    void SetChangeNotice(const void* holder, std::function<void()> notice);
    /// Empties the notice when `holder` set it; another holder's stays.
    void ReleaseChangeNotice(const void* holder);

    /// While one lives, changes of the container are told once, when the last one ends.
    class ChangeSuspender {
    public:
        explicit ChangeSuspender(KeyframeContainer& container);
        ~ChangeSuspender();
        ChangeSuspender(const ChangeSuspender&) = delete;
        ChangeSuspender& operator=(const ChangeSuspender&) = delete;

    private:
        KeyframeContainer& container_;
    };

    /// The same keyframes, default and splines switch.
    friend bool operator==(const KeyframeContainer& a, const KeyframeContainer& b);

private:
    struct Notifier;
    void Replace(std::shared_ptr<const KeyframeCurve> curve, bool notify);
    void Changed();

    std::shared_ptr<const KeyframeCurve> curve_;
    std::unique_ptr<Notifier> notifier_; // made when the first listener comes
    int suspended_ = 0;
    bool pending_ = false;
};

} // namespace hvc
