// Animation: any image played frame by frame or by time. A GIF plays
// through the library's animation functions, which keep one canvas and read
// frames again from the source on demand; any other image gives its frames
// through the host's ImageSource, as the tool does: a still image is one
// frame of duration 0, decoded once, and a container whose delay makes its
// rectangles an animation gives one rectangle per frame. Which frames exist,
// how long each shows and which is due at a time are the host's rules
// (CheckFrameIndex, Timeline). Each animation has its own lock, taken with
// the GIL released, so two threads on one animation wait for each other.
#include <atomic>
#include <mutex>
#include <vector>

#include "diagnosis.h"
#include "errors.h"
#include "image_facts.h"
#include "image_source.h"
#include "number_text.h"
#include "pixels.h"
#include "shaped_decode.h"
#include "source.h"

namespace pvpython {
namespace {

class Animation {
public:
    // `source` is a Source; an image that is no GIF keeps it for its frames,
    // decoded with the DCT `settings` name (a GIF has none).
    Animation(const py::object &source, bool loop, const pvhost::OutputSettings &settings);
    ~Animation() { releaseAnimation(); }
    Animation(const Animation &) = delete;
    Animation &operator=(const Animation &) = delete;

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    int32_t frameCount() const { return static_cast<int32_t>(starts_.size()); }
    uint32_t length() const { return length_; }
    const std::vector<uint32_t> &starts() const { return starts_; }
    std::vector<uint32_t> delays() const;
    bool loop() const { return loop_; }
    void setLoop(bool loop);
    bool closed() const { return closed_; }
    // The frame due at `seconds` (a Python number), by the host's rules.
    int32_t indexAt(const py::object &seconds) const;

    // The frame index `index` (a Python integer) as an int, by the host's
    // rule; IndexError for a frame the image does not have.
    int32_t checkIndex(const py::object &index) const { return FrameIndex(index, name_, frameCount()); }
    // The warning for frame `index` when the file's end cuts it, "" when
    // whole; with `strict`, DecodeError instead.
    std::string checkTruncation(int32_t index, bool strict) const {
        return CheckTruncation(facts_, name_, index, strict);
    }
    const pvhost::HeaderFacts &facts() const { return facts_; }
    // The library's alpha flag and the container's values, as the source gave them.
    bool hasAlpha() const { return hasAlpha_; }
    const py::object &container() const { return container_; }

    // Frame `index` (a Python integer) into `out` or a new array.
    py::array_t<uint8_t> frame(const py::object &index, bool rgba, const py::object &out);
    void close();

private:
    pvhost::Timeline timeline() const { return {starts_.data(), static_cast<int32_t>(starts_.size()), length_}; }
    py::array_t<uint8_t> render(int32_t index, bool rgba, const py::object &out);
    void releaseAnimation();
    void checkOpen() const;

