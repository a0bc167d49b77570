/*
 * Turns a list of recording pieces into one clip with the chosen camera layout, overlays and
 * sound. The exporter first checks the request and plans the pieces, the picture geometry, the
 * frame rate and the sound format; no output is opened before that succeeds. It then runs through
 * the output frames by number, finds the piece and source time of each, composes the cameras and
 * overlays on one canvas, and writes picture and sound side by side. The first piece decides size,
 * frame rate and colours for the whole clip. A job class wraps this for a thread pool, with
 * progress, cancelling and a result guarded by a mutex.
 */
#include "export/clip_export.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>

#include "base/geo_position.h"
#include "base/regular_file.h"
#include "export/clip_layout.h"
#include "export/clip_metadata.h"
#include "export/clip_overlay.h"
#include "export/clip_reader.h"
#include "export/clip_sound.h"
#include "export/clip_writer.h"
#include "media/stream_parser.h"
#include "telemetry/foreign_telemetry.h"

namespace nv {
namespace {

using Clock = std::chrono::steady_clock;

// Checked by name in prepare, so a misspelt preset is refused before any recording is opened.
constexpr const char* kPresets[] = {"ultrafast", "superfast", "veryfast", "faster",   "fast",
                                    "medium",    "slow",      "slower",   "veryslow", "placebo"};

struct CameraSource {
    std::string path;
    int stream = -1;  // -1: the file's first picture stream
};

// One recording's part of the clip, checked against the recording.
struct Segment {
    // A copy of the request's piece with its out point cut to the recording's end.
    ClipSource source;
    double clipStart = 0;  // where it starts in the clip, seconds
    double length = 0;
    // Indexed by channel number; the first entry comes from channelFiles[0].
    std::vector<CameraSource> cameras;
    // Below 0 when the recording has no sound stream.
    int soundStream = -1;  // of channelFiles[0]
    Telemetry telemetry;
    std::optional<std::int64_t> clock;  // the recording's start on the camera's clock
};

// Gives the part after the last slash, or the whole text when there is none.
std::string FileName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Appends the checked pieces to *out in clip order. It stops at the first problem with *error set,
// and *out may then already hold earlier pieces.
bool PlanSegments(const ExportRequest& request, bool telemetry, std::vector<Segment>* out,
                  std::string* error) {
    double clipStart = 0;
    for (const ClipSource& source : request.segments) {
        if (source.channelFiles.empty() || source.channelFiles[0].empty()) {
            *error = "a clip piece names no recording";
            return false;
        }
        const std::string& first = source.channelFiles[0];
        StreamParser parser;
        parser.SetOption(0);
        std::string why;
        if (!parser.Load(first, &why)) {
            *error = "cannot read " + first + (why.empty() ? "" : ": " + why);
            return false;
        }
        Segment s;
        s.source = source;
        const double duration = static_cast<double>(parser.DurationMs()) / 1000.0;
        // Infinite and not-a-number times are refused here, since the comparisons below would let
        // a NaN through.
        if (!std::isfinite(source.from) || !std::isfinite(source.to) || source.from < 0) {
            *error = "the in point must be a time from 0 on";
            return false;
        }
        if (source.from >= duration) {
            *error = "the in point " + FixedText(source.from, 3) + " s is not before the end of " +
                     FileName(first) + " (" + FixedText(duration, 3) + " s)";
            return false;
        }
        // An out point past the end is cut, not refused: from 50 to 100 in a 60 s recording gives
        // a length of 10 s.
        s.source.to = std::min(source.to, duration);
        if (s.source.to <= source.from) {
            *error = "the out point must come after the in point";
            return false;
        }
        s.length = s.source.to - s.source.from;
        // Pieces follow each other without a gap, so each starts at the sum of the lengths before
        // it.
        s.clipStart = clipStart;
        clipStart += s.length;
        for (const ParserOutput& o : parser.Outputs()) {
            if (o.type == ParserOutput::Type::Video) {
                // With a single file, each of its picture streams is a camera. With several files,
                // the first gives one camera, and the others are added after this loop, so channel
                // numbers follow the file order.
                if (source.channelFiles.size() == 1 || s.cameras.empty()) {
                    s.cameras.push_back({first, o.streamIndex});
                }
            } else if (o.type == ParserOutput::Type::Audio && s.soundStream < 0) {
                s.soundStream = o.streamIndex;
            }
        }
        if (s.cameras.empty()) {
            *error = FileName(first) + " holds no pictures";
            return false;
        }
        // Further channel files: one camera each, in order; one that is gone is left black.
        for (std::size_t i = 1; i < source.channelFiles.size(); ++i) {
            s.cameras.push_back({source.channelFiles[i], -1});
        }
        s.clock = CameraClockSeconds(source.recId);
        if (telemetry) {
            parser.RewindRecords();
            // Whole seconds only; a last partial second is not counted.
            const int seconds = static_cast<int>(parser.DurationMs() / 1000);
            s.telemetry = LoadRecordingTelemetry(parser, first, seconds);
        }
        out->push_back(std::move(s));
    }
    if (out->empty()) {
        *error = "nothing to export";
        return false;
    }
    return true;
}

// The colour matrix of the source pictures: as tagged, else what players take for their height.
YuvMatrix MatrixOf(const AVCodecParameters* p, ClipVideoSettings* settings) {
    // Without a tag, 1920x1080 is taken as BT.709 and 640x480 as SMPTE 170M. The values put in
    // settings describe the output, so the overlays' matrix and the clip's tags come from the same
    // decision.
    const bool hd = p->height >= 720 || p->width >= 1280;
    AVColorSpace space = p->color_space;
    if (space == AVCOL_SPC_UNSPECIFIED || space == AVCOL_SPC_RESERVED) {
        space = hd ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
    }
    const bool bt709 = space == AVCOL_SPC_BT709;
    settings->colourSpace = space;
    settings->primaries = p->color_primaries != AVCOL_PRI_UNSPECIFIED
                              ? p->color_primaries
                              : (bt709 ? AVCOL_PRI_BT709 : AVCOL_PRI_SMPTE170M);
    settings->transfer = p->color_trc != AVCOL_TRC_UNSPECIFIED
                             ? p->color_trc
                             : (bt709 ? AVCOL_TRC_BT709 : AVCOL_TRC_SMPTE170M);
    return bt709 ? YuvMatrix::Bt709 : YuvMatrix::Bt601;
}

// Copies a scaled picture into its place in the output picture.
void Place(const AVFrame* picture, const ClipRect& r, AVFrame* canvas) {
    // Takes the smaller of the place and the picture, so a picture of another size than planned is
    // neither read nor written past its edge.
    const int w = std::min(r.w, picture->width), h = std::min(r.h, picture->height);
    for (int plane = 0; plane < 3; ++plane) {
        // Planes 1 and 2 are the chroma planes of 4:2:0, half as wide and half as high: a place at
        // x = 640 starts at column 320 there.
        const int shift = plane ? 1 : 0;
        const int bytes = w >> shift;
        for (int y = 0; y < h >> shift; ++y) {
            std::memcpy(
                canvas->data[plane] +
                    static_cast<std::ptrdiff_t>((r.y >> shift) + y) * canvas->linesize[plane] +
                    (r.x >> shift),
                picture->data[plane] + static_cast<std::ptrdiff_t>(y) * picture->linesize[plane],
                static_cast<std::size_t>(bytes));
        }
    }
}

// The cameras of a piece that the layout shows, each decoding and scaling to its place on a
// thread of its own.
struct OpenCamera {
    // Null when this cell has no camera; encode then paints the cell black.
    std::unique_ptr<PictureReader> reader;
    ClipRect place;  // where its picture goes in the output
};

// The result has one entry per cell of the layout, in the same order, so encode can use one index
// for both. An empty result means failure: a first camera that cannot be opened ends the export,
// while the other channels just stay black.
std::vector<OpenCamera> OpenCameras(const Segment& s, const ClipGeometry& geometry,
                                    std::string* error) {
    std::vector<OpenCamera> cameras(geometry.cameras.size());
    for (std::size_t cell = 0; cell < geometry.cameras.size(); ++cell) {
        const auto channel = static_cast<std::size_t>(geometry.cameras[cell].channel);
        if (channel >= s.cameras.size()) continue;  // a channel this recording lacks stays black
        std::string why;
        const CameraSource& source = s.cameras[channel];
        if (channel > 0 && !IsRegularFile(source.path)) continue;
        std::unique_ptr<PictureReader> reader =
            PictureReader::Open(source.path, source.stream, &why);
        if (!reader) {
            if (channel > 0) continue;
            *error = why;
            return {};
        }
        // The picture is fitted into its cell by its display size, and the reader is told the
        // final size, so Place copies without scaling.
        const ClipRect place = FitInto(geometry.cameras[cell].cell, reader->DisplaySize());
        if (place.empty()) continue;
        reader->Start(s.source.from, {place.w, place.h});
        cameras[cell] = {std::move(reader), place};
    }
    return cameras;
}

// Made for one Run: prepare adds to segments_ and total_ without clearing them. The request is
// held by reference and must outlive the object.
class Exporter {
  public:
    explicit Exporter(const ExportRequest& request) : request_(request) {}
    ExportResult Run();

