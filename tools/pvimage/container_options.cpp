/*
 * Turns the text of the container options into checked metadata. ContainerArgs binds each option
 * to a string or list and keeps the option handles, so that after parsing it can tell which were
 * given. The ContainerOptions constructor then validates the values one by one, passes them to
 * container_ and fetches the finished info last; the first malformed value ends it with an
 * exception.
 */
#include "container_options.h"

#include "errors.h"
#include "input_bytes.h"

namespace pvtool {
using namespace pvhost;

namespace {

QbxRect ParseRect(const std::string &text, const std::string &what) {
    const std::vector<std::string> parts = SplitList(text);
    if (parts.size() != 4) throw UsageError(what + " wants four numbers L,T,R,B, not '" + text + "'");
    int32_t v[4];
    // SplitList keeps empty parts, so "1,,2,3" passes the count of four and is refused here at its
    // empty second number.
    for (int i = 0; i < 4; ++i) v[i] = static_cast<int32_t>(ParseInteger(parts[i], 0, 65535, what));
    return QbxRect{v[0], v[1], v[2], v[3]};
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

uint16_t UserValue(const ContainerArgs &args, const std::string &name, const std::string &text) {
    // An absent option becomes 0 without parsing, since ParseInteger refuses empty text.
    return static_cast<uint16_t>(args.given(name) ? ParseInteger(text, 0, 65535, name) : 0);
}

}  // namespace

void ContainerArgs::declare(CLI::App &app) {
    // The options write into this object's members and belong to `app`, so both must stay in place
    // through parsing, and `app` for as long as any() or given() is called.
    declared = {AddValue(app, "--nine", nine),   AddValue(app, "--key", key),     AddList(app, "--uv", uv),
                AddValue(app, "--user1", user1), AddValue(app, "--user2", user2), AddValue(app, "--delay", delay),
                AddList(app, "--chunk", chunks)};
}

bool ContainerArgs::any() const {
    for (const CLI::Option *option : declared) {
        if (option->count() > 0) return true;
    }
    return false;
}

bool ContainerArgs::given(const std::string &name) const {
    for (const CLI::Option *option : declared) {
        // Names are compared with their dashes, as in "--key"; an undeclared name counts as not
        // given.
        if (option->get_name() == name) return option->count() > 0;
    }
    return false;
}

ContainerOptions::ContainerOptions(const ContainerArgs &args) {
    any_ = args.any();
    container_.setUserValues(UserValue(args, "--user1", args.user1), UserValue(args, "--user2", args.user2));
    if (args.given("--nine")) container_.setNine(ParseRect(args.nine, "--nine"));
    if (args.given("--key")) {
        std::string hex = args.key;
        if (hex.rfind("0x", 0) == 0 || hex.rfind("0X", 0) == 0) hex = hex.substr(2);
        for (size_t i = 0; i < 8 && hex.size() == 8; ++i) {
            // Clearing the text ends the loop and makes the length check below report the bad
            // digit.
            if (HexDigit(hex[i]) < 0) hex.clear();
        }
        if (hex.size() != 8) throw UsageError("--key wants eight hex digits, not '" + args.key + "'");
        uint8_t key[4];
        // Bytes keep their written order: "0A1b2C3d" gives 0x0A, 0x1B, 0x2C, 0x3D.
        for (size_t i = 0; i < 4; ++i)
            key[i] = static_cast<uint8_t>(HexDigit(hex[2 * i]) * 16 + HexDigit(hex[2 * i + 1]));
        container_.setKey(key);
    }
    for (const std::string &text : args.uv) container_.addRect(ParseRect(text, "--uv"));
    if (args.given("--delay"))
        container_.setDelay(static_cast<uint16_t>(ParseInteger(args.delay, 1, 65535, "--delay")));
    for (const std::string &text : args.chunks) {
        // Only the first colon separates, so "logo:a:b" means tag "logo" and file "a:b".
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
    info_ = container_.info();
}

}  // namespace pvtool
