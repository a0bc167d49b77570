/*
 * Writes an evidence package: a new folder with copies of the chosen card files, material derived
 * from those copies (a PDF report, added files, a clip if asked for), a JSON manifest and a
 * checksum list. PackageWriter::Run does it in a fixed order: check the request, prepare the
 * folder, write a manifest saying incomplete, choose and size the sources, copy, derive, then
 * write the final manifest and checksums and sync. files_ gathers path, size and hash of the files
 * stored and feeds the report, manifest and checksums. Once the first manifest exists, failures
 * end in Abandon, which records the reason in it.
 */
#include "evidence/evidence_package.h"

#include <fcntl.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>

#include "base/regular_file.h"
#include "device_config/device_settings.h"
#include "evidence/card_volume.h"
#include "evidence/evidence_files.h"
#include "evidence/evidence_report.h"
#include "evidence/file_copy.h"
#include "evidence/sha256.h"
#include "recordings/recording_name.h"
#include "trips/trip_incidents.h"

#ifndef NV_VERSION
// Used when the build defines no version. It has to be a string literal, as EvidenceProgramVersion
// returns it as text.
#define NV_VERSION "0"
#endif

namespace nv {

namespace {

// Seconds from 1970 to 2000-01-01, where camera seconds count from.
constexpr std::int64_t kCameraEpoch = 946684800;
// Recordings whose lengths are read when the trips are built here: a day either side of the
// chosen one; farther ones cannot belong to its trip.
constexpr std::int64_t kTripReachSec = 24 * 3600;
// Stays in the manifest when the process ends before Run or Abandon can write another one.
constexpr const char* kPlaceholderReason =
    "the package is being written, or its writing stopped before the end";

std::string SystemText(int code) {
    return std::strerror(code);
}

// A moment as "YYYY-MM-DD hh:mm:ss" (dateTimeSep between), then "Z" or " UTC", or in local
// time its offset from UTC and, with zoneName, the zone's abbreviation. *offset gets the local
// offset in seconds.
std::string TimeText(std::int64_t sec, long nsec, bool utc, const char* dateTimeSep,
                     bool zoneName = true, long* offset = nullptr) {
    const std::time_t t = static_cast<std::time_t>(sec);
    std::tm tm{};
    // A time the C library cannot convert gives an empty text, not a wrong date.
    if (utc ? !::gmtime_r(&t, &tm) : !::localtime_r(&t, &tm)) return {};
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d%s%02d:%02d:%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, dateTimeSep, tm.tm_hour, tm.tm_min, tm.tm_sec);
    std::string out = text;
    // Nine digits with leading zeros, so 5 nanoseconds read ".000000005"; a whole second gets no
    // fraction.
    if (nsec > 0) {
        std::snprintf(text, sizeof text, ".%09ld", nsec);
        out += text;
    }
    if (utc) {
        out += std::strcmp(dateTimeSep, "T") == 0 ? "Z" : " UTC";
    } else {
        const long off = tm.tm_gmtoff;
        if (offset) *offset = off;
        // The sign is written apart from the digits. An offset of -12600 gives 3 hours and 210 %
        // 60 = 30 minutes, "-03:30"; signed division would lose the minus of an offset under an
        // hour.
        std::snprintf(text, sizeof text, " %c%02ld:%02ld", off < 0 ? '-' : '+',
                      std::labs(off) / 3600, std::labs(off) / 60 % 60);
        out += text;
        if (zoneName && tm.tm_zone && *tm.tm_zone) out += std::string(" ") + tm.tm_zone;
    }
    return out;
}

// Second 946684800 becomes "2000-01-01T00:00:00Z".
std::string IsoUtc(std::int64_t sec, long nsec = 0) {
    return TimeText(sec, nsec, true, "T");
}

// fromUtf8 puts replacement characters where bytes are not valid UTF-8, which would lose the real
// name. Texts that come from file names are therefore checked and escaped before they get here.
QString Json(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// A path as package.json writes it: the text itself, or its escaped form when it is not UTF-8.
void PutPath(QJsonObject& o, const char* key, const std::string& path) {
    if (IsWellFormedUtf8(path)) {
        o.insert(QLatin1String(key), Json(path));
    } else {
        o.insert(QLatin1String(key), Json(EscapeName(path)));
        // One flag for the whole object: in "card", which can hold three paths, it says that at
        // least one of them is escaped.
        o.insert(QLatin1String("path_escaped"), true);
    }
}

// The account the process acts as. Without an entry in the user database the USER variable is
// used, then the bare numeric id.
std::string UserName() {
    if (const passwd* pw = ::getpwuid(::geteuid())) return pw->pw_name;
    const char* user = std::getenv("USER");
    return user ? user : std::to_string(::geteuid());
}

// The last byte of the zeroed buffer is never offered to gethostname, so a name cut short still
// ends in a zero.
std::string HostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

// Every folder of rel (a path relative to base) made below base; made ones are added to made.
bool MakeFolders(const std::string& base, const std::string& rel, std::vector<std::string>* made,
                 std::string* error) {
    // Only parts followed by a slash are made, so the file name at the end is not.
    // "DCIM/Movie/a.mp4" makes "DCIM", then "DCIM/Movie".
    std::size_t at = 0;
    while ((at = rel.find('/', at)) != std::string::npos) {
        const std::string folder = rel.substr(0, at++);
        const std::string path = base + "/" + folder;
        if (::mkdir(path.c_str(), 0755) == 0) {
            if (made) made->push_back(folder);
            continue;
        }
        struct stat st {};
        // A folder already made for an earlier file is fine. A link is refused even if it leads to
        // a folder, because copies placed below it would land outside the package.
        if (errno == EEXIST && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        *error = "cannot create " + path + ": " + SystemText(errno);
        return false;
    }
    return true;
}

// Writes bytes to path: a new file, or through a temporary file renamed over path when replace.
bool WriteFileBytes(const std::string& path, const std::string& bytes, bool replace,
                    std::string* error, bool* full) {
    // With replace, path holds either its old content or the whole new one, never a part. A
    // leftover ".part" is removed first because O_EXCL would refuse it. Without replace, a file
    // already at path is an error and is left alone.
    const std::string target = replace ? path + ".part" : path;
    if (replace) ::unlink(target.c_str());
    const int fd =
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    // Takes the error code as an argument because the close and unlink before it can change errno.
    auto fail = [&](int code) {
        if (full) *full = code == ENOSPC || code == EDQUOT;
        *error = "cannot write " + path + ": " + SystemText(code);
        return false;
    };
    if (fd < 0) return fail(errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // An interrupted write is tried again, and a short one goes on from where it stopped.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that takes no bytes sets no errno; it is reported as a full disk, which also
            // ends the loop.
            const int code = n < 0 ? errno : ENOSPC;
            ::close(fd);
            ::unlink(target.c_str());
            return fail(code);
        }
        done += std::size_t(n);
    }
    // Some file systems report a failed write only at close, so its result decides too.
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(target.c_str());
        return fail(code);
    }
    // The temporary file lies in the same folder, so the rename stays within one file system and
    // swaps the file in one step.
    if (replace && ::rename(target.c_str(), path.c_str()) != 0) {
        const int code = errno;
        ::unlink(target.c_str());
        return fail(code);
    }
    return true;
}

std::string HashOf(const std::string& bytes) {
    Sha256 hash;
    hash.Update(bytes.data(), bytes.size());
    return hash.FinalHex();
}

// A working copy's name: "frame.jpg" becomes "frame-working-copy.jpg".
std::string WorkingCopyName(const std::string& fileName) {
    const std::size_t dot = fileName.rfind('.');
    const std::string stem =
        dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
    // Equal lengths mean no extension was split off, as with "frame" or ".frame".
    const std::string ext = stem.size() == fileName.size() ? "" : fileName.substr(dot);
    // The 12 is the length of "working-copy". A name that already ends so is kept, so
    // "frame-working-copy.jpg" does not get the ending twice.
    if (stem.size() >= 12 && stem.compare(stem.size() - 12, 12, "working-copy") == 0) {
        return fileName;
    }
    return stem + "-working-copy" + ext;
}

// One file stored in the package, as the manifest and SHA256SUMS list it. The manifest cannot list
// its own hash, so it has no entry here and Run adds it to the checksums and totals separately.
struct PackedFile {
    std::string path;  // relative to the package folder
    std::int64_t size = 0;
    std::string sha256;
    std::int64_t mtimeSec = 0;
    long mtimeNsec = 0;
};

// Builds one package. The members fill up as Run goes on and are not reset, so an object serves
// for a single Run, and the request it refers to must outlive it.
class PackageWriter {
  public:
    explicit PackageWriter(const EvidenceRequest& request) : r_(request) {}
    EvidenceResult Run();

