#pragma once
// The script class "SpecEdit": a test script sets a frequency band, a log mode, an invert switch
// and a mask shape, then edits the active waveform document's range (the selection, or the whole
// file without one): `run` removes the band in a streaming pass of the back end's band editor,
// one per channel, and writes the result back in place; `runAsync` hands band and mask to the
// document's own spectral edit and returns while it runs; `runFillClick` fills a click or short
// gap in from the audio around it, only inside the spectral selection when the sequence has one.
// Published under --script-all; scripts reach the class's instance as the global `SpecEdit`.
//
// The three runs run on the main thread (their splices and document calls need it); the setters
// and getters on the scripting thread, touching only the object.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "zvscripting/ScriptObject.h"

namespace hbe::spectral {
class BitMask;
}

namespace hsc::dom {

class SpecEditTestObject : public zvscripting::ScriptObject {
public:
    SpecEditTestObject();
    /// Every member copied; the mask shared.
    SpecEditTestObject(const SpecEditTestObject& other);
    ~SpecEditTestObject() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

private:
    // --- the runs
    /// Removes the band from the range through one streaming editor per channel: low and high
    /// in Hz, or the document's frequency selection while the high edge is 0.0. False without
    /// an active waveform document or audio in the range, or when a write or the splice fails;
    /// the document is then unchanged.
    bool Run();
    /// The document's own spectral edit with this object's band (fractions of Nyquist; none of
    /// its own while the high edge is 0.0), mask, invert switch and log mode; true once started.
    /// False without an active waveform document, or for a band edge that is not finite, the
    /// document then unchanged.
    bool RunAsync();
    /// Fills the range in from the audio around it (private/SpecEditFillIn.cpp). False without a
    /// target, for a range longer than the fill-in's maximum, or when a write or the splice fails.
    bool RunFillClick();

    // --- settings, kept as given
    bool SetLoHz(double loHz);
    double GetLoHz();
    bool SetHiHz(double hiHz);
    double GetHiHz();
    /// 0 drops the mask, 1 and 2 make the disc and the ramp, any other shape keeps the mask.
    bool SetShape(unsigned int shape);
    unsigned int GetShape();
    bool SetLogMode(unsigned int mode);
    unsigned int GetLogMode();
    bool SetInvert(unsigned int invert);
    unsigned int GetInvert();

    double lowHz_ = 0.0;
    double highHz_ = 0.0; ///< 0.0: the band is the document's
    uint32_t shape_ = 0;
    uint32_t logMode_ = 0;
    bool invert_ = false;
    boost::intrusive_ptr<hbe::spectral::BitMask> mask_;
};

} // namespace hsc::dom
