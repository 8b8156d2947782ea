// make_cert and check_cert: what a row certificate covers, and how the table
// name is taken.
#include <sqlite3.h>

#include "SorbelTest.h"

namespace sorbel_test {
namespace {

// The columns carry no type, so SQLite stores each value in the class it was written in; the
// tamper cases depend on '1' staying text. rowcert sits between b and c, so covered columns lie on
// both sides of it. A row is already stored when its trigger runs, which lets make_cert find it by
// ROWID. COPIES has no triggers, so a certificate copied there stays as it was. The three inserts
// get row ids 1 to 3.
const char* const kSchema =
    "CREATE TABLE CERTS(a, b, rowcert, c);"
    "CREATE TABLE COPIES(a, b, rowcert, c);"
    "CREATE TRIGGER INSERT_ON_CERTS AFTER INSERT ON CERTS FOR EACH ROW BEGIN "
    "UPDATE CERTS SET rowcert=make_cert('CERTS',ROWID) WHERE ROWID=NEW.ROWID; END;"
    "CREATE TRIGGER UPDATE_ON_CERTS AFTER UPDATE ON CERTS FOR EACH ROW BEGIN "
    "UPDATE CERTS SET rowcert=make_cert('CERTS',ROWID) WHERE ROWID=NEW.ROWID; END;"
    "INSERT INTO CERTS (a, b, c) VALUES ('abc', 1, NULL);"
    "INSERT INTO CERTS (a, b, c) VALUES ('1', x'6162', 2.5);"
    "INSERT INTO CERTS (a, b, c) VALUES (NULL, 'last', 3);";

// A connection of its own, as someone with the sqlite3 program would open the
// file, whose make_cert is a stub that gives back a fixed certificate: what a
// tamperer who kept the old certificate would write.
class RawConnection
{
public:
    explicit RawConnection(const std::string& path)
    {
        EXPECT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &m_db));
        sqlite3_busy_timeout(m_db, 5000);
        // The address of m_cert is registered, not its value, so a later assignment in Exec
        // reaches the stub without registering again. Without a make_cert on this connection the
        // triggers on CERTS could not run here.
        sqlite3_create_function(m_db, "make_cert", 2, SQLITE_UTF8, &m_cert, &Stub, nullptr, nullptr);
    }
    // The connection closes before m_cert is destroyed, so the registered pointer never outlives
    // its string.
    ~RawConnection() { sqlite3_close(m_db); }

    // Runs sql with the stub handing out cert.
    void Exec(const std::string& sql, const std::string& cert)
    {
        // Set before the statement runs, because the triggers call the stub from inside
        // sqlite3_exec.
        m_cert = cert;
        char* error = nullptr;
        EXPECT_EQ(SQLITE_OK, sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error)) << (error ? error : "");
        // The message is allocated by SQLite; it is null on success, which sqlite3_free accepts.
        sqlite3_free(error);
    }

private:
    static void Stub(sqlite3_context* context, int, sqlite3_value**)
    {
        const auto* cert = static_cast<const std::string*>(sqlite3_user_data(context));
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the next Exec may overwrite m_cert.
        sqlite3_result_text(context, cert->c_str(), -1, SQLITE_TRANSIENT);
    }

    sqlite3* m_db = nullptr;
    std::string m_cert;
};

// Rows are written through first and mostly checked through second, so a certificate has to hold
// across connections.
class RowCerts : public TwoProviders
{
protected:
    void SetUp() override
    {
        TwoProviders::SetUp();
        Exec(first, kSchema);
    }

    // Gives an empty string both for a missing row and for a NULL certificate. The text is copied
    // into the result before the statement that lent it goes away.
    std::string Cert(int64_t rowid) const
    {
        auto select = Prepare<sqlite_objects::IStatementSelect>(first, "SELECT rowcert FROM CERTS WHERE ROWID=?1");
        select->BindInt64(1, rowid);
        const char* text = select->Step() == 100 ? select->GetText(0) : nullptr;
        return text != nullptr ? text : "";
    }
    // The table name is pasted between single quotes, so it must not contain one itself.
    int64_t Valid(const std::string& table, int64_t rowid) const
    {
        return QueryInt(second, "SELECT check_cert('" + table + "', " + std::to_string(rowid) + ")");
    }
};

TEST_F(RowCerts, RowsWrittenThroughTheTriggersAreValid)
{
    for (int64_t rowid = 1; rowid <= 3; ++rowid) {
        SCOPED_TRACE(rowid);
        EXPECT_EQ(40u, Cert(rowid).size());
        EXPECT_EQ(1, Valid("CERTS", rowid));
        // Letter case of the table name does not matter.
        EXPECT_EQ(1, Valid("certs", rowid));
    }
    EXPECT_NE(Cert(1), Cert(2));
    EXPECT_EQ(3, QueryInt(first, "SELECT count(*) FROM CERTS WHERE check_cert('CERTS', ROWID)"));
}

// Each change is made on row 2 while its old certificate is kept.
struct Tamper
{
    // Becomes part of the test's name, so it must be unique and hold only letters and digits.
    const char* name;
    const char* sql;
    const char* table;  // where the row is checked afterwards
    int64_t rowid;
    bool stillValid;
};

// GoogleTest finds this by argument type and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const Tamper& tamper, std::ostream* out)
{
    *out << tamper.name;
}

