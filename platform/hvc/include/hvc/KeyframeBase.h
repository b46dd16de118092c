#pragma once
// One keyframe of a component parameter's automation: the value the parameter takes at a time (in
// samples), with two flags its editors keep for it. The keyframes of one parameter form a set
// ordered by time: a set holds at most one keyframe per time, the first one put in.

#include <cstdint>

namespace hvc {

template <typename T>
class KeyframeBase {
public:
    KeyframeBase() = default;
    KeyframeBase(T value, int64_t time, bool firstFlag = false, bool secondFlag = false)
        : value_(value), time_(time), firstFlag_(firstFlag), secondFlag_(secondFlag)
    {
    }

    T GetValue() const { return value_; }
    void SetValue(T value) { value_ = value; }
    int64_t GetTime() const { return time_; }
    void SetTime(int64_t time) { time_ = time; }
    bool GetFirstFlag() const { return firstFlag_; }
    void SetFirstFlag(bool on) { firstFlag_ = on; }
    bool GetSecondFlag() const { return secondFlag_; }
    void SetSecondFlag(bool on) { secondFlag_ = on; }

    /// The order of a parameter's set: by time only.
    friend bool operator<(const KeyframeBase& a, const KeyframeBase& b) { return a.time_ < b.time_; }
    /// Every field the same.
    friend bool operator==(const KeyframeBase& a, const KeyframeBase& b)
    {
        return a.value_ == b.value_ && a.time_ == b.time_ && a.firstFlag_ == b.firstFlag_ &&
               a.secondFlag_ == b.secondFlag_;
    }

private:
    T value_{};
    int64_t time_ = 0;
    bool firstFlag_ = false;
    bool secondFlag_ = false;
};

} // namespace hvc
