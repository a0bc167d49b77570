#include "media/playback_engine.h"

namespace nv {

PlaybackEngine::PlaybackEngine() = default;

PlaybackEngine::~PlaybackEngine() {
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
    {
        std::lock_guard lock(graphMutex_);
        old = std::move(graph_);
    }
    old.reset();
}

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
    const int was = graph_->State();
    graph_->Pause();
    graph_->SetRate(rate);
    if (was == kStateRunning) graph_->Play();
    return 1;
}

HResult PlaybackEngine::SeekTo(std::int64_t position) {
    return graph_ ? graph_->SeekTo(position) : kResultOk;
}

int PlaybackEngine::SeekToMs(int ms) {
    // Nothing to seek before a file was opened: not a failure.
    if (!graph_ || graph_->Path().empty()) return 1;
    return SeekTo(static_cast<std::int64_t>(ms) * 10'000) >= 0 ? 1 : 0;
}

std::int64_t PlaybackEngine::GetPosition() const {
    std::lock_guard lock(graphMutex_);
    return graph_ ? graph_->Position() : 0;
}

std::int64_t PlaybackEngine::GetDurationMs() {
    return graph_ ? graph_->DurationMs() : 0;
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
    return graph_ ? graph_->SetBrightness(camera, level) : 1;
}

int PlaybackEngine::SetMirror(int camera, int flag) {
    return graph_ ? graph_->SetMirror(camera, flag == 1) : 0;
}

int PlaybackEngine::Reposition() {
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
