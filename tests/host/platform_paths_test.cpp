// Paths through the platform file: folders listed with what each entry is
// (links told apart), folders made with every missing one above them, the
// form of a path kept where names are joined to it (a share, a "\\?\"
// prefix, a drive's current folder on Windows), and a batch over a folder
// whose path is longer than Windows' old 260 characters, and one into and
// out of "\\?\" paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "batch_plan.h"
#include "convert_file.h"
#include "output_file.h"
#include "platform.h"
#include "support/png_builder.h"

namespace {

namespace fs = std::filesystem;
namespace platform = pvhost::platform;

// Colour type 0 is greyscale, so the 2 x 2 picture needs one sample per pixel, four in all. An
// ofstream makes no folders, so the parent of `path` has to exist before the call.
void WriteSmallPng(const fs::path &path) {
    pvtest::PngLayout layout;
    layout.width = 2;
    layout.height = 2;
    layout.colorType = 0;
    layout.samples = {0, 85, 170, 255};
    const std::vector<uint8_t> bytes = pvtest::BuildPng(layout);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Gives each test a folder of its own: GoogleTest builds a new fixture object per test, so SetUp
// and TearDown bracket every TEST_F body and no files carry over from one to the next.
class PlatformPaths : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("pvimage-paths-" + pvhost::NewBatchToken());
        fs::create_directories(root_);
    }
    // remove_all deletes a symbolic link itself and does not follow it, so links left by a test
    // need no handling of their own. This overload throws on failure, which makes a folder that
    // cannot be removed show up as a test failure.
    void TearDown() override { fs::remove_all(root_); }

    std::string text(const fs::path &path) const { return platform::PathText(path); }

    // Converts every image below `in` into `out` as the tool's batch does;
    // the outputs the plan named.
    std::vector<std::string> convert(const std::string &in, const std::string &out) const {
        pvhost::BatchOptions options;
        // The suffix shapes the names in the plan while the request's format says what is to be
        // written; both say BMP so that name and content agree.
        options.outputFolder = out;
        options.suffix = ".bmp";
        options.recursive = true;
        const pvhost::BatchPlan plan = pvhost::PlanBatch({in}, options);
        // Comes before the first job because a recursive plan can name files in subfolders, such
        // as out/sub, that do not exist yet.
        pvhost::CreateOutputFolders(plan, options);
        pvhost::ConvertRequest request;
        request.format = pvhost::OutputFormat::Bmp;
        std::vector<std::string> outputs;
        for (size_t i = 0; i < plan.jobs.size(); ++i) {
            pvhost::ConvertJob(plan, i, options, request);
            // Taken from the plan, in its order, and so no proof that a file was written; the
            // tests look for the files on disk as well.
            outputs.push_back(plan.jobs[i].output);
        }
        return outputs;
    }

    fs::path root_;
};

TEST_F(PlatformPaths, AListingTellsFilesFoldersAndLinksApart) {
    fs::create_directories(root_ / "folder");
    WriteSmallPng(root_ / "file.png");
    bool links = true;
    std::error_code error;
    // The error_code overloads report a refusal instead of throwing, and each later link is tried
    // only if the one before succeeded, so a single check of `error` covers all three. Windows
    // keeps file and directory links apart, hence the separate call for the folder.
    fs::create_symlink(root_ / "file.png", root_ / "to-file", error);
    if (!error) fs::create_directory_symlink(root_ / "folder", root_ / "to-folder", error);
    if (!error) fs::create_symlink(root_ / "missing", root_ / "to-nothing", error);
    if (error) links = false;  // Windows without the right to make links
    std::vector<platform::FolderEntry> entries;
    ASSERT_TRUE(platform::ListFolder(text(root_), entries));
    // The order in which a file system lists entries is unspecified; sorting by name makes the
    // comparisons below stable.
    std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.name < b.name; });
    std::vector<std::string> seen;
    for (const platform::FolderEntry &entry : entries) seen.push_back(entry.name);
    using T = fs::file_type;
    if (!links) {
        EXPECT_EQ(seen, (std::vector<std::string>{"file.png", "folder"}));
        return;
    }
    // Fatal on a mismatch, because the loop below indexes `kinds` by position and must not run
    // past its five rows.
    ASSERT_EQ(seen, (std::vector<std::string>{"file.png", "folder", "to-file", "to-folder", "to-nothing"}));
    // First the entry's own type, then the type of what it leads to. The two are equal for
    // anything but a link, and a link to nothing has the target not_found.
    const std::pair<T, T> kinds[] = {{T::regular, T::regular},
                                     {T::directory, T::directory},
                                     {T::symlink, T::regular},
                                     {T::symlink, T::directory},
                                     {T::symlink, T::not_found}};
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].type, kinds[i].first) << entries[i].name;
        EXPECT_EQ(entries[i].target, kinds[i].second) << entries[i].name;
    }
    // The last argument says whether a link is followed: false gives the link's own type, true
    // that of the folder behind it.
    EXPECT_EQ(platform::FileType(text(root_ / "to-folder"), false), T::symlink);
    EXPECT_EQ(platform::FileType(text(root_ / "to-folder"), true), T::directory);
}

TEST_F(PlatformPaths, FileTypesAndAFolderThatCannotBeListed) {
    WriteSmallPng(root_ / "file.png");
    EXPECT_EQ(platform::FileType(text(root_ / "file.png"), true), fs::file_type::regular);
    EXPECT_EQ(platform::FileType(text(root_), true), fs::file_type::directory);
    EXPECT_EQ(platform::FileType(text(root_ / "missing"), true), fs::file_type::not_found);
    EXPECT_EQ(platform::FileType(text(root_ / "missing"), false), fs::file_type::not_found);
    std::vector<platform::FolderEntry> entries;
    // Cleared first so that an ENOENT left by an earlier call cannot satisfy the check.
    errno = 0;
    EXPECT_FALSE(platform::ListFolder(text(root_ / "missing"), entries));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(platform::ListFolder(text(root_ / "file.png"), entries));
}

