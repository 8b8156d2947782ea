// Statements: one statement a text, which interface each kind answers, binds,
// the values read back and the error texts.
#include <cstring>

#include "SorbelTest.h"

namespace sorbel_test {
namespace {

using sqlite_objects::IStatement;
using sqlite_objects::IStatementInsert;
using sqlite_objects::IStatementSelect;

// The two rows take row ids 1 and 2. The tests below count on that, both for the row count of 2
// and for the next insert getting id 3.
class Statements : public TwoProviders
{
protected:
    void SetUp() override
    {
        TwoProviders::SetUp();
        Exec(first, "CREATE TABLE t(a, b); INSERT INTO t VALUES (1, 'one'), (2, 'two');");
    }
};

// Hosts append their conditions to our SQL: only the first statement of a
// text may ever be prepared, and a text with a second one is refused whole.
struct Text
{
    const char* sql;
    bool accepted;
};

// After the first statement only blanks, semicolons and comments may follow, even a comment that
// is never closed. Anything else refuses the text, whether or not it is valid SQL, as with
// "garbage". A line comment ends at its newline, so the DELETE after "-- note" counts as a second
// statement. Texts without any statement are refused too.
const Text kTexts[] = {
    {"SELECT a FROM t", true},
    {"SELECT a FROM t;", true},
    {"SELECT a FROM t ; ;\n\t", true},
    {"SELECT a FROM t; -- the host's note", true},
    {"SELECT a FROM t /* one */; /* two */", true},
    {"SELECT a FROM t; /* never closed", true},
    {"SELECT a FROM t WHERE 1; DELETE FROM t", false},
    {"SELECT a FROM t WHERE b='x'; DROP TABLE t --", false},
    {"SELECT a FROM t; SELECT b FROM t", false},
    {"SELECT a FROM t; -- note\nDELETE FROM t", false},
    {"SELECT a FROM t WHERE 1; garbage", false},
    {"", false},
    {"-- nothing but a comment", false},
    {"SELECT a FROM missing", false},
};

TEST_F(Statements, OnlyOneStatementATextIsPrepared)
{
    for (const Text& text : kTexts) {
        SCOPED_TRACE(text.sql);
        IStatement* statement = first->GetStatement(text.sql);
        EXPECT_EQ(text.accepted, statement != nullptr);
        if (statement != nullptr) {
            // Each accepted text selects from t without a filter, so its first step must give a
            // row.
            EXPECT_EQ(100, statement->Step());
            // GetStatement hands back a plain pointer with a reference the caller has to release.
            statement->Release();
        } else {
            // With no statement to ask, the error text is taken from the provider.
            EXPECT_NE("", ErrorText(first.Get(), -1));
        }
        // Checked after every text, so a DELETE or DROP that slipped through would show at the
        // text that caused it.
        EXPECT_EQ(2, QueryInt(first, "SELECT count(*) FROM t"));
    }
    EXPECT_EQ(nullptr, first->GetStatement(nullptr));
}

// A statement that may write never answers IStatementSelect, so a caller that
// asks for it before stepping never runs one.
struct Kind
{
    const char* sql;
    bool select;
};

// The last text starts with WITH and a SELECT yet deletes rows, so the first keyword is not enough
// to tell the kinds apart.
const Kind kKinds[] = {
    {"SELECT a FROM t WHERE b=?001", true},
    {"SELECT count(*) FROM t LEFT OUTER JOIN t AS u ON t.a=u.a", true},
    {"INSERT INTO t VALUES (3, 'three')", false},
    {"UPDATE t SET b='x' WHERE a=1", false},
    {"DELETE FROM t WHERE a=2", false},
    {"WITH x AS (SELECT 1) DELETE FROM t WHERE a IN (SELECT * FROM x)", false},
};

TEST_F(Statements, ReadOnlyStatementsAloneAnswerSelect)
{
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.sql);
        Statement statement = Prepare<IStatement>(first, kind.sql);
        ASSERT_TRUE(statement.Get());
        EXPECT_EQ(kind.select, ulmarsh::SI<IStatementSelect>(statement.Get()).Get() != nullptr);
        // The two interfaces exclude each other: each statement answers exactly one of them.
        EXPECT_EQ(!kind.select, ulmarsh::SI<IStatementInsert>(statement.Get()).Get() != nullptr);
        EXPECT_EQ(nullptr, statement->QueryInterface("sqlite_objects::IStatementUnknown"));
    }
    // The statements were prepared and queried for interfaces but never stepped, so the table is
    // unchanged.
    EXPECT_EQ(2, QueryInt(first, "SELECT count(*) FROM t"));
}

TEST_F(Statements, BindsCopyTheirData)
{
    auto insert = Prepare<IStatementInsert>(first, "INSERT INTO t VALUES (?001, ?002)");
    ASSERT_TRUE(insert.Get());
    char text[] = "kept";
    char blob[] = {'x', '\0', 'y'};
    ASSERT_EQ(0, insert->BindText(1, text));
    ASSERT_EQ(0, insert->BindBlob(2, blob, sizeof blob));
    // Overwrites the four letters and leaves the terminator, so a bind that kept the pointer would
    // read back "####" instead of "kept".
    std::memset(text, '#', sizeof text - 1);
    std::memset(blob, '#', sizeof blob);
    ASSERT_EQ(101, insert->Step());

    // Parameters are bound by their written number: ?101 takes index 101 although it is the only
    // one in the text.
    auto select = Prepare<IStatementSelect>(first, "SELECT a, b FROM t WHERE ROWID=?101");
    ASSERT_EQ(0, select->BindInt64(101, insert->GetLastInsertRowID()));
    ASSERT_EQ(100, select->Step());
    EXPECT_STREQ("kept", select->GetText(0));
    int length = 0;
    const char* bytes = static_cast<const char*>(select->GetBlob(1, &length));
    // Compared by length, because the zero in the middle would end a C string after the first
    // byte.
    EXPECT_EQ(std::string("x\0y", 3), std::string(bytes, length));
}

