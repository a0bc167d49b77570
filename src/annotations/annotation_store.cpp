/*
 * Keeps one SQLite connection for the recording being played, and gives the scan free functions
 * that work on a connection passed in. A load settles the key and its set of statements, then
 * fills memo_ and flags_; stores go through ReadyForStore(), which may reopen the file for
 * writing, and fail until a load has run. The database is changed first and the cached memo or
 * flags after it, so the cache never runs ahead of the disk. SQLite errors arrive as exceptions
 * and leave as return values, the result code choosing between recovery, nothing stored and
 * failure.
 */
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

// VARCHAR columns have text affinity in SQLite, so "007" keeps its leading zeros. The lengths in
// brackets are not enforced.
constexpr const char* kCreateBookmarkTable =
    "CREATE TABLE velmora_tbl_rec_bookmark ( RecId VARCHAR(14), TimeIndex VARCHAR(3) NOT NULL, "
    "ReadId VARCHAR(12) )";
constexpr const char* kCreateMemoTable =
    "CREATE TABLE velmora_tbl_rec_memo ( RecId VARCHAR(14), RecMemo VARCHAR(300), ReadId "
    "VARCHAR(12) )";

// The statements on one kind of key; column 1 of a memo row is the memo, of a bookmark row the
// position.
struct KeyStatements {
    // SELECT * ties column 1 to the column order of the CREATE statements: a column put before the
    // memo or the position would shift what is read.
    const char* selectMemo;
    const char* insertMemo;
    const char* updateMemo;  // memo, key
    const char* selectBookmarks;
    const char* insertBookmark;  // key, position
    const char* deleteBookmark;  // key, position
};

// Filled by position, so the order must follow KeyStatements. A new bookmark carries ReadId '',
// which the sweep's ReadId != ? matches; NULL would not compare as different.
constexpr KeyStatements kRecordingStatements = {
    "SELECT * from velmora_tbl_rec_memo WHERE RecId = ?",
    "INSERT INTO velmora_tbl_rec_memo ( RecId, RecMemo ) VALUES ( ?, '' )",
    "UPDATE velmora_tbl_rec_memo SET RecMemo = ? WHERE RecId = ?",
    "SELECT * from velmora_tbl_rec_bookmark WHERE RecId = ?",
    "INSERT INTO velmora_tbl_rec_bookmark ( RecId, TimeIndex, ReadId ) VALUES ( ?, ?, '' )",
    "DELETE FROM velmora_tbl_rec_bookmark WHERE RecId = ? AND TimeIndex = ?",
};

// The same six operations in the same order, keyed by FileName. These tables have no ReadId, so
// there is nothing in them for a scan to mark.
constexpr KeyStatements kFileStatements = {
    "SELECT * from velmora_tbl_file_memo WHERE FileName = ?",
    "INSERT INTO velmora_tbl_file_memo ( FileName, RecMemo ) VALUES ( ?, '' )",
    "UPDATE velmora_tbl_file_memo SET RecMemo = ? WHERE FileName = ?",
    "SELECT * from velmora_tbl_file_bookmark WHERE FileName = ?",
    "INSERT INTO velmora_tbl_file_bookmark ( FileName, TimeIndex ) VALUES ( ?, ? )",
    "DELETE FROM velmora_tbl_file_bookmark WHERE FileName = ? AND TimeIndex = ?",
};

// IF NOT EXISTS lets a store run both statements again on a file that already has the tables.
constexpr const char* kCreateFileTables[] = {
    "CREATE TABLE IF NOT EXISTS velmora_tbl_file_bookmark ( FileName TEXT NOT NULL, TimeIndex "
    "VARCHAR(3) NOT NULL )",
    "CREATE TABLE IF NOT EXISTS velmora_tbl_file_memo ( FileName TEXT NOT NULL, RecMemo "
    "VARCHAR(300) )",
};

const KeyStatements& StatementsFor(bool byFileName) {
    return byFileName ? kFileStatements : kRecordingStatements;
}

// The text bound as the key: 70101123000 becomes "070101123000", while a file's name is used
// unchanged.
std::string KeyText(const AnnotationKey& key) {
    return key.byFileName() ? key.fileName : FormatRecId(key.recId);
}

