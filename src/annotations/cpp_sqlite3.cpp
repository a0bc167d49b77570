/*
 * Wraps SQLite's C interface in a connection, a query and an exception. query() prepares the text,
 * binds the values and runs the first step, then hands back an object that owns the statement; the
 * caller tests atEnd(), reads columns and calls step() for further rows. Failed calls throw with
 * SQLite's code and message, except in destructors and move assignment, which swallow the error. A
 * connection cannot be closed while its statements live, so queries have to be released or
 * destroyed first.
 */
#include "annotations/cpp_sqlite3.h"

#include <sqlite3.h>

#include <cstdio>
#include <utility>

namespace nv {

namespace {

// The handle is null when SQLite could not even allocate it on opening.
const char* ErrorText(sqlite3* db) {
    return db ? sqlite3_errmsg(db) : "out of memory";
}

}  // namespace

// ---- CppSQLite3Exception

CppSQLite3Exception::CppSQLite3Exception(int code, const char* detail) : code_(code) {
    const char* name = codeName(code);
    const char* shown = detail ? detail : "";
    // Measured first, then written, so a message of any length fits, such as "SQLITE_BUSY[5]:
    // database is locked". The copy matters because SQLite's text belongs to the connection.
    const int length = std::snprintf(nullptr, 0, "%s[%d]: %s", name, code, shown);
    message_.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    std::snprintf(message_.data(), message_.size() + 1, "%s[%d]: %s", name, code, shown);
}

const char* CppSQLite3Exception::codeName(int code) {
    switch (code) {
        case SQLITE_OK:
            return "SQLITE_OK";
        case SQLITE_ERROR:
            return "SQLITE_ERROR";
        case SQLITE_INTERNAL:
            return "SQLITE_INTERNAL";
        case SQLITE_PERM:
            return "SQLITE_PERM";
        case SQLITE_ABORT:
            return "SQLITE_ABORT";
        case SQLITE_BUSY:
            return "SQLITE_BUSY";
        case SQLITE_LOCKED:
            return "SQLITE_LOCKED";
        case SQLITE_NOMEM:
            return "SQLITE_NOMEM";
        case SQLITE_READONLY:
            return "SQLITE_READONLY";
        case SQLITE_INTERRUPT:
            return "SQLITE_INTERRUPT";
        case SQLITE_IOERR:
            return "SQLITE_IOERR";
        case SQLITE_CORRUPT:
            return "SQLITE_CORRUPT";
        case SQLITE_NOTFOUND:
            return "SQLITE_NOTFOUND";
        case SQLITE_FULL:
            return "SQLITE_FULL";
        case SQLITE_CANTOPEN:
            return "SQLITE_CANTOPEN";
        case SQLITE_PROTOCOL:
            return "SQLITE_PROTOCOL";
        case SQLITE_EMPTY:
            return "SQLITE_EMPTY";
        case SQLITE_SCHEMA:
            return "SQLITE_SCHEMA";
        case SQLITE_TOOBIG:
            return "SQLITE_TOOBIG";
        case SQLITE_CONSTRAINT:
            return "SQLITE_CONSTRAINT";
        case SQLITE_MISMATCH:
            return "SQLITE_MISMATCH";
        case SQLITE_MISUSE:
            return "SQLITE_MISUSE";
        case SQLITE_NOLFS:
            return "SQLITE_NOLFS";
        case SQLITE_AUTH:
            return "SQLITE_AUTH";
        case SQLITE_FORMAT:
            return "SQLITE_FORMAT";
        case SQLITE_RANGE:
            return "SQLITE_RANGE";
        case SQLITE_ROW:
            return "SQLITE_ROW";
        case SQLITE_DONE:
            return "SQLITE_DONE";
        case kCppSQLiteError:
            return "CPPSQLITE_ERROR";
        // Codes not listed, such as 26 for a file that is no database, share this name; the
        // message still carries the number.
        default:
            return "UNKNOWN_ERROR";
    }
}

// ---- CppSQLite3Query

CppSQLite3Query::CppSQLite3Query(sqlite3* db, sqlite3_stmt* statement, bool atEnd,
                                 bool ownsStatement)
    : db_(db),
      statement_(statement),
      atEnd_(atEnd),
      columnCount_(statement ? sqlite3_column_count(statement) : 0),
      ownsStatement_(ownsStatement) {}

// The source loses its statement, so just one of the two objects finalizes it.
CppSQLite3Query::CppSQLite3Query(CppSQLite3Query&& other) noexcept
    : db_(other.db_),
      statement_(std::exchange(other.statement_, nullptr)),
      atEnd_(other.atEnd_),
      columnCount_(other.columnCount_),
      ownsStatement_(other.ownsStatement_) {}

CppSQLite3Query& CppSQLite3Query::operator=(CppSQLite3Query&& other) noexcept {
    // Without this test, moving an object onto itself would finalize the statement it is meant to
    // keep.
    if (this == &other) return *this;
    try {
        release();
    } catch (const CppSQLite3Exception&) {
    }
    db_ = other.db_;
    statement_ = std::exchange(other.statement_, nullptr);
    atEnd_ = other.atEnd_;
    columnCount_ = other.columnCount_;
    ownsStatement_ = other.ownsStatement_;
    return *this;
}

CppSQLite3Query::~CppSQLite3Query() {
    try {
        // Finalizing reports the statement's last error again, and an exception leaving a
        // destructor would end the program.
        release();
    } catch (const CppSQLite3Exception&) {
    }
}

void CppSQLite3Query::checkStatement() const {
    if (!statement_) throw CppSQLite3Exception(kCppSQLiteError, "Null Virtual Machine pointer");
}

// Valid indexes run from 0 to columnCount_ - 1. Whether there is a current row is not tested, so
// atEnd() has to be asked before a column is read.
void CppSQLite3Query::checkIndex(int index) const {
    checkStatement();
    if (index < 0 || index >= columnCount_) {
        throw CppSQLite3Exception(kCppSQLiteError, "Invalid field index requested");
    }
}

bool CppSQLite3Query::atEnd() const {
    checkStatement();
    return atEnd_;
}

void CppSQLite3Query::step() {
    checkStatement();
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_DONE) {
        atEnd_ = true;
        return;
    }
    if (rc == SQLITE_ROW) return;
    // Finalized and cleared at once, so the destructor does not finalize it again and any later
    // call on this object throws.
    const int finalized = sqlite3_finalize(statement_);
    statement_ = nullptr;
    throw CppSQLite3Exception(finalized != SQLITE_OK ? finalized : rc, ErrorText(db_));
}

