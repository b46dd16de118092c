// The module has no work of its own to do when it is loaded: the host brings it up through
// app::Initializer. This file keeps the library non-empty while areas join the build.
namespace app {
int ModuleVersion() { return 1; }
}