// SQLITE_NOTADB, the one code on which RecoverAnnotations() replaces the file; with other codes
// the file stays in place.
constexpr int kNotADatabase = 26;
// Identifiers per UPDATE: well below SQLite's limit of bound values.
constexpr std::size_t kMarkChunk = 500;

// Leading blanks, an optional sign and decimal digits; anything else ends the number.
// Saturates instead of overflowing.
int TextToInt(const char* text) {
    // No end check is needed: the terminating zero is neither a blank nor a digit, so each loop
    // stops there.
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\v' ||
           *text == '\f') {
        ++text;
    }
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        // The cap is one above INT_MAX so that "-2147483648" still gives INT_MIN; the clamp below
        // brings the positive side back to INT_MAX. Capping at every digit keeps value * 10 far
        // inside long long.
        value = std::min(value * 10 + (*text - '0'), static_cast<long long>(INT_MAX) + 1);
    }
    if (negative) value = -value;
    return static_cast<int>(
        std::clamp(value, static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX)));
}

// stat() follows symbolic links, so a link to a regular file counts. A missing path gives false.
bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The rollback itself fails when "begin" never succeeded or SQLite has already undone the
// transaction; that error tells the caller nothing new.
void RollbackQuietly(CppSQLite3DB& db) {
    try {
        db.query("rollback");
    } catch (const CppSQLite3Exception&) {
    }
}

// Closing a connection that is not open does nothing. If a statement is still alive the close
// fails and the connection stays open, so queries must be gone before this call.
void CloseQuietly(CppSQLite3DB& db) {
    try {
        db.close();
    } catch (const CppSQLite3Exception&) {
    }
}

void MarkChunk(CppSQLite3DB& db, const char* table, const std::string& generation,
               const std::vector<double>& recIds, std::size_t first, std::size_t count) {
    // A table name cannot be bound as a value, so it is joined into the text; callers pass only
    // the constants.
    std::string sql = std::string("UPDATE ") + table + " SET ReadId = ? WHERE RecId IN (";
    SqlValues values{generation};
    // Placeholders and values grow together, the generation first: three identifiers give "IN
    // (?,?,?)" and four bound values.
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
        // Fills from the right and stops when the digits run out, leaving the leading zeros: 42
        // becomes "000000000042".
        for (std::size_t i = text.size(); i-- > 0 && value > 0; value /= 10) {
            text[i] = static_cast<char>('0' + value % 10);
        }
        return text;
    }
    // Negative numbers, minus zero, fractions and values from 1e12 come here. The first call only
    // measures, since a large double can need hundreds of characters.
    const int length = std::snprintf(nullptr, 0, "%012.0f", recId);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    std::snprintf(text.data(), text.size() + 1, "%012.0f", recId);
    return text;
}

// The width is a minimum: 7 gives "007", 1234 gives "1234". Inserts and deletes both use this
// form, because the DELETE compares text.
std::string FormatTimeIndex(int position) {
    char text[16];
    std::snprintf(text, sizeof text, "%03d", position);
    return text;
}

// The cast keeps the low 32 bits, so the number turns negative after 2147483647. Generations are
// only compared for equality, never for which is later.
std::int32_t ScanGeneration() {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(std::time(nullptr)));
}

// Slots count from 0: 60 seconds give positions 0 to 59, while 0 or a negative duration gives 100
// slots.
int BookmarkSlotCount(int durationSec) {
    return durationSec >= 1 ? durationSec : kShortRecordingSlots;
}

