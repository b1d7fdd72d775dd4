#include "container_options.h"

#include <algorithm>

#include "errors.h"
#include "input_bytes.h"

namespace pvtool {
using namespace pvhost;

namespace {

void PutLe(std::vector<uint8_t> &out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

QbxRect ParseRect(const std::string &text, const std::string &what) {
    const std::vector<std::string> parts = SplitList(text);
    if (parts.size() != 4) throw UsageError(what + " wants four numbers L,T,R,B, not '" + text + "'");
    int32_t v[4];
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
    return static_cast<uint16_t>(args.given(name) ? ParseInteger(text, 0, 65535, name) : 0);
}

}  // namespace

void ContainerArgs::declare(CLI::App &app) {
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
        if (option->get_name() == name) return option->count() > 0;
    }
    return false;
}

ContainerOptions::ContainerOptions(const ContainerArgs &args) {
    any_ = args.any();
    info_.userValue1 = UserValue(args, "--user1", args.user1);
    info_.userValue2 = UserValue(args, "--user2", args.user2);
    if (args.given("--nine")) {
        const QbxRect nine = ParseRect(args.nine, "--nine");
        info_.nineLeft = nine.left;
        info_.nineTop = nine.top;
        info_.nineRight = nine.right;
        info_.nineBottom = nine.bottom;
    }
    if (args.given("--key")) {
        std::string hex = args.key;
        if (hex.rfind("0x", 0) == 0 || hex.rfind("0X", 0) == 0) hex = hex.substr(2);
        for (size_t i = 0; i < 8 && hex.size() == 8; ++i) {
            if (HexDigit(hex[i]) < 0) hex.clear();
        }
        if (hex.size() != 8) throw UsageError("--key wants eight hex digits, not '" + args.key + "'");
        for (size_t i = 0; i < 4; ++i) {
            info_.key[i] = static_cast<uint8_t>(HexDigit(hex[2 * i]) * 16 + HexDigit(hex[2 * i + 1]));
        }
    }
    for (const std::string &text : args.uv) rects_.push_back(ParseRect(text, "--uv"));
    if (args.given("--delay")) {
        std::vector<uint8_t> body;
        PutLe(body, static_cast<uint32_t>(ParseInteger(args.delay, 1, 65535, "--delay")), 2);
        addChunk("AC\0\0", body);
    }
    for (const std::string &text : args.chunks) {
        const size_t colon = text.find(':');
        const std::string tag = text.substr(0, colon);
        if (colon == std::string::npos || tag.empty() || tag.size() > 4) {
            throw UsageError("--chunk wants TAG:FILE with a tag of one to four characters, not '" + text + "'");
        }
        if (tag == "NINE" || tag == "KEY" || tag == "UV" || tag == "AC") {
            throw UsageError("--chunk " + tag + " would be read as metadata; use --nine, --key, --uv or --delay");
        }
        char padded[4] = {};  // shorter tags end in zero bytes, like "KEY\0"
        std::copy(tag.begin(), tag.end(), padded);
        addChunk(padded, InputBytes(text.substr(colon + 1), StreamContent::AnyBytes).readAll());
    }
    info_.uvCount = static_cast<uint16_t>(rects_.size());
    info_.uvRects = rects_.empty() ? nullptr : rects_.data();
    info_.extraData = extra_.empty() ? nullptr : extra_.data();
    info_.extraLength = static_cast<int32_t>(extra_.size());

    // The writer would write more, but no reader accepts a larger block.
    const bool nine = info_.nineLeft || info_.nineTop || info_.nineRight || info_.nineBottom;
    const bool key = info_.key[0] || info_.key[1] || info_.key[2] || info_.key[3];
    const size_t block =
        (nine ? 16 : 0) + (key ? 12 : 0) + (rects_.empty() ? 0 : 12 + 8 * rects_.size()) + extra_.size();
    if (block > 16383) {
        throw UsageError("the container metadata would take " + std::to_string(block) +
                         " bytes; readers accept at most 16383");
    }
}

void ContainerOptions::addChunk(const char tag[4], const std::vector<uint8_t> &body) {
    // A chunk is its tag, its whole length including these 8 bytes, its body.
    extra_.insert(extra_.end(), tag, tag + 4);
    PutLe(extra_, static_cast<uint32_t>(body.size() + 8), 4);
    extra_.insert(extra_.end(), body.begin(), body.end());
}

}  // namespace pvtool
