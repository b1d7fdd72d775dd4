// A batch job against a folder that changes under it: a link swapped in for
// the output's folder at every step of the job never gets a byte outside
// the output folder, a FIFO or another file swapped in for a listed input is
// refused with the reason, and outputs that a folder blind to case or
// normalising Unicode takes as one are refused, naming both inputs.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "batch_plan.h"
#include "convert_file.h"
#include "errors.h"
#include "name_folding.h"
#include "output_file.h"
#include "support/png_builder.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;
using pvhost::JobStep;

// What the plan puts between the output folder and a name.
#ifdef _WIN32
constexpr const char *kSeparator = "\\";
#else
constexpr const char *kSeparator = "/";
#endif

// PNG colour type 0 is greyscale, so each of the four pixels of the 2 x 2 picture takes a single
// sample.
std::vector<uint8_t> SmallPng() {
    pvtest::PngLayout layout;
    layout.width = 2;
    layout.height = 2;
    layout.colorType = 0;
    layout.samples = {0, 85, 170, 255};
    return pvtest::BuildPng(layout);
}

// The stream is a temporary that is destroyed at the end of the statement, so the file is closed
// before the function returns and a caller may rename it at once. Opening it for output also
// empties a file that already has the name.
void WriteFile(const fs::path &path, const std::vector<uint8_t> &bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Every file below `folder`, as paths relative to it.
std::vector<std::string> FilesBelow(const fs::path &folder) {
    std::vector<std::string> files;
    // The iterator does not descend into symbolic links to folders, and is_directory() follows a
    // link, so such a link is neither listed nor entered. Files in `victim` therefore can't show
    // up as files of `out`. The order is unspecified, which is why callers compare lists of at
    // most one name.
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
        // generic_string() gives forward slashes on each platform, so expectations such as
        // "sub/deep/a.bmp" hold on Windows too.
        if (!entry.is_directory()) files.push_back(entry.path().lexically_relative(folder).generic_string());
    }
    return files;
}

// Builds a small tree for each test: one PNG two folders down in `in`, an output folder `out` that
// doesn't exist yet, and `victim`, which stands for a place outside the output folder. A test
// usually calls plan(), then run() with an observer that changes the tree at a chosen step, and
// then looks at the returned reason and the files left behind.
class BatchJob : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("pvimage-batch-job-" + pvhost::NewBatchToken());
        fs::create_directories(root_ / "in" / "sub" / "deep");
        // `victim` has a `deep` of its own so that a link to it in place of out/sub makes
        // out/sub/deep a folder that exists. A job that followed the link would then write its
        // file there and be noticed, instead of failing for lack of a folder.
        fs::create_directories(root_ / "victim" / "deep");
        WriteFile(root_ / "in" / "sub" / "deep" / "a.png", SmallPng());
        options_.outputFolder = (root_ / "out").generic_string();
        options_.suffix = ".bmp";
        // The only input lies two levels below the folder given to the plan, and the tests count
        // on it becoming job 0.
        options_.recursive = true;
    }
    void TearDown() override { fs::remove_all(root_); }

    // Planning and making the folders are done in one go, so out/sub/deep exists before the job
    // starts and a test can move it away. A test that needs a change between the two steps has to
    // call them itself.
    pvhost::BatchPlan plan() {
        pvhost::BatchPlan plan = pvhost::PlanBatch({(root_ / "in").generic_string()}, options_);
        pvhost::CreateOutputFolders(plan, options_);
        return plan;
    }

    // Runs the plan's one job; `at` its observer. The reason it failed, or "".
    std::string run(const pvhost::BatchPlan &plan, const pvhost::JobStepObserver &at) {
        pvhost::ConvertRequest request;
        request.format = pvhost::OutputFormat::Bmp;
        // Only a HostError becomes text. Another exception leaves the function and fails the test,
        // so it can't pass for a refusal.
        try {
            pvhost::ConvertJob(plan, 0, options_, request, at);
        } catch (const pvhost::HostError &error) {
            return error.what();
        }
        return "";
    }

    fs::path root_;
    // Read both when planning and when running, so a test that changes an option has to do it
    // before it makes the plan.
    pvhost::BatchOptions options_;
};

#ifndef _WIN32

struct SwapCase {
    JobStep step;
    const char *name;
    bool refused;  // before the folder is held, the link is refused; after, the moved folder gets the output
};

// GoogleTest finds this overload by the argument's type and prints the case's name instead of its
// raw bytes.
void PrintTo(const SwapCase &swap, std::ostream *out) { *out << swap.name; }

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class LinkSwappedIn : public BatchJob, public ::testing::WithParamInterface<SwapCase> {};