  private:
    // Returns false so that a step can record its error and leave in one statement.
    bool fail(const std::string& why) {
        result_.ok = false;
        result_.error = why;
        return false;
    }
    bool prepare();
    bool encode();
    bool report(double doneSec, bool last);

    const ExportRequest& request_;
    ExportResult result_;
    std::vector<Segment> segments_;
    ClipGeometry geometry_;
    ClipVideoSettings video_;
    // Empty when no sound was asked for or no piece has readable sound; the clip then gets no
    // sound track.
    std::optional<ClipSoundSettings> sound_;
    YuvMatrix matrix_ = YuvMatrix::Bt709;
    // Frames to write, at least one.
    std::int64_t frames_ = 0;
    // Length of all pieces together in seconds, before rounding to whole frames.
    double total_ = 0;
    Clock::time_point started_ = Clock::now();
    Clock::time_point lastReport_{};
};

bool Exporter::prepare() {
    const ExportRequest& r = request_;
    if (std::find(std::begin(kPresets), std::end(kPresets), r.preset) == std::end(kPresets)) {
        return fail("unknown x264 preset \"" + r.preset + "\"");
    }
    if (r.crf < 0 || r.crf > 51) return fail("the CRF must be from 0 to 51");
    const ClipOverlays& o = r.overlays;
    // The cast gives null both for a missing application and for one without QtGui, so either case
    // ends here instead of failing while drawing.
    if (o.any() && !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return fail("drawing the overlays needs a QGuiApplication");
    }
    // The files of all pieces and channels are handed to the check of the output path together.
    std::vector<std::string> sources;
    for (const ClipSource& s : r.segments) {
        sources.insert(sources.end(), s.channelFiles.begin(), s.channelFiles.end());
    }
    if (const std::string problem = OutputPathProblem(r.outputPath, sources, r.cardRoot);
        !problem.empty()) {
        return fail(problem);
    }
    // The telemetry is read when something shows it or the location tag needs it.
    const bool telemetry = o.speed || o.position || o.gsensor || o.map;
    std::string error;
    if (!PlanSegments(r, telemetry, &segments_, &error)) return fail(error);
    for (const Segment& s : segments_) total_ += s.length;

    // The first piece's cameras give the layout, the frame rate and the colours: a channel
    // file that cannot be read is left out.
    std::vector<PictureSize> sizes;
    Segment& head = segments_[0];
    AVRational rate{0, 1};
    // i does not advance after an erase, because the next camera has moved into that place. This
    // keeps sizes[i] and head.cameras[i] about the same camera.
    for (std::size_t i = 0; i < head.cameras.size();) {
        std::string why;
        const auto reader = PictureReader::Open(head.cameras[i].path, head.cameras[i].stream, &why);
        if (!reader) {
            if (i == 0) return fail(why);
            head.cameras.erase(head.cameras.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (i == 0) {
            rate = reader->FrameRate();
            matrix_ = MatrixOf(reader->Stream()->codecpar, &video_);
        }
        const PictureSize size = reader->DisplaySize();
        // A camera that gives no size is laid out like the first one; if the first gives none,
        // 1280x720 is assumed.
        sizes.push_back(size.w > 0 && size.h > 0 ? size : i ? sizes[0] : PictureSize{1280, 720});
        ++i;
    }
    geometry_ = PlanGeometry(r.layout, r.size, sizes);
    // Used when the stream states no frame rate; the frame times below divide by it.
    if (rate.num <= 0) rate = {30, 1};
    video_.width = geometry_.width;
    video_.height = geometry_.height;
    video_.frameRate = rate;
    video_.preset = r.preset;
    video_.crf = r.crf;
    // Rounds up so that the end is not lost, but forgives a hundredth of a frame: 10 s at 30 fps
    // give 300 frames even if the sum is slightly above 10, while 10.02 s give 301.
    frames_ = std::max<std::int64_t>(
        1, static_cast<std::int64_t>(std::ceil(total_ * av_q2d(rate) - 0.01)));

    if (r.sound) {
        // The first piece whose sound opens sets the format for the whole clip. Failures are
        // passed over, since a clip without sound is still valid.
        for (const Segment& s : segments_) {
            if (s.soundStream < 0) continue;
            std::string ignored;
            const auto reader =
                SoundReader::Open(s.source.channelFiles[0], s.soundStream, &ignored);
            if (!reader) continue;
            ClipSoundSettings settings;
            // More than two channels become stereo.
            settings.channels = std::clamp(reader->Codec()->ch_layout.nb_channels, 1, 2);
            settings.sampleRate = reader->Codec()->sample_rate;
            // The rates AAC can carry; anything else is resampled to 48 kHz.
            static constexpr int kAacRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                                22050, 16000, 12000, 11025, 8000,  7350};
            if (std::find(std::begin(kAacRates), std::end(kAacRates), settings.sampleRate) ==
                std::end(kAacRates)) {
                settings.sampleRate = 48000;
            }
            sound_ = settings;
            break;
        }
    }
    return true;
}

// False means that the caller wants to stop. Reports less than 100 ms apart are dropped, except
// the last, so a cancel through the callback is noticed at the next one that gets through.
bool Exporter::report(double doneSec, bool last) {
    if (!request_.progress) return true;
    const Clock::time_point now = Clock::now();
    if (!last && now - lastReport_ < std::chrono::milliseconds(100)) return true;
    lastReport_ = now;
    ExportProgress p;
    p.doneSec = doneSec;
    p.totalSec = total_;
    p.elapsedSec = std::chrono::duration<double>(now - started_).count();
    // Known once a little of the clip is done and a little time has passed.
    if (doneSec >= std::min(1.0, total_ / 20) && p.elapsedSec >= 0.5) {
        // Assumes the pace so far: 20 of 60 s done in 5 s leaves 5 / 20 * 40 = 10 s. The condition
        // above also keeps doneSec from being zero here.
        p.remainingSec = p.elapsedSec / doneSec * std::max(0.0, total_ - doneSec);
    }
    if (last) p.remainingSec = 0;
    return request_.progress(p);
}

// Opens the writer with all tags, prepares the sound and the overlay, then produces the frames in
// order. The sound is finished before the writer, because it writes through it.
bool Exporter::encode() {
    const ExportRequest& r = request_;
    std::vector<std::pair<std::string, std::string>> tags;
    const Segment& head = segments_[0];
    if (head.clock) {
        // The start on the camera's clock, moved by the whole seconds of the in point and then by
        // creationOffsetSec, or by clockOffsetSec where that is not given.
        tags.emplace_back(
            "creation_time",
            CreationTimeText(*head.clock + static_cast<std::int64_t>(std::floor(head.source.from)) +
                             r.creationOffsetSec.value_or(r.clockOffsetSec)));
    }
    // The place only when the clip shows its coordinates.
    std::vector<GpsPosition> track;
    for (const Segment& s : segments_) {
        const int first = static_cast<int>(std::floor(s.source.from));
        // The last second that the piece touches: an out point of 5.0 gives 4 and one of 5.2 gives
        // 5. Seconds without a fix are left out of the track.
        const int last = static_cast<int>(std::ceil(s.source.to)) - 1;
        for (int sec = first; sec <= last; ++sec) {
            const OverlayFacts f = FactsAt(s.telemetry, sec);
            if (f.hasFix) track.push_back(f.position);
        }
    }
    if (r.overlays.position && !track.empty()) {
        tags.emplace_back("location", Iso6709(track[0].latitude, track[0].longitude));
    }
    tags.emplace_back("comment", DerivedComment(r));

    ClipWriter writer;
    std::string error;
    if (!writer.Open(r.outputPath, video_, sound_ ? &*sound_ : nullptr, tags, &error)) {
        return fail(error);
    }

    const double fps = av_q2d(video_.frameRate);
    std::optional<ClipSound> sound;
    if (sound_) {
        std::vector<SoundSpan> spans;
        for (std::size_t i = 0; i < segments_.size(); ++i) {
            const Segment& s = segments_[i];
            SoundSpan span;
            // A piece without sound still gets a span, with no path, so that the sounds of later
            // pieces keep their places.
            if (s.soundStream >= 0) {
                span.path = s.source.channelFiles[0];
                span.stream = s.soundStream;
            }
            span.from = s.source.from;
            // Rounded from the absolute start, not added up from lengths, so rounding errors do
            // not grow from piece to piece.
            span.begin = std::llround(s.clipStart * sound_->sampleRate);
            spans.push_back(span);
        }
        for (std::size_t i = 0; i < spans.size(); ++i) {
            // Each span ends where the next begins, so no sample is missing or covered twice. The
            // last one ends with the final frame: 300 frames at 30 fps and 48 kHz end at sample
            // 480000.
            spans[i].end =
                i + 1 < spans.size()
                    ? spans[i + 1].begin
                    : std::llround(static_cast<double>(frames_) / fps * sound_->sampleRate);
        }
        sound.emplace(std::move(spans), *sound_, &writer);
    }

    ClipOverlay overlay(geometry_, r.overlays, track, r.tileFolder, matrix_);
    AVFrame* canvas = av_frame_alloc();
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> canvasOwner(canvas,
                                                             [](AVFrame* f) { av_frame_free(&f); });
    canvas->format = AV_PIX_FMT_YUV420P;
    canvas->width = geometry_.width;
    canvas->height = geometry_.height;
    // The buffer's layout follows from format, width and height, so these must be set first.
    if (av_frame_get_buffer(canvas, 0) < 0) return fail("out of memory");
    const ClipRect whole{0, 0, geometry_.width, geometry_.height};

    std::size_t current = 0;
    std::vector<OpenCamera> cameras = OpenCameras(segments_[0], geometry_, &error);
    if (cameras.empty()) return fail(error);
    bool fresh = true;  // the canvas must be painted black all over
    for (std::int64_t k = 0; k < frames_; ++k) {
        // Computed from the frame number, so no error builds up: at 30000/1001 fps, frame 30 lies
        // at 1.001 s.
        const double t = static_cast<double>(k) * video_.frameRate.den / video_.frameRate.num;
        // A loop, not a single step, since a piece can be shorter than one frame. The small
        // tolerance lets a frame that falls on the boundary belong to the new piece despite
        // rounding.
        while (current + 1 < segments_.size() && t >= segments_[current + 1].clipStart - 1e-9) {
            ++current;
            cameras.clear();  // their threads end before the next piece's start
            cameras = OpenCameras(segments_[current], geometry_, &error);
            if (cameras.empty()) return fail(error);
            fresh = true;
        }
        const Segment& s = segments_[current];
        // Time within the recording: for a piece from 12 s that starts at 10 s in the clip, t =
        // 10.5 gives 12.5.
        const double at = s.source.from + (t - s.clipStart);

        // The encoder may still hold a reference to the last picture; this gives the canvas its
        // own buffer then, so that drawing does not change a frame already handed over.
        if (av_frame_make_writable(canvas) < 0) return fail("out of memory");
        // The borders outside the pictures are painted once for each piece, because Place covers
        // just the pictures. A new piece may have other picture shapes, which is why a switch sets
        // fresh again.
        if (fresh) FillBlack(canvas, whole);
        fresh = false;
        overlay.Clear(canvas);
        for (std::size_t cell = 0; cell < geometry_.cameras.size(); ++cell) {
            const AVFrame* picture =
                cameras[cell].reader ? cameras[cell].reader->PictureAt(at) : nullptr;
            if (picture) {
                Place(picture, cameras[cell].place, canvas);
            } else {
                // The whole cell, so nothing of an earlier picture stays when a camera gives none
                // for this time.
                FillBlack(canvas, geometry_.cameras[cell].cell);
            }
        }
        if (!overlay.Empty()) {
            // The small addition keeps a time such as 2.9999999, meant as 3, in second 3, so the
            // overlay does not show the second before.
            const int second = static_cast<int>(std::floor(at + 1e-6));
            OverlayFacts facts = FactsAt(s.telemetry, second);
            if (s.clock) facts.clock = *s.clock + second + r.clockOffsetSec;
            overlay.Update(facts);
            overlay.Blend(canvas);
        }
        canvas->pts = k;
        // Leaves the choice of the frame type to the encoder.
        canvas->pict_type = AV_PICTURE_TYPE_NONE;
        if (!writer.WriteVideo(canvas, &error)) return fail(error);
        if (sound) {
            // Sound is filled to the end of this frame, so both streams advance together: at 48
            // kHz and 30 fps, 1600 samples after the first frame and 3200 after the second.
            const std::int64_t until =
                std::llround(static_cast<double>(k + 1) / fps * sound_->sampleRate);
            if (!sound->FillTo(until, &error)) return fail(error);
        }
        const double done = static_cast<double>(k + 1) / fps;
        // The last frame can reach past the asked length, so the figure is capped at the total.
        if (!report(std::min(done, total_), false)) {
            result_.cancelled = true;
            return fail("export cancelled; no file was written");
        }
    }
    if (sound && !sound->Finish(&error)) return fail(error);
    if (!writer.Finish(&error)) return fail(error);
    result_.frames = static_cast<int>(frames_);
    result_.durationSec = static_cast<double>(frames_) / fps;
    result_.hasSound = sound.has_value();
    result_.width = geometry_.width;
    result_.height = geometry_.height;
    // The answer is ignored: the file is complete, so there is nothing left to cancel.
    report(total_, true);
    return true;
}

ExportResult Exporter::Run() {
    result_ = {};
    started_ = Clock::now();
    if (request_.segments.empty()) {
        fail("nothing to export");
        return result_;
    }
    // encode relies on segments_, geometry_ and video_ from prepare and runs only when that
    // succeeded. Otherwise result_ already holds the error.
    if (prepare() && encode()) result_.ok = true;
    return result_;
}

}  // namespace

ExportResult RunExport(const ExportRequest& request) {
    Exporter exporter(request);
    return exporter.Run();
}

ExportJob::ExportJob(ExportRequest request) : request_(std::move(request)) {
    // QThreadPool would otherwise delete the job after run, and the owner could no longer ask for
    // its result.
    setAutoDelete(false);
}

// Set both listeners before the job starts: run reads them without the lock and calls them on its
// own thread.
void ExportJob::SetProgressListener(std::function<void(const ExportProgress&)> listener) {
    listener_ = std::move(listener);
}

void ExportJob::SetFinishedListener(std::function<void(const ExportResult&)> listener) {
    finishedListener_ = std::move(listener);
}

// Works on a copy of the request whose progress callback is replaced, so that one callback stores
// the progress, informs the listener and the caller, and passes a cancel on to the exporter.
void ExportJob::run() {
    ExportRequest request = request_;
    const auto callerProgress = request_.progress;
    request.progress = [this, callerProgress](const ExportProgress& p) {
        {
            std::lock_guard lock(mutex_);
            progress_ = p;
        }
        // Called after the lock is released, so a listener may itself call Progress without a
        // deadlock.
        if (listener_) listener_(p);
        // Once the caller has said stop, cancel_ stays set, whatever later calls return.
        if (callerProgress && !callerProgress(p)) cancel_ = true;
        return !cancel_.load();
    };
    // A job cancelled before its turn does not touch any file.
    ExportResult result = cancel_ ? ExportResult{} : RunExport(request);
    // A cancel that comes after the file was completed changes nothing: the export still counts as
    // successful.
    if (cancel_ && !result.ok) {
        result.cancelled = true;
        result.error = "export cancelled; no file was written";
    }
    {
        // Stored before finished_ is set and before the listener is called, so whoever learns of
        // the end can already read the final result.
        std::lock_guard lock(mutex_);
        result_ = result;
    }
    finished_ = true;
    if (finishedListener_) finishedListener_(result);
}

// Returns a copy taken under the lock, so another thread cannot see a half-written report.
ExportProgress ExportJob::Progress() const {
    std::lock_guard lock(mutex_);
    return progress_;
}

ExportResult ExportJob::Result() const {
    std::lock_guard lock(mutex_);
    return result_;
}

}  // namespace nv
