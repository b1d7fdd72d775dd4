// --colour srgb on a Display P3 photo made in code (lcms2 builds the profile
// from its primaries): the thumbnail, converted after its resize, lies
// within a mean CIEDE2000 of 1 of the colour-managed reference (the whole
// photo converted by lcms2, then resized the same way), and the same pixels
// shown unconverted lie far from it.
#include "colour_transform.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <vector>

#include "image_source.h"
#include "jpeg_output.h"
#include "picture_transform.h"

namespace {

std::vector<uint8_t> DisplayP3Profile() {
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
    // The sRGB curve, as Display P3 has it.
    const cmsFloat64Number curve[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsToneCurve *tone = cmsBuildParametricToneCurve(nullptr, 4, curve);
    cmsToneCurve *curves[3] = {tone, tone, tone};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    cmsFreeToneCurve(tone);
    return bytes;
}

// A photo-like picture: smooth gradients through saturated colours.
pvhost::Picture Photo(int32_t width, int32_t height) {
    pvhost::Picture picture(width, height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t *p = picture.at(x, y);
            p[0] = static_cast<uint8_t>(255 * y / height);
            p[1] = static_cast<uint8_t>(127.5 + 127.5 * std::sin(x * 0.05));
            p[2] = static_cast<uint8_t>(255 * x / width);
            p[3] = 255;
        }
    }
    return picture;
}

double MeanDeltaE2000(const pvhost::PictureView &a, const pvhost::PictureView &b) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toLab = cmsCreateTransform(srgb, TYPE_BGRA_8, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    double total = 0;
    for (int32_t y = 0; y < a.height; ++y) {
        std::vector<cmsCIELab> la(static_cast<size_t>(a.width)), lb(la.size());
        cmsDoTransform(toLab, a.row(y), la.data(), static_cast<cmsUInt32Number>(a.width));
        cmsDoTransform(toLab, b.row(y), lb.data(), static_cast<cmsUInt32Number>(a.width));
        for (size_t x = 0; x < la.size(); ++x) total += cmsCIE2000DeltaE(&la[x], &lb[x], 1, 1, 1);
    }
    cmsDeleteTransform(toLab);
    cmsCloseProfile(lab);
    cmsCloseProfile(srgb);
    return total / (static_cast<double>(a.width) * a.height);
}

TEST(ColourToSrgb, ADisplayP3ThumbnailMatchesTheColourManagedReference) {
    pvhost::ImageMetadata metadata;
    metadata.icc = DisplayP3Profile();
    const pvhost::Picture photo = Photo(1200, 800);
    const std::vector<uint8_t> jpeg = pvhost::EncodeJpeg(photo.view(), 95, &metadata);
    pvhost::ImageSource source(pvhost::InputBytes("p3.jpg", jpeg.data(), jpeg.size()));
    ASSERT_EQ(source.facts().metadata.icc, metadata.icc);
    const pvhost::PictureView decoded = source.frame(0);
    pvhost::OutputSettings fit;
    fit.fit = {256, 256};

    // Ours: resized, then converted.
    pvhost::Picture storage;
    const pvhost::PictureView small = pvhost::Shape(decoded, 0, fit, storage);
    pvhost::Picture ours(small.width, small.height), unconverted(small.width, small.height);
    for (int32_t y = 0; y < small.height; ++y) {
        std::copy(small.row(y), small.row(y) + 4 * small.width, ours.row(y));
        std::copy(small.row(y), small.row(y) + 4 * small.width, unconverted.row(y));
    }
    std::string why;
    ASSERT_TRUE(pvhost::ConvertToSrgb(ours, metadata.icc, why)) << why;

    // The reference: the whole photo converted by lcms2, then resized alike.
    pvhost::Picture whole(decoded.width, decoded.height);
    for (int32_t y = 0; y < decoded.height; ++y) {
        std::copy(decoded.row(y), decoded.row(y) + 4 * decoded.width, whole.row(y));
    }
    cmsHPROFILE p3 = cmsOpenProfileFromMem(metadata.icc.data(), static_cast<cmsUInt32Number>(metadata.icc.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform =
        cmsCreateTransform(p3, TYPE_BGRA_8, srgb, TYPE_BGRA_8, INTENT_PERCEPTUAL, cmsFLAGS_COPY_ALPHA);
    for (int32_t y = 0; y < whole.height; ++y) {
        cmsDoTransform(transform, whole.row(y), whole.row(y), static_cast<cmsUInt32Number>(whole.width));
    }
    cmsDeleteTransform(transform);
    cmsCloseProfile(srgb);
    cmsCloseProfile(p3);
    pvhost::Picture referenceStorage;
    const pvhost::PictureView reference = pvhost::Shape(whole.view(), 0, fit, referenceStorage);

    const double converted = MeanDeltaE2000(ours.view(), reference);
    const double shownAsSrgb = MeanDeltaE2000(unconverted.view(), reference);
    EXPECT_LT(converted, 1.0);
    EXPECT_GT(shownAsSrgb, 2.0);
    RecordProperty("meanDeltaE2000", std::to_string(converted));
    RecordProperty("meanDeltaE2000Unconverted", std::to_string(shownAsSrgb));
}

TEST(ColourToSrgb, ProfilesOfOtherSpacesOrDamagedOnesLeaveThePixels) {
    pvhost::Picture picture = Photo(4, 4);
    const pvhost::Picture before = picture;
    std::string why;
    std::vector<uint8_t> damaged = DisplayP3Profile();
    damaged.resize(100);
    EXPECT_FALSE(pvhost::ConvertToSrgb(picture, damaged, why));
    EXPECT_EQ(picture.pixels, before.pixels);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(lab, nullptr, &size);
    std::vector<uint8_t> labBytes(size);
    cmsSaveProfileToMem(lab, labBytes.data(), &size);
    cmsCloseProfile(lab);
    EXPECT_FALSE(pvhost::ConvertToSrgb(picture, labBytes, why));
    EXPECT_NE(why.find("not of RGB or grey"), std::string::npos) << why;
    EXPECT_EQ(picture.pixels, before.pixels);
}

// Found by the conversion fuzzer: a profile lcms2 opens whose colour space
// is four bytes no ICC space has; lcms2 hands them back as its enumeration,
// and the check read a value the enumeration cannot hold (undefined
// behaviour, which clang's UBSan stops at; the conversion fuzzer's seeds
// carry such a profile).
TEST(ColourToSrgb, AColourSpaceNoEnumerationHoldsIsRefused) {
    pvhost::Picture picture = Photo(4, 4);
    const pvhost::Picture before = picture;
    for (const uint32_t space : {0xAEB8BDDFu, 0xFFFFFFFFu, 0u}) {
        std::vector<uint8_t> profile = DisplayP3Profile();
        for (int i = 0; i < 4; ++i) profile[16 + i] = static_cast<uint8_t>(space >> (24 - 8 * i));
        std::string why;
        EXPECT_FALSE(pvhost::ConvertToSrgb(picture, profile, why)) << std::hex << space;
        EXPECT_NE(why.find("not of RGB or grey"), std::string::npos) << why;
        EXPECT_EQ(picture.pixels, before.pixels);
    }
}

}  // namespace
