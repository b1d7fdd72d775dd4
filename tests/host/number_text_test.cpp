// The one reading of numbers in options: the shared table of texts
// (tests/data/option_texts.json, which the Python suite runs through the
// tool and the module too), the option table's help lines, and the
// time-to-hundredths rule.
#include "number_text.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "errors.h"
#include "support/decode.h"

namespace {

// Searches the table in order and gives null for an unknown name, which the test below turns into
// a failure naming the row.
const pvhost::OptionSpec *OptionNamed(const std::string &name) {
    for (const pvhost::OptionSpec *option : pvhost::kOptionTable) {
        if (name == option->name) return option;
    }
    return nullptr;
}

// A row holds an option, a text, and the expected value or null for a refusal. Both outcomes check
// that third field, so a text wrongly taken fails in the try block and one wrongly refused fails
// in the catch block.
TEST(NumberText, TheSharedTableOfTextsGivesItsValuesAndRefusesTheRestInOneWording) {
    const std::vector<uint8_t> bytes = pvtest::ReadFile(pvtest::SourceDir() / "tests" / "data" / "option_texts.json");
    const nlohmann::json cases = nlohmann::json::parse(bytes.begin(), bytes.end()).at("cases");
    ASSERT_GT(cases.size(), 0u);
    for (const nlohmann::json &row : cases) {
        const std::string option = row.at(0), text = row.at(1), name = "--" + option;
        SCOPED_TRACE(option + " '" + text + "'");
        const pvhost::OptionSpec *entry = OptionNamed(option);
        ASSERT_NE(entry, nullptr);
        // Times go through their own parser, yet "at" still needs a row in the option table,
        // because the lookup is asserted first.
        const bool time = option == "at";
        try {
            const int64_t value =
                time ? pvhost::ParseSeconds(text, name) : pvhost::ParseWholeNumber(text, *entry, name);
            // Has to come before the get below: reading an integer from null throws a JSON error,
            // which the UsageError handler would not catch.
            ASSERT_FALSE(row.at(2).is_null()) << "took it as " << value;
            EXPECT_EQ(value, row.at(2).get<int64_t>());
        } catch (const pvhost::UsageError &error) {
            EXPECT_TRUE(row.at(2).is_null()) << error.what();
            const std::string wants = time ? " wants a time in seconds"
                                           : " wants a whole number from " + std::to_string(entry->low) + " to " +
                                                 std::to_string(entry->high);
            EXPECT_EQ(std::string(error.what()), name + wants + ", not '" + text + "'");
        }
    }
}

// The start value 7 is one that neither refused text could produce, so a partly read 12 or an
// out-of-range 101 stored by mistake would show.
TEST(NumberText, ReadWholeNumberLeavesTheValueAloneWhenItRefuses) {
    int64_t value = 7;
    EXPECT_FALSE(pvhost::ReadWholeNumber("12x", 0, 100, value));
    EXPECT_FALSE(pvhost::ReadWholeNumber("101", 0, 100, value));
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(pvhost::ReadWholeNumber("-5", -10, 10, value));
    EXPECT_EQ(value, -5);
}

// 0.29 * 100 is slightly below 29 in doubles, so simply cutting the product would give 28, while
// rounding would turn 0.149 into 15. The largest time taken, 42949672.95, is exactly UINT32_MAX
// hundredths. -0.001 is refused although it would truncate to 0.
TEST(NumberText, SecondsAreTruncatedToHundredthsAsWritten) {
    struct Case {
        double seconds;
        bool taken;
        uint32_t hundredths;
    };
    const Case cases[] = {
        {0.0, true, 0},           {0.149, true, 14},
        {0.15, true, 15},         {0.29, true, 29},
        {0.999, true, 99},        {1.0, true, 100},
        {-0.0, true, 0},          {-0.001, false, 0},
        {1e300, false, 0},        {42949672.95, true, UINT32_MAX},
        {std::nan(""), false, 0}, {HUGE_VAL, false, 0},
    };
    for (const Case &c : cases) {
        // Reset for each case, since the refused rows expect to find 0 here.
        uint32_t hundredths = 0;
        EXPECT_EQ(pvhost::HundredthsOfSeconds(c.seconds, hundredths), c.taken) << c.seconds;
        EXPECT_EQ(hundredths, c.hundredths) << c.seconds;
    }
}

TEST(OptionTable, HelpLinesCarryTheRowsNumbersAndTheHostsConstants) {
    EXPECT_EQ(pvhost::OptionHelp(pvhost::kQualityOption),
              "JPEG quality, 1 to 100 (default 90; 50 is the library's writer)");
    EXPECT_EQ(pvhost::OptionHelp(pvhost::kDelayOption),
              "frame delay that makes the rectangles an animation, 0 to 65535 (0: none; readers raise values below "
              "100 to 100)");
    for (const pvhost::OptionSpec *option : pvhost::kOptionTable) {
        const std::string help = pvhost::OptionHelp(*option);
        EXPECT_EQ(help.find('{'), std::string::npos) << option->name << ": " << help;
        EXPECT_LE(option->low, option->high) << option->name;
        // A default of 0 passes even outside the row's range; any other default must lie within
        // it.
        EXPECT_TRUE(option->byDefault == 0 || (option->byDefault >= option->low && option->byDefault <= option->high))
            << option->name;
    }
}

}  // namespace