// Works on a connection of its own, so a recording loaded in an AnnotationStore is not disturbed.
// Here folder must be empty or end in "/".
StoredAnnotations ReadStoredAnnotations(const std::string& root, const std::string& folder,
                                        const AnnotationKey& key, int busyTimeoutMs) {
    StoredAnnotations stored;
    const std::string path = root + folder + kInfoFileName;
    if (!IsRegularFile(path)) return stored;
    const KeyStatements& sql = StatementsFor(key.byFileName());
    const std::string keyText = KeyText(key);
    CppSQLite3DB db;
    db.setBusyTimeout(busyTimeoutMs);
    try {
        db.openReadOnly(path);
        // A file that never had a row of this kind has no table for it: nothing stored.
        try {
            CppSQLite3Query memoRow = db.query(sql.selectMemo, {keyText});
            // The string copies the text at once; SQLite's buffer goes when the query is
            // finalized.
            if (!memoRow.atEnd()) stored.memo = memoRow.columnText(1);
        } catch (const CppSQLite3Exception& error) {
            // Code 1 is SQLITE_ERROR, which a missing table gives. Anything else, such as a busy
            // file, goes to the outer handler.
            if (error.code() != 1) throw;
        }
        // The set sorts and drops repeats: rows "010", "003", "010" give 3 and 10.
        std::set<int> positions;
        try {
            for (CppSQLite3Query row = db.query(sql.selectBookmarks, {keyText}); !row.atEnd();
                 row.step()) {
                positions.insert(TextToInt(row.columnText(1)));
            }
        } catch (const CppSQLite3Exception& error) {
            if (error.code() != 1) throw;
        }
        stored.bookmarks.assign(positions.begin(), positions.end());
        stored.read = true;
    } catch (const CppSQLite3Exception&) {
        // Throws away a memo already read when the bookmarks then fail, so the result is never
        // half filled.
        stored = {};
    }
    CloseQuietly(db);
    return stored;
}

bool HoldsFileAnnotations(const std::string& path) {
    if (!IsRegularFile(path)) return false;
    CppSQLite3DB db;
    // With no waiting, a file locked by another connection is reported at once.
    db.setBusyTimeout(0);
    bool holds = false;
    try {
        db.openReadOnly(path);
        // Each table is tried on its own, since one may exist without the other. Once holds is
        // true the second query is skipped.
        for (const char* table : {kFileMemoTable, kFileBookmarkTable}) {
            try {
                holds =
                    holds || !db.query(std::string("SELECT 1 FROM ") + table + " LIMIT 1").atEnd();
            } catch (const CppSQLite3Exception& error) {
                // No such table says nothing is there; a busy or locked file may hold them.
                holds = holds || error.code() == 5 || error.code() == 6;
            }
        }
    } catch (const CppSQLite3Exception&) {
    }
    CloseQuietly(db);
    return holds;
}

// ---- AnnotationStore

AnnotationStore::AnnotationStore(int busyTimeoutMs) {
    db_.setBusyTimeout(busyTimeoutMs);
}

bool AnnotationStore::LoadAnnotations(const std::string& root, const std::string& folder,
                                      const AnnotationKey& key, int durationSec,
                                      InfoWrites writes) {
    const std::string path = root + folder + kInfoFileName;
    path_ = path;
    // These members are reset before the first return, so a failed load cannot show the previous
    // recording's memo or flags, or write under its key.
    storeDeferred_ = false;
    byFileName_ = key.byFileName();
    keyText_ = KeyText(key);
    memo_.clear();
    flags_.reset();
    bool ready = true;
    CloseQuietly(db_);
    // Something other than a file under the name (a FIFO, a device) is neither opened nor, as a
    // damaged database would be, moved aside.
    struct stat info {};
    // storeDeferred_ is still false and the connection closed, so a later AddBookmark() or
    // SaveMemo() fails as not open and returns 0 instead of opening this path.
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return false;
    const KeyStatements& sql = StatementsFor(byFileName_);
    // Files named otherwise than the recorder's are annotated only on the user's word.
    if (readOnly_ || writes == InfoWrites::kOnFirstStore || byFileName_) {
        storeDeferred_ = true;
        if (IsRegularFile(path)) {
            try {
                db_.openReadOnly(path);
                CppSQLite3Query memoRow = db_.query(sql.selectMemo, {keyText_});
                if (!memoRow.atEnd()) memo_ = memoRow.columnText(1);
            } catch (const CppSQLite3Exception&) {
                memo_.clear();
            }
            // Runs even when the memo could not be read. If the file did not open, the query
            // throws inside and flags_ stays empty for the line below to fill.
            ReadBookmarkFlags(durationSec);
        }
        // Whatever could not be read counts as nothing stored yet.
        if (!flags_) flags_.emplace(static_cast<std::size_t>(BookmarkSlotCount(durationSec)), 0);
        return true;
    }
    try {
        db_.open(path);
        // On a newly created file this SELECT fails for want of a table, so the handler below is
        // also the normal way the tables come into being.
        CppSQLite3Query memoRow = db_.query(sql.selectMemo, {keyText_});
        if (memoRow.atEnd()) {
            memoRow.release();
            db_.query(sql.insertMemo, {keyText_});
        } else {
            memo_ = memoRow.columnText(1);
        }
    } catch (const CppSQLite3Exception& error) {
        memo_.clear();
        // memoRow has been destroyed by the time the handler runs; a statement still alive would
        // make the close inside the recovery fail.
        ready = RecoverAnnotations(error.code(), path);
    }
    // When even the recovery failed the recording plays with an empty memo and no bookmarks.
    if (ready) ReadBookmarkFlags(durationSec);
    return ready;
}

