#pragma once
// A thin layer over the SQLite C library: one exception type with a formatted message, queries
// that own their statement, and statement values bound as parameters (never pasted into SQL).
// Texts are UTF-8.

#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace nv {

// Code of the errors raised by this layer itself (as opposed to SQLite result codes).
inline constexpr int kCppSQLiteError = 1000;
inline constexpr int kDefaultBusyTimeoutMs = 60000;

class CppSQLite3Exception {
  public:
    // message is "%s[%d]: %s" with codeName(code), the code and the detail (empty when none).
    CppSQLite3Exception(int code, const char* detail);
    CppSQLite3Exception(const CppSQLite3Exception&) = default;
    CppSQLite3Exception& operator=(const CppSQLite3Exception&) = default;
    virtual ~CppSQLite3Exception() = default;

    int code() const { return code_; }
    const char* text() const { return message_.c_str(); }

    static const char* codeName(int code);

  private:
    int code_;
    std::string message_;
};

// A statement value: text, or SQL NULL.
using SqlValue = std::optional<std::string>;
using SqlValues = std::vector<SqlValue>;

class CppSQLite3Query {
  public:
    CppSQLite3Query() = default;
    CppSQLite3Query(sqlite3* db, sqlite3_stmt* statement, bool atEnd, bool ownsStatement);
    CppSQLite3Query(CppSQLite3Query&& other) noexcept;
    // Releases the statement held so far (errors swallowed), then takes over the other's.
    CppSQLite3Query& operator=(CppSQLite3Query&& other) noexcept;
    CppSQLite3Query(const CppSQLite3Query&) = delete;
    CppSQLite3Query& operator=(const CppSQLite3Query&) = delete;
    virtual ~CppSQLite3Query();

    bool atEnd() const;
    void step();
    int columnCount() const { return columnCount_; }
    // The column's value in the current row; a NULL value reads as the empty text. Valid until
    // the next step or release.
    const char* columnText(int index) const;
    bool columnIsNull(int index) const;
    void release();

  private:
    void checkStatement() const;
    void checkIndex(int index) const;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
    bool atEnd_ = true;
    int columnCount_ = 0;
    bool ownsStatement_ = false;
};

class CppSQLite3DB {
  public:
    CppSQLite3DB() = default;
    CppSQLite3DB(const CppSQLite3DB&) = delete;
    CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;
    virtual ~CppSQLite3DB();

    // Opens the database file; with create, a missing file is made (as an empty database).
    void open(const std::string& path, bool create = true);
    // Opens an existing database for reading only: nothing on the disk changes, and no journal
    // or other file is created beside it.
    void openReadOnly(const std::string& path);
    void close();
    bool isOpen() const { return db_ != nullptr; }

    // Applied on every open.
    void setBusyTimeout(int milliseconds);
    int busyTimeout() const { return busyTimeoutMs_; }

    // Runs one statement and returns the query positioned on its first row (at end when the
    // statement yields none). Each value binds to the "?" of the same position.
    CppSQLite3Query query(const std::string& sql, const SqlValues& values = {});

  private:
    void openWithFlags(const std::string& path, int flags);
    sqlite3_stmt* prepare(const std::string& sql, const SqlValues& values);

    sqlite3* db_ = nullptr;
    int busyTimeoutMs_ = kDefaultBusyTimeoutMs;
};

}  // namespace nv