    std::mutex mutex_;
    std::string name_;
    pvhost::HeaderFacts facts_;
    InputOrigin origin_;                         // keeps a Python buffer alive until close()
    std::unique_ptr<pvhost::InputBytes> input_;  // the GIF the animation reads again
    PvAnimation *anim_ = nullptr;
    py::object sourceObject_;  // the Source of an image that is no GIF, dropped with the GIL held
    Source *source_ = nullptr;
    std::vector<uint8_t> canvas_;  // a GIF's frame drawn last, BGRA
    int32_t width_ = 0, height_ = 0;
    bool hasAlpha_ = false;
    py::object container_;
    uint32_t length_ = 0;
    std::vector<uint32_t> starts_;
    // Read with the GIL but without the lock (the properties), written under
    // the lock without the GIL.
    std::atomic<bool> loop_;
    std::atomic<bool> closed_{false};
};

Animation::Animation(const py::object &object, bool loop, const pvhost::OutputSettings &settings) : loop_(loop) {
    Source &source = object.cast<Source &>();
    name_ = source.image().name();
    facts_ = source.facts();
    origin_ = source.origin();
    hasAlpha_ = source.context().hasAlpha != 0;
    container_ = ContainerValues(source.context().qbxInfo);
    source.image().checkDecodable();
    if (!source.isGif()) pvhost::PrepareDecode(source.image(), 0, settings);
    width_ = source.context().width;
    height_ = source.context().height;
    if (!source.isGif()) {
        const pvhost::ImageSource &image = source.image();
        starts_.resize(static_cast<size_t>(image.frameCount()));
        for (size_t i = 0; i < starts_.size(); ++i) starts_[i] = image.startTime(static_cast<int32_t>(i));
        length_ = image.length();
        sourceObject_ = object;
        source_ = &source;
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

std::vector<uint32_t> Animation::delays() const {
    std::vector<uint32_t> delays(starts_.size());
    for (size_t i = 0; i < delays.size(); ++i) delays[i] = timeline().delay(static_cast<int32_t>(i));
    return delays;
}

void Animation::setLoop(bool loop) {
    const py::gil_scoped_release release;
    const std::lock_guard<std::mutex> lock(mutex_);
    loop_ = loop;
    if (anim_ != nullptr) pvSetAnimLoop(anim_, loop);
}

int32_t Animation::indexAt(const py::object &seconds) const {
    const uint32_t time = pvhost::ParseSeconds(SecondsText(seconds, "at()"), "at()");
    return timeline().frameAt(time, loop_);
}

py::array_t<uint8_t> Animation::frame(const py::object &index, bool rgba, const py::object &out) {
    checkOpen();
    return render(FrameIndex(index, name_, frameCount()), rgba, out);
}

py::array_t<uint8_t> Animation::render(int32_t index, bool rgba, const py::object &out) {
    if (source_ != nullptr) {
        // The host's frame: the still image, or a container's rectangle of its size.
        pvhost::PictureView view;
        {
            const py::gil_scoped_release release;
            const std::lock_guard<std::mutex> lock(mutex_);
            if (closed_) throw py::value_error("the animation is closed");
            view = source_->image().frame(index);
        }
        py::array_t<uint8_t> array = FrameArray(out, view.width, view.height);
        uint8_t *pixels = array.mutable_data();
        const py::gil_scoped_release release;
        const std::lock_guard<std::mutex> lock(mutex_);
        if (closed_) throw py::value_error("the animation is closed");
        // Another thread may have asked for another frame meanwhile.
        view = source_->image().frame(index);
        const size_t row = static_cast<size_t>(view.width) * 4;
        for (int32_t y = 0; y < view.height; ++y) CopyPixels(view.row(y), pixels + y * row, view.width, rgba);
        return array;
    }
    py::array_t<uint8_t> array = FrameArray(out, width_, height_);
    uint8_t *pixels = array.mutable_data();
    {
        const py::gil_scoped_release release;
        const std::lock_guard<std::mutex> lock(mutex_);
        if (closed_) throw py::value_error("the animation is closed");
        if (!SetAnimCurrFrame(anim_, index, canvas_.data(), 4 * width_)) {
            throw pvhost::CannotRead(name_, pvhost::WhyFrameFailed(facts_, index, true), pvhost::ErrorKind::Decode);
        }
        CopyPixels(canvas_.data(), pixels, static_cast<size_t>(width_) * static_cast<size_t>(height_), rgba);
    }
    return array;
}

void Animation::close() {
    {
        const py::gil_scoped_release release;
        const std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        source_ = nullptr;
        releaseAnimation();
    }
    // The source may hold a Python buffer (an mmap its owner wants to close):
    // let go of it with the GIL, as PyBuffer_Release needs.
    sourceObject_ = py::none();
    origin_ = InputOrigin();
}

}  // namespace

void DefineAnimation(py::module_ &m) {
    py::class_<Animation>(m, "Animation", "An image played by frame or time (private: use pvimage.open).")
        .def(py::init<const py::object &, bool, const pvhost::OutputSettings &>(), py::arg("source"), py::arg("loop"),
             py::arg("settings") = pvhost::OutputSettings())
        .def_property_readonly("width", &Animation::width)
        .def_property_readonly("height", &Animation::height)
        .def_property_readonly("frame_count", &Animation::frameCount)
        .def_property_readonly("length", &Animation::length)
        .def_property_readonly("start_times", &Animation::starts)
        .def_property_readonly("delays", &Animation::delays)
        .def_property("loop", &Animation::loop, &Animation::setLoop)
        .def_property_readonly("closed", &Animation::closed)
        .def("index_at", &Animation::indexAt, py::arg("seconds"))
        .def("check_index", &Animation::checkIndex, py::arg("index"))
        .def(
            "check_truncation",
            [](const Animation &a, int32_t index, bool strict) {
                return MessageText(a.checkTruncation(index, strict));
            },
            py::arg("index"), py::arg("strict"))
        .def_property_readonly("facts", [](const Animation &a) { return FactValues(a.facts()); })
        .def_property_readonly("format", [](const Animation &a) { return a.facts().format; })
        .def_property_readonly("has_alpha", &Animation::hasAlpha)
        .def_property_readonly("container", &Animation::container)
        .def("frame", &Animation::frame, py::arg("index"), py::arg("rgba"), py::arg("out") = py::none())
        .def("close", &Animation::close);
}

}  // namespace pvpython
