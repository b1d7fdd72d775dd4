// The ten exported animation functions. The handle the host holds is a
// BaseAnimation; each export tests it for null and forwards to one operation.
#include <new>

#include "anim/base_animation.h"
#include "anim/gif_animation.h"

namespace {

// Gives back the pointer that pvCreateAnim cast from a BaseAnimation pointer; a handle made
// straight from a derived class pointer would not be sure to survive this cast.
BaseAnimation *Of(PvAnimation *handle) { return reinterpret_cast<BaseAnimation *>(handle); }

}  // namespace

extern "C" PVIMAGE_API PvAnimation *PV_CALL pvCreateAnim(ImageStream *stream, bool loop) {
    // Held as the base type so that the cast to a handle starts from the type Of casts back to;
    // nothrow turns a failed allocation into a null return.
    BaseAnimation *animation = new (std::nothrow) Pavo::Animation::GifAnimation();
    if (animation == nullptr) return nullptr;
    // A null stream fails here too, and the half-loaded object is deleted before null is returned.
    if (!animation->Load(stream, loop)) {
        delete animation;
        return nullptr;
    }
    return reinterpret_cast<PvAnimation *>(animation);
}

extern "C" PVIMAGE_API bool PV_CALL pvReleaseAnim(PvAnimation *anim) {
    if (anim == nullptr) return false;
    // The virtual destructor runs GifAnimation's Close, which releases the giflib reader; the
    // handle must not be used afterwards.
    delete Of(anim);
    return true;
}

extern "C" PVIMAGE_API bool PV_CALL pvGetAnimSize(PvAnimation *anim, int32_t *width, int32_t *height) {
    return anim != nullptr && Of(anim)->GetAnimSize(width, height);
}

extern "C" PVIMAGE_API uint32_t PV_CALL pvGetAnimLength(PvAnimation *anim) {
    // The load scan counts a zero delay as 10 hundredths, so three frames with delays 0, 5 and 0
    // start at 0, 10 and 15 and last 25.
    return anim != nullptr ? Of(anim)->GetAnimLength() : 0;
}

extern "C" PVIMAGE_API bool PV_CALL pvSetAnimLoop(PvAnimation *anim, bool loop) {
    if (anim == nullptr) return false;
    Of(anim)->SetAnimLoop(loop);
    // SetAnimLoop returns nothing, so true means only that the handle was not null.
    return true;
}

extern "C" PVIMAGE_API int32_t PV_CALL pvGetAnimFrameCount(PvAnimation *anim) {
    return anim != nullptr ? Of(anim)->GetAnimFrameCount() : 0;
}

extern "C" PVIMAGE_API bool PV_CALL pvGetAnimKeyFrameTime(PvAnimation *anim, uint32_t *times, int32_t first,
                                                          int32_t count) {
    return anim != nullptr && Of(anim)->GetAnimKeyFrameTime(times, first, count);
}

extern "C" PVIMAGE_API bool PV_CALL pvUpdateAnim(PvAnimation *anim, uint32_t time, uint8_t *buffer, int32_t pitch) {
    return anim != nullptr && Of(anim)->UpdateAnim(time, buffer, pitch);
}

extern "C" PVIMAGE_API bool PV_CALL SetAnimCurrFrame(PvAnimation *anim, int32_t frame, uint8_t *buffer, int32_t pitch) {
    return anim != nullptr && Of(anim)->SetAnimCurrFrame(frame, buffer, pitch);
}

extern "C" PVIMAGE_API int32_t PV_CALL GetAnimCurrFrame(PvAnimation *anim) {
    // The 0 for a null handle is also the first frame's number.
    return anim != nullptr ? Of(anim)->GetAnimCurrFrame() : 0;
}