// The connection's own last row id would be 4 after both inserts, yet ten still reports 3. Before
// its first step a statement reports 0. The values 10 and 11 are ordinary data in column a, not
// row ids.
TEST_F(Statements, LastInsertRowIdIsTheStatementsOwn)
{
    auto ten = Prepare<IStatementInsert>(first, "INSERT INTO t VALUES (10, 'ten')");
    auto eleven = Prepare<IStatementInsert>(first, "INSERT INTO t VALUES (11, 'eleven')");
    EXPECT_EQ(0, ten->GetLastInsertRowID());
    ASSERT_EQ(101, ten->Step());
    ASSERT_EQ(101, eleven->Step());
    EXPECT_EQ(3, ten->GetLastInsertRowID());
    EXPECT_EQ(4, eleven->GetLastInsertRowID());
}

TEST_F(Statements, ValuesReadBack)
{
    Exec(first,
         "CREATE TABLE v(i, big, txt, nul, raw, terminated, empty);"
         "INSERT INTO v VALUES (-7, 8589934592, 'текст', NULL, x'616263', x'616200', x'');");
    auto select = Prepare<IStatementSelect>(first, "SELECT * FROM v");
    // No row yet: nothing to read.
    EXPECT_EQ(nullptr, select->GetText(0));
    ASSERT_EQ(100, select->Step());
    EXPECT_EQ(-7, select->GetInt(0));
    // 8589934592 is 2 to the 33rd, too large for a 32-bit integer.
    EXPECT_EQ(8589934592LL, select->GetInt64(1));
    EXPECT_STREQ("текст", select->GetText(2));
    EXPECT_EQ(nullptr, select->GetText(3));

    // Each blob comes with a zero byte after its counted bytes.
    struct Blob
    {
        int column;
        const void* expected;
        int length;
    };
    // The blob x'616200' has a zero of its own that counts towards its length of 3; "ab" with its
    // terminator supplies the same three bytes to compare. The extra zero then stands at bytes[3].
    for (const Blob& blob : {Blob{4, "abc", 3}, Blob{5, "ab", 3}, Blob{6, "", 0}}) {
        SCOPED_TRACE(blob.column);
        int length = -1;
        const char* bytes = static_cast<const char*>(select->GetBlob(blob.column, &length));
        // An empty blob still gives a pointer, which sets it apart from the NULL column below.
        ASSERT_NE(nullptr, bytes);
        EXPECT_EQ(blob.length, length);
        EXPECT_EQ(0, std::memcmp(blob.expected, bytes, blob.length));
        EXPECT_EQ('\0', bytes[length]);
    }
    int length = -1;
    EXPECT_EQ(nullptr, select->GetBlob(3, &length));
    EXPECT_EQ(0, length);
    // Columns that do not exist read as nothing.
    EXPECT_EQ(0, select->GetInt(7));
    EXPECT_EQ(nullptr, select->GetText(-1));
    EXPECT_EQ(nullptr, select->GetBlob(99, nullptr));
    // The reads outside the columns 0 to 6 leave the statement usable: it steps on to its end.
    EXPECT_EQ(101, select->Step());
}

TEST_F(Statements, ResetRunsAgainWithTheSameBindings)
{
    auto select = Prepare<IStatementSelect>(first, "SELECT b FROM t WHERE a=?001");
    ASSERT_EQ(0, select->BindInt(1, 2));
    ASSERT_EQ(100, select->Step());
    EXPECT_EQ(0, select->Reset());
    ASSERT_EQ(100, select->Step());
    EXPECT_STREQ("two", select->GetText(0));
    // Clearing sets the parameter to NULL, and a=NULL is true for no row, so the step after the
    // reset ends at once.
    EXPECT_EQ(0, select->ClearBindings());
    EXPECT_EQ(0, select->Reset());
    EXPECT_EQ(101, select->Step());
}

// Codes are SQLite's result codes negated: -25 is out of range, -21 misuse, -19 a constraint. The
// failed binds do not spoil the statement, which still takes a valid value and runs.
TEST_F(Statements, ErrorsGiveNegativeCodesWithTheDatabasesText)
{
    Exec(first, "CREATE TABLE u(k PRIMARY KEY); INSERT INTO u VALUES (1);");
    auto insert = Prepare<IStatement>(first, "INSERT INTO u VALUES (?001)");
    const int range = insert->BindInt(5, 1);
    EXPECT_EQ(-25, range);
    EXPECT_EQ("column index out of range", ErrorText(insert.Get(), range));
    EXPECT_EQ(-21, insert->BindBlob(1, "x", -1));
    ASSERT_EQ(0, insert->BindInt(1, 1));
    const int duplicate = insert->Step();
    // The plain constraint code comes back, not SQLite's extended one for UNIQUE; the text carries
    // the detail.
    EXPECT_EQ(-19, duplicate);
    EXPECT_EQ("UNIQUE constraint failed: u.k", ErrorText(insert.Get(), duplicate));
    EXPECT_STREQ("UNIQUE constraint failed: u.k", insert->GetLastErrorText(duplicate));
    // A code that is not the last error's gives SQLite's text of it.
    EXPECT_EQ("database is locked", ErrorText(insert.Get(), -5));
    // Not every code has a text, so a caller must be ready for null.
    EXPECT_EQ(nullptr, insert->GetErrorText(-600));
}

}  // namespace
}  // namespace sorbel_test
