#include "annotations/annotation_store.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <new>
#include <set>

namespace nv {

namespace {

constexpr const char* kSelectMemo = "SELECT * from velmora_tbl_rec_memo WHERE RecId = ?";
constexpr const char* kInsertMemo =
    "INSERT INTO velmora_tbl_rec_memo ( RecId, RecMemo ) VALUES ( ?, '' )";
constexpr const char* kSelectBookmarks = "SELECT * from velmora_tbl_rec_bookmark WHERE RecId = ?";
constexpr const char* kCreateBookmarkTable =
    "CREATE TABLE velmora_tbl_rec_bookmark ( RecId VARCHAR(14), TimeIndex VARCHAR(3) NOT NULL, "
    "ReadId VARCHAR(12) )";
constexpr const char* kCreateMemoTable =
    "CREATE TABLE velmora_tbl_rec_memo ( RecId VARCHAR(14), RecMemo VARCHAR(300), ReadId "
    "VARCHAR(12) )";
constexpr int kNotADatabase = 26;
// Identifiers per UPDATE: well below SQLite's limit of bound values.
constexpr std::size_t kMarkChunk = 500;

// Leading blanks, an optional sign and decimal digits; anything else ends the number.
// Saturates instead of overflowing.
int TextToInt(const char* text) {
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\v' ||
           *text == '\f') {
        ++text;
    }
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = std::min(value * 10 + (*text - '0'), static_cast<long long>(INT_MAX) + 1);
    }
    if (negative) value = -value;
    return static_cast<int>(
        std::clamp(value, static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX)));
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void RollbackQuietly(CppSQLite3DB& db) {
    try {
        db.query("rollback");
    } catch (const CppSQLite3Exception&) {
    }
}

void CloseQuietly(CppSQLite3DB& db) {
    try {
        db.close();
    } catch (const CppSQLite3Exception&) {
    }
}

void MarkChunk(CppSQLite3DB& db, const char* table, const std::string& generation,
               const std::vector<double>& recIds, std::size_t first, std::size_t count) {
    std::string sql = std::string("UPDATE ") + table + " SET ReadId = ? WHERE RecId IN (";
    SqlValues values{generation};
    for (std::size_t i = 0; i < count; ++i) {
        sql += i ? ",?" : "?";
        values.emplace_back(FormatRecId(recIds[first + i]));
    }
    sql += ")";
    db.query(sql, values);
}

}  // namespace

std::string FormatRecId(double recId) {
    // Every identifier read from a name is a whole number of at most 12 digits: written without
    // the cost of formatting a floating-point number, as "%012.0f" writes it.
    if (recId >= 0 && !std::signbit(recId) && recId < 1e12 && recId == std::floor(recId)) {
        auto value = static_cast<std::uint64_t>(recId);
        std::string text(12, '0');
        for (std::size_t i = text.size(); i-- > 0 && value > 0; value /= 10) {
            text[i] = static_cast<char>('0' + value % 10);
        }
        return text;
    }
    const int length = std::snprintf(nullptr, 0, "%012.0f", recId);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    std::snprintf(text.data(), text.size() + 1, "%012.0f", recId);
    return text;
}

std::string FormatTimeIndex(int position) {
    char text[16];
    std::snprintf(text, sizeof text, "%03d", position);
    return text;
}

std::int32_t ScanGeneration() {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(std::time(nullptr)));
}

int BookmarkSlotCount(int durationSec) {
    return durationSec >= 1 ? durationSec : kShortRecordingSlots;
}

// ---- AnnotationStore

AnnotationStore::AnnotationStore(int busyTimeoutMs) {
    db_.setBusyTimeout(busyTimeoutMs);
}