  private:
    // Also a progress report: each call passes the current counts to the callback. Without a
    // callback nothing can cancel.
    bool Cancelled() { return r_.progress && !r_.progress(done_, total_); }
    // For failures before a manifest stands in the folder; later ones go through Abandon.
    EvidenceResult Refuse(std::string message) {
        EvidenceResult result;
        result.message = std::move(message);
        return result;
    }
    EvidenceResult Abandon(std::string reason);
    bool PrepareFolder(std::string* error);
    bool CopyOriginals(const EvidenceSources& sources, std::string* reason);
    bool AddDerived(const std::vector<int>& entries, std::string* reason);
    EvidenceReport BuildReport(const std::vector<int>& entries);
    QJsonObject Manifest(bool complete, const std::string& reason) const;
    bool WriteManifest(bool complete, const std::string& reason, std::string* error,
                       bool* full = nullptr);
    bool Record(const std::string& rel, const std::string& bytes, std::string* reason);

    const EvidenceRequest& r_;
    std::string root_;  // ends with "/"
    std::string out_;   // no trailing "/"
    // Bytes handled so far and expected in all. The total is summed before copying starts, so it
    // is an estimate if files change meanwhile.
    std::int64_t done_ = 0, total_ = 0;
    std::int64_t clipUnits_ = 0;  // the clip's share of total_
    std::vector<PackedFile> files_;
    std::vector<std::string> skipped_;  // "PATH: reason"
    std::vector<std::string> configCopies_;
    std::vector<int> entries_;
    std::string createdUtc_;
    std::int64_t createdSec_ = 0;
    // Found by BuildReport from the copies, so the placeholder, and a manifest written after a
    // failed copy, show it as unknown.
    std::optional<double> clockOffset_;
    std::vector<double> lengths_;  // per selected entry, 0 when unknown
    // The selected recordings as copied, their trips, and the chosen one among them.
    std::vector<RecordingEntry> chosen_;
    TripIndex copies_;
    // A position in chosen_, not in the request's catalogue; the two numberings must not be mixed.
    int chosenIndex_ = -1;
    VolumeInfo volume_;
    std::string cardPath_;
    // Lent to the copying and hashing calls in turn, so they do not each need one.
    std::vector<char> buffer_;
    // The exact bytes last written as the manifest. Run hashes these for SHA256SUMS.
    std::string manifestBytes_;
};

// Accepts an empty folder that is already there or makes a new one with its parents. Insisting on
// an empty folder means nothing of the user's is overwritten and SHA256SUMS need not account for
// foreign files.
bool PackageWriter::PrepareFolder(std::string* error) {
    struct stat st {};
    if (::stat(out_.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) {
            *error = "the destination " + out_ + " is there and is not a folder";
            return false;
        }
        std::error_code ec;
        // A folder whose content cannot be read is refused like one that is not empty.
        if (!std::filesystem::is_empty(out_, ec) || ec) {
            *error = "the destination " + out_ + " is not empty: a package goes into a new folder";
            return false;
        }
    } else {
        std::error_code ec;
        std::filesystem::create_directories(out_, ec);
        if (ec) {
            *error = "cannot create " + out_ + ": " + ec.message();
            return false;
        }
    }
    return true;
}

// Describes whatever is known at the time of the call. In the placeholder the lists of recordings
// and files are still empty; after an abandoned copy the files list holds what was stored until
// then.
QJsonObject PackageWriter::Manifest(bool complete, const std::string& reason) const {
    QJsonObject m;
    m.insert("program", "NuvoViewer");
    m.insert("version",
             Json(r_.programVersion.empty() ? EvidenceProgramVersion() : r_.programVersion));
    m.insert("created_utc", Json(createdUtc_));
    m.insert("user", Json(UserName()));
    m.insert("host", Json(HostName()));

    QJsonObject card;
    PutPath(card, "path", cardPath_);
    if (!volume_.mountPoint.empty()) PutPath(card, "mount_point", volume_.mountPoint);
    if (!volume_.fsType.empty()) card.insert("file_system", Json(volume_.fsType));
    if (!volume_.source.empty()) PutPath(card, "device", volume_.source);
    if (!volume_.uuid.empty()) card.insert("volume_uuid", Json(volume_.uuid));
    if (!volume_.label.empty()) card.insert("volume_label", Json(volume_.label));
    m.insert("card", card);

    QJsonObject selection;
    if (r_.entry >= 0 && r_.entry < int(r_.catalogue.size())) {
        PutPath(selection, "recording", RecordingPath("", r_.catalogue[std::size_t(r_.entry)]));
    }
    selection.insert("whole_trip", r_.wholeTrip);
    if (!r_.wholeTrip) {
        selection.insert("minutes_before", r_.beforeMinutes);
        selection.insert("minutes_after", r_.afterMinutes);
    }
    if (r_.clip) {
        selection.insert("clip_from_seconds", r_.clip->fromSec);
        selection.insert("clip_to_seconds", r_.clip->toSec);
    }
    m.insert("selection", selection);

    QJsonObject clock;
    if (clockOffset_) {
        clock.insert("offset_seconds", *clockOffset_);
        clock.insert("offset", Json(FormatClockOffset(*clockOffset_)));
        clock.insert("offset_source", "the median of the GPS fixes' times against the camera's");
    } else {
        // An explicit null, because a zero would claim that the camera's clock was right.
        clock.insert("offset_seconds", QJsonValue::Null);
    }
    const QTimeZone zone = QTimeZone::systemTimeZone();
    clock.insert("computer_time_zone", QString::fromUtf8(QTimeZone::systemTimeZoneId()));
    // The offset at the moment of creation, so daylight saving time counts as it applied then.
    clock.insert("computer_utc_offset_seconds",
                 zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(createdSec_, Qt::UTC)));
    m.insert("clock", clock);

