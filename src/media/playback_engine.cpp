#include "media/playback_engine.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>

namespace nv {

// Holds back a prepared file graph's pictures until it takes over, keeping the last one so the
// switch shows it at once; then passes every picture on.
class PlaybackEngine::Gate : public IVideoSink {
  public:
    explicit Gate(IVideoSink* view) : view_(view) {}
    QSize VideoSize() const override { return view_ ? view_->VideoSize() : QSize(); }
    bool VideoVisible() const override { return view_ && view_->VideoVisible(); }
    void PresentFrame(const QImage& image) override {
        std::lock_guard lock(mutex_);
        if (open_) {
            if (view_) view_->PresentFrame(image);
        } else {
            held_ = image;
        }
    }
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        if (view_ && !held_.isNull()) view_->PresentFrame(held_);
        held_ = QImage();
    }
    void Close() {
        std::lock_guard lock(mutex_);
        open_ = false;
    }

  private:
    IVideoSink* view_;
    std::mutex mutex_;
    bool open_ = false;
    QImage held_;
};

struct PlaybackEngine::Slot {
    std::unique_ptr<Gate> gates[2];
    std::unique_ptr<FileGraph> graph;
};

PlaybackEngine::PlaybackEngine() = default;

PlaybackEngine::~PlaybackEngine() {
    timer_.reset();
    Close();
}

void PlaybackEngine::AttachWindows(IVideoSink* first, IVideoSink* second) {
    firstWindow_ = first;
    secondWindow_ = second;
    if (!graph_) {
        auto graph = std::make_unique<FileGraph>(first, second, parserOption_, timeSource_);
        std::lock_guard lock(graphMutex_);
        graph_ = std::move(graph);
    }
}

int PlaybackEngine::Open(const std::string& path) {
    return OpenChannels({path});
}

int PlaybackEngine::OpenChannels(const std::vector<std::string>& paths) {
    if (!firstWindow_ || paths.empty() || paths.front().empty()) return 0;
    if (graph_) {
        graph_->Stop();
        if (graph_->Built()) graph_->SeekTo(0);
        Close();
    }
    auto graph =
        std::make_unique<FileGraph>(firstWindow_, secondWindow_, parserOption_, timeSource_);
    graph->SetFreeRun(freeRun_);
    const bool built = graph->Build(paths);
    if (!built) return 0;  // the new graph goes with its failure; the engine has none
    std::lock_guard lock(graphMutex_);
    graph_ = std::move(graph);
    return 1;
}

void PlaybackEngine::Close() {
    std::unique_ptr<FileGraph> old;
    std::unique_ptr<Slot> prepared;
    {
        std::lock_guard lock(graphMutex_);
        old = std::move(graph_);
        prepared = std::move(prepared_);
        parts_.clear();
        failed_.clear();
        part_ = 0;
        preparedPart_ = -1;
    }
    old.reset();
    prepared.reset();
    gates_[0].reset();
    gates_[1].reset();
    if (timer_) timer_->stop();
}

// ---- Sequences

std::int64_t PlaybackEngine::PartLength(int part) const {
    const SequencePart& p = parts_[size_t(part)];
    return std::max<std::int64_t>(0, p.toMs - p.fromMs) * 10'000;
}

std::int64_t PlaybackEngine::PartOffset(int part) const {
    std::int64_t at = 0;
    for (int i = 0; i < part; ++i) at += PartLength(i);
    return at;
}

void PlaybackEngine::ApplyLooks(FileGraph& graph) const {
    graph.SetRate(rate_);
    for (int camera = 1; camera <= 2; ++camera) {
        graph.SetBrightness(camera, brightness_[camera - 1]);
        graph.SetMirror(camera, mirror_[camera - 1] == 1);
    }
}

