// Animation: any image played frame by frame or by time. A GIF plays
// through the library's animation functions, which keep one canvas and read
// frames again from the source on demand; a still image is one frame of
// duration 0, decoded once. Each animation has its own lock, taken with the
// GIL released, so two threads on one animation wait for each other.
#include <atomic>
#include <mutex>
#include <vector>

#include "diagnosis.h"
#include "errors.h"
#include "pixels.h"
#include "source.h"

namespace pvpython {
namespace {

class Animation {
public:
    // `source` is a Source; a still image keeps it for its one decode.
    Animation(const py::object &source, bool loop);
    ~Animation() { releaseAnimation(); }
    Animation(const Animation &) = delete;
    Animation &operator=(const Animation &) = delete;

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    int32_t frameCount() const { return static_cast<int32_t>(starts_.size()); }
    uint32_t length() const { return length_; }
    const std::vector<uint32_t> &starts() const { return starts_; }
    bool loop() const { return loop_; }
    void setLoop(bool loop);
    bool closed() const { return closed_; }
    int32_t indexAt(uint32_t time) const;

    // Frame `index`, or the frame due at `time` when `byTime`.
    py::array_t<uint8_t> render(int32_t index, uint32_t time, bool byTime, bool rgba, const py::object &out);
    void close();

private:
    void releaseAnimation();
    void checkOpen() const;
    void draw(int32_t index, uint32_t time, bool byTime);

    std::mutex mutex_;
    std::string name_;
    pvhost::HeaderFacts facts_;
    InputOrigin origin_;                         // keeps a Python buffer alive until close()
    std::unique_ptr<pvhost::InputBytes> input_;  // the GIF the animation reads again
    PvAnimation *anim_ = nullptr;
    py::object stillObject_;  // a still image's Source, dropped with the GIL held
    Source *still_ = nullptr;
    bool stillDecoded_ = false;
    std::vector<uint8_t> canvas_;  // the frame drawn last, BGRA
    int32_t width_ = 0, height_ = 0;
    uint32_t length_ = 0;
    std::vector<uint32_t> starts_;
    // Read with the GIL but without the lock (the properties), written under
    // the lock without the GIL.
    std::atomic<bool> loop_;
    std::atomic<bool> closed_{false};
};

Animation::Animation(const py::object &object, bool loop) : loop_(loop) {
    Source &source = object.cast<Source &>();
    name_ = source.image().name();
    facts_ = source.facts();
    origin_ = source.origin();
    source.image().checkDecodable();
    width_ = source.context().width;
    height_ = source.context().height;
    if (!source.isGif()) {
        starts_ = {0};
        stillObject_ = object;
        still_ = &source;
        return;
    }
    const py::gil_scoped_release release;
    input_ = std::make_unique<pvhost::InputBytes>(origin_.open());
    anim_ = pvCreateAnim(input_->stream(), loop);
    if (anim_ == nullptr) throw pvhost::CannotRead(name_, "damaged or truncated data", pvhost::ErrorKind::Decode);
    pvGetAnimSize(anim_, &width_, &height_);
    length_ = pvGetAnimLength(anim_);
    const int32_t count = pvGetAnimFrameCount(anim_);
    starts_.assign(static_cast<size_t>(count > 0 ? count : 1), 0);
    if (count > 0) pvGetAnimKeyFrameTime(anim_, starts_.data(), 0, count);
    canvas_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0);
}

void Animation::releaseAnimation() {
    if (anim_ != nullptr) pvReleaseAnim(anim_);
    anim_ = nullptr;
    input_.reset();
    canvas_.clear();
    canvas_.shrink_to_fit();
}

void Animation::checkOpen() const {
    if (closed_) throw py::value_error("the animation is closed");
}

void Animation::setLoop(bool loop) {
    const py::gil_scoped_release release;
    const std::lock_guard<std::mutex> lock(mutex_);
    loop_ = loop;
    if (anim_ != nullptr) pvSetAnimLoop(anim_, loop);
}

int32_t Animation::indexAt(uint32_t time) const {
    // As the library plays: with looping a time at or past the length wraps
    // round; without it the last frame that has started stays due.
    if (starts_.size() <= 1 || length_ == 0) return 0;
    if (loop_) time %= length_;
    int32_t due = 0;
    while (static_cast<size_t>(due) + 1 < starts_.size() && starts_[static_cast<size_t>(due) + 1] <= time) ++due;
    return due;
}

void Animation::draw(int32_t index, uint32_t time, bool byTime) {
    if (still_) {
        if (!stillDecoded_) {
            canvas_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0);
            still_->image().decodeInto(0, canvas_.data(), 4 * width_);
            stillDecoded_ = true;
        }
        return;
    }
    const bool drawn = byTime ? pvUpdateAnim(anim_, time, canvas_.data(), 4 * width_)
                              : SetAnimCurrFrame(anim_, index, canvas_.data(), 4 * width_);
    if (!drawn) {
        const int32_t failed = byTime ? indexAt(time) : index;
        throw pvhost::CannotRead(name_, pvhost::WhyFrameFailed(facts_, failed, true), pvhost::ErrorKind::Decode);
    }
}

py::array_t<uint8_t> Animation::render(int32_t index, uint32_t time, bool byTime, bool rgba, const py::object &out) {
    checkOpen();
    if (!byTime && (index < 0 || index >= frameCount())) {
        throw pvhost::CannotRead(
            name_,
            "there is no frame " + std::to_string(index) + " (the image has " + std::to_string(frameCount()) + ")",
            pvhost::ErrorKind::Index);
    }
    py::array_t<uint8_t> array = FrameArray(out, width_, height_);
    uint8_t *pixels = array.mutable_data();
    {
        const py::gil_scoped_release release;
        const std::lock_guard<std::mutex> lock(mutex_);
        if (closed_) throw py::value_error("the animation is closed");
        draw(index, time, byTime);
        CopyPixels(canvas_.data(), pixels, static_cast<size_t>(width_) * static_cast<size_t>(height_), rgba);
    }
    return array;
}

void Animation::close() {
    {
        const py::gil_scoped_release release;
        const std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        still_ = nullptr;
        releaseAnimation();
    }
    // The source may hold a Python buffer (an mmap its owner wants to close):
    // let go of it with the GIL, as PyBuffer_Release needs.
    stillObject_ = py::none();
    origin_ = InputOrigin();
}

}  // namespace

void DefineAnimation(py::module_ &m) {
    py::class_<Animation>(m, "Animation", "An image played by frame or time (private: use pvimage.open).")
        .def(py::init<const py::object &, bool>(), py::arg("source"), py::arg("loop"))
        .def_property_readonly("width", &Animation::width)
        .def_property_readonly("height", &Animation::height)
        .def_property_readonly("frame_count", &Animation::frameCount)
        .def_property_readonly("length", &Animation::length)
        .def_property_readonly("start_times", &Animation::starts)
        .def_property("loop", &Animation::loop, &Animation::setLoop)
        .def_property_readonly("closed", &Animation::closed)
        .def("index_at", &Animation::indexAt, py::arg("time"))
        .def(
            "frame",
            [](Animation &a, int32_t index, bool rgba, const py::object &out) {
                return a.render(index, 0, false, rgba, out);
            },
            py::arg("index"), py::arg("rgba"), py::arg("out") = py::none())
        .def(
            "at",
            [](Animation &a, uint32_t time, bool rgba, const py::object &out) {
                return a.render(0, time, true, rgba, out);
            },
            py::arg("time"), py::arg("rgba"), py::arg("out") = py::none())
        .def("close", &Animation::close);
}

}  // namespace pvpython