    QJsonArray recordings;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const RecordingEntry& e = r_.catalogue[std::size_t(entries_[i])];
        QJsonObject rec;
        PutPath(rec, "file", std::string(kOriginalsFolder) + "/" + RecordingPath("", e));
        QJsonArray channels;
        for (const std::string& c : ChannelPaths("", e)) {
            channels.append(Json(IsWellFormedUtf8(c) ? c : EscapeName(c)));
        }
        rec.insert("channels", channels);
        if (const auto start = CameraSeconds(e.recId)) {
            rec.insert("camera_start", Json(CameraTimeText(double(*start))));
            if (clockOffset_) {
                // A positive offset means the camera runs ahead, so it is subtracted. A start of
                // 100 with an offset of 3 gives 946684800 + 100 - 3 = 946684897, which is
                // 2000-01-01T00:01:37Z.
                const auto utc = std::llround(double(kCameraEpoch + *start) - *clockOffset_);
                rec.insert("corrected_start_utc", Json(IsoUtc(utc)));
            }
        }
        // entries_ is set before copying but lengths_ only by BuildReport, so after a failed copy
        // there are entries without a length. The index test covers that.
        if (i < lengths_.size() && lengths_[i] > 0) rec.insert("length_seconds", lengths_[i]);
        recordings.append(rec);
    }
    m.insert("recordings", recordings);
    m.insert("case", Json(r_.caseText));

    QJsonArray files;
    for (const PackedFile& f : files_) {
        QJsonObject o;
        PutPath(o, "path", f.path);
        // A double holds whole byte counts exactly up to 2^53, far beyond the size of a recording.
        o.insert("size", double(f.size));
        o.insert("modified_utc", Json(IsoUtc(f.mtimeSec, f.mtimeNsec)));
        o.insert("sha256", Json(f.sha256));
        files.append(o);
    }
    m.insert("files", files);
    QJsonArray skipped;
    for (const std::string& s : skipped_)
        skipped.append(Json(IsWellFormedUtf8(s) ? s : EscapeName(s)));
    if (!skipped.isEmpty()) m.insert("not_copied", skipped);
    m.insert("complete", complete);
    if (!complete) m.insert("incomplete_reason", Json(reason));
    return m;
}