// Makes the database usable after an error and adds the key's memo row. If the open itself failed
// there is no connection, so the first query throws and the result is false.
bool AnnotationStore::RecoverAnnotations(int errorCode, const std::string& path) {
    try {
        if (errorCode == kNotADatabase) {
            // The connection is closed before the file under it is copied and removed; the open
            // below then creates an empty database.
            db_.close();
            std::error_code ignored;
            std::filesystem::copy_file(path, path + ".bak",
                                       std::filesystem::copy_options::overwrite_existing, ignored);
            std::filesystem::remove(path, ignored);
            db_.open(path);
        }
        if (byFileName_) {
            for (const char* create : kCreateFileTables) db_.query(create);
        } else {
            // Without IF NOT EXISTS, an existing bookmark table makes this throw. An error such as
            // a busy file thus ends in false and adds no second memo row.
            db_.query(kCreateBookmarkTable);
            db_.query(kCreateMemoTable);
        }
        db_.query(StatementsFor(byFileName_).insertMemo, {keyText_});
        return true;
    } catch (const CppSQLite3Exception&) {
        return false;
    }
}

// The gate before a write. storeDeferred_ is cleared only at the end, so a store that fails here
// is tried in full again by the next one.
bool AnnotationStore::ReadyForStore() {
    if (readOnly_) return false;
    if (!storeDeferred_) return true;
    // The load may have left a read-only connection, which could not carry the write.
    CloseQuietly(db_);
    const KeyStatements& sql = StatementsFor(byFileName_);
    try {
        db_.open(path_);
        // Our own tables are made beside whatever the file holds, the recorder's tables included.
        if (byFileName_) {
            for (const char* create : kCreateFileTables) db_.query(create);
        }
        CppSQLite3Query memoRow = db_.query(sql.selectMemo, {keyText_});
        if (memoRow.atEnd()) {
            memoRow.release();
            // SaveMemo() is an UPDATE and changes nothing without a row, so the row must exist
            // before any store goes on.
            db_.query(sql.insertMemo, {keyText_});
        }
    } catch (const CppSQLite3Exception& error) {
        if (!RecoverAnnotations(error.code(), path_)) return false;
    }
    storeDeferred_ = false;
    return true;
}

// Leaves flags_ empty on failure, which bookmarkFlags() reports as null; a recording without
// bookmarks gives all zeros instead.
void AnnotationStore::ReadBookmarkFlags(int durationSec) {
    try {
        flags_.emplace(static_cast<std::size_t>(BookmarkSlotCount(durationSec)), 0);
    } catch (const std::bad_alloc&) {
        return;
    }
    try {
        for (CppSQLite3Query row =
                 db_.query(StatementsFor(byFileName_).selectBookmarks, {keyText_});
             !row.atEnd(); row.step()) {
            const int position = TextToInt(row.columnText(1));
            // A position past the end has no slot: with 60 seconds "075" is skipped here, though
            // ReadBookmarkPositions() still returns it.
            if (position >= 0 && static_cast<std::size_t>(position) < flags_->size()) {
                (*flags_)[static_cast<std::size_t>(position)] = 1;
            }
        }
    } catch (const CppSQLite3Exception&) {
        flags_.reset();
    }
}

