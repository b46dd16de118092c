#pragma once
// A CD drive: its name, what it holds now, and the audio tracks of the disc in it.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/UTF16String.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hbe {

class MediaReader;

/// What a drive reports of itself (`CDDevice::GetDeviceState`).
enum DeviceState : int {
    kDeviceState_Unknown = 0,
    kDeviceState_NoMedia = 1,      ///< no disc in the drive
    kDeviceState_Busy = 2,         ///< reading or writing
    kDeviceState_AudioDisc = 3,    ///< a disc whose audio tracks can be read
    kDeviceState_WrittenMedia = 4, ///< a written disc: nothing more can be written on it
    kDeviceState_ReadyToWrite = 9, ///< a blank disc is in and the drive can write it
};

/// Thread-safe: the extraction and burn operations call their drive on a worker thread.
class CDDevice : public zvcore::utility::RefCountedObject {
public:
    const zvcore::UTF16String& GetName() const { return name_; }
    virtual DeviceState GetDeviceState() const = 0;

    /// Audio tracks of the disc in the drive; 0 without one.
    virtual int GetTrackCount() const;
    /// A reader of the audio of a track (counted from 0): 44,100 Hz stereo. Null, with the reason,
    /// when there is no such track or it cannot be read. The base reads no disc.
    virtual boost::intrusive_ptr<MediaReader> OpenTrack(unsigned index, zvcore::UTF16String* errorText) const;

    ~CDDevice() override;

protected:
    explicit CDDevice(const zvcore::UTF16String& name);

private:
    zvcore::UTF16String name_;
};

} // namespace hbe
