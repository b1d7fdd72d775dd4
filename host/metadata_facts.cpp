/*
 * Filters the metadata blocks in place, then describes the survivors as JSON fields. Size is
 * checked first, so the ICC and EXIF readers get only blocks within the limit. A rejected block is
 * cleared, which makes the later steps skip it as if the file had none, and its reason joins
 * metadata.dropped. Later users of the facts therefore see only the blocks that were kept.
 */
#include "metadata_facts.h"

#include "exif.h"
#include "icc_profile.h"

namespace pvhost::header_facts {
namespace {

void Drop(std::vector<uint8_t> &block, const char *name, std::vector<std::string> &dropped) {
    // A block of exactly kMaxMetadataBytes stays. The reason is composed before the clear, because
    // it quotes the size.
    if (block.size() <= kMaxMetadataBytes) return;
    dropped.push_back(TooLarge(name, block.size()));
    block.clear();
}

}  // namespace

std::string TooLarge(const char *block, uint64_t size) {
    return std::string(block) + ": " + std::to_string(size) + " bytes, more than the " +
           std::to_string(kMaxMetadataBytes) + " bytes a block may hold";
}

void CheckAndShowMetadata(HeaderFacts &facts) {
    ImageMetadata &metadata = facts.metadata;
    Drop(metadata.icc, "ICC profile", metadata.dropped);
    Drop(metadata.exif, "EXIF", metadata.dropped);
    Drop(metadata.xmp, "XMP", metadata.dropped);
    auto &fields = facts.fields;
    if (!metadata.icc.empty()) {
        const IccFacts icc = ReadIccFacts(metadata.icc.data(), metadata.icc.size());
        if (icc.sound()) {
            fields["iccProfile"] = {
                {"description", icc.description}, {"colourSpace", icc.colourSpace}, {"bytes", metadata.icc.size()}};
        } else {
            // A damaged profile gets no iccProfile field; its emptied block and the reason are
            // what remain of it.
            metadata.dropped.push_back("ICC profile: " + icc.damage);
            metadata.icc.clear();
        }
    }
    if (!metadata.exif.empty()) {
        const ExifSummary exif = SummariseExif(metadata.exif.data(), metadata.exif.size());
        // Filled key by key, so that a text the EXIF lacks leaves no key, nor does an orientation
        // of 0; gps and bytes are always there.
        nlohmann::ordered_json shown = nlohmann::ordered_json::object();
        if (!exif.make.empty()) shown["make"] = exif.make;
        if (!exif.model.empty()) shown["model"] = exif.model;
        if (!exif.date.empty()) shown["date"] = exif.date;
        if (exif.orientation != 0) shown["orientation"] = exif.orientation;
        shown["gps"] = exif.gps;
        shown["bytes"] = metadata.exif.size();
        fields["exif"] = shown;
        // The orientation that --auto-orient applies, where the hosts have read it since before EXIF was shown.
        if (exif.orientation != 0) fields["orientation"] = exif.orientation;
    }
    if (!metadata.xmp.empty()) fields["xmp"] = {{"bytes", metadata.xmp.size()}};
    if (metadata.density.given()) {
        fields["density"] = {
            {"x", metadata.density.x}, {"y", metadata.density.y}, {"unit", DensityUnitName(metadata.density.unit)}};
    }
    // Comes last because both the size checks and the profile check add reasons.
    if (!metadata.dropped.empty()) fields["metadataLeftOut"] = metadata.dropped;
}

}  // namespace pvhost::header_facts