std::optional<std::vector<int>> AnnotationStore::ReadBookmarkPositions() {
    // Nothing opened (no "info" yet): nothing stored.
    if (!db_.isOpen()) {
        // A deferred load with no file is an empty list. A closed connection in any other state is
        // an error, not an absence of bookmarks.
        if (storeDeferred_ && !IsRegularFile(path_)) return std::vector<int>();
        return std::nullopt;
    }
    try {
        std::set<int> positions;
        for (CppSQLite3Query row =
                 db_.query(StatementsFor(byFileName_).selectBookmarks, {keyText_});
             !row.atEnd(); row.step()) {
            positions.insert(TextToInt(row.columnText(1)));
        }
        return std::vector<int>(positions.begin(), positions.end());
    } catch (const CppSQLite3Exception&) {
        return std::nullopt;
    }
}

// The same position added twice makes two rows. Reading merges them and one RemoveBookmark()
// deletes both. A position outside the slots is stored without a flag.
int AnnotationStore::AddBookmark(int position) {
    if (!ReadyForStore()) return 0;
    try {
        db_.query(StatementsFor(byFileName_).insertBookmark, {keyText_, FormatTimeIndex(position)});
    } catch (const CppSQLite3Exception&) {
        return 0;
    }
    if (flags_ && position >= 0 && static_cast<std::size_t>(position) < flags_->size()) {
        (*flags_)[static_cast<std::size_t>(position)] = 1;
    }
    return 1;
}

// Removing a position that is not stored also returns 1, because a DELETE that matches no row is
// no error.
int AnnotationStore::RemoveBookmark(int position) {
    if (readOnly_) return 0;
    // With nothing stored yet there is nothing to remove, and the folder stays as it was.
    if (!(storeDeferred_ && !IsRegularFile(path_))) {
        if (!ReadyForStore()) return 0;
        try {
            db_.query(StatementsFor(byFileName_).deleteBookmark,
                      {keyText_, FormatTimeIndex(position)});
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
        db_.query(StatementsFor(byFileName_).updateMemo, {text, keyText_});
    } catch (const CppSQLite3Exception&) {
        return 0;
    }
    // Reached only after the UPDATE succeeded, so memo() keeps the old text on failure.
    memo_ = text;
    return 1;
}

// Clearing storeDeferred_ keeps a later store from reopening the file; it returns 0 instead. The
// memo and flags stay readable until the next load.
void AnnotationStore::CloseAnnotations() {
    storeDeferred_ = false;
    CloseQuietly(db_);
}

// ---- The scan side

std::string ScanInfoPath(const std::string& root, const std::string& folder) {
    // The slash is added here, unlike in the playback functions; root must bring its own: "/card/"
    // and "A/B" give "/card/A/B/info".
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
        // Without create, a file that vanished after the check above is reported as Failed and not
        // made anew.
        db.open(path, /*create=*/false);
    } catch (const CppSQLite3Exception&) {
        return MarkOutcome::Failed;
    }
    try {
        db.query("begin");
        for (const char* table : {kMemoTable, kBookmarkTable}) {
            // 1200 identifiers go out as 500, 500 and 200, for each of the two tables.
            for (std::size_t first = 0; first < recIds.size(); first += kMarkChunk) {
                MarkChunk(db, table, readId, recIds, first,
                          std::min(kMarkChunk, recIds.size() - first));
            }
        }
        // Must follow the marks: in scan 200 the rows just set to 200 stay and rows still at 100
        // go. Sweeping first would delete the rows of recordings that are present.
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
    // The caller's connection is left closed and ready for the next folder.
    CloseQuietly(db);
    return outcome;
}

// With no identifiers the UPDATE loops do not run, so only the two DELETE statements remain in the
// transaction.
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
    // Settles the root's state before any database is touched. A root that is not in the list
    // counts as wholly listed and without recordings, so it is swept.
    for (const auto& f : found) {
        anyRecording = anyRecording || !f.recIds.empty();
        rootHasRecordings = rootHasRecordings || (f.folder.empty() && !f.recIds.empty());
        if (f.folder.empty() && !f.listedWhole) rootListedWhole = false;
    }
    // An empty result would otherwise sweep the root and drop all its marked rows.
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
    // Each folder must appear once in found: the sweep for a first entry would delete the rows
    // that a second entry was about to mark. A folder without recordings keeps its rows.
    for (const auto& f : found) {
        if (f.recIds.empty()) continue;
        record(f.folder, MarkRecordingPresent(db, root, f.folder, f.recIds, generation,
                                              /*sweep=*/f.listedWhole, &result.commits));
    }
    return result;
}

}  // namespace nv