bool PackageWriter::WriteManifest(bool complete, const std::string& reason, std::string* error,
                                  bool* full) {
    // The bytes are kept as well as written, so the hash taken later belongs to this very text.
    manifestBytes_ = QJsonDocument(Manifest(complete, reason)).toJson().toStdString();
    return WriteFileBytes(out_ + "/" + kManifestFileName, manifestBytes_, true, error, full);
}

// Ends a package that cannot be finished. The files already stored stay, the checksum list goes,
// and the manifest is rewritten with the reason and the files recorded so far.
EvidenceResult PackageWriter::Abandon(std::string reason) {
    ::unlink((out_ + "/" + kChecksumsFileName).c_str());
    ::unlink((out_ + "/" + kChecksumsFileName + ".part").c_str());
    std::string error;
    // The placeholder written first already says the package is incomplete if this fails.
    WriteManifest(false, reason, &error);
    EvidenceResult result;
    result.folder = out_;
    // Moved only now, as WriteManifest above still needed the text.
    result.message = std::move(reason);
    result.files = int(files_.size());
    for (const PackedFile& f : files_) result.bytes += f.size;
    return result;
}

// Copies the sources in their given order below the originals folder, keeping their paths from the
// card. It stops at the first failure or cancellation, while a skipped file is noted and passed
// over.
bool PackageWriter::CopyOriginals(const EvidenceSources& sources, std::string* reason) {
    const std::string base = out_ + "/" + kOriginalsFolder;
    if (::mkdir(base.c_str(), 0755) != 0) {
        *reason = "cannot create " + base + ": " + SystemText(errno);
        return false;
    }
    std::vector<std::string> made;
    for (const std::string& rel : sources.files) {
        if (!MakeFolders(base, rel, &made, reason)) return false;
        // The callback counts within the current file, so the sum before it is held fixed: with
        // 500 bytes done and 200 of this file, done_ becomes 700.
        const std::int64_t before = done_;
        const CopyOutcome c =
            CopyAndHash(root_ + rel, base + "/" + rel, buffer_, [&](std::int64_t n) {
                done_ = before + n;
                return !r_.progress || r_.progress(done_, total_);
            });
        switch (c.status) {
            case CopyOutcome::Status::Copied:
                files_.push_back({std::string(kOriginalsFolder) + "/" + rel, c.size, c.sha256,
                                  c.mtimeSec, c.mtimeNsec});
                if (std::find(sources.configFiles.begin(), sources.configFiles.end(), rel) !=
                    sources.configFiles.end()) {
                    configCopies_.push_back(base + "/" + rel);
                }
                break;
            // Not a failure: the package can still become complete, with the file named under
            // "not_copied" and in the report.
            case CopyOutcome::Status::Skipped:
                skipped_.push_back(rel + ": " + c.message + ", not copied");
                break;
            case CopyOutcome::Status::Cancelled:
                *reason = "cancelled";
                return false;
            case CopyOutcome::Status::Failed:
                *reason = c.destinationFull ? "the destination is full: " + c.message : c.message;
                return false;
        }
    }
    // The folders keep the card's times too, set once nothing more is added to them.
    std::sort(made.begin(), made.end(), [](const std::string& a, const std::string& b) {
        // More slashes mean deeper, so "DCIM/Movie" comes before "DCIM".
        return std::count(a.begin(), a.end(), '/') > std::count(b.begin(), b.end(), '/');
    });
    for (const std::string& folder : made) {
        struct stat st {};
        // Times are a best effort: a folder that can no longer be read on the card keeps the times
        // of its making.
        if (::lstat((root_ + folder).c_str(), &st) != 0) continue;
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::utimensat(AT_FDCWD, (base + "/" + folder).c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
    return true;
}

// Besides the report, this fills chosen_, copies_, lengths_, chosenIndex_ and clockOffset_, which
// the clip and the final manifest use. It reads the copies, so it has to run after CopyOriginals
// and before both of those.
EvidenceReport PackageWriter::BuildReport(const std::vector<int>& entries) {
    EvidenceReport report;
    report.program =
        "NuvoViewer " + (r_.programVersion.empty() ? EvidenceProgramVersion() : r_.programVersion);
    report.createdUtc = TimeText(createdSec_, 0, true, " ");
    long createdOffset = 0;
    report.createdLocal = TimeText(createdSec_, 0, false, " ", true, &createdOffset);
    // Where local time is UTC, the second text would only repeat the first.
    if (createdOffset == 0) report.createdLocal.clear();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const int offset = zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(createdSec_, Qt::UTC));
    char zoneOffset[32];
    std::snprintf(zoneOffset, sizeof zoneOffset, " (UTC%c%02d:%02d)", offset < 0 ? '-' : '+',
                  std::abs(offset) / 3600, std::abs(offset) / 60 % 60);
    report.timeZone = QTimeZone::systemTimeZoneId().toStdString() + zoneOffset;
    report.user = UserName();
    report.host = HostName();
    report.cardPath = cardPath_;
    report.volumeLabel = volume_.label;
    report.volumeUuid = volume_.uuid;
    report.caseText = r_.caseText;

    for (const std::string& copy : configCopies_) {
        // Comparing name lengths first passes over the other configuration files without reading
        // them. The first setup file that is readable and at most 1 MiB ends the loop; as the
        // root's files are listed before those in folders, the root's one wins.
        const std::size_t slash = copy.rfind('/');
        if (slash == std::string::npos || copy.size() - slash - 1 != std::strlen(kSetupFileName)) {
            continue;
        }
        std::string bytes;
        if (!ReadRegularFile(copy, &bytes) || bytes.size() > (1u << 20)) continue;
        if (copy.size() < 9 || strcasecmp(copy.c_str() + slash + 1, kSetupFileName) != 0) continue;
        DeviceSettings settings;
        std::set<std::string> taken;
        ReadSetupText(bytes, settings, &taken);
        // Only keys noted as taken are used, so a value the settings merely start with does not
        // appear as the camera's own.
        if (taken.count("PRODUCT_NAME")) report.cameraModel = settings.PRODUCT_NAME;
        if (taken.count("SW_VERSION")) report.firmware = settings.SW_VERSION;
        if (taken.count("HW_VERSION")) report.hardware = settings.HW_VERSION;
        break;
    }

    // Telemetry, lengths and the camera clock from the copies: the card is read once.
    chosen_.clear();
    // Same order as entries, so one index fits entries_, chosen_ and lengths_ alike.
    for (int e : entries) chosen_.push_back(r_.catalogue[std::size_t(e)]);
    const std::vector<RecordingEntry>& chosen = chosen_;
    TripIndex& copies = copies_;
    // Built from the copies alone and without the user's edits, so the trips here can differ from
    // those the selection was made from.
    copies.Build(out_ + "/" + kOriginalsFolder + "/", chosen, r_.tripOptions, TripEdits{});
    lengths_.assign(chosen.size(), 0.0);
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        const int in = copies.InputOfEntry(int(i));
        if (in >= 0) lengths_[i] = copies.inputs()[std::size_t(in)].durationSec;
    }
    // The search finds the entry because SelectEvidenceEntries keeps the requested one in its
    // result.
    chosenIndex_ = int(std::find(entries.begin(), entries.end(), r_.entry) - entries.begin());
    const int chosenIndex = chosenIndex_;
    const int chosenTrip = copies.TripOfEntry(chosenIndex);
    double speedSum = 0;
    int speedSeconds = 0;
    for (int t = 0; t < int(copies.trips().size()); ++t) {
        const TripSummary s = copies.Summarise(t);
        // The chosen recording's trip has the last word; another trip only fills a gap. With trip
        // 1 chosen, an offset from trip 0 is replaced by trip 1's if it has one, and trip 2's is
        // then ignored.
        if (s.clockOffset && (t == chosenTrip || !clockOffset_)) clockOffset_ = s.clockOffset;
        int withFix = 0;
        for (const GpsPosition& p : s.track.positions) {
            // A position with both coordinates at zero counts as a second without a fix.
            withFix += p.latitude != 0 || p.longitude != 0;
        }
        if (withFix == 0) continue;
        report.hasTrack = true;
        report.metres += s.metres;
        report.maxKmh = std::max(report.maxKmh, int(s.track.maxSpeed));
        // Weighted by positions with a fix, so a short trip counts for less: 100 at 50 km/h and 50
        // at 80 km/h give (5000 + 4000) / 150 = 60.
        speedSum += double(s.track.averageSpeed) * withFix;
        speedSeconds += withFix;
    }
    if (speedSeconds > 0) report.averageKmh = int(std::lround(speedSum / speedSeconds));
    if (clockOffset_) report.clockOffset = FormatClockOffset(*clockOffset_);

    for (std::size_t i = 0; i < chosen.size(); ++i) {
        EvidenceReport::Recording rec;
        rec.name = RecordingPath("", chosen[i]);
        rec.lengthSec = lengths_[i];
        if (const auto start = CameraSeconds(chosen[i].recId)) {
            rec.cameraStart = CameraTimeText(double(*start));
            std::replace(rec.cameraStart.begin(), rec.cameraStart.end(), 'T', ' ');
            if (clockOffset_) {
                const auto utc = std::llround(double(kCameraEpoch + *start) - *clockOffset_);
                // The first 19 characters are the date and time without the "Z"; character 10 is
                // the "T" between them, turned into a space for the reader.
                rec.correctedUtc = IsoUtc(utc).substr(0, 19);
                rec.correctedUtc[10] = ' ';
                long offset = 0;
                rec.correctedLocal = TimeText(utc, 0, false, " ", false, &offset);
                // The offset is that of the recording's own date, not of today, so one recording
                // in summer time is enough to set this.
                report.localDiffers = report.localDiffers || offset != 0;
            }
        } else {
            rec.cameraStart = "not known";
        }
        report.recordings.push_back(std::move(rec));
    }
    for (const PackedFile& f : files_) {
        const std::string prefix = std::string(kOriginalsFolder) + "/";
        // The prefix is cut off again, so the report names the files as they are on the card.
        if (f.path.rfind(prefix, 0) == 0) {
            report.originals.push_back({f.path.substr(prefix.size()), f.size, f.sha256});
        }
    }
    report.skipped = skipped_;
    return report;
}

