#pragma once
// XMP metadata. The process-wide part: the XMP system is brought up once at start-up and taken
// down at shut-down; metadata packets may only be built while it is up.

namespace hbe {

class XmpMetadata {
public:
    /// Brings the XMP system up; a second call while it is up changes nothing. Returns true when it
    /// is up.
    static bool XmpSystemInitialize();
    static void XmpSystemTerminate();
    static bool IsXmpSystemInitialized();
};

} // namespace hbe