const char* CppSQLite3Query::columnText(int index) const {
    checkIndex(index);
    const unsigned char* text = sqlite3_column_text(statement_, index);
    // The pointer belongs to SQLite and lasts only until the next step or the release, so keep a
    // copy. NULL and an empty text both give ""; columnIsNull() tells them apart.
    return text ? reinterpret_cast<const char*>(text) : "";
}

bool CppSQLite3Query::columnIsNull(int index) const {
    checkIndex(index);
    return sqlite3_column_type(statement_, index) == SQLITE_NULL;
}

// Does nothing the second time. The pointer is cleared before the throw, so the statement is gone
// even when this fails.
void CppSQLite3Query::release() {
    if (!statement_ || !ownsStatement_) return;
    const int rc = sqlite3_finalize(statement_);
    statement_ = nullptr;
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, ErrorText(db_));
}

// ---- CppSQLite3DB

CppSQLite3DB::~CppSQLite3DB() {
    try {
        close();
    } catch (const CppSQLite3Exception&) {
        // Statements still alive: the connection goes once they are finalized.
        sqlite3_close_v2(db_);
    }
}

void CppSQLite3DB::openWithFlags(const std::string& path, int flags) {
    // Throws when statements of the old connection are still alive, and the old connection then
    // stays open.
    close();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // The message is taken before the close that frees it. SQLite usually hands out a handle
        // even on failure, and that has to be closed too.
        const CppSQLite3Exception error(rc, ErrorText(db));
        sqlite3_close(db);
        throw error;
    }
    db_ = db;
    // The timeout belongs to the connection, so it is set anew on each open; a value given before
    // the first open thus takes effect.
    sqlite3_busy_timeout(db_, busyTimeoutMs_);
}

void CppSQLite3DB::open(const std::string& path, bool create) {
    openWithFlags(path, SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0));
    if (create) {
        // A new file gets the text encoding the recorder's own tools give it; on an existing
        // database (or a file that is none) this does nothing, so its result does not matter.
        sqlite3_exec(db_, "PRAGMA encoding = 'UTF-16le'", nullptr, nullptr, nullptr);
    }
}

void CppSQLite3DB::openReadOnly(const std::string& path) {
    openWithFlags(path, SQLITE_OPEN_READONLY);
}

void CppSQLite3DB::close() {
    if (!db_) return;
    const int rc = sqlite3_close(db_);
    // SQLite refuses with SQLITE_BUSY while a statement is not finalized. db_ is kept so that the
    // close can be tried again.
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, ErrorText(db_));
    db_ = nullptr;
}

void CppSQLite3DB::setBusyTimeout(int milliseconds) {
    busyTimeoutMs_ = milliseconds;
    if (db_) sqlite3_busy_timeout(db_, busyTimeoutMs_);
}

sqlite3_stmt* CppSQLite3DB::prepare(const std::string& sql, const SqlValues& values) {
    sqlite3_stmt* statement = nullptr;
    // No tail pointer is asked for, so only the first statement in sql is run.
    int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(statement);
        throw CppSQLite3Exception(rc, ErrorText(db_));
    }
    for (std::size_t i = 0; i < values.size() && statement; ++i) {
        const int position = static_cast<int>(i) + 1;
        // Parameters count from 1. SQLITE_TRANSIENT makes SQLite copy the text, since the
        // statement can outlive the caller's temporary values. A value beyond the last placeholder
        // fails with SQLITE_RANGE.
        rc = values[i] ? sqlite3_bind_text64(statement, position, values[i]->data(),
                                             values[i]->size(), SQLITE_TRANSIENT, SQLITE_UTF8)
                       : sqlite3_bind_null(statement, position);
        if (rc != SQLITE_OK) {
            const CppSQLite3Exception error(rc, ErrorText(db_));
            sqlite3_finalize(statement);
            throw error;
        }
    }
    return statement;
}

CppSQLite3Query CppSQLite3DB::query(const std::string& sql, const SqlValues& values) {
    if (!db_) throw CppSQLite3Exception(kCppSQLiteError, "Database not open");
    for (;;) {
        sqlite3_stmt* statement = prepare(sql, values);
        if (!statement) return CppSQLite3Query(db_, nullptr, true, false);  // only a comment
        // The first step happens here, so an INSERT or "commit" is complete even if the caller
        // drops the result.
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
            return CppSQLite3Query(db_, statement, rc == SQLITE_DONE, true);
        }
        const int finalized = sqlite3_finalize(statement);
        // The schema changed under the statement, so it is prepared and bound afresh.
        if (finalized == SQLITE_SCHEMA) continue;
        throw CppSQLite3Exception(finalized != SQLITE_OK ? finalized : rc, ErrorText(db_));
    }
}

}  // namespace nv
