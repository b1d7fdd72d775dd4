/*
 * Turns the container options of a command line into container settings. ContainerArgs registers
 * the options on the CLI11 app, which fills its text fields during parsing; ContainerOptions then
 * checks those texts, feeds them to container_ and keeps the resulting info. The registered
 * options also tell which ones were given, so declaring and parsing must come before
 * ContainerOptions is built.
 */
#include "container_options.h"

#include "errors.h"
#include "input_bytes.h"

namespace pvtool {
using namespace pvhost;

namespace {

constexpr size_t kHelpColumn = 20;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// An option that was left out takes its table row's default, and its text is not parsed.
uint16_t Value(const ContainerArgs &args, const OptionSpec &option, const std::string &text) {
    const std::string name = OptionName(option);
    return args.given(name) ? ParseContainerValue(text, option, name) : static_cast<uint16_t>(option.byDefault);
}

}  // namespace

void ContainerArgs::declare(CLI::App &app) {
    declared = {AddValue(app, kNineOption, nine),   AddValue(app, "--key", key),
                AddList(app, kUvOption, uv),        AddValue(app, kUser1Option, user1),
                AddValue(app, kUser2Option, user2), AddValue(app, kDelayOption, delay),
                AddList(app, "--chunk", chunks)};
}

bool ContainerArgs::any() const {
    // The app owns these options, so it must still exist when they are asked for their count.
    for (const CLI::Option *option : declared) {
        if (option->count() > 0) return true;
    }
    return false;
}

std::string ContainerHelp() {
    return "container options:\n" + HelpLines(kNineOption, kHelpColumn) +
           HelpLines("  --key HEX", "four key bytes, eight hex digits (carried unchanged)", kHelpColumn) +
           HelpLines(kUvOption, kHelpColumn) + HelpLines(kUser1Option, kHelpColumn) +
           HelpLines(kUser2Option, kHelpColumn) + HelpLines(kDelayOption, kHelpColumn) +
           HelpLines("  --chunk TAG:FILE",
                     "an opaque chunk: a tag of up to four characters and the file's bytes as its body; repeatable",
                     kHelpColumn);
}

bool ContainerArgs::given(const std::string &name) const {
    // The name is matched with its dashes, as in "--key"; one that was not declared counts as not
    // given.
    for (const CLI::Option *option : declared) {
        if (option->get_name() == name) return option->count() > 0;
    }
    return false;
}

ContainerOptions::ContainerOptions(const ContainerArgs &args) {
    any_ = args.any();
    container_.setUserValues(Value(args, kUser1Option, args.user1), Value(args, kUser2Option, args.user2));
    if (args.given("--nine")) container_.setNine(ParseRect(args.nine, kNineOption, OptionName(kNineOption)));
    if (args.given("--key")) {
        std::string hex = args.key;
        if (hex.rfind("0x", 0) == 0 || hex.rfind("0X", 0) == 0) hex = hex.substr(2);
        // A bad digit empties hex, which ends the loop and lets the length check below report
        // wrong digits and wrong lengths alike. "0x0000005A" loses its prefix and gives the bytes
        // 0, 0, 0 and 5 * 16 + 10 = 90.
        for (size_t i = 0; i < 8 && hex.size() == 8; ++i) {
            if (HexDigit(hex[i]) < 0) hex.clear();
        }
        if (hex.size() != 8) throw UsageError("--key wants eight hex digits, not '" + args.key + "'");
        uint8_t key[4];
        for (size_t i = 0; i < 4; ++i)
            key[i] = static_cast<uint8_t>(HexDigit(hex[2 * i]) * 16 + HexDigit(hex[2 * i + 1]));
        container_.setKey(key);
    }
    for (const std::string &text : args.uv) container_.addRect(ParseRect(text, kUvOption, OptionName(kUvOption)));
    container_.setDelay(Value(args, kDelayOption, args.delay));
    for (const std::string &text : args.chunks) {
        // Only the first colon separates, so a path may hold more of them: "abcd:C:\x" gives the
        // tag "abcd" and the file "C:\x". Without a colon, tag is the whole text and the check
        // below refuses it.
        const size_t colon = text.find(':');
        const std::string tag = text.substr(0, colon);
        if (colon == std::string::npos || tag.empty() || tag.size() > 4) {
            throw UsageError("--chunk wants TAG:FILE with a tag of one to four characters, not '" + text + "'");
        }
        if (ContainerInfo::IsMetadataTag(tag)) {
            throw UsageError("--chunk " + tag + " would be read as metadata; use --nine, --key, --uv or --delay");
        }
        const std::vector<uint8_t> body = InputBytes(text.substr(colon + 1), StreamContent::AnyBytes).readAll();
        container_.addChunk(tag, body.data(), body.size());
    }
    // Taken last, once every option has been applied to container_.
    info_ = container_.info();
}

}  // namespace pvtool
