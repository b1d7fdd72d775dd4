/*
 * Maps each input's file identity to the path it came by, so addInput must run for the inputs
 * before checkOutput can refuse an output.
 */
#include "input_guard.h"

#include "errors.h"
#include "input_bytes.h"
#include "output_file.h"

namespace pvhost {

void InputGuard::addInput(const std::string &path) {
    platform::FileIdentity identity;
    // With force_ set nothing is recorded, and checkOutput lets each output through on the empty
    // map.
    if (force_ || InputBytes::IsStandardInput(path) || !platform::IdentifyFile(path, identity)) return;
    // emplace keeps the first path when two name one file.
    inputs_.emplace(identity, path);
}

void InputGuard::checkOutput(const std::string &output) const {
    platform::FileIdentity identity;
    if (inputs_.empty() || OutputFile::IsStandardOutput(output) || !platform::IdentifyFile(output, identity)) return;
    const auto found = inputs_.find(identity);
    if (found == inputs_.end()) return;
    const std::string which = found->second == output ? "it is an input" : "it is the input " + found->second;
    throw CannotWrite(output, forceOption_.empty() ? which : which + " (" + forceOption_ + " writes over it)");
}

}  // namespace pvhost
