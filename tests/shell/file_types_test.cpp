// RegisterFileRelation against the platform's class registry: the real one
// under Wine, the store on linux; every key read back through
// RegOpenKeyA and RegQueryValueA.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Toolbelt.h"
#include "class_registry.h"

using toolbelt_test::QueryClass;
using toolbelt_test::ScratchClassRegistry;
using toolbelt_test::SetClass;

namespace {

struct Relation {
    std::string extension, command, type, icon, description;
};

void Register(const Relation& r) {
    std::vector<std::string> texts = {r.extension, r.command, r.type, r.icon, r.description};
    RegisterFileRelation(&texts[0][0], &texts[1][0], &texts[2][0], &texts[3][0], &texts[4][0]);
}

// The five default values, and the Open key between them, as read back.
void ExpectRegistered(const Relation& r, const std::string& command_value) {
    std::string value;
    EXPECT_TRUE(QueryClass(r.extension, value) && value == r.type) << r.extension << ": " << value;
    EXPECT_TRUE(QueryClass(r.type, value) && value == r.description) << r.type << ": " << value;
    EXPECT_TRUE(QueryClass(r.type + "\\DefaultIcon", value) && value == r.icon) << value;
    EXPECT_TRUE(QueryClass(r.type + "\\Shell", value) && value == "Open") << value;
    // Made as a level of the command's path, with no value of its own.
    EXPECT_TRUE(QueryClass(r.type + "\\Shell\\Open", value) && value.empty()) << value;
    EXPECT_TRUE(QueryClass(r.type + "\\Shell\\Open\\Command", value) && value == command_value)
        << value;
}

class RegisterFileRelationTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(registry_.ok()); }
    // Names unlikely to be anyone else's, removed afterwards under Wine.
    Relation Named(const std::string& stem, const std::string& command,
                   const std::string& description) {
        Relation r{".tbtest-" + stem, command, "TbTest" + stem + "File", "C:\\Tools\\viewer.exe,0",
                   description};
        registry_.Remove(r.extension);
        registry_.Remove(r.type);
        return r;
    }
    ScratchClassRegistry registry_;
};

TEST_F(RegisterFileRelationTest, WritesTheFiveKeys) {
    struct Case {
        const char* stem;
        const char* command;
        const char* description;
        const char* command_value;
    };
    const Case cases[] = {
        {"sample", "C:\\Tools\\viewer.exe", "Sample document", "C:\\Tools\\viewer.exe \"%1\""},
        // The command is the caller's, blanks and all; only "%1" is quoted.
        {"blanks", "C:\\Program Files\\Viewer\\viewer.exe", "Blank command",
         "C:\\Program Files\\Viewer\\viewer.exe \"%1\""},
        {"quoted", "\"C:\\Program Files\\v.exe\" -n", "Quoted",
         "\"C:\\Program Files\\v.exe\" -n \"%1\""},
        // The empty description is the empty value.
        {"empty", "C:\\Tools\\viewer.exe", "", "C:\\Tools\\viewer.exe \"%1\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stem);
        const Relation r = Named(c.stem, c.command, c.description);
        Register(r);
        ExpectRegistered(r, c.command_value);
    }
}

TEST_F(RegisterFileRelationTest, OthersValuesAndSubkeysSurvive) {
    const Relation r = Named("kept", "C:\\Tools\\viewer.exe", "Kept");
    ASSERT_TRUE(SetClass(r.type + "\\Shell\\Edit\\Command", "C:\\Tools\\edit.exe \"%1\""));
    ASSERT_TRUE(SetClass(r.extension + "\\ShellNew", "new"));
    ASSERT_TRUE(SetClass(r.type, "old description"));
    Register(r);
    ExpectRegistered(r, "C:\\Tools\\viewer.exe \"%1\"");
    std::string value;
    EXPECT_TRUE(QueryClass(r.type + "\\Shell\\Edit\\Command", value) &&
                value == "C:\\Tools\\edit.exe \"%1\"")
        << value;
    EXPECT_TRUE(QueryClass(r.extension + "\\ShellNew", value) && value == "new") << value;
}

TEST_F(RegisterFileRelationTest, RepeatedCalls) {
    Relation r = Named("again", "C:\\Tools\\viewer.exe", "Again");
    Register(r);
    Register(r);
    ExpectRegistered(r, "C:\\Tools\\viewer.exe \"%1\"");
    // Another command replaces the command; the others are written again.
    r.command = "C:\\Other\\open.exe";
    r.description = "Again, other";
    Register(r);
    ExpectRegistered(r, "C:\\Other\\open.exe \"%1\"");
}

TEST_F(RegisterFileRelationTest, TypeNamesAtAndOverTheLimits) {
    // 240 characters fit every path (the longest adds 19); a level over 255
    // characters is refused by the registry, so only the extension's key is
    // written, naming it, and nothing overflows.
    Relation fits = Named("fits", "C:\\Tools\\viewer.exe", "Fits");
    fits.type = std::string(240, 'f');
    registry_.Remove(fits.type);
    Register(fits);
    ExpectRegistered(fits, "C:\\Tools\\viewer.exe \"%1\"");

    Relation over = Named("over", "C:\\Tools\\viewer.exe", "Over");
    over.type = std::string(300, 'o');
    registry_.Remove(over.type);
    Register(over);
    std::string value;
    EXPECT_TRUE(QueryClass(over.extension, value) && value == over.type);
    EXPECT_FALSE(QueryClass(over.type, value));
    EXPECT_FALSE(QueryClass(over.type + "\\Shell", value));

    // A very long command is written whole.
    Relation command = Named("command", std::string(4000, 'c'), "Long command");
    Register(command);
    ExpectRegistered(command, command.command + " \"%1\"");
}

}  // namespace
