#pragma once
// Script classes for the tests, the fuzz target and the benchmark of the script binding: a
// counter with one item of each shape, a little owner chain (session, track, clip) to climb with
// events, an event class, an excluded class, a collection, and work that ends later. Registered
// when the program loads, like the module's classes.

#include <atomic>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/UTF16String.h"
#include "zvcore/threads/Gate.h"
#include "zvscripting/ScriptObject.h"

namespace scripttest {

/// "TestCounter": `new TestCounter()`, value (read-write, refuses negatives), twice (read-only),
/// add(a, b), takeInt/takeUnsigned/takeFloat (echo), fail() and failOther() (a script error, another
/// exception), onMainThread (a main-thread item: whether it ran there), placeNote (a main-thread
/// property read on the scripting thread: the read answers whether it ran on the main thread, the
/// write keeps whether it did), secret (excluded), echo(s).
class Counter : public zvscripting::ScriptObject {
public:
    Counter();
    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    int GetValue() const { return value_; }
    bool SetValue(int value);
    int GetTwice() const { return value_ * 2; }
    double Add(double a, double b) const { return a + b; }
    int TakeInt(int value) const { return value; }
    unsigned int TakeUnsigned(unsigned int value) const { return value; }
    float TakeFloat(float value) const { return value; }
    zvcore::UTF16String Echo(const zvcore::UTF16String& text) const { return text; }
    bool Fail();
    bool FailOther();
    bool OnMainThread() const;
    bool SetPlaceNote(bool);
    /// Whether the last write of placeNote ran on the main thread.
    bool WroteOnMainThread() const { return wroteOnMainThread_; }
    int GetSecret() const { return 42; }
    /// Keeps a property list the script made; Invalidate marks the counter invalid.
    bool Keep(const zvscripting::ScriptObjectPtr& list);
    bool InvalidateSelf();
    const zvscripting::ScriptObjectPtr& GetKept() const { return kept_; }
    /// How often the value's setter ran.
    int CallCount() const { return calls_; }

private:
    int value_ = 0;
    zvscripting::ScriptObjectPtr kept_;
    mutable std::atomic<int> calls_{0};
    std::atomic<bool> wroteOnMainThread_{false};
};

class Session;
class Track;

/// "TestEvent": the event the test classes fire; "detail" is the firing code's text.
class TestEvent : public zvscripting::ScriptEventObject {
public:
    TestEvent();
    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();
    static const std::string kChanged; // "TestEvent.Changed"

    zvcore::UTF16String GetDetail() const { return detail_; }
    void SetDetail(const zvcore::UTF16String& detail) { detail_ = detail; }

private:
    zvcore::UTF16String detail_;
};

/// "TestClip": not an event target; its ancestor is its track. fire(detail) queues a TestEvent at it;
/// fireBatch(count, detail) queues `count` of them as one batch of records, their details `detail`
/// and the event's index ("b0", "b1"...).
class Clip : public zvscripting::ScriptObject {
public:
    Clip();
    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    void SetOwner(Track* track) { owner_ = track; }
    zvscripting::ScriptObjectPtr GetAncestor() const;
    bool Fire(const zvcore::UTF16String& detail);
    bool FireBatch(int count, const zvcore::UTF16String& detail);

private:
    Track* owner_ = nullptr;
};

/// "TestTrack": not an event target; its ancestor is its session; clip(i) the same object each time.
class Track : public zvscripting::ScriptObject {
public:
    Track();
    ~Track() override;
    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    void SetOwner(Session* session) { owner_ = session; }
    zvscripting::ScriptObjectPtr GetAncestor() const;
    zvscripting::ScriptObjectPtr GetClip(int index);
    bool Fire(const zvcore::UTF16String& detail);

private:
    Session* owner_ = nullptr;
    std::vector<boost::intrusive_ptr<Clip>> clips_;
};

/// "TestSession": an event target, reached as the global TestSession; track(i) the same object each
/// time; its ancestor is the run's application object. fire(detail) queues at it, fireLater(ms,
/// detail) queues from the main thread after ms while the run waits for that work; waitGate(ms)
/// holds the script on a gate opened from the main thread after ms (false when never).
class Session : public zvscripting::ScriptObject {
public:
    Session();
    ~Session() override;
    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    zvscripting::ScriptObjectPtr GetAncestor() const;
    zvscripting::ScriptObjectPtr GetTrack(int index);
    bool Fire(const zvcore::UTF16String& detail);
    bool FireLater(int milliseconds, const zvcore::UTF16String& detail);
    bool WaitGate(int milliseconds);
    /// A collection of its tracks (length, [i]).
    zvscripting::ScriptObjectPtr GetTracks();
    int TrackCount() const { return static_cast<int>(tracks_.size()); }

private:
    std::vector<boost::intrusive_ptr<Track>> tracks_;
    bool gateOutcome_ = false;
};

/// "TestTrackList": length and [i] over a session's tracks made so far.
class TrackList : public zvscripting::ScriptObject {
public:
    TrackList();
    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    void SetSession(const boost::intrusive_ptr<Session>& session) { session_ = session; }
    int GetLength() const;
    zvscripting::ScriptObjectPtr GetAt(int index) const;

private:
    boost::intrusive_ptr<Session> session_;
};

/// "TestExcluded": a class with the exclusion flag.
class Excluded : public zvscripting::ScriptObject {
public:
    Excluded();
    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();
    int GetAnswer() const { return 7; }
};

} // namespace scripttest
