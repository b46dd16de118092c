#pragma once
// Brings the XML library up once for the process and takes it down again. Start-up loads it before
// any settings file is read and shut-down unloads it after the settings files are committed; readers
// refuse to parse and writers refuse to start a document while it is not loaded.

namespace app::XMLLoader {

/// Initialises the XML library. On failure prints the library's message on standard output and
/// returns false, leaving the loaded state as it was. Loads nest: each is matched by one Unload.
bool Load();
/// Undoes one Load; the library goes down with the last. Without a Load it does nothing.
void Unload();
/// True from a Load until its matching Unload.
bool IsLoaded();

} // namespace app::XMLLoader
