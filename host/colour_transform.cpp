/*
 * Turns an ICC profile into a conversion to sRGB and runs it over BGRA pixels.
 * SrgbConversion::From opens and checks the profile, then settles on one of two forms: an RGB
 * profile keeps an lcms2 transform with its context, while a grey one is worked out once into a
 * table and needs lcms2 no more. convert tells the two apart by whether lcms_ is set, and
 * ConvertToSrgb applies it to a whole picture.
 */
#include "colour_transform.h"

#include <lcms2.h>

#include <memory>
#include <type_traits>

#include "icc_profile.h"

namespace pvhost {
namespace {

// lcms2 hands out profiles and transforms alike as void pointers, so the separate deleters are
// what keep Profile and Transform from being mixed up.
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

// Drops the message: From learns of a failure from the null handle and words it in `why` itself.
void Quiet(cmsContext, cmsUInt32Number, const char *) {}

}  // namespace

// The context outlives the transform made in it.
struct SrgbConversion::Lcms {
    // Members are destroyed in reverse order, so the context must stay declared first.
    Context context;
    Transform transform;
};

// Both are defined here because unique_ptr needs the complete Lcms to destroy it.
SrgbConversion::SrgbConversion() = default;
SrgbConversion::~SrgbConversion() = default;

std::unique_ptr<SrgbConversion> SrgbConversion::From(const std::vector<uint8_t> &profile, std::string &why) {
    auto lcms = std::make_unique<Lcms>();
    lcms->context.reset(cmsCreateContext(nullptr, nullptr));
    if (!lcms->context) {
        why = "lcms2 could not start";
        return nullptr;
    }
    cmsContext context = lcms->context.get();
    cmsSetLogErrorHandlerTHR(context, Quiet);
    // Declared after `lcms`, so that on an early return the profiles close before their context
    // goes. A finished transform no longer needs them.
    const Profile from(cmsOpenProfileFromMemTHR(context, profile.data(), static_cast<cmsUInt32Number>(profile.size())));
    const Profile srgb(cmsCreate_sRGBProfileTHR(context));
    if (!from || !srgb) {
        why = "lcms2 cannot read its ICC profile";
        return nullptr;
    }
    // The colour space as the host reads the profile's header: lcms2 gives
    // it as an enumeration, which cannot hold every four bytes a file may
    // put there.
    const IccFacts facts = ReadIccFacts(profile.data(), profile.size());
    // The pixel layouts named below must match the profile's colour space, so anything else stops
    // here.
    if (!facts.rgb() && !facts.grey()) {
        why = "its ICC profile is not of RGB or grey pixels";
        return nullptr;
    }
    std::unique_ptr<SrgbConversion> conversion(new SrgbConversion());
    if (facts.grey()) {
        // Grey pixels hold B = G = R: one table of the 256 greys.
        const Transform grey(
            cmsCreateTransformTHR(context, from.get(), TYPE_GRAY_8, srgb.get(), TYPE_BGR_8, INTENT_PERCEPTUAL, 0));
        if (!grey) {
            why = "lcms2 cannot convert from its ICC profile";
            return nullptr;
        }
        uint8_t levels[256];
        for (int i = 0; i < 256; ++i) levels[i] = static_cast<uint8_t>(i);
        // Grey level i lands in the three bytes from 3 * i: level 128 fills greys_[384] to
        // greys_[386].
        cmsDoTransform(grey.get(), levels, conversion->greys_, 256);
        return conversion;
    }
    lcms->transform.reset(cmsCreateTransformTHR(context, from.get(), TYPE_BGRA_8, srgb.get(), TYPE_BGRA_8,
                                                INTENT_PERCEPTUAL, cmsFLAGS_COPY_ALPHA));
    if (!lcms->transform) {
        why = "lcms2 cannot convert from its ICC profile";
        return nullptr;
    }
    conversion->lcms_ = std::move(lcms);
    return conversion;
}

void SrgbConversion::convert(uint8_t *pixels, size_t count) const {
    if (lcms_) {
        cmsDoTransform(lcms_->transform.get(), pixels, pixels, static_cast<cmsUInt32Number>(count));
        return;
    }
    for (size_t i = 0; i < count; ++i, pixels += 4) {
        // Blue stands for the whole pixel, as B = G = R here; the fourth byte, alpha, is not
        // written.
        const uint8_t *to = greys_ + size_t{3} * pixels[0];
        pixels[0] = to[0];
        pixels[1] = to[1];
        pixels[2] = to[2];
    }
}

bool ConvertToSrgb(Picture &picture, const std::vector<uint8_t> &profile, std::string &why) {
    // The conversion is complete before the first row is touched, so a failure leaves no picture
    // half converted.
    const std::unique_ptr<SrgbConversion> conversion = SrgbConversion::From(profile, why);
    if (!conversion) return false;
    for (int32_t y = 0; y < picture.height; ++y)
        conversion->convert(picture.row(y), static_cast<size_t>(picture.width));
    return true;
}

std::string UnconvertedWarning(const std::string &input, const std::string &why) {
    return input + ": " + why + ": its pixels are left as they are";
}

}  // namespace pvhost
