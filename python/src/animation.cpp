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
#include "frame_output.h"
#include "image_facts.h"
#include "image_source.h"
#include "number_text.h"
#include "shaped_decode.h"
#include "source.h"

namespace pvpython {
namespace {

class Animation {
public:
    // `source` is a Source; an image that is no GIF keeps it for its frames,
    // decoded with the DCT `settings` name (a GIF has none). Frames come in
    // the pixel mode named `mode`, converted to sRGB when `settings` say so.
    Animation(const py::object &source, bool loop, const std::string &mode, const pvhost::OutputSettings &settings);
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
    // The Source it was made from, None once closed.
    py::object source() const { return sourceObject_; }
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
    py::array_t<uint8_t> frame(const py::object &index, const py::object &out);
    void close();

private:
    pvhost::Timeline timeline() const { return {starts_.data(), static_cast<int32_t>(starts_.size()), length_}; }
    py::array_t<uint8_t> render(int32_t index, const py::object &out);
    void releaseAnimation();
    void checkOpen() const;

    std::mutex mutex_;
    std::string name_;
    pvhost::HeaderFacts facts_;
    InputOrigin origin_;  // keeps a Python buffer alive until close()
    struct Release {
        void operator()(PvAnimation *anim) const { pvReleaseAnim(anim); }
    };
    std::unique_ptr<pvhost::InputBytes> input_;  // the GIF the animation reads again
    std::unique_ptr<PvAnimation, Release> anim_;
    bool gif_ = false;  // frames from anim_, else from source_
    // The Source: the facts the animation was made from (what a GIF's
    // animation found among them), and a still image's frames; dropped with
    // the GIL held.
    py::object sourceObject_;
    Source *source_ = nullptr;
    std::vector<uint8_t> canvas_;  // a GIF's frame drawn last, BGRA
    PixelMode mode_;
    std::unique_ptr<pvhost::SrgbConversion> colour_;  // used under the lock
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

Animation::Animation(const py::object &object, bool loop, const std::string &mode,
                     const pvhost::OutputSettings &settings)
    : mode_(PixelModeNamed(mode)), loop_(loop) {
    Source &source = object.cast<Source &>();
    name_ = source.name();
    facts_ = source.facts();
    origin_ = source.origin();
    sourceObject_ = object;  // its facts (and a still image's frames) until close()
    colour_ = source.colourConversion(settings);
    // A bare GIF left to its animation is in no container.
    container_ = source.leftToAnimation() ? py::none() : ContainerValues(source.context().qbxInfo);
    if (!source.isGif()) {
        pvhost::ImageSource &image = source.image();
        image.checkDecodable();
        pvhost::PrepareDecode(image, 0, settings);
        width_ = image.context().width;
        height_ = image.context().height;
        starts_.resize(static_cast<size_t>(image.frameCount()));
        for (size_t i = 0; i < starts_.size(); ++i) starts_[i] = image.startTime(static_cast<int32_t>(i));
        length_ = image.length();
        hasAlpha_ = source.hasAlpha();
        source_ = &source;
        return;
    }
    gif_ = true;
    // A size the library refuses is refused before it reads the frames, with
    // the reason read() gives (the header's, if the library refuses that).
    if (facts_.width < 1 || facts_.height < 1 ||
        !pvhost::WhySizeNotDecoded(facts_, static_cast<int32_t>(facts_.width), static_cast<int32_t>(facts_.height))
             .empty()) {
        source.image().checkDecodable();
    }
    {
        const py::gil_scoped_release release;
        // The bytes the source left to the animation: the library reads them once, here.
        input_ = source.takeInput();
        if (!input_) input_ = std::make_unique<pvhost::InputBytes>(origin_.open());
        anim_.reset(pvCreateAnim(input_->stream(), loop));
    }
    if (!anim_) {
        source.image().checkDecodable();
        throw pvhost::CannotRead(name_, "damaged or truncated data", pvhost::ErrorKind::Decode);
    }
    pvGetAnimSize(anim_.get(), &width_, &height_);
    length_ = pvGetAnimLength(anim_.get());
    const int32_t count = pvGetAnimFrameCount(anim_.get());
    std::vector<uint32_t> starts(static_cast<size_t>(count > 0 ? count : 0));
    if (count > 0) pvGetAnimKeyFrameTime(anim_.get(), starts.data(), 0, count);
    starts_ = starts;
    if (starts_.empty()) starts_.push_back(0);
    canvas_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0);
    if (source.leftToAnimation()) source.played(width_, height_, std::move(starts), length_);
    hasAlpha_ = source.hasAlpha();
}

void Animation::releaseAnimation() {
    anim_.reset();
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
    if (anim_) pvSetAnimLoop(anim_.get(), loop);
}

int32_t Animation::indexAt(const py::object &seconds) const {
    const uint32_t time = pvhost::ParseSeconds(SecondsText(seconds, "at()"), "at()");
    return timeline().frameAt(time, loop_);
}

py::array_t<uint8_t> Animation::frame(const py::object &index, const py::object &out) {
    checkOpen();
    return render(FrameIndex(index, name_, frameCount()), out);
}

py::array_t<uint8_t> Animation::render(int32_t index, const py::object &out) {
    int32_t width = width_, height = height_;
    if (!gif_) {
        // A container's rectangle has a size of its own, known without decoding.
        const py::gil_scoped_release release;
        const std::lock_guard<std::mutex> lock(mutex_);
        checkOpen();
        source_->image().frameSize(index, width, height);
    }
    FrameOutput output(out, width, height, mode_);
    {
        const py::gil_scoped_release release;
        const std::lock_guard<std::mutex> lock(mutex_);
        checkOpen();
        output.setColour(colour_.get());
        if (!gif_) {
            // The host's frame: the still image, or a container's rectangle.
            output.copy(source_->image().frame(index));
        } else {
            if (!SetAnimCurrFrame(anim_.get(), index, canvas_.data(), 4 * width_)) {
                throw pvhost::CannotRead(name_, pvhost::WhyFrameFailed(facts_, index, true), pvhost::ErrorKind::Decode);
            }
            output.copy(pvhost::PictureView{canvas_.data(), width_, height_, 4 * width_});
        }
    }
    return output.array();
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
        .def(py::init<const py::object &, bool, const std::string &, const pvhost::OutputSettings &>(),
             py::arg("source"), py::arg("loop"), py::arg("mode") = "RGBA",
             py::arg("settings") = pvhost::OutputSettings())
        .def_property_readonly("width", &Animation::width)
        .def_property_readonly("height", &Animation::height)
        .def_property_readonly("frame_count", &Animation::frameCount)
        .def_property_readonly("length", &Animation::length)
        .def_property_readonly("start_times", &Animation::starts)
        .def_property_readonly("delays", &Animation::delays)
        .def_property("loop", &Animation::loop, &Animation::setLoop)
        .def_property_readonly("closed", &Animation::closed)
        .def_property_readonly("source", &Animation::source,
                               "The Source it plays, whose facts (pvimage._info_of) need no second reading; None "
                               "once closed.")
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
        .def("frame", &Animation::frame, py::arg("index"), py::arg("out") = py::none())
        .def("close", &Animation::close);
}

}  // namespace pvpython