TEST_P(LinkSwappedIn, NeverWritesOutsideTheOutputFolder) {
    const pvhost::BatchPlan batch = plan();
    ASSERT_EQ(batch.jobs.size(), 1u);
    const fs::path sub = root_ / "out" / "sub";
    const std::string reason = run(batch, [&](JobStep step) {
        // The observer is called at more than one step, but the swap must happen once, at the step
        // under test.
        if (step != GetParam().step) return;
        // The real folder is moved first because the link needs its name. A folder handle opened
        // earlier still refers to the moved folder, while a path looked up again now leads to
        // `victim`.
        fs::rename(sub, root_ / "out" / "moved");
        fs::create_directory_symlink(root_ / "victim", sub);
    });
    EXPECT_EQ(FilesBelow(root_ / "victim"), std::vector<std::string>());
    if (GetParam().refused) {
        EXPECT_EQ(reason, "cannot write " + (sub / "deep" / "a.bmp").generic_string() + ": " + sub.generic_string() +
                              " is a symbolic link; outputs stay inside " + options_.outputFolder);
        // Empty means that no temporary file is left either, not just that the output is missing.
        EXPECT_EQ(FilesBelow(root_ / "out" / "moved"), std::vector<std::string>());
    } else {
        EXPECT_EQ(reason, "");
        EXPECT_EQ(FilesBelow(root_ / "out" / "moved"), std::vector<std::string>{"deep/a.bmp"});
    }
}