bool AnnotationStore::LoadAnnotations(const std::string& root, const std::string& folder,
                                      double recId, int durationSec, InfoWrites writes) {
    const std::string path = root + folder + kInfoFileName;
    path_ = path;
    storeDeferred_ = false;
    recIdText_ = FormatRecId(recId);
    memo_.clear();
    flags_.reset();
    bool ready = true;
    CloseQuietly(db_);
    // Something other than a file under the name (a FIFO, a device) is neither opened nor, as a
    // damaged database would be, moved aside.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return false;
    if (writes == InfoWrites::kOnFirstStore) {
        storeDeferred_ = true;
        if (IsRegularFile(path)) {
            try {
                db_.open(path, /*create=*/false);
                CppSQLite3Query memoRow = db_.query(kSelectMemo, {recIdText_});
                if (!memoRow.atEnd()) memo_ = memoRow.columnText(1);
            } catch (const CppSQLite3Exception&) {
                memo_.clear();
            }
            ReadBookmarkFlags(durationSec);
        }
        // Whatever could not be read counts as nothing stored yet.
        if (!flags_) flags_.emplace(static_cast<std::size_t>(BookmarkSlotCount(durationSec)), 0);
        return true;
    }
    try {
        db_.open(path);
        CppSQLite3Query memoRow = db_.query(kSelectMemo, {recIdText_});
        if (memoRow.atEnd()) {
            memoRow.release();
            db_.query(kInsertMemo, {recIdText_});
        } else {
            memo_ = memoRow.columnText(1);
        }
    } catch (const CppSQLite3Exception& error) {
        memo_.clear();
        ready = RecoverAnnotations(error.code(), path);
    }
    // When even the recovery failed the recording plays with an empty memo and no bookmarks.
    if (ready) ReadBookmarkFlags(durationSec);
    return ready;
}

bool AnnotationStore::RecoverAnnotations(int errorCode, const std::string& path) {
    try {
        if (errorCode == kNotADatabase) {
            db_.close();
            std::error_code ignored;
            std::filesystem::copy_file(path, path + ".bak",
                                       std::filesystem::copy_options::overwrite_existing, ignored);
            std::filesystem::remove(path, ignored);
            db_.open(path);
        }
        db_.query(kCreateBookmarkTable);
        db_.query(kCreateMemoTable);
        db_.query(kInsertMemo, {recIdText_});
        return true;
    } catch (const CppSQLite3Exception&) {
        return false;
    }
}

bool AnnotationStore::ReadyForStore() {
    if (!storeDeferred_) return true;
    CloseQuietly(db_);
    try {
        db_.open(path_);
        CppSQLite3Query memoRow = db_.query(kSelectMemo, {recIdText_});
        if (memoRow.atEnd()) {
            memoRow.release();
            db_.query(kInsertMemo, {recIdText_});
        }
    } catch (const CppSQLite3Exception& error) {
        if (!RecoverAnnotations(error.code(), path_)) return false;
    }
    storeDeferred_ = false;
    return true;
}

void AnnotationStore::ReadBookmarkFlags(int durationSec) {
    try {
        flags_.emplace(static_cast<std::size_t>(BookmarkSlotCount(durationSec)), 0);
    } catch (const std::bad_alloc&) {
        return;
    }
    try {
        for (CppSQLite3Query row = db_.query(kSelectBookmarks, {recIdText_}); !row.atEnd();
             row.step()) {
            const int position = TextToInt(row.columnText(1));
            if (position >= 0 && static_cast<std::size_t>(position) < flags_->size()) {
                (*flags_)[static_cast<std::size_t>(position)] = 1;
            }
        }
    } catch (const CppSQLite3Exception&) {
        flags_.reset();
    }
}

std::optional<std::vector<int>> AnnotationStore::ReadBookmarkPositions() {
    try {
        std::set<int> positions;
        for (CppSQLite3Query row = db_.query(kSelectBookmarks, {recIdText_}); !row.atEnd();
             row.step()) {
            positions.insert(TextToInt(row.columnText(1)));
        }
        return std::vector<int>(positions.begin(), positions.end());
    } catch (const CppSQLite3Exception&) {
        return std::nullopt;
    }
}

int AnnotationStore::AddBookmark(int position) {
    if (!ReadyForStore()) return 0;
    try {
        db_.query(
            "INSERT INTO velmora_tbl_rec_bookmark ( RecId, TimeIndex, ReadId ) VALUES ( ?, ?, '' )",
            {recIdText_, FormatTimeIndex(position)});
    } catch (const CppSQLite3Exception&) {
        return 0;
    }
    if (flags_ && position >= 0 && static_cast<std::size_t>(position) < flags_->size()) {
        (*flags_)[static_cast<std::size_t>(position)] = 1;
    }
    return 1;
}

