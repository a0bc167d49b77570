/*
 * Each helper works through a connection local to the call, so a test sees what is in the file and
 * not what a store holds in memory.
 */
#pragma once
// Reading and writing an "info" database behind the store's back.

#include <string>
#include <vector>

#include "annotations/cpp_sqlite3.h"

namespace nv::test {

// Every row of a query, each value as text and NULL as "<null>".
inline std::vector<std::vector<std::string>> Rows(const std::string& path, const std::string& sql,
                                                  const SqlValues& values = {}) {
    CppSQLite3DB db;
    // Opening without the create flag makes a missing file throw instead of leaving an empty
    // database behind.
    db.open(path, false);
    std::vector<std::vector<std::string>> rows;
    for (CppSQLite3Query q = db.query(sql, values); !q.atEnd(); q.step()) {
        std::vector<std::string> row;
        for (int i = 0; i < q.columnCount(); ++i) {
            row.push_back(q.columnIsNull(i) ? "<null>" : q.columnText(i));
        }
        rows.push_back(row);
    }
    return rows;
}

inline void Exec(const std::string& path, const std::string& sql) {
    CppSQLite3DB db;
    db.open(path);
    db.query(sql);
}

// Index 0 is the bookmark table and index 1 the memo table; tests run one alone to build an
// incomplete file.
inline const char* kCreateTables[] = {
    "CREATE TABLE velmora_tbl_rec_bookmark ( RecId VARCHAR(14), TimeIndex VARCHAR(3) NOT NULL, "
    "ReadId VARCHAR(12) )",
    "CREATE TABLE velmora_tbl_rec_memo ( RecId VARCHAR(14), RecMemo VARCHAR(300), ReadId "
    "VARCHAR(12) )",
};

// The file must not have these tables yet, because CREATE TABLE fails on an existing name.
inline void CreateInfo(const std::string& path, const std::vector<std::string>& inserts) {
    CppSQLite3DB db;
    db.open(path);
    for (const char* create : kCreateTables) db.query(create);
    for (const auto& sql : inserts) db.query(sql);
}

}  // namespace nv::test