// Stores bytes made in memory as a new file, then reads it back and compares hashes. Only a file
// that matches enters files_, so its listed hash holds for both the intended bytes and the stored
// ones.
bool PackageWriter::Record(const std::string& rel, const std::string& bytes, std::string* reason) {
    bool full = false;
    const std::string path = out_ + "/" + rel;
    if (!WriteFileBytes(path, bytes, false, reason, &full)) {
        if (full) *reason = "the destination is full: " + *reason;
        return false;
    }
    const std::string hash = HashOf(bytes);
    std::string error;
    const auto readBack = HashRegularFile(path, buffer_, &error);
    if (!readBack || *readBack != hash) {
        *reason = readBack ? "the file " + path + " reads back differently" : error;
        return false;
    }
    struct stat st {};
    ::lstat(path.c_str(), &st);
    files_.push_back(
        {rel, std::int64_t(bytes.size()), hash, st.st_mtim.tv_sec, st.st_mtim.tv_nsec});
    return true;
}

// The report comes first because making it prepares what the clip needs. It therefore lists the
// originals but neither itself nor the other derived files.
bool PackageWriter::AddDerived(const std::vector<int>& entries, std::string* reason) {
    const std::string base = out_ + "/" + kDerivedFolder;
    if (::mkdir(base.c_str(), 0755) != 0) {
        *reason = "cannot create " + base + ": " + SystemText(errno);
        return false;
    }
    const EvidenceReport report = BuildReport(entries);
    // BuildReport does not call the progress callback, so a cancellation made meanwhile is noticed
    // here.
    if (Cancelled()) {
        *reason = "cancelled";
        return false;
    }
    std::string error;
    const std::string pdf = EvidenceReportPdf(report, &error);
    if (pdf.empty()) {
        *reason = "the report could not be written: " + error;
        return false;
    }
    if (!Record(std::string(kDerivedFolder) + "/" + kReportFileName, pdf, reason)) return false;

    // The report's and the clip's names are taken from the start, so an added file cannot claim
    // either, even when no clip is wanted.
    std::set<std::string> names = {kReportFileName, kClipFileName};
    for (const std::string& extra : r_.extraDerived) {
        const std::size_t slash = extra.rfind('/');
        std::string name =
            WorkingCopyName(slash == std::string::npos ? extra : extra.substr(slash + 1));
        // Two files called "frame.jpg" from different folders become "frame-working-copy.jpg" and
        // "2-frame-working-copy.jpg"; a third one gets "3-".
        for (int n = 2; !names.insert(name).second; ++n) {
            name = WorkingCopyName(std::to_string(n) + "-" +
                                   (slash == std::string::npos ? extra : extra.substr(slash + 1)));
        }
        const std::int64_t before = done_;
        const CopyOutcome c = CopyAndHash(extra, base + "/" + name, buffer_, [&](std::int64_t n) {
            done_ = before + n;
            return !r_.progress || r_.progress(done_, total_);
        });
        // Stricter than for the originals: the user named this file, so one that is skipped ends
        // the package.
        if (c.status != CopyOutcome::Status::Copied) {
            *reason = c.status == CopyOutcome::Status::Cancelled ? "cancelled"
                      : c.destinationFull ? "the destination is full: " + c.message
                      : c.status == CopyOutcome::Status::Skipped
                          ? extra + ": " + c.message + ", not a file to add"
                          : c.message;
            return false;
        }
        files_.push_back(
            {std::string(kDerivedFolder) + "/" + name, c.size, c.sha256, c.mtimeSec, c.mtimeNsec});
    }

    if (r_.clip) {
        const std::string rel = std::string(kDerivedFolder) + "/" + kClipFileName;
        EvidenceClipInput clip;
        // Made from the copies: the card is read once.
        clip.root = out_ + "/" + kOriginalsFolder + "/";
        // The catalogue, the trips and the index must come from the same numbering, here that of
        // the selected recordings.
        clip.catalogue = &chosen_;
        clip.trips = &copies_;
        clip.entry = chosenIndex_;
        clip.range = *r_.clip;
        clip.outputPath = out_ + "/" + rel;
        const std::int64_t before = done_;
        clip.progress = [&](double share) {
            // With 600 bytes of files the clip counts as another 600 of 1200 in all, so a
            // half-made clip stands at 600 + 300 = 900, or 75 percent. The clamp keeps a stray
            // share from moving the count out of the clip's part.
            done_ = before + std::int64_t(double(clipUnits_) * std::clamp(share, 0.0, 1.0));
            return !Cancelled();
        };
        // A clip that fails is removed, so no partial video lies beside the files the manifest
        // lists.
        if (!MakeEvidenceClip(clip, &error)) {
            ::unlink(clip.outputPath.c_str());
            *reason = Cancelled() ? "cancelled" : "the clip could not be made: " + error;
            return false;
        }
        std::int64_t size = 0;
        // The exporter writes the clip itself, so there are no bytes in memory to hash; size and
        // hash both come from reading the file.
        const auto hash = HashRegularFile(clip.outputPath, buffer_, &error, &size);
        if (!hash) {
            *reason = "cannot read the clip back: " + error;
            return false;
        }
        struct stat st {};
        ::lstat(clip.outputPath.c_str(), &st);
        files_.push_back({rel, size, *hash, st.st_mtim.tv_sec, st.st_mtim.tv_nsec});
    }
    return true;
}