int AnnotationStore::RemoveBookmark(int position) {
    // With nothing stored yet there is nothing to remove, and the folder stays as it was.
    if (!(storeDeferred_ && !IsRegularFile(path_))) {
        if (!ReadyForStore()) return 0;
        try {
            db_.query("DELETE FROM velmora_tbl_rec_bookmark WHERE RecId = ? AND TimeIndex = ?",
                      {recIdText_, FormatTimeIndex(position)});
        } catch (const CppSQLite3Exception&) {
            return 0;
        }
    }
    if (flags_ && position >= 0 && static_cast<std::size_t>(position) < flags_->size()) {
        (*flags_)[static_cast<std::size_t>(position)] = 0;
    }
    return 1;
}

int AnnotationStore::SaveMemo(const std::string& text) {
    if (!ReadyForStore()) return 0;
    try {
        db_.query("UPDATE velmora_tbl_rec_memo SET RecMemo = ? WHERE RecId = ?",
                  {text, recIdText_});
    } catch (const CppSQLite3Exception&) {
        return 0;
    }
    memo_ = text;
    return 1;
}

void AnnotationStore::CloseAnnotations() {
    storeDeferred_ = false;
    CloseQuietly(db_);
}

// ---- The scan side

std::string ScanInfoPath(const std::string& root, const std::string& folder) {
    return folder.empty() ? root + kInfoFileName : root + folder + "/" + kInfoFileName;
}

MarkOutcome MarkRecordingPresent(CppSQLite3DB& db, const std::string& root,
                                 const std::string& folder, const std::vector<double>& recIds,
                                 std::int32_t generation, bool sweep, int* commits) {
    const std::string path = ScanInfoPath(root, folder);
    if (!IsRegularFile(path)) return MarkOutcome::NoInfoFile;
    if (recIds.empty() && !sweep) return MarkOutcome::Done;
    const std::string readId = std::to_string(generation);
    MarkOutcome outcome = MarkOutcome::Done;
    try {
        db.open(path, /*create=*/false);
    } catch (const CppSQLite3Exception&) {
        return MarkOutcome::Failed;
    }
    try {
        db.query("begin");
        for (const char* table : {kMemoTable, kBookmarkTable}) {
            for (std::size_t first = 0; first < recIds.size(); first += kMarkChunk) {
                MarkChunk(db, table, readId, recIds, first,
                          std::min(kMarkChunk, recIds.size() - first));
            }
        }
        if (sweep) {
            db.query("DELETE FROM velmora_tbl_rec_memo WHERE ReadId != ?", {readId});
            db.query("DELETE FROM velmora_tbl_rec_bookmark WHERE ReadId != ?", {readId});
        }
        db.query("commit");
        if (commits) ++*commits;
    } catch (const CppSQLite3Exception&) {
        RollbackQuietly(db);
        outcome = MarkOutcome::Failed;
    }
    CloseQuietly(db);
    return outcome;
}

MarkOutcome SweepAnnotations(CppSQLite3DB& db, const std::string& root, const std::string& folder,
                             std::int32_t generation, int* commits) {
    return MarkRecordingPresent(db, root, folder, {}, generation, /*sweep=*/true, commits);
}

AnnotationBookkeeping MarkAndSweepAnnotations(
    CppSQLite3DB& db, const std::string& root, const std::vector<FolderRecordings>& found,
    std::int32_t generation,
    const std::function<void(const std::string& folder, MarkOutcome outcome)>& onFolder) {
    AnnotationBookkeeping result;
    bool anyRecording = false;
    bool rootHasRecordings = false;
    bool rootListedWhole = true;
    for (const auto& f : found) {
        anyRecording = anyRecording || !f.recIds.empty();
        rootHasRecordings = rootHasRecordings || (f.folder.empty() && !f.recIds.empty());
        if (f.folder.empty() && !f.listedWhole) rootListedWhole = false;
    }
    if (!anyRecording) return result;

    auto record = [&](const std::string& folder, MarkOutcome outcome) {
        if (outcome != MarkOutcome::NoInfoFile) ++result.databasesOpened;
        if (outcome == MarkOutcome::Failed) result.failedFolders.push_back(folder);
        if (onFolder) onFolder(folder, outcome);
    };
    // The root's rows all belong to recordings gone when none is left directly in it.
    if (!rootHasRecordings && rootListedWhole) {
        record("", SweepAnnotations(db, root, "", generation, &result.commits));
    }
    for (const auto& f : found) {
        if (f.recIds.empty()) continue;
        record(f.folder, MarkRecordingPresent(db, root, f.folder, f.recIds, generation,
                                              /*sweep=*/f.listedWhole, &result.commits));
    }
    return result;
}

}  // namespace nv
