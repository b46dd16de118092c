/*
 * Runs command lines through the console's registry and compares the text they write. A command is
 * registered by name with a help text and a factory that makes the Command object; ExecuteLine
 * finds it, passes on the rest of the line and returns whether it succeeded. The registry is
 * shared by the whole process, so the fixture initialises it before each test and terminates it
 * after.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "zvcore/console/Console.h"

using namespace zvcore;
using namespace zvcore::console;

namespace {

class Echo : public Command {
public:
    using Command::Command;
    void Execute(const UTF16String& arguments, UTF16OutputStream& out) override
    {
        out << u"echo:" << arguments << endl;
    }
};

// Writes a line and then throws a copy of the given value. Being a template, it can throw a
// standard exception as well as a bare int, which a handler for std::exception does not catch.
template <typename Thrown>
class Thrower : public Command {
public:
    Thrower(const UTF16String& n, const UTF16String& h, Thrown thrown) : Command(n, h), thrown_(thrown) {}
    void Execute(const UTF16String&, UTF16OutputStream& out) override
    {
        out << u"before" << endl;
        throw thrown_;
    }

private:
    Thrown thrown_;
};

struct ConsoleFixture : ::testing::Test {
    void SetUp() override { Initialize(); }
    void TearDown() override { Terminate(); }
};

} // namespace

TEST_F(ConsoleFixture, DispatchesByNameWithoutRegardToCase)
{
    CommandRegistry::RegisterCommand(u"test.Echo", u"test.Echo <text> - Echo the text",
                                     [](const UTF16String& n, const UTF16String& h) { return new Echo(n, h); });
    oUTF16StringStream out;
    // The name ends at the first space, and that space is dropped. The rest arrives untouched,
    // with its double and its trailing space.
    EXPECT_TRUE(CommandRegistry::ExecuteLine(u"TEST.echo a  b ", out));
    EXPECT_EQ(out.Str(), u"echo:a  b \r\n");
}

TEST_F(ConsoleFixture, UnknownCommandGivesAClearMessage)
{
    oUTF16StringStream out;
    EXPECT_FALSE(CommandRegistry::ExecuteLine(u"no.such thing", out));
    // The message quotes the name without its arguments.
    EXPECT_EQ(out.Str(), u"Unknown command \"no.such\". Type \"help\" for the list of commands.\r\n");
}

TEST_F(ConsoleFixture, HelpListsEveryCommand)
{
    CommandRegistry::RegisterCommand(u"test.Echo", u"test.Echo <text> - Echo the text",
                                     [](const UTF16String& n, const UTF16String& h) { return new Echo(n, h); });
    oUTF16StringStream out;
    EXPECT_TRUE(CommandRegistry::ExecuteLine(u"help", out));
    EXPECT_NE(out.Str().find(u"test.Echo <text> - Echo the text\r\n"), UTF16String::npos);
    EXPECT_NE(out.Str().find(u"help [text]"), UTF16String::npos);
    // Terminate empties the registry. TearDown calls it once more, so a repeated call must do no
    // harm.
    Terminate();
    EXPECT_FALSE(CommandRegistry::IsRegistered(u"test.Echo"));
}

TEST_F(ConsoleFixture, AThrowingCommandFailsWithoutEndingTheCaller)
{
    CommandRegistry::RegisterCommand(u"test.ThrowStd", u"", [](const UTF16String& n, const UTF16String& h) {
        return new Thrower<std::runtime_error>(n, h, std::runtime_error("disk full"));
    });
    CommandRegistry::RegisterCommand(u"test.ThrowInt", u"", [](const UTF16String& n, const UTF16String& h) {
        return new Thrower<int>(n, h, 5);
    });
    oUTF16StringStream out;
    EXPECT_FALSE(CommandRegistry::ExecuteLine(u"test.ThrowStd", out));
    EXPECT_FALSE(CommandRegistry::ExecuteLine(u"test.ThrowInt", out));
    // What a command wrote before it threw is kept, and the failure message follows it. A standard
    // exception adds its what() text; an int has none, so a general phrase takes its place.
    EXPECT_EQ(out.Str(), u"before\r\nThe command \"test.ThrowStd\" failed: disk full\r\n"
                         u"before\r\nThe command \"test.ThrowInt\" failed: an exception of an unknown kind.\r\n");
}
