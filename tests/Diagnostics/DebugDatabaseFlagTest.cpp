/*
 * Checks how text entries in the debug database are read as a switch and as a 64-bit integer. Each
 * case stores or removes one entry, then reads it with a default, so both the parsing and the
 * fallback are covered.
 */
#include <cstdint>

#include <gtest/gtest.h>

#include "Diagnostics/DebugDatabaseFlag.h"
#include "zvcore/debug/DebugDatabase.h"

namespace {

TEST(DebugDatabaseFlag, OnlyTheExactTextTrueIsOn)
{
    zvcore::debug::DebugDatabase& database = zvcore::debug::DebugDatabase::Instance();
    const std::string name = "DebugDatabaseFlagTest.Switch";
    struct Case {
        const char* stored; // null: no entry
        bool defaultValue;
        bool on;
    };
    // Every stored text is paired with the default opposite to the expected result, so falling
    // back to the default by mistake would fail. The default counts only when there is no entry.
    for (const Case& c : {Case{nullptr, true, true}, Case{nullptr, false, false}, Case{"true", false, true},
                          Case{"false", true, false}, Case{"True", true, false}, Case{"1", true, false},
                          Case{"true ", true, false}, Case{"", true, false}}) {
        if (c.stored)
            database.SetValue(name, c.stored);
        else
            database.RemoveValue(name);
        EXPECT_EQ(app::GetDebugDatabaseFlag(database, name, c.defaultValue), c.on)
            << (c.stored ? c.stored : "(none)") << " default " << c.defaultValue;
    }
    // The database instance is shared, so the entry is removed again.
    database.RemoveValue(name);
}

TEST(DebugDatabaseFlag, AnIntegerIsReadWholeInBaseTenElseTheDefault)
{
    zvcore::debug::DebugDatabase& database = zvcore::debug::DebugDatabase::Instance();
    const std::string name = "DebugDatabaseFlagTest.Number";
    struct Case {
        const char* stored; // null: no entry
        int64_t read;
    };
    // The default, 4294967296, does not fit in 32 bits, so a narrowed value would show.
    // 9223372036854775807 is the largest accepted; one more overflows and gives the default, as do
    // a trailing letter, a leading blank and a hex prefix.
    for (const Case& c : {Case{nullptr, 4294967296}, Case{"1000", 1000}, Case{"-12", -12},
                          Case{"9223372036854775807", INT64_MAX}, Case{"9223372036854775808", 4294967296},
                          Case{"12x", 4294967296}, Case{" 12", 4294967296}, Case{"0x10", 4294967296},
                          Case{"", 4294967296}}) {
        if (c.stored)
            database.SetValue(name, c.stored);
        else
            database.RemoveValue(name);
        EXPECT_EQ(app::ReadDebugInt64(database, name, 4294967296), c.read) << (c.stored ? c.stored : "(none)");
    }
    database.RemoveValue(name);
}

} // namespace