// The refusal ends between Decoded and FolderOpened, where the job takes hold of the folder. A new
// step needs a row on the correct side of that point, and a unique name of letters and digits,
// since the name becomes part of the test's name.
INSTANTIATE_TEST_SUITE_P(EveryStep, LinkSwappedIn,
                         ::testing::Values(SwapCase{JobStep::Started, "Started", true},
                                           SwapCase{JobStep::Decoded, "Decoded", true},
                                           SwapCase{JobStep::FolderOpened, "FolderOpened", false},
                                           SwapCase{JobStep::TemporaryCreated, "TemporaryCreated", false},
                                           SwapCase{JobStep::Written, "Written", false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(BatchJob, ALinkPlantedBeforeTheFoldersAreMadeIsRefusedNotFollowed) {
    // The fixture's plan() is not used here because it would make out/sub as a real folder before
    // the link could be planted.
    pvhost::BatchPlan batch = pvhost::PlanBatch({(root_ / "in").generic_string()}, options_);
    fs::create_directories(root_ / "out");
    fs::create_directory_symlink(root_ / "victim", root_ / "out" / "sub");
    EXPECT_THROW(pvhost::CreateOutputFolders(batch, options_), pvhost::HostError);
    EXPECT_EQ(FilesBelow(root_ / "victim"), std::vector<std::string>());
    EXPECT_FALSE(fs::exists(root_ / "victim" / "deep" / "deep"));
}

TEST_F(BatchJob, AFifoSwappedInForAListedInputIsRefusedWithoutWaiting) {
    const pvhost::BatchPlan batch = plan();
    const fs::path input = root_ / "in" / "sub" / "deep" / "a.png";
    const std::string reason = run(batch, [&](JobStep step) {
        if (step != JobStep::Started) return;
        fs::remove(input);
        // Opening a FIFO for reading normally blocks until a writer opens it, and no writer ever
        // comes here. A job that simply opened its input would hang the test.
        ASSERT_EQ(::mkfifo(input.c_str(), 0600), 0);
    });
    EXPECT_EQ(reason, "cannot read " + input.generic_string() +
                          ": it is a FIFO now, no longer the regular file the batch planned");
}

TEST_F(BatchJob, AnotherFileSwappedInForAListedInputIsRefused) {
    const pvhost::BatchPlan batch = plan();
    const fs::path input = root_ / "in" / "sub" / "deep" / "a.png";
    const std::string reason = run(batch, [&](JobStep step) {
        if (step != JobStep::Started) return;
        // The new file is written under another name and renamed over the input, while the old one
        // still exists, so the two are distinct files. Overwriting the input in place would keep
        // the same file. The bytes are equal, so the contents can't give the swap away.
        WriteFile(root_ / "in" / "other.png", SmallPng());
        fs::rename(root_ / "in" / "other.png", input);
    });
    EXPECT_EQ(reason, "cannot read " + input.generic_string() +
                          ": it was replaced by another file since the batch was planned");
}

#endif  // _WIN32

TEST_F(BatchJob, LeavesNoTemporaryAndNamesItsOwnWithTheBatchToken) {
    const pvhost::BatchPlan batch = plan();
    std::vector<std::string> seen;
    EXPECT_EQ(run(batch,
                  [&](JobStep step) {
                      // At this step the output has its bytes but not yet its final name, so the
                      // one file seen is the temporary.
                      if (step == JobStep::Written) seen = FilesBelow(root_ / "out");
                  }),
              "");
    ASSERT_EQ(seen.size(), 1u);
    std::string token;
    EXPECT_TRUE(pvhost::IsTemporaryOf(fs::path(seen[0]).filename().string(), "a.bmp", token)) << seen[0];
    EXPECT_EQ(token, batch.token);
    EXPECT_EQ(FilesBelow(root_ / "out"), std::vector<std::string>{"sub/deep/a.bmp"});
}

TEST(TemporaryName, CarriesTheTokenAndTellsOldAndNewFormsApart) {
    struct Case {
        const char *entry, *name;
        bool temporary;
        const char *token;
    };
    // The old form ends in digits alone and yields an empty token; the new one puts the token and
    // a hyphen before the digits. The refused entries each break one part, such as missing digits,
    // another file's name, no leading dot or a letter among the digits.
    const Case cases[] = {
        {".a.png.tmp-123", "a.png", true, ""},        {".a.png.tmp-k3x9q0ab-123", "a.png", true, "k3x9q0ab"},
        {".a.png.tmp-k3x9q0ab-", "a.png", false, ""}, {".a.png.tmp-K3X-123", "a.png", false, ""},
        {".b.png.tmp-123", "a.png", false, ""},       {"a.png.tmp-123", "a.png", false, ""},
        {".a.png.tmp-12x", "a.png", false, ""},
    };
    for (const Case &c : cases) {
        std::string token;
        EXPECT_EQ(pvhost::IsTemporaryOf(c.entry, c.name, token), c.temporary) << c.entry;
        // The token is compared only for accepted entries; what a refused one leaves in it is not
        // laid down here.
        if (c.temporary) {
            EXPECT_EQ(token, c.token) << c.entry;
        }
    }
    EXPECT_EQ(pvhost::TemporaryName("a.png", "k3x9q0ab", "7"), ".a.png.tmp-k3x9q0ab-7");
    // Cut to fit where the final name fits, token and digits kept whole.
    const std::string longName(100, 'n');
    // Uncut, this would be 1 + 100 + 5 + 8 + 1 + 10 = 125 characters: dot, name, ".tmp-", token,
    // hyphen and digits. Fitting it into 100 leaves 75 for the name, and IsTemporaryOf must still
    // match that shortened name to the full one.
    const std::string cut = pvhost::TemporaryName(longName, "k3x9q0ab", "1234567890");
    EXPECT_EQ(cut.size(), longName.size());
    std::string token;
    EXPECT_TRUE(pvhost::IsTemporaryOf(cut, longName, token) && token == "k3x9q0ab");
}

TEST(FoldedName, ComparesAsTheFolderDoes) {
    struct Case {
        const char *first, *second;
        pvhost::NameFolding folding;
        bool one;
    };
    const pvhost::NameFolding exact, blind{true, false}, normalising{false, true}, both{true, true};
    // A hex escape takes in every hex digit that follows it, so a name that goes on with a digit
    // or a letter from a to f right after an escape needs its literal split. "\xC3\xA4pfel" is
    // fine because p is no hex digit.
    const Case cases[] = {
        {"Photo.bmp", "photo.bmp", exact, false},
        {"Photo.bmp", "photo.bmp", blind, true},
        {"A.PNG.bmp", "a.png.bmp", blind, true},
        {"\xC3\x84pfel.bmp", "\xC3\xA4pfel.bmp", blind, true},  // Ä, ä
        {"\xCE\xA3.bmp", "\xCF\x83.bmp", blind, true},          // Σ, σ
        {"\xC3\xA9.bmp", "e\xCC\x81.bmp", blind, false},        // é composed and decomposed
        {"\xC3\xA9.bmp", "e\xCC\x81.bmp", normalising, true},
        {"\xC3\x89.bmp", "e\xCC\x81.bmp", normalising, false},  // É, é
        {"\xC3\x89.bmp", "e\xCC\x81.bmp", both, true},
        {"\xE1\xBB\x87.bmp", "e\xCC\xA3\xCC\x82.bmp", normalising, true},         // ệ in two steps
        {"\xEA\xB0\x80.bmp", "\xE1\x84\x80\xE1\x85\xA1.bmp", normalising, true},  // 가, its jamo
        {"a\xFF.bmp", "A\xFF.bmp", blind, true},                                  // a byte that is no UTF-8 stays
        {"a\xFF.bmp", "a\xFE.bmp", both, false},
    };
    for (const Case &c : cases) {
        // Both sides are folded and only their equality is checked, so the folded form itself may
        // change without breaking the test.
        EXPECT_EQ(pvhost::FoldedName(c.first, c.folding) == pvhost::FoldedName(c.second, c.folding), c.one)
            << c.first << " / " << c.second;
    }
}

TEST_F(BatchJob, OutputsAFolderTakesAsOneAreRefusedNamingBothInputs) {
    // Two folders are needed because a disk blind to case could not hold Photo.png and photo.png
    // side by side.
    fs::create_directories(root_ / "a");
    fs::create_directories(root_ / "b");
    WriteFile(root_ / "a" / "Photo.png", SmallPng());
    WriteFile(root_ / "b" / "photo.png", SmallPng());
    const std::string first = (root_ / "a" / "Photo.png").generic_string();
    const std::string second = (root_ / "b" / "photo.png").generic_string();
    const pvhost::BatchPlan batch = pvhost::PlanBatch({first, second}, options_);
    ASSERT_EQ(batch.jobs.size(), 2u);  // exact names differ

    const auto check = [&](pvhost::NameFolding folding) {
        try {
            // The last argument answers for the folder, so the outcome depends on the folding
            // under test and not on the disk the test runs on.
            pvhost::CheckFoldedClashes(batch, options_, [folding](const std::string &) { return folding; });
        } catch (const pvhost::HostError &error) {
            return std::string(error.what());
        }
        return std::string();
    };
    EXPECT_EQ(check(pvhost::NameFolding{}), "");
    // --keep-extension would give Photo.png.bmp and photo.png.bmp: one name
    // there too, so it is not suggested.
    EXPECT_EQ(check(pvhost::NameFolding{true, false}), "cannot write " + options_.outputFolder + kSeparator +
                                                           "photo.bmp: both " + first + " and " + second +
                                                           " would write it");
    options_.keepExtension = true;
    // The `check` lambda is bound to the first plan, so the new plan is passed to
    // CheckFoldedClashes directly.
    const pvhost::BatchPlan kept = pvhost::PlanBatch({first, second}, options_);
    EXPECT_THROW(pvhost::CheckFoldedClashes(kept, options_,
                                            [](const std::string &) {
                                                return pvhost::NameFolding{true, false};
                                            }),
                 pvhost::HostError);
}

}  // namespace

namespace {

TEST(BatchTexts, WhatWasLeftOutNamesTheOptionsAsTheFaceSpellsThem) {
    pvhost::BatchPlan plan;
    // With nothing skipped the text is empty, without even the leading semicolon, so it can be
    // appended to a summary as it is.
    EXPECT_EQ(pvhost::SkippedText(plan, {"--recursive", "--keep-extension", "--follow-links"}), "");
    plan.existing = 2;
    plan.notImages = 1;
    plan.folders = 1;
    plan.folderLinks = 1;
    plan.fileLinks = 2;
    EXPECT_EQ(pvhost::SkippedText(plan, {"--recursive", "--keep-extension", "--follow-links"}),
              "; skipped 2 existing outputs, 1 file that is not an image, 1 folder (--recursive converts it), 1 link "
              "to a folder, 2 links to files (--follow-links follows them)");
    // Without option names the counts stay and only the hints in brackets go.
    EXPECT_EQ(pvhost::SkippedText(plan, {}),
              "; skipped 2 existing outputs, 1 file that is not an image, 1 folder, 1 link to a folder, 2 links to "
              "files");
    EXPECT_EQ(pvhost::BatchSummary(3, 0, 0.041, "out", "; skipped 1 folder"),
              "converted 3 files into out in 0.04 s; skipped 1 folder");
    // The first number counts all jobs, failed ones included: 1 and 1 read as "1 of 1 file
    // failed", not as one success and one failure.
    EXPECT_EQ(pvhost::BatchSummary(1, 1, 2, "out", ""), "1 of 1 file failed, in 2.00 s");
    EXPECT_EQ(pvhost::BatchProgress(3, 10, 1), "3 of 10 done, 1 failed");
    pvhost::BatchPlan nothing;
    nothing.notImages = 1;
    EXPECT_THROW(pvhost::CheckBatchHasWork(nothing, {}), pvhost::HostError);
    // Neither plan has a job. Existing outputs make that acceptable, whereas a batch that found
    // only files that are not images is an error.
    nothing.existing = 1;  // a batch done already
    EXPECT_NO_THROW(pvhost::CheckBatchHasWork(nothing, {}));
}

}  // namespace
