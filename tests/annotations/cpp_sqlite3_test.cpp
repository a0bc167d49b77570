/*
 * Checks the thin C++ layer over SQLite on which the annotation code rests: connections, queries
 * that step through rows, and exceptions that carry a code and a text. A query is positioned on
 * its first row as soon as it is returned, and it keeps its statement open until it is released,
 * replaced or destroyed. Several tests therefore end by closing the connection, which fails while
 * a statement is still open.
 */
#include <gtest/gtest.h>

#include <string>

#include "annotations/cpp_sqlite3.h"
#include "support/temp_dir.h"

namespace nv {
namespace {

TEST(CppSQLite3Exception, MessageNamesTheCode) {
    struct Case {
        int code;
        const char* detail;
        const char* text;
    };
    // Names exist for the codes up to 25 and for 100 and 101; others, such as 26 or a negative
    // one, become UNKNOWN_ERROR but keep their number. A null detail gives an empty text after the
    // colon.
    const Case cases[] = {
        {1000, "Database not open", "CPPSQLITE_ERROR[1000]: Database not open"},
        {5, "database is locked", "SQLITE_BUSY[5]: database is locked"},
        {25, nullptr, "SQLITE_RANGE[25]: "},
        {26, "file is not a database", "UNKNOWN_ERROR[26]: file is not a database"},
        {101, "", "SQLITE_DONE[101]: "},
        {-3, "x", "UNKNOWN_ERROR[-3]: x"},
    };
    for (const auto& c : cases) {
        const CppSQLite3Exception error(c.code, c.detail);
        EXPECT_EQ(error.code(), c.code);
        EXPECT_STREQ(error.text(), c.text);
        const CppSQLite3Exception copy(error);
        // Exceptions may be copied while being thrown, so a copy has to carry the full text as
        // well.
        EXPECT_STREQ(copy.text(), c.text);
    }
    EXPECT_STREQ(CppSQLite3Exception::codeName(0), "SQLITE_OK");
    EXPECT_STREQ(CppSQLite3Exception::codeName(24), "SQLITE_FORMAT");
    EXPECT_STREQ(CppSQLite3Exception::codeName(100), "SQLITE_ROW");
    EXPECT_STREQ(CppSQLite3Exception::codeName(26), "UNKNOWN_ERROR");
}

TEST(CppSQLite3DB, QueryOnAClosedConnectionThrows) {
    CppSQLite3DB db;
    try {
        db.query("SELECT 1");
        FAIL() << "no exception";
    } catch (const CppSQLite3Exception& e) {
        // 1000 is the wrapper's own code for wrong use and does not come from SQLite.
        EXPECT_EQ(e.code(), 1000);
        EXPECT_STREQ(e.text(), "CPPSQLITE_ERROR[1000]: Database not open");
    }
}

class CppSQLite3Test : public ::testing::Test {
  protected:
    void SetUp() override {
        db.open(dir / "db");
        db.query("CREATE TABLE t ( a VARCHAR(10), b VARCHAR(10) )");
    }
    test::TempDir dir;
    CppSQLite3DB db;
};

TEST_F(CppSQLite3Test, StatementWithoutRowsIsAtEndAndStillChecksTheIndex) {
    CppSQLite3Query q = db.query("SELECT * FROM t");
    EXPECT_TRUE(q.atEnd());
    EXPECT_EQ(q.columnCount(), 2);
    // The two columns have indexes 0 and 1, so these are the nearest invalid ones on either side.
    // The index is checked even though there is no row to read.
    for (int index : {-1, 2}) {
        try {
            q.columnText(index);
            FAIL() << index;
        } catch (const CppSQLite3Exception& e) {
            EXPECT_STREQ(e.text(), "CPPSQLITE_ERROR[1000]: Invalid field index requested");
        }
    }
}

TEST_F(CppSQLite3Test, UnpreparableStatementThrowsSQLiteTextAndLeavesNothingOpen) {
    try {
        db.query("SELECT * FROM missing");
        FAIL() << "no exception";
    } catch (const CppSQLite3Exception& e) {
        EXPECT_EQ(e.code(), 1);
        EXPECT_STREQ(e.text(), "SQLITE_ERROR[1]: no such table: missing");
    }
    EXPECT_NO_THROW(db.close());  // would fail with a statement still open
}

TEST_F(CppSQLite3Test, MovingOntoAQueryFinalizesItsStatement) {
    db.query("INSERT INTO t VALUES ('1', 'x'), ('2', 'y')");
    CppSQLite3Query q = db.query("SELECT a FROM t ORDER BY a");
    ASSERT_FALSE(q.atEnd());
    // The old statement is still on a row when the new query is moved onto it. It must be
    // finalized at that moment, since nothing refers to it afterwards and the close below would
    // fail.
    q = db.query("SELECT b FROM t ORDER BY b DESC");
    EXPECT_STREQ(q.columnText(0), "y");
    q.release();
    try {
        q.atEnd();
        FAIL() << "no exception";
    } catch (const CppSQLite3Exception& e) {
        EXPECT_STREQ(e.text(), "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
    }
    EXPECT_NO_THROW(db.close());
}

TEST_F(CppSQLite3Test, BoundValuesArriveExactlyAndRowsStepInOrder) {
    const std::string odd = "O'Neil \\ 100% '); DROP TABLE t; --\n\"x\"";
    // nullopt is bound as NULL, while the next insert binds an empty string. Both read back as ""
    // through columnText, so only columnIsNull tells them apart.
    db.query("INSERT INTO t VALUES (?, ?)", {odd, std::nullopt});
    db.query("INSERT INTO t VALUES (?, ?)", {std::string("z"), std::string("")});
    CppSQLite3Query q = db.query("SELECT a, b FROM t ORDER BY rowid");
    ASSERT_FALSE(q.atEnd());
    EXPECT_EQ(q.columnText(0), odd);
    EXPECT_TRUE(q.columnIsNull(1));
    EXPECT_STREQ(q.columnText(1), "");
    q.step();
    ASSERT_FALSE(q.atEnd());
    EXPECT_STREQ(q.columnText(0), "z");
    EXPECT_FALSE(q.columnIsNull(1));
    q.step();
    EXPECT_TRUE(q.atEnd());
}

TEST_F(CppSQLite3Test, LockHeldElsewhereGivesBusyAfterTheTimeOut) {
    CppSQLite3DB other;
    other.open(dir / "db");
    other.query("BEGIN IMMEDIATE");
    // The second connection holds the write lock throughout, so the insert waits about 20
    // milliseconds and then fails with code 5, SQLITE_BUSY.
    db.setBusyTimeout(20);
    try {
        db.query("INSERT INTO t VALUES ('1', '2')");
        FAIL() << "no exception";
    } catch (const CppSQLite3Exception& e) {
        EXPECT_EQ(e.code(), 5);
    }
    other.query("ROLLBACK");
    // The same insert works once the lock is gone, so a busy failure leaves the connection usable.
    EXPECT_NO_THROW(db.query("INSERT INTO t VALUES ('1', '2')"));
}

TEST(CppSQLite3DB, OpenWithoutCreateLeavesAMissingFileMissing) {
    test::TempDir dir;
    CppSQLite3DB db;
    EXPECT_THROW(db.open(dir / "none", false), CppSQLite3Exception);
    EXPECT_FALSE(db.isOpen());
    EXPECT_FALSE(std::filesystem::exists(dir / "none"));
}

}  // namespace
}  // namespace nv