std::unique_ptr<PlaybackEngine::Slot> PlaybackEngine::BuildPart(int part) {
    auto slot = std::make_unique<Slot>();
    slot->gates[0] = std::make_unique<Gate>(firstWindow_);
    slot->gates[1] = std::make_unique<Gate>(secondWindow_);
    slot->graph = std::make_unique<FileGraph>(slot->gates[0].get(), slot->gates[1].get(),
                                              parserOption_, timeSource_);
    slot->graph->SetFreeRun(freeRun_);
    const SequencePart& p = parts_[size_t(part)];
    if (!slot->graph->Build(p.paths)) return nullptr;
    ApplyLooks(*slot->graph);
    if (p.fromMs > 0) slot->graph->SeekTo(p.fromMs * 10'000);
    slot->graph->Pause();
    return slot;
}

void PlaybackEngine::Install(std::unique_ptr<Slot> slot, int part) {
    const bool running = graph_ && graph_->State() == kStateRunning;
    std::unique_ptr<FileGraph> old;
    std::unique_ptr<Gate> oldGates[2];
    if (gates_[0]) gates_[0]->Close();
    if (gates_[1]) gates_[1]->Close();
    if (graph_) graph_->Pause();
    {
        std::lock_guard lock(graphMutex_);
        old = std::move(graph_);
        graph_ = std::move(slot->graph);
        part_ = part;
    }
    oldGates[0] = std::move(gates_[0]);
    oldGates[1] = std::move(gates_[1]);
    gates_[0] = std::move(slot->gates[0]);
    gates_[1] = std::move(slot->gates[1]);
    gates_[0]->Open();
    gates_[1]->Open();
    if (running) graph_->Play();
    old.reset();  // its threads end after the new picture is up
}

int PlaybackEngine::OpenSequence(const std::vector<SequencePart>& parts) {
    if (!firstWindow_ || parts.empty()) return 0;
    if (graph_) graph_->Stop();
    Close();
    parts_ = parts;
    failed_.assign(parts_.size(), false);
    std::unique_ptr<Slot> first = BuildPart(0);
    if (!first) {
        parts_.clear();
        return 0;
    }
    Install(std::move(first), 0);
    EnsureTimer();
    return 1;
}

int PlaybackEngine::CurrentPart() const {
    std::lock_guard lock(graphMutex_);
    return parts_.empty() ? 0 : part_;
}

void PlaybackEngine::EnsureTimer() {
    if (!QCoreApplication::instance()) return;  // the owner ticks
    if (!timer_) {
        timer_ = std::make_unique<QTimer>();
        timer_->setTimerType(Qt::PreciseTimer);
        timer_->setInterval(5);
        QObject::connect(timer_.get(), &QTimer::timeout, [this] { Tick(); });
    }
    timer_->start();
}

bool PlaybackEngine::Tick() {
    if (parts_.empty() || !graph_) return false;
    int next = part_ + 1;
    while (next < int(parts_.size()) && failed_[size_t(next)]) ++next;
    if (next >= int(parts_.size())) return false;
    const SequencePart& p = parts_[size_t(part_)];
    const std::int64_t end = std::min(p.toMs * 10'000, graph_->DurationMs() * 10'000);
    const std::int64_t at = graph_->Position();
    if (!prepared_ && at >= end - kPrepareAhead) {
        prepared_ = BuildPart(next);
        preparedPart_ = next;
        if (!prepared_) {
            // A file of the trip that does not open is passed over: its time is skipped.
            failed_[size_t(next)] = true;
            preparedPart_ = -1;
            return false;
        }
    }
    // Half a picture early: the next file's first picture is due when this one's last ends.
    const std::int64_t half = graph_->FrameInterval() / 2;
    if (prepared_ && preparedPart_ == next && at + half >= end) {
        Install(std::move(prepared_), next);
        preparedPart_ = -1;
        return true;
    }
    return false;
}

// ---- Transport

HResult PlaybackEngine::Play() {
    return graph_ ? graph_->Play() : kResultOk;
}
HResult PlaybackEngine::Pause() {
    return graph_ ? graph_->Pause() : kResultOk;
}
HResult PlaybackEngine::Stop() {
    return graph_ ? graph_->Stop() : kResultOk;
}

int PlaybackEngine::SetRate(float rate) {
    if (!graph_) return 0;
    rate_ = rate;
    const int was = graph_->State();
    graph_->Pause();
    graph_->SetRate(rate);
    if (was == kStateRunning) graph_->Play();
    if (prepared_) prepared_->graph->SetRate(rate);
    return 1;
}

HResult PlaybackEngine::SeekTo(std::int64_t position) {
    if (!graph_) return kResultOk;
    if (parts_.empty()) return graph_->SeekTo(position);
    // The part holding the position; past the end, the end of the last one.
    int part = int(parts_.size()) - 1;
    for (int i = 0; i < int(parts_.size()); ++i) {
        if (position < PartOffset(i) + PartLength(i)) {
            part = i;
            break;
        }
    }
    const std::int64_t within =
        std::clamp<std::int64_t>(position - PartOffset(part), 0, PartLength(part));
    const std::int64_t fileAt = parts_[size_t(part)].fromMs * 10'000 + within;
    if (part != part_) {
        std::unique_ptr<Slot> slot =
            prepared_ && preparedPart_ == part ? std::move(prepared_) : BuildPart(part);
        if (prepared_ && preparedPart_ != part) prepared_.reset();
        preparedPart_ = -1;
        if (!slot) return kResultFail;
        slot->graph->SeekTo(fileAt);
        Install(std::move(slot), part);
        return kResultOk;
    }
    // A prepared next part stays valid only for a seek that keeps to this part's end.
    return graph_->SeekTo(fileAt);
}

int PlaybackEngine::SeekToMs(int ms) {
    // Nothing to seek before a file was opened: not a failure.
    if (!graph_ || graph_->Path().empty()) return 1;
    return SeekTo(static_cast<std::int64_t>(ms) * 10'000) >= 0 ? 1 : 0;
}

std::int64_t PlaybackEngine::GetPosition() const {
    std::lock_guard lock(graphMutex_);
    if (!graph_) return 0;
    if (parts_.empty()) return graph_->Position();
    const std::int64_t within = std::clamp<std::int64_t>(
        graph_->Position() - parts_[size_t(part_)].fromMs * 10'000, 0, PartLength(part_));
    return PartOffset(part_) + within;
}

std::int64_t PlaybackEngine::GetDurationMs() {
    if (!graph_) return 0;
    if (parts_.empty()) return graph_->DurationMs();
    return (PartOffset(int(parts_.size()) - 1) + PartLength(int(parts_.size()) - 1)) / 10'000;
}
int PlaybackEngine::GetVideoCount() const {
    return graph_ ? graph_->VideoCount() : 0;
}
std::int64_t PlaybackEngine::FrameInterval() const {
    return graph_ ? graph_->FrameInterval() : 0;
}
int PlaybackEngine::GetChannelCount() const {
    return graph_ ? graph_->ChannelCount() : 0;
}
int PlaybackEngine::GetSecondChannel() const {
    return graph_ ? graph_->SecondChannel() : 0;
}
int PlaybackEngine::SelectSecondChannel(int channel) {
    return graph_ && graph_->SelectSecondChannel(channel) ? 1 : 0;
}
int PlaybackEngine::GetState() const {
    return graph_ ? graph_->State() : -1;
}

int PlaybackEngine::SetBrightness(int camera, int level) {
    if (camera == 1 || camera == 2) brightness_[camera - 1] = level;
    if (prepared_) prepared_->graph->SetBrightness(camera, level);
    return graph_ ? graph_->SetBrightness(camera, level) : 1;
}

int PlaybackEngine::SetMirror(int camera, int flag) {
    if (camera == 1 || camera == 2) mirror_[camera - 1] = flag;
    if (prepared_) prepared_->graph->SetMirror(camera, flag == 1);
    return graph_ ? graph_->SetMirror(camera, flag == 1) : 0;
}

int PlaybackEngine::Reposition() {
    if (prepared_) prepared_->graph->Reposition();
    return graph_ ? graph_->Reposition() : 0;
}

int PlaybackEngine::GrabFrame(int camera, QImage* out) {
    if (!graph_) return 1;
    return graph_->GrabFrame(camera, out);
}

float PlaybackEngine::GetRate() const {
    return graph_ ? graph_->Rate() : 0.0f;
}

QSize PlaybackEngine::PictureSize(int camera) const {
    std::lock_guard lock(graphMutex_);
    return graph_ ? graph_->PictureSize(camera) : QSize();
}

bool PlaybackEngine::ReadFailed() const {
    std::lock_guard lock(graphMutex_);
    return graph_ && graph_->ReadFailed();
}

IMetadataReader* PlaybackEngine::MetadataReader() {
    return graph_ && !graph_->Path().empty() ? &graph_->Parser() : nullptr;
}

}  // namespace nv
