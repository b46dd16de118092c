#pragma once
// The library's fixed names and the bits of the flag words.
//
// An item's flag word is the kind bits its builder adds, OR the words its class passes: one access
// word and the exclusion word, plus kItemFlag_Flagged where a class's table asks for 0x40.
//   access words: kAccess_ScriptingThread (0x20000) runs the member on the scripting thread, where
//   it reads directly and reaches the model for changes through a runner (UIThreadCalls.h) or a
//   gate; kAccess_MainThreadRead (0x100000), kAccess_MainThread (0x200000) and
//   kAccess_MainThreadChange (0x400000) run the whole call on the main thread (the library sets
//   kItemFlag_MainThread for them), waiting at most kSynchronousTimeoutMs for it to start; a
//   property marked ReadOnScriptingThread (ScriptItems.h) reads on the scripting thread instead.
//   exclusion word: kItem_Excluded (0x4000) publishes the item only while
//   GetIgnoreDOMExcludeFlag() is true (hvhost --script-all).

namespace zvscripting {

/// The global name under which scripts reach the application object.
extern const char* const kApplicationPropertyName;  // "app"
/// The script class of the application object.
extern const char* const kApplicationObjectClassName;  // "Application"
/// The component group whose components give every run its global names.
extern const char* const kGlobalComponentGroup;  // "global"

/// Object flags of a class definition.
using ScriptObjectFlag = unsigned int;
constexpr ScriptObjectFlag kObjectFlag_EventTarget = 0x200; ///< every instance is an event target
constexpr ScriptObjectFlag kObjectFlag_Component = 0x2000;  ///< the definition of a component
constexpr ScriptObjectFlag kObjectFlag_Excluded = 0x4000;   ///< published only with the ignore flag

/// Kind bits of an item's flag word (added by the builders).
constexpr unsigned int kItemKind_ReadOnly = 0x1;
constexpr unsigned int kItemKind_ReadWrite = 0x2;
constexpr unsigned int kItemKind_Method = 0x4;
constexpr unsigned int kItemKind_SubObject = 0x10;
constexpr unsigned int kItemKind_SubObjectAlt = 0x20;
constexpr unsigned int kItemKind_Constructor = 0x80;
constexpr unsigned int kItemKind_Constant = 0x100;
constexpr unsigned int kItemKind_Ancestor = 0x200;
constexpr unsigned int kItemKind_Length = 0x800;
constexpr unsigned int kItemKind_Index = 0x1000;
/// The builder's flag argument.
constexpr unsigned int kItemFlag_Flagged = 0x40;
/// The exclusion word.
constexpr unsigned int kItem_Excluded = 0x4000;
/// The whole call runs on the main thread (set by the library for the main-thread access words).
constexpr unsigned int kItemFlag_MainThread = 0x40000;
/// Access words.
constexpr unsigned int kAccess_ScriptingThread = 0x20000;
constexpr unsigned int kAccess_MainThreadRead = 0x100000;
constexpr unsigned int kAccess_MainThread = 0x200000;
constexpr unsigned int kAccess_MainThreadChange = 0x400000;

/// How long a main-thread call of an item waits for the main thread to start it, in milliseconds;
/// also the value every runner passes.
constexpr int kSynchronousTimeoutMs = 10000;

/// Whether excluded classes and items are published all the same. Process-wide; a run reads it
/// when it starts.
bool GetIgnoreDOMExcludeFlag();
void SetIgnoreDOMExcludeFlag(bool ignore);

} // namespace zvscripting