// Makes the package. Refusals before PrepareFolder leave the destination untouched; after the
// placeholder manifest, failures return through Abandon.
EvidenceResult PackageWriter::Run() {
    if (r_.entry < 0 || r_.entry >= int(r_.catalogue.size())) {
        return Refuse("no such recording in the catalogue");
    }
    if (r_.outFolder.empty()) return Refuse("no destination folder given");
    // Equal ends are refused as well: 0 to 5 passes, 5 to 5 does not.
    if (r_.clip && !(r_.clip->fromSec >= 0 && r_.clip->toSec > r_.clip->fromSec)) {
        return Refuse("the clip must end after it starts");
    }
    root_ = RecordingsRoot(r_.root);
    if (IsRecordingsRootGone(root_)) return Refuse("cannot read the card folder " + r_.root);
    // Asked before PrepareFolder can create anything; an empty answer means no objection.
    if (const std::string why = DestinationRefusal(root_, r_.outFolder); !why.empty()) {
        return Refuse(why);
    }
    out_ = r_.outFolder;
    while (out_.size() > 1 && out_.back() == '/') out_.pop_back();
    std::string error;
    if (!PrepareFolder(&error)) return Refuse(error);

    // Taken once, so the manifest and the report name the same moment however long the copying
    // takes.
    createdSec_ = QDateTime::currentSecsSinceEpoch();
    createdUtc_ = IsoUtc(createdSec_);
    {
        char* real = ::realpath(root_.c_str(), nullptr);
        // For display and the record; if it cannot be resolved, the path as used stands in.
        cardPath_ = real ? real : root_;
        std::free(real);
    }
    volume_ = VolumeOf(root_);
    // Says "incomplete" from the start: a package cut off by a crash or a full disk says so.
    if (!WriteManifest(false, kPlaceholderReason, &error)) {
        EvidenceResult result = Refuse(error);
        result.folder = out_;
        return result;
    }

    const TripIndex* trips = r_.trips ? &*r_.trips : nullptr;
    // Declared outside the block because trips may point to it until the selection is made.
    TripIndex built;
    if (!trips) {
        // Lengths are read only for the recordings that could share the chosen one's trip.
        std::set<std::string> near;
        if (const auto chosen = CameraSeconds(r_.catalogue[std::size_t(r_.entry)].recId)) {
            for (const RecordingEntry& e : r_.catalogue) {
                const auto start = CameraSeconds(e.recId);
                // With the chosen start at 200000, starts from 113600 to 286400 are near, both
                // ends included. Without a chosen start the set stays empty and no lengths are
                // read.
                if (start && std::llabs(*start - *chosen) <= kTripReachSec) {
                    near.insert(RecordingPath(root_, e));
                }
            }
        }
        built.Build(root_, r_.catalogue, r_.tripOptions, r_.tripEdits,
                    [&](const std::string& path) -> std::optional<double> {
                        if (!near.count(path)) return std::nullopt;
                        return RecordingLengthSec(path);
                    });
        trips = &built;
    }
    entries_ =
        SelectEvidenceEntries(*trips, r_.entry, r_.beforeMinutes, r_.afterMinutes, r_.wholeTrip);
    const EvidenceSources sources = CollectEvidenceSources(root_, r_.catalogue, entries_);
    // Sizes are summed ahead so that progress has a total. Names that are missing or not regular
    // files add nothing.
    for (const std::string& rel : sources.files) {
        struct stat st {};
        if (::lstat((root_ + rel).c_str(), &st) == 0 && S_ISREG(st.st_mode)) total_ += st.st_size;
    }
    for (const std::string& extra : r_.extraDerived) {
        struct stat st {};
        if (::lstat(extra.c_str(), &st) == 0 && S_ISREG(st.st_mode)) total_ += st.st_size;
    }
    if (r_.clip) {
        // The clip counts as much as all the copying, and at least 1 so that its share is never
        // zero.
        clipUnits_ = std::max<std::int64_t>(total_, 1);
        total_ += clipUnits_;
    }
    // Reports zero progress against the full total before the first byte is copied.
    if (Cancelled()) return Abandon("cancelled");

    std::string reason;
    if (!CopyOriginals(sources, &reason)) {
        // A removed card first shows up as some read error; asking for the root names the real
        // cause. A cancellation keeps its own text.
        if (reason != "cancelled" && IsRecordingsRootGone(root_)) {
            reason = "the card was taken out: " + reason;
        }
        return Abandon(reason);
    }
    // Needed after a successful return too: skipped files do not stop the copying, and a missing
    // card must not pass for a few files left out.
    if (IsRecordingsRootGone(root_)) return Abandon("the card was taken out");
    if (!AddDerived(entries_, &reason)) return Abandon(reason);
    // The last point where cancelling counts; from here the package is written to its end.
    if (Cancelled()) return Abandon("cancelled");

    // The manifest, then the checksums of everything with the manifest's own; written last, so
    // only a finished package has them.
    bool full = false;
    // Written before the checksums because they include its hash. If a later step fails, Abandon
    // replaces this "complete" with the reason.
    if (!WriteManifest(true, {}, &error, &full)) {
        return Abandon(full ? "the destination is full: " + error : error);
    }
    std::string sums;
    EvidenceResult result;
    for (const PackedFile& f : files_) {
        sums += ChecksumLine(f.sha256, f.path);
        result.bytes += f.size;
    }
    sums += ChecksumLine(HashOf(manifestBytes_), kManifestFileName);
    result.bytes += std::int64_t(manifestBytes_.size());
    if (!WriteFileBytes(out_ + "/" + kChecksumsFileName, sums, true, &error, &full)) {
        return Abandon(full ? "the destination is full: " + error : error);
    }
    // On the disk before the package says it is done.
    const int dir = ::open(out_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // syncfs flushes the whole file system that holds the package, so the copies, folders and
    // renamed files are covered by one call. The error code is saved before close can change it.
    if (dir < 0 || ::syncfs(dir) != 0) {
        const int code = errno;
        if (dir >= 0) ::close(dir);
        return Abandon("cannot write the package to the disk: " + SystemText(code));
    }
    ::close(dir);
    result.complete = true;
    result.folder = out_;
    // One more for the manifest; SHA256SUMS itself is not counted.
    result.files = int(files_.size()) + 1;
    // A complete package can still carry a message: it gives the number of skipped files and names
    // the first.
    if (!skipped_.empty()) {
        result.message = std::to_string(skipped_.size()) +
                         " file(s) on the card not copied: " + skipped_.front();
    }
    return result;
}

}  // namespace

std::string EvidenceProgramVersion() {
    return NV_VERSION;
}

// The writer only refers to the request, which is enough because it is gone before this call
// returns.
EvidenceResult MakeEvidencePackage(const EvidenceRequest& request) {
    return PackageWriter(request).Run();
}

}  // namespace nv
