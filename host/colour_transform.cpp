#include "colour_transform.h"

#include <lcms2.h>

#include <memory>
#include <type_traits>

#include "icc_profile.h"

namespace pvhost {
namespace {

struct ProfileCloser {
    void operator()(void *profile) const { cmsCloseProfile(profile); }
};
struct TransformDeleter {
    void operator()(void *transform) const { cmsDeleteTransform(transform); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;
using Transform = std::unique_ptr<void, TransformDeleter>;

// lcms2 reports through a global handler; a context of its own keeps its
// messages from the process's and lets threads convert at once.
struct ContextDeleter {
    void operator()(cmsContext context) const { cmsDeleteContext(context); }
};
using Context = std::unique_ptr<std::remove_pointer_t<cmsContext>, ContextDeleter>;

void Quiet(cmsContext, cmsUInt32Number, const char *) {}

}  // namespace

bool ConvertToSrgb(Picture &picture, const std::vector<uint8_t> &profile, std::string &why) {
    const Context context(cmsCreateContext(nullptr, nullptr));
    if (!context) {
        why = "lcms2 could not start";
        return false;
    }
    cmsSetLogErrorHandlerTHR(context.get(), Quiet);
    const Profile from(
        cmsOpenProfileFromMemTHR(context.get(), profile.data(), static_cast<cmsUInt32Number>(profile.size())));
    const Profile srgb(cmsCreate_sRGBProfileTHR(context.get()));
    if (!from || !srgb) {
        why = "lcms2 cannot read its ICC profile";
        return false;
    }
    // The colour space as the host reads the profile's header: lcms2 gives
    // it as an enumeration, which cannot hold every four bytes a file may
    // put there.
    const IccFacts facts = ReadIccFacts(profile.data(), profile.size());
    if (!facts.rgb() && !facts.grey()) {
        why = "its ICC profile is not of RGB or grey pixels";
        return false;
    }
    if (facts.grey()) {
        // Grey pixels hold B = G = R: one table of the 256 greys.
        const Transform grey(cmsCreateTransformTHR(context.get(), from.get(), TYPE_GRAY_8, srgb.get(), TYPE_BGR_8,
                                                   INTENT_PERCEPTUAL, 0));
        if (!grey) {
            why = "lcms2 cannot convert from its ICC profile";
            return false;
        }
        uint8_t levels[256], table[3 * 256];
        for (int i = 0; i < 256; ++i) levels[i] = static_cast<uint8_t>(i);
        cmsDoTransform(grey.get(), levels, table, 256);
        for (size_t i = 0; i < picture.pixels.size(); i += 4) {
            const uint8_t *to = table + size_t{3} * picture.pixels[i];
            picture.pixels[i] = to[0];
            picture.pixels[i + 1] = to[1];
            picture.pixels[i + 2] = to[2];
        }
        return true;
    }
    const Transform rgb(cmsCreateTransformTHR(context.get(), from.get(), TYPE_BGRA_8, srgb.get(), TYPE_BGRA_8,
                                              INTENT_PERCEPTUAL, cmsFLAGS_COPY_ALPHA));
    if (!rgb) {
        why = "lcms2 cannot convert from its ICC profile";
        return false;
    }
    for (int32_t y = 0; y < picture.height; ++y) {
        cmsDoTransform(rgb.get(), picture.row(y), picture.row(y), static_cast<cmsUInt32Number>(picture.width));
    }
    return true;
}

}  // namespace pvhost
