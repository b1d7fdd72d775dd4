// Wildcards as a Windows program expands them itself: '*' and '?' in the last
// name, blind to case, ".*" at the end also matching names without it, the
// folder part kept as typed, names in order, and a pattern that matches
// nothing refused by name. Elsewhere the shell expands them and the
// arguments stay as given.
#include "wildcards.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "errors.h"
#include "output_file.h"
#include "platform.h"

namespace {

namespace fs = std::filesystem;

struct MatchCase {
    const char *name;
    const char *pattern;
    bool matches;
};

TEST(MatchesWildcard, AsWindowsMatchesNames) {
    const MatchCase cases[] = {
        {"a.jpg", "*.jpg", true},
        {"A.JPG", "*.jpg", true},  // blind to case
        {"a.jpeg", "*.jpg", false},
        {"a.jpg.bmp", "*.jpg", false},
        {"photo1.png", "photo?.png", true},
        {"photo10.png", "photo?.png", false},
        {"\xC3\xA9.png", "?.png", true},  // one character, two bytes
        {"\xC3\x89.PNG", "\xC3\xA9.png", true},
        {"abc", "a*c", true},
        {"ac", "a*?c", false},
        {"aXbXc", "*X*c", true},
        {"a.b.c", "*.c", true},
        {"", "*", true},
        {"a", "", false},
        {"README", "*.*", true},  // ".*" at the end also takes no extension
        {"a", "a.*", true},
        {"ab", "a.*", false},
        {"a.b", "a.*", true},
    };
    for (const MatchCase &c : cases) {
        EXPECT_EQ(pvhost::MatchesWildcard(c.name, c.pattern), c.matches) << c.name << " against " << c.pattern;
    }
}

TEST(HasWildcard, LooksAtTheLastNameOnly) {
    EXPECT_TRUE(pvhost::HasWildcard("photos/*.jpg"));
    EXPECT_TRUE(pvhost::HasWildcard("a?.png"));
    EXPECT_FALSE(pvhost::HasWildcard("photos/a.jpg"));
    EXPECT_FALSE(pvhost::HasWildcard("a*/b.jpg"));
#ifdef _WIN32
    EXPECT_FALSE(pvhost::HasWildcard("\\\\?\\C:\\photos\\a.jpg"));
    EXPECT_TRUE(pvhost::HasWildcard("\\\\?\\C:\\photos\\*.jpg"));
    EXPECT_TRUE(pvhost::HasWildcard("C:*.jpg"));
#endif
}

class Expansion : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("pvimage-wildcards-" + pvhost::NewBatchToken());
        fs::create_directories(root_ / "sub.jpg");
        for (const char *name : {"b.jpg", "a.jpg", "c.png", "d.JPG", "E.jpg"}) std::ofstream(root_ / name) << "x";
        folder_ = pvhost::platform::PathText(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path root_;
    std::string folder_;
};

TEST_F(Expansion, NamesWhatMatchesInNameOrderAfterTheFolderAsTyped) {
    // Folders match too, as they do in a shell's expansion; the separator
    // typed is kept; the order is blind to case, as Windows lists names.
    const std::string typed = folder_ + "/";
    EXPECT_EQ(pvhost::ExpandWildcard(typed + "*.jpg"),
              (std::vector<std::string>{typed + "a.jpg", typed + "b.jpg", typed + "d.JPG", typed + "E.jpg",
                                        typed + "sub.jpg"}));
    EXPECT_EQ(pvhost::ExpandWildcard(typed + "?.png"), (std::vector<std::string>{typed + "c.png"}));
}

TEST_F(Expansion, APatternThatMatchesNothingIsRefusedByName) {
    const std::string pattern = folder_ + "/*.gif";
    try {
        pvhost::ExpandWildcard(pattern);
        ADD_FAILURE() << "no error";
    } catch (const pvhost::HostError &error) {
        EXPECT_EQ(std::string(error.what()), "cannot read " + pattern + ": no file matches it");
    }
    EXPECT_THROW(pvhost::ExpandWildcard(folder_ + "/none/*.jpg"), pvhost::HostError);
}

TEST_F(Expansion, OnlyInputsExpandAndOnlyWhereTheProgramExpandsThem) {
    const std::vector<std::string> arguments = {folder_ + "/?.png", "-", folder_ + "/*.jpg"};
    const std::vector<std::string> expanded = pvhost::ExpandInputWildcards(arguments, 2);
    if (!pvhost::platform::ProgramExpandsWildcards()) {
        EXPECT_EQ(expanded, arguments);
        return;
    }
    EXPECT_EQ(expanded, (std::vector<std::string>{folder_ + "/c.png", "-", folder_ + "/*.jpg"}));
}

}  // namespace