TEST_F(PlatformPaths, CreateFoldersMakesEveryMissingOneAndRefusesAFileInTheWay) {
    EXPECT_TRUE(platform::CreateFolders(text(root_ / "a" / "b" / "c")));
    EXPECT_TRUE(fs::is_directory(root_ / "a" / "b" / "c"));
    EXPECT_TRUE(platform::CreateFolders(text(root_ / "a" / "b")));  // there already
    WriteSmallPng(root_ / "file.png");
    // Something already at the path is a success only when it is a folder; a file there is
    // refused, and so is a file standing where a parent folder is needed.
    EXPECT_FALSE(platform::CreateFolders(text(root_ / "file.png")));
    EXPECT_FALSE(platform::CreateFolders(text(root_ / "file.png" / "below")));
}

#ifdef _WIN32
TEST(PathText, KeepsThePathsOwnFormWhereNamesAreJoined) {
    const std::pair<const char *, const char *> cases[] = {
        {"\\\\nas\\photos", "\\\\nas\\photos\\a.png"},
        {"\\\\?\\C:\\out", "\\\\?\\C:\\out\\a.png"},
        {"\\\\?\\C:\\", "\\\\?\\C:\\a.png"},
        {"\\\\?\\UNC\\nas\\photos", "\\\\?\\UNC\\nas\\photos\\a.png"},
        {"C:/users/me", "C:/users/me\\a.png"},  // what was typed stays
        {"C:", "C:a.png"},                      // the drive's current folder
    };
    // operator/ adds a separator only where one is missing: "\\?\C:\" already ends in one, and
    // after a bare "C:" one would change the meaning, from the drive's current folder to its root.
    for (const auto &[folder, joined] : cases) {
        EXPECT_EQ(platform::PathText(platform::FilePath(folder) / platform::FilePath("a.png")), joined);
    }
    EXPECT_EQ(platform::PathText(platform::FilePath("\\\\nas\\photos\\a.png").parent_path()), "\\\\nas\\photos");
    EXPECT_TRUE(platform::IsSeparator('\\'));
}

TEST_F(PlatformPaths, ABatchReadsAndWritesVerbatimPaths) {
    fs::create_directories(root_ / "in" / "sub");
    WriteSmallPng(root_ / "in" / "a.png");
    WriteSmallPng(root_ / "in" / "sub" / "b.png");
    // Windows does not turn "/" into "\" after this prefix, so the names below are joined with
    // backslashes.
    const std::string verbatim = "\\\\?\\" + text(root_);
    const std::vector<std::string> outputs = convert(verbatim + "\\in", verbatim + "\\out");
    EXPECT_EQ(outputs, (std::vector<std::string>{verbatim + "\\out\\a.bmp", verbatim + "\\out\\sub\\b.bmp"}));
    // Looked up by the ordinary path, which shows that the verbatim one led to the same folder.
    EXPECT_TRUE(fs::is_regular_file(root_ / "out" / "a.bmp"));
    EXPECT_TRUE(fs::is_regular_file(root_ / "out" / "sub" / "b.bmp"));
}
#else
TEST(PathText, JoinsWithSlashes) {
    EXPECT_EQ(platform::PathText(platform::FilePath("out") / platform::FilePath("a.png")), "out/a.png");
    EXPECT_FALSE(platform::IsSeparator('\\'));
}
#endif

TEST_F(PlatformPaths, AFolderWhosePathPasses260CharactersIsListedAndConverted) {
    fs::path deep = root_ / "in";
    const std::string name(50, 'n');
    for (int i = 0; i < 6; ++i) deep /= name;
    ASSERT_TRUE(platform::CreateFolders(text(deep / "deeper")));
    // The C runtime's folder reading, which remove_all uses on Windows,
    // stops at 260 characters: the tree goes one name at a time.
    struct Removal {
        // Runs on leaving the test body, also when an ASSERT returns early, and so before
        // TearDown. The files go first and then the folders from the deepest up, since fs::remove
        // takes only empty folders. The error_code lets it pass over files never written and keeps
        // the destructor from throwing.
        fs::path deep, stop;
        ~Removal() {
            std::error_code error;
            fs::remove(deep / "deeper" / "b.png", error);
            fs::remove(deep / "a.png", error);
            fs::remove(deep / "deeper", error);
            // Climbs through the six long names and "in", then ends at `stop`, which must
            // therefore be an ancestor of `deep`. The root itself is left to TearDown.
            for (fs::path at = deep; at != stop; at = at.parent_path()) fs::remove(at, error);
        }
    } removal{deep, root_};
    // Six names of 50 characters with a separator each make 306 before the root is counted, well
    // beyond 260; the check guards the test's premise.
    ASSERT_GE(text(deep).size(), 300u);
    WriteSmallPng(deep / "a.png");
    WriteSmallPng(deep / "deeper" / "b.png");
    // Into a folder with a short path: Wine's GetFinalPathNameByHandleW,
    // which the batch checks its output folders by, stops at 260 characters.
    const std::vector<std::string> outputs = convert(text(deep), text(root_ / "out"));
    ASSERT_EQ(outputs.size(), 2u);
    // The subfolder reappears under the output folder, relative to the input folder: the long part
    // of the path is not carried over.
    EXPECT_TRUE(fs::is_regular_file(root_ / "out" / "a.bmp"));
    EXPECT_TRUE(fs::is_regular_file(root_ / "out" / "deeper" / "b.bmp"));
}

}  // namespace
