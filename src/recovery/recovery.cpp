#include "recovery/recovery.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>

#include "base/app_paths.h"
#include "base/regular_file.h"
#include "media/iso_cut.h"
#include "media/stream_parser.h"
#include "recovery/file_window.h"
#include "recovery/iso_index.h"
#include "recovery/mdat_walker.h"
#include "recovery/moov_writer.h"

namespace nv {
namespace {

namespace fs = std::filesystem;
using recovery::ByteWindow;
using recovery::FileWindow;
using recovery::IsoIndex;
using recovery::MdatWalker;
using recovery::TrackKind;
using recovery::TrackModel;
using recovery::WalkResult;

constexpr const char* kTagPrefix = "NuvoViewer recovered copy of ";
constexpr std::uint64_t kProbeBytes = 12u << 20;
constexpr std::uint64_t kSecondsFrom1904 = 2082844800ull;

struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

bool WriteAllAt(int fd, const std::string& s, off_t at, int* error) {
    std::size_t done = 0;
    while (done < s.size()) {
        const ssize_t w =
            ::pwrite(fd, s.data() + done, s.size() - done, at + static_cast<off_t>(done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            *error = w < 0 ? errno : ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(w);
    }
    return true;
}

std::string FileName(const std::string& path) {
    return fs::path(path).filename().string();
}

// An opened cut file with its top-level boxes.
struct CutFile {
    Fd fd;
    std::int64_t size = 0;
    IsoTopLevel top;
    bool Open(const std::string& path, std::string* error) {
        fd.fd = OpenRegularFile(path, error);
        if (fd.fd < 0) return false;
        struct stat st {};
        if (::fstat(fd.fd, &st) != 0) return false;
        size = st.st_size;
        top = InspectIsoTopLevel(fd.fd, size);
        return true;
    }
};

CutKind KindOf(CutFile& f) {
    if (!f.top.iso || !f.top.mdat) return CutKind::NotCut;
    if (!f.top.moov) return CutKind::MissingIndex;
    if (f.top.mdatPastEnd) return CutKind::IndexPastEnd;
    IsoIndex index;
    if (!recovery::ReadIsoIndex(f.fd.fd, f.size, f.top.moovOffset, f.top.moovSize, &index,
                                nullptr)) {
        return CutKind::NotCut;
    }
    return index.dataEnd > static_cast<std::uint64_t>(f.size) ? CutKind::IndexPastEnd
                                                              : CutKind::NotCut;
}

std::string CodecName(const TrackModel& m, const recovery::IsoTrack& t) {
    if (m.kind == TrackKind::Video)
        return m.video.codec == recovery::VideoCodec::H264 ? "H.264" : "HEVC";
    return t.entryType;
}

// "2 cameras (H.264), AAC sound, records".
std::string DescribeLayout(const IsoIndex& ref, const std::vector<TrackModel>& models) {
    int cameras = 0;
    std::string codecs, sound = "no sound", extra;
    for (std::size_t i = 0; i < models.size(); ++i) {
        const TrackModel& m = models[i];
        if (m.kind == TrackKind::Video) {
            const std::string c = CodecName(m, ref.tracks[i]);
            if (codecs.find(c) == std::string::npos) codecs += (codecs.empty() ? "" : "/") + c;
            ++cameras;
        } else if (m.kind == TrackKind::Aac) {
            sound = "AAC sound";
        } else if (m.kind == TrackKind::Pcm) {
            sound = "PCM sound";
        } else if (m.kind == TrackKind::Records) {
            extra += ", records";
        } else if (m.kind == TrackKind::Text) {
            extra += ", a text track";
        }
    }
    return std::to_string(cameras) + (cameras == 1 ? " camera" : " cameras") +
           (codecs.empty() ? "" : " (" + codecs + ")") + ", " + sound + extra;
}

// What a walk of the start of the cut file says about the reference: empty when it fits.
std::string LayoutProblem(const WalkResult& w, const IsoIndex& ref,
                          const std::vector<TrackModel>& models, std::uint64_t begin) {
    if (w.cancelled) return {};
    // Cut before its first whole picture: nothing to judge by, nothing to recover.
    if (w.pictures == 0 && w.reachedCut) return {};
    if (w.pictures == 0) return "no picture of its cameras is found in the cut file's media data";
    if (w.stopReason == "unrecognised data") {
        return "the cut file's media data stops following it at byte " +
               std::to_string(w.stoppedAt);
    }
    if (w.continuityBreaks > std::max(2, w.pictures / 20)) {
        return "the cut file's pictures do not follow its cameras (" +
               std::to_string(w.continuityBreaks) + " of " + std::to_string(w.pictures) +
               " out of step)";
    }
    double longest = 0;
    std::vector<double> elapsed(models.size(), -1);
    for (std::size_t i = 0; i < models.size(); ++i) {
        const TrackModel& m = models[i];
        if (m.kind != TrackKind::Video && m.kind != TrackKind::Aac && m.kind != TrackKind::Pcm)
            continue;
        if (m.timescale == 0) continue;
        elapsed[i] = static_cast<double>(w.tracks[i].samples) * m.duration / m.timescale;
        longest = std::max(longest, elapsed[i]);
    }
    (void)begin;
    if (longest < 2.0) return {};
    for (std::size_t i = 0; i < models.size(); ++i) {
        if (elapsed[i] < 0) continue;
        if (std::fabs(elapsed[i] - longest) > std::max(0.6, longest * 0.2)) {
            const bool video = models[i].kind == TrackKind::Video;
            return std::string("its ") + (video ? "camera " : "sound ") +
                   (video ? std::to_string(i + 1) + " " : std::string()) + "covers " +
                   std::to_string(static_cast<int>(elapsed[i] + 0.5)) +
                   " s of the cut file's first " + std::to_string(static_cast<int>(longest + 0.5)) +
                   " s";
        }
    }
    (void)ref;
    return {};
}

struct Reference {
    Fd fd;
    IsoIndex index;
    std::vector<TrackModel> models;
};

bool LoadReference(const std::string& path, CutFile& cut, bool self, Reference* r,
                   std::string* message) {
    std::string error;
    if (self) {
        if (!cut.top.moov || !recovery::ReadIsoIndex(cut.fd.fd, cut.size, cut.top.moovOffset,
                                                     cut.top.moovSize, &r->index, &error)) {
            *message = "its own index cannot be read (" + error + ")";
            return false;
        }
        r->index.ftyp = cut.top.ftyp;
        r->models = recovery::BuildTrackModels(r->index, cut.fd.fd, &error);
        return true;
    }
    r->fd.fd = OpenRegularFile(path, &error);
    struct stat st {};
    if (r->fd.fd < 0 || ::fstat(r->fd.fd, &st) != 0) {
        *message = error.empty() ? path + " cannot be read" : error;
        return false;
    }
    const IsoTopLevel top = InspectIsoTopLevel(r->fd.fd, st.st_size);
    if (!top.iso || !top.moov) {
        *message = FileName(path) + " is no healthy recording (it has no index)";
        return false;
    }
    if (!recovery::ReadIsoIndex(r->fd.fd, st.st_size, top.moovOffset, top.moovSize, &r->index,
                                &error)) {
        *message = FileName(path) + " is no healthy recording (" + error + ")";
        return false;
    }
    r->index.ftyp = top.ftyp;
    if (r->index.dataEnd > static_cast<std::uint64_t>(st.st_size)) {
        *message = FileName(path) + " is cut short itself";
        return false;
    }
    r->models = recovery::BuildTrackModels(r->index, r->fd.fd, &error);
    return true;
}

std::string MajorBrand(const std::string& ftyp) {
    return ftyp.size() >= 12 ? ftyp.substr(8, 4) : "";
}

// Checks the reference against the start of the cut file; a sentence in *message when it does
// not fit.
bool Fits(CutFile& cut, const std::string& refPath, Reference& ref, std::string* message) {
    int cameras = 0;
    for (const TrackModel& m : ref.models) cameras += m.kind == TrackKind::Video;
    const std::string name = FileName(refPath);
    if (cameras == 0) {
        *message = "The reference " + name + " has no camera this program can look for.";
        return false;
    }
    const std::string cutBrand = MajorBrand(cut.top.ftyp), refBrand = MajorBrand(ref.index.ftyp);
    if (!cutBrand.empty() && !refBrand.empty() && cutBrand != refBrand) {
        *message = "The reference " + name + " is another kind of file (brand " + refBrand +
                   ", the cut file " + cutBrand + ").";
        return false;
    }
    MdatWalker walker(ref.models);
    FileWindow window(cut.fd.fd, static_cast<std::uint64_t>(cut.top.mdatPayload),
                      static_cast<std::uint64_t>(cut.top.mdatDataEnd), -1, {});
    const WalkResult probe =
        walker.Walk(window, static_cast<std::uint64_t>(cut.top.mdatPayload), kProbeBytes);
    const std::string problem = LayoutProblem(probe, ref.index, walker.Tracks(),
                                              static_cast<std::uint64_t>(cut.top.mdatPayload));
    if (!problem.empty()) {
        *message = "The reference " + name + " has another track layout (" +
                   DescribeLayout(ref.index, walker.Tracks()) + "): " + problem + ".";
        return false;
    }
    return true;
}

// dir + stem + "-recovered" (+ "-n" from the second on) + ext.
std::string CopyName(const std::string& dir, const std::string& stem, const std::string& ext,
                     int n) {
    std::string name = dir;
    name += stem;
    name += "-recovered";
    if (n > 1) {
        name += '-';
        name += std::to_string(n);
    }
    name += ext;
    return name;
}

std::string XdgDataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/share";
}

std::string TagOf(const std::string& original, std::int64_t size) {
    return kTagPrefix + original + " (" + std::to_string(size) + " bytes)";
}

bool ParseTag(const std::string& tag, std::string* path, std::int64_t* size) {
    if (tag.rfind(kTagPrefix, 0) != 0) return false;
    const std::size_t open = tag.rfind(" (");
    const std::size_t prefix = std::strlen(kTagPrefix);
    if (open == std::string::npos || open < prefix || !tag.ends_with(" bytes)")) return false;
    *path = tag.substr(prefix, open - prefix);
    *size = std::strtoll(tag.c_str() + open + 2, nullptr, 10);
    return !path->empty();
}

std::string Absolute(const std::string& path) {
    std::error_code ec;
    const fs::path p = fs::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

std::int64_t SizeOf(const std::string& path) {
    std::error_code ec;
    const auto n = fs::file_size(path, ec);
    return ec ? -1 : static_cast<std::int64_t>(n);
}

// When the recording started, as seconds since 1904: from its name when it has the recorder's
// (or another camera's) pattern, else from when it was last written, less its length.
std::uint64_t StartOf(const std::string& cutFile, double seconds) {
    std::string root;
    const auto entry = SingleFileEntry(cutFile, &root);
    if (entry && entry->recId > 0 && !ContainerCreationTime(cutFile)) {
        const long long id = static_cast<long long>(entry->recId);
        std::tm tm{};
        tm.tm_year = static_cast<int>(id / 10000000000LL) + 100;
        tm.tm_mon = static_cast<int>(id / 100000000LL % 100) - 1;
        tm.tm_mday = static_cast<int>(id / 1000000LL % 100);
        tm.tm_hour = static_cast<int>(id / 10000LL % 100);
        tm.tm_min = static_cast<int>(id / 100LL % 100);
        tm.tm_sec = static_cast<int>(id % 100);
        tm.tm_isdst = -1;
        const std::time_t t = std::mktime(&tm);
        if (t > 0) return static_cast<std::uint64_t>(t) + kSecondsFrom1904;
    }
    struct stat st {};
    if (::stat(cutFile.c_str(), &st) == 0 && st.st_mtime > seconds) {
        return static_cast<std::uint64_t>(st.st_mtime - static_cast<std::time_t>(seconds)) +
               kSecondsFrom1904;
    }
    return 0;
}

RecoveryResult Fail(RecoveryResult r, const std::string& message) {
    r.ok = false;
    r.message = message;
    return r;
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return fs::exists(a, ec) && fs::exists(b, ec) && fs::equivalent(a, b, ec);
}

}  // namespace

CutKind DetectCut(const std::string& path) {
    CutFile f;
    if (!f.Open(path, nullptr)) return CutKind::NotCut;
    return KindOf(f);
}

bool CheckReference(const std::string& cutFile, const std::string& reference,
                    std::string* message) {
    std::string local;
    std::string& msg = message ? *message : local;
    CutFile cut;
    if (!cut.Open(cutFile, &msg)) return false;
    const CutKind kind = KindOf(cut);
    if (kind == CutKind::NotCut) {
        msg = FileName(cutFile) + " is not a recording cut short.";
        return false;
    }
    Reference ref;
    const bool self = SameFile(cutFile, reference);
    if (self && kind != CutKind::IndexPastEnd) {
        msg = "A recording cannot be its own reference.";
        return false;
    }
    if (!LoadReference(reference, cut, self, &ref, &msg)) {
        msg = "The reference cannot be used: " + msg + ".";
        return false;
    }
    return Fits(cut, reference, ref, &msg);
}

std::string RecoveredFolder() {
    return XdgDataHome() + "/nuvoviewer/recovered/";
}

std::string DefaultRecoveredPath(const std::string& cutFile, const std::string& folder) {
    const std::string dir = WithTrailingSlash(folder.empty() ? RecoveredFolder() : folder);
    const fs::path name = fs::path(cutFile).filename();
    const std::string stem = name.stem().string(), ext = name.extension().string();
    const std::string original = Absolute(cutFile);
    for (int n = 1; n < 1000; ++n) {
        const std::string candidate = CopyName(dir, stem, ext, n);
        std::error_code ec;
        if (!fs::exists(candidate, ec)) return candidate;
        if (RecoveredOriginalOf(candidate) == original) return candidate;
    }
    return CopyName(dir, stem, ext, 1);
}

std::string RecoveredOriginalOf(const std::string& copy) {
    IsoIndex index;
    if (!recovery::ReadIsoIndexFile(copy, &index, nullptr)) return {};
    std::string path;
    std::int64_t size = 0;
    return ParseTag(index.comment, &path, &size) ? path : std::string();
}

std::string RecoveredCopyOf(const std::string& original, const std::string& folder) {
    const std::string dir = WithTrailingSlash(folder.empty() ? RecoveredFolder() : folder);
    const fs::path name = fs::path(original).filename();
    const std::string stem = name.stem().string(), ext = name.extension().string();
    const std::string absolute = Absolute(original);
    const std::int64_t size = SizeOf(original);
    std::string byName;
    for (int n = 1; n < 1000; ++n) {
        const std::string candidate = CopyName(dir, stem, ext, n);
        std::error_code ec;
        if (!fs::exists(candidate, ec)) break;
        IsoIndex index;
        std::string path;
        std::int64_t tagged = 0;
        if (!recovery::ReadIsoIndexFile(candidate, &index, nullptr) ||
            !ParseTag(index.comment, &path, &tagged)) {
            continue;
        }
        if (path == absolute) return candidate;
        // The card mounted elsewhere: the same name and size.
        if (byName.empty() && fs::path(path).filename() == name && tagged == size)
            byName = candidate;
    }
    return byName;
}

RecoveryResult RecoverRecording(const RecoveryRequest& request) {
    RecoveryResult result;
    CutFile cut;
    std::string error;
    if (!cut.Open(request.cutFile, &error)) return Fail(result, "Cannot read " + error + ".");
    const CutKind kind = KindOf(cut);
    if (kind == CutKind::NotCut) {
        return Fail(result, FileName(request.cutFile) + " is not a recording cut short.");
    }
    std::string refPath = request.referenceFile;
    if (refPath.empty()) {
        refPath = FindReferenceNear(request.cutFile, &error);
        if (refPath.empty()) return Fail(result, error);
    }
    result.referenceFile = refPath;
    Reference ref;
    const bool self = SameFile(request.cutFile, refPath);
    if (self && kind != CutKind::IndexPastEnd) {
        return Fail(result, "A recording cannot be its own reference.");
    }
    if (!LoadReference(refPath, cut, self, &ref, &error)) {
        return Fail(result, "The reference cannot be used: " + error + ".");
    }
    if (!Fits(cut, refPath, ref, &error)) return Fail(result, error);

    const std::string outFile = request.outFile.empty()
                                    ? DefaultRecoveredPath(request.cutFile, request.outFolder)
                                    : request.outFile;
    if (SameFile(outFile, request.cutFile) || SameFile(outFile, refPath)) {
        return Fail(result, "The recovered copy cannot replace the cut file or its reference.");
    }
    const fs::path outDir = fs::path(outFile).parent_path();
    std::error_code ec;
    if (!outDir.empty()) fs::create_directories(outDir, ec);
    std::string temp = (outDir.empty() ? std::string(".") : outDir.string()) + "/." +
                       fs::path(outFile).filename().string() + ".XXXXXX";
    Fd out(::mkstemp(temp.data()));
    if (out.fd < 0) {
        return Fail(result,
                    "Cannot write in " + outDir.string() + ": " + std::strerror(errno) + ".");
    }
    ::fchmod(out.fd, 0644);
    struct Cleanup {
        std::string path;
        ~Cleanup() {
            if (!path.empty()) ::unlink(path.c_str());
        }
    } cleanup{temp};

    std::string ftyp = ref.index.ftyp.empty() ? cut.top.ftyp : ref.index.ftyp;
    if (ftyp.empty()) {
        ftyp = std::string(
            "\0\0\0\x10"
            "ftypisom\0\0\x02\0",
            16);
    }
    // "wide" then "mdat": the pair becomes one 64-bit "mdat" header when the data needs it.
    const std::string header = std::string("\0\0\0\x08wide\0\0\0\0mdat", 16);
    int writeError = 0;
    if (!WriteAllAt(out.fd, ftyp + header, 0, &writeError) ||
        ::lseek(out.fd, static_cast<off_t>(ftyp.size() + header.size()), SEEK_SET) < 0) {
        return Fail(result, std::string("Cannot write the recovered copy: ") +
                                std::strerror(writeError) + "; nothing was written.");
    }
    const std::uint64_t inPayload = static_cast<std::uint64_t>(cut.top.mdatPayload);
    const std::uint64_t outPayload = ftyp.size() + header.size();

    MdatWalker walker(ref.models);
    FileWindow window(cut.fd.fd, inPayload, static_cast<std::uint64_t>(cut.top.mdatDataEnd), out.fd,
                      request.progress);
    WalkResult walk = walker.Walk(window, inPayload);
    result.bytesWalked = static_cast<std::int64_t>(window.readAt() - inPayload);
    result.stoppedAt = static_cast<std::int64_t>(walk.stoppedAt);
    result.stopReason = walk.stopReason;
    if (window.cancelled()) {
        result.cancelled = true;
        return Fail(result, "Recovery cancelled; nothing was written.");
    }
    if (window.writeError()) {
        return Fail(result, std::string("Cannot write the recovered copy (") +
                                std::strerror(window.writeError()) + "); nothing was written.");
    }
    for (std::size_t i = 0; i < walker.Tracks().size(); ++i) {
        if (walker.Tracks()[i].kind == TrackKind::Video) {
            result.picturesPerCamera.push_back(static_cast<int>(walk.tracks[i].samples));
        }
        if (walker.Tracks()[i].kind == TrackKind::Records)
            result.records += static_cast<int>(walk.tracks[i].samples);
    }
    if (walk.pictures == 0)
        return Fail(result, "No whole picture was found before the cut; nothing was written.");

    const std::uint64_t payload = walk.end - inPayload;
    recovery::MoovPlan plan;
    plan.reference = &ref.index;
    plan.models = &walker.Tracks();
    plan.walk = &walk;
    plan.shift = static_cast<std::int64_t>(outPayload) - static_cast<std::int64_t>(inPayload);
    result.seconds = recovery::RecoveredSeconds(plan);
    plan.creationTime = StartOf(request.cutFile, result.seconds);
    plan.comment = TagOf(Absolute(request.cutFile), cut.size);
    std::string moov = recovery::BuildMoov(plan);
    const bool reachedCut = walk.reachedCut;
    walk = WalkResult{};  // its tables are in moov now; the check below needs room of its own
    std::string mdatHeader;
    const std::uint64_t mdatSize = payload + 8;
    if (mdatSize <= 0xFFFFFFFFull) {
        mdatHeader = header;
        for (int i = 0; i < 4; ++i)
            mdatHeader[8 + std::size_t(i)] = static_cast<char>(mdatSize >> (24 - 8 * i));
    } else {
        mdatHeader = std::string("\0\0\0\x01mdat", 8);
        for (int i = 7; i >= 0; --i)
            mdatHeader.push_back(static_cast<char>((payload + 16) >> (8 * i)));
    }
    if (::ftruncate(out.fd, static_cast<off_t>(outPayload + payload)) != 0 ||
        !WriteAllAt(out.fd, moov, static_cast<off_t>(outPayload + payload), &writeError) ||
        !WriteAllAt(out.fd, mdatHeader, static_cast<off_t>(ftyp.size()), &writeError) ||
        ::fsync(out.fd) != 0) {
        const int code = writeError ? writeError : errno;
        return Fail(result, std::string("Cannot write the recovered copy (") + std::strerror(code) +
                                "); nothing was written.");
    }
    std::string().swap(moov);
    {
        StreamParser check;
        check.SetOption(0);
        if (!check.Load(temp, &error) || check.VideoOutputCount() < 1) {
            return Fail(result,
                        "The recovered copy does not open (" + error + "); nothing was written.");
        }
    }
    if (::rename(temp.c_str(), outFile.c_str()) != 0) {
        return Fail(result, "Cannot name the recovered copy " + outFile + ": " +
                                std::strerror(errno) + "; nothing was written.");
    }
    cleanup.path.clear();
    result.ok = true;
    result.outFile = outFile;
    char seconds[32];
    const auto printed = std::to_chars(seconds, seconds + sizeof seconds - 1, result.seconds,
                                       std::chars_format::fixed, 1);
    *printed.ptr = '\0';
    std::string pictures;
    for (std::size_t i = 0; i < result.picturesPerCamera.size(); ++i) {
        if (i) pictures += ", ";
        pictures += std::to_string(result.picturesPerCamera[i]);
    }
    result.message = "Recovered " + std::string(seconds) + " s (pictures per camera: " + pictures +
                     "; records: " + std::to_string(result.records) + ") into " + outFile + ".";
    if (!reachedCut) {
        result.message += " The media data could not be followed after byte " +
                          std::to_string(result.stoppedAt) + " (" + result.stopReason + ").";
    }
    return result;
}

}  // namespace nv