class TamperedRows : public RowCerts, public ::testing::WithParamInterface<Tamper>
{};

TEST_P(TamperedRows, FailTheCheckWhileOtherRowsPass)
{
    const Tamper& tamper = GetParam();
    // Read before the tampering, since the change itself makes the trigger rewrite rowcert.
    const std::string kept = Cert(2);
    {
        RawConnection raw(DbPath());
        // For an update, the trigger calls the stub, which writes the kept certificate back over
        // the changed row.
        raw.Exec(tamper.sql, kept);
    }
    EXPECT_EQ(tamper.stillValid ? 1 : 0, Valid(tamper.table, tamper.rowid));
    EXPECT_EQ(1, Valid("CERTS", 1));
    EXPECT_EQ(1, Valid("CERTS", 3));
}

// NothingChanged is the control: it takes the same path through the stub and stays valid, so the
// other failures come from the changed data. The cases separate values that look alike: '1', 1 and
// x'31' differ only in storage class, and x'616200' is x'6162' with one zero byte more. RowIdMoved
// and CopiedToAnotherTable keep all the values and change only the row id or the table.
INSTANTIATE_TEST_SUITE_P(
    Sorbel, TamperedRows,
    ::testing::Values(Tamper{"NothingChanged", "UPDATE CERTS SET a=a WHERE ROWID=2", "CERTS", 2, true},
                      Tamper{"TextContent", "UPDATE CERTS SET a='2' WHERE ROWID=2", "CERTS", 2, false},
                      Tamper{"TextBecomesInteger", "UPDATE CERTS SET a=1 WHERE ROWID=2", "CERTS", 2, false},
                      Tamper{"TextBecomesBlob", "UPDATE CERTS SET a=x'31' WHERE ROWID=2", "CERTS", 2, false},
                      Tamper{"BlobGetsAZero", "UPDATE CERTS SET b=x'616200' WHERE ROWID=2", "CERTS", 2, false},
                      Tamper{"LastColumnNull", "UPDATE CERTS SET c=NULL WHERE ROWID=2", "CERTS", 2, false},
                      Tamper{"RowIdMoved", "UPDATE CERTS SET ROWID=20 WHERE ROWID=2", "CERTS", 20, false},
                      Tamper{"CopiedToAnotherTable",
                             "INSERT INTO COPIES (ROWID, a, b, rowcert, c) SELECT ROWID, * FROM CERTS WHERE ROWID=2",
                             "COPIES", 2, false}),
    [](const ::testing::TestParamInfo<Tamper>& info) { return std::string(info.param.name); });

TEST_F(RowCerts, ColumnAddedLaterKeepsOldRowsValid)
{
    // ALTER TABLE fires no triggers, so the rows keep their old certificates while the new column
    // reads as NULL in them.
    Exec(first, "ALTER TABLE CERTS ADD COLUMN ChequeID");
    for (int64_t rowid = 1; rowid <= 3; ++rowid) EXPECT_EQ(1, Valid("CERTS", rowid)) << rowid;
    // Written, the new column counts: the update trigger certifies it.
    const std::string before = Cert(1);
    EXPECT_EQ(101, StepOnce(first, "UPDATE CERTS SET ChequeID='ch1' WHERE ROWID=1"));
    EXPECT_NE(before, Cert(1));
    EXPECT_EQ(1, Valid("CERTS", 1));
}

TEST_F(RowCerts, MissingRowHasNoCertificate)
{
    // A row that is not there is no error: make_cert yields NULL and check_cert yields 0.
    EXPECT_EQ(1, QueryInt(first, "SELECT make_cert('CERTS', 99) IS NULL"));
    EXPECT_EQ(0, Valid("CERTS", 99));
    // A table without rowcert holds nothing to check against.
    Exec(first, "CREATE TABLE plain(a); INSERT INTO plain VALUES (1);");
    EXPECT_EQ(0, Valid("plain", 1));
}

TEST_F(RowCerts, TableNameIsCheckedAgainstTheSchemaAndQuoted)
{
    // The second name would add a statement if pasted into SQL as it is, and the third would
    // select four columns, as many as CERTS has.
    for (const char* name : {"missing", "CERTS; DROP TABLE CERTS", "CERTS WHERE 0 UNION SELECT 1,2,3,4 --", ""}) {
        SCOPED_TRACE(name);
        auto select = Prepare<sqlite_objects::IStatementSelect>(first, "SELECT make_cert(?1, 1)");
        // Bound rather than pasted, so that the name reaches make_cert unaltered.
        select->BindText(1, name);
        const int code = select->Step();
        EXPECT_EQ(-1, code);
        EXPECT_EQ(std::string("таблица не найдена: ") + name, ErrorText(select.Get(), code));
    }
    // All three rows are still there, so none of the names ran as SQL.
    EXPECT_EQ(3, QueryInt(first, "SELECT count(*) FROM CERTS"));

    // A name that needs quoting is read as that one table.
    Exec(first,
         "CREATE TABLE \"odd\"\"name\"(a, rowcert);"
         "INSERT INTO \"odd\"\"name\" (a) VALUES ('x');"
         "UPDATE \"odd\"\"name\" SET rowcert=make_cert('odd\"name', ROWID);");
    EXPECT_EQ(1, QueryInt(first, "SELECT check_cert('odd\"name', 1)"));
}

}  // namespace
}  // namespace sorbel_test
