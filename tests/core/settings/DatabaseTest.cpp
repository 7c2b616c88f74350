/*
 * Runs the SQLite wrapper against real database files in a temporary folder and checks results,
 * error texts, locking, connection reuse and file permissions. The fixture fills a small table
 * through runSqliteTool before a test body starts, so the wrapper reads data it did not write
 * itself. A Database opens the file, a Query borrows it to run statements, and a recording handler
 * collects the error texts for comparison. An open result has to be closed before the same Query
 * accepts another statement.
 */
#include "TestFiles.h"

#include "core/database.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

using settings_test::runSqliteTool;
using settings_test::TemporaryFolder;

namespace {

// Keeps the texts in the order they arrive, so a test can compare the whole list or look at the
// latest entry. The Database and Query arguments are ignored, which lets the handler be called
// while one of them is being destroyed.
class RecordingHandler : public DatabaseErrorHandler {
public:
    void databaseError(Database&, const std::string& text) override { databaseErrors.push_back(text); }
    void queryError(Database&, Query&, const std::string& text) override { queryErrors.push_back(text); }

    std::vector<std::string> databaseErrors;
    std::vector<std::string> queryErrors;
};

class DatabaseTest : public ::testing::Test {
protected:
    // Rows are inserted in a fixed order, so ORDER BY rowid gives 'first' and then 'second'. The
    // first row carries the NULL and the second the negative number that the reading tests rely
    // on.
    void SetUp() override {
        runSqliteTool(path, "CREATE TABLE t (name TEXT, value INTEGER, ratio REAL, note TEXT);"
                            "INSERT INTO t VALUES ('first', 7, 0.5, NULL);"
                            "INSERT INTO t VALUES ('second', -2, 1.25, 'x');");
    }

    // Has to be declared before path, whose initializer calls folder.file(). Members are destroyed
    // in reverse order, so the folder goes last.
    TemporaryFolder folder;
    std::string path = folder.file("test.db");
    // As a fixture member it outlives the Database objects local to a test body, which hold a
    // pointer to it.
    RecordingHandler handler;
};

} // namespace

TEST_F(DatabaseTest, ConnectsToMissingFileButNotInMissingFolder) {
    // The folder "absent" is not created, so there is nowhere to put the file. The constructor
    // tells the handler and leaves an unconnected object.
    Database missingFolder(folder.file("absent/params.db"), &handler);
    EXPECT_FALSE(missingFolder.is_connected());
    ASSERT_EQ(handler.databaseErrors.size(), 1u);
    EXPECT_EQ(handler.databaseErrors[0], "Can't open database: unable to open database file\n");

    // A null handler is accepted. The file has to exist as soon as the connection is made, before
    // a statement has run.
    Database missingFile(folder.file("new.db"), nullptr);
    EXPECT_TRUE(missingFile.is_connected());
    EXPECT_TRUE(std::filesystem::exists(folder.file("new.db")));
}

TEST_F(DatabaseTest, ReadsRowsByNameAndIndex) {
    Database database(path, &handler);
    Query query(database);
    ASSERT_NE(query.get_result("SELECT name, value, ratio, note FROM t ORDER BY rowid"), nullptr);
    // has_row() already tells that a row is waiting, although next_row() has not moved onto it
    // yet.
    EXPECT_TRUE(query.has_row());
    // Before the first next_row nothing is readable.
    EXPECT_EQ(query.get_text("name"), "");
    // Columns count from 0, so 1 is "value". The first row holds 7 there; reading 0 shows that the
    // row is not yet current.
    EXPECT_EQ(query.get_int_at(1), 0);

    ASSERT_TRUE(query.next_row());
    EXPECT_EQ(query.get_text("name"), "first");
    EXPECT_EQ(query.get_int("value"), 7);
    EXPECT_DOUBLE_EQ(query.get_double("ratio"), 0.5);
    EXPECT_EQ(query.get_text("note"), ""); // NULL
    EXPECT_EQ(query.get_text_at(0), "first");

    ASSERT_TRUE(query.next_row());
    EXPECT_EQ(query.get_int("value"), -2);
    // The same stored -2 read as unsigned 32 bits wraps to 4294967296 - 2 = 4294967294, which is
    // 0xFFFFFFFE.
    EXPECT_EQ(query.get_uint("value"), 0xFFFFFFFEu);
    EXPECT_DOUBLE_EQ(query.get_double_at(2), 1.25);
    EXPECT_EQ(query.get_text_at(3), "x");
    EXPECT_EQ(query.get_text_at(4), ""); // past the last column

    EXPECT_FALSE(query.next_row());
    // After the last row the readers fall back to empty text and zero, even though the result
    // stays open until close_result().
    EXPECT_EQ(query.get_text_at(0), "");
    EXPECT_EQ(query.get_uint_at(1), 0u);
    query.close_result();
    EXPECT_FALSE(query.has_row());
    // Reading too early, past the last column or after the last row is not an error to the
    // handler, unlike an unknown column name.
    EXPECT_TRUE(handler.queryErrors.empty());
}

TEST_F(DatabaseTest, UnknownColumnReadsEmptyAndIsReported) {
    Database database(path, &handler);
    Query query(database);
    query.get_result("SELECT name FROM t");
    ASSERT_TRUE(query.next_row());
    EXPECT_EQ(query.get_text("NAME"), ""); // names match case-sensitively
    EXPECT_EQ(query.get_int("missing"), 0);
    // One report per failed lookup, in the order of the calls. A caller that gets "" or 0 can't
    // tell it from a stored value without the handler.
    EXPECT_EQ(handler.queryErrors,
              (std::vector<std::string>{"Column name lookup failure: NAME", "Column name lookup failure: missing"}));
    query.close_result();
}

TEST_F(DatabaseTest, RepeatedColumnNameReadsTheLaterColumn) {
    Database database(path, nullptr);
    Query query(database);
    // Both columns are called a. The lookup by name settles on the second, so the answer is 2 and
    // not 1.
    query.get_result("SELECT 1 AS a, 2 AS a");
    ASSERT_TRUE(query.next_row());
    EXPECT_EQ(query.get_int("a"), 2);
    query.close_result();
}

TEST_F(DatabaseTest, SelectWithoutRowsGivesStatementButNoRow) {
    Database database(path, nullptr);
    Query query(database);
    // An empty result is not a failure: the statement comes back non-null, has_row() tells that it
    // holds nothing, and it still has to be closed.
    EXPECT_NE(query.get_result("SELECT name FROM t WHERE value = 1000"), nullptr);
    EXPECT_FALSE(query.has_row());
    EXPECT_FALSE(query.next_row());
    EXPECT_EQ(query.get_text("name"), "");
    query.close_result();
}

TEST_F(DatabaseTest, SecondResultWhileOneIsOpenIsRefusedAsBusy) {
    Database database(path, &handler);
    Query query(database);
    sqlite3_stmt* first = query.get_result("SELECT name FROM t ORDER BY rowid");
    ASSERT_NE(first, nullptr);
    // The refused call returns the statement that is already open, not null, so a non-null pointer
    // does not prove that the new SQL was accepted.
    EXPECT_EQ(query.get_result("SELECT value FROM t"), first);
    EXPECT_FALSE(query.execute("INSERT INTO t VALUES ('third', 3, 0, NULL)"));
    EXPECT_EQ(handler.queryErrors, (std::vector<std::string>{"get_result: query busy", "execute: query busy"}));
    // The first statement is still the one being read.
    ASSERT_TRUE(query.next_row());
    EXPECT_EQ(query.get_text("name"), "first");
    query.close_result();
    // The same insert that was refused above goes through once the result is closed.
    EXPECT_TRUE(query.execute("INSERT INTO t VALUES ('third', 3, 0, NULL)"));
}

TEST_F(DatabaseTest, FailingStatementsReportAndKeepTheDatabaseErrorText) {
    runSqliteTool(path, "CREATE TABLE strict (id INTEGER NOT NULL);");
    Database database(path, &handler);
    Query query(database);

    // The statement prepares well and fails when it runs, so the handler receives SQLite's own
    // text, the same as last_error().
    EXPECT_FALSE(query.execute("INSERT INTO strict (id) VALUES (NULL)"));
    EXPECT_EQ(query.last_error(), "NOT NULL constraint failed: strict.id");
    EXPECT_EQ(handler.queryErrors.back(), "NOT NULL constraint failed: strict.id");

    // Here preparing fails. The handler gets a general text naming the step, and the cause has to
    // be read from last_error().
    EXPECT_FALSE(query.execute("INSERT INTO nowhere VALUES (1)"));
    EXPECT_EQ(query.last_error(), "no such table: nowhere");
    EXPECT_EQ(handler.queryErrors.back(), "execute: prepare query failed");

    // SQL that holds just a comment prepares to no statement at all. It counts as a failure, not
    // as a success that did nothing.
    EXPECT_FALSE(query.execute("-- nothing to run"));
    EXPECT_EQ(handler.queryErrors.back(), "execute: query failed");

    EXPECT_EQ(query.get_result("SELECT absent FROM t"), nullptr);
    EXPECT_EQ(handler.queryErrors.back(), "get_result: prepare query failed");
    EXPECT_EQ(query.last_error(), "no such column: absent");
    EXPECT_FALSE(query.next_row());
}

TEST_F(DatabaseTest, BoundValuesAreStoredExactlyAsGiven) {
    Database database(path, &handler);
    Query query(database);
    // Pasted into the SQL text, this value would close the literal and start a DELETE. Bound to a
    // mark, it is plain data.
    const std::string hostile = "it's'); DELETE FROM t; --";
    // 4294967295 is 2^32 - 1, too large for a signed 32-bit integer; squeezed into one it would
    // come back as -1.
    ASSERT_TRUE(query.execute("INSERT INTO t (name, value) VALUES (?, ?)", {hostile, std::int64_t{4294967295}}));
    EXPECT_TRUE(handler.queryErrors.empty());

    // A count of values that differs from the statement's marks runs nothing.
    EXPECT_FALSE(query.execute("INSERT INTO t (name, value) VALUES (?, ?)", {std::string("one")}));
    EXPECT_EQ(handler.queryErrors.back(), "execute: bind failed");
    // Without values, a statement runs as it stands.
    EXPECT_TRUE(query.execute("UPDATE t SET note = 'seen' WHERE value = 7", {}));

    // Copies the rows with typeof(value), so the check covers the storage class as well as the
    // digits: a number bound as text could not hide behind the same printed value.
    runSqliteTool(path, "CREATE TABLE seen AS SELECT name, typeof(value) AS kind, value FROM t ORDER BY rowid;");
    ASSERT_NE(query.get_result("SELECT name, kind, value FROM seen"), nullptr);
    std::vector<std::string> rows;
    while (query.next_row())
        rows.push_back(query.get_text_at(0) + "|" + query.get_text_at(1) + "|" + query.get_text_at(2));
    query.close_result();
    // Three rows prove two things at once: the DELETE inside the text did not run, and the insert
    // with one value too few added nothing.
    EXPECT_EQ(rows, (std::vector<std::string>{"first|integer|7", "second|integer|-2", hostile + "|integer|4294967295"}));
}

TEST_F(DatabaseTest, LockedDatabaseReportsBusy) {
    Database database(path, &handler);
    database.set_busy_timeout(0); // fail at once, as without a busy handler
    Query query(database);
    // Preparing needs the schema. Without this read the lock taken below would already stop the
    // prepare step, and the busy state while running would not be reached.
    query.get_result("SELECT name FROM t"); // reads the schema while the file is free
    query.close_result();

    // A second Database has a connection of its own, so the two compete for the file lock as
    // separate programs would.
    Database other(path, nullptr);
    Query holder(other);
    ASSERT_TRUE(holder.execute("BEGIN EXCLUSIVE"));

    EXPECT_FALSE(query.execute("INSERT INTO t VALUES ('third', 3, 0, NULL)"));
    EXPECT_EQ(handler.queryErrors.back(), "execute: database busy");
    // Preparing still works under the lock, so a statement is returned. The lock shows when the
    // first row is fetched, hence no row, and the result must be closed all the same.
    EXPECT_NE(query.get_result("SELECT name FROM t"), nullptr);
    EXPECT_FALSE(query.has_row());
    EXPECT_FALSE(query.next_row());
    EXPECT_EQ(handler.queryErrors.back(), "execute: database busy");
    query.close_result();

    EXPECT_TRUE(holder.execute("COMMIT"));
    EXPECT_TRUE(query.execute("INSERT INTO t VALUES ('third', 3, 0, NULL)"));
}

TEST_F(DatabaseTest, QueryWithoutConnectionFailsQuietly) {
    Database database(folder.file("absent/params.db"), nullptr);
    Query query(database);
    EXPECT_FALSE(query.execute("CREATE TABLE x (a)"));
    EXPECT_EQ(query.get_result("SELECT 1"), nullptr);
    EXPECT_FALSE(query.has_row());
    EXPECT_FALSE(query.next_row());
    EXPECT_EQ(query.get_text_at(0), "");
    EXPECT_EQ(query.get_int("a"), 0);
    // There is no connection to ask for an error text, so it stays empty, while sql() still gives
    // the statement last attempted.
    EXPECT_EQ(query.last_error(), "");
    EXPECT_EQ(query.sql(), "SELECT 1");
    query.close_result();
}

TEST_F(DatabaseTest, PooledConnectionIsReusedAfterRelease) {
    Database database(path, nullptr);
    Database::OPENDB* first = database.grabdb();
    ASSERT_NE(first, nullptr);
    Database::OPENDB* second = database.grabdb(); // the first is busy
    EXPECT_NE(second, first);
    database.release_db(first);
    // The second connection is still out, so the released first one is the one free to be handed
    // out again. A grabdb() is paired with a release_db() before the Database goes.
    EXPECT_EQ(database.grabdb(), first);
    database.release_db(first);
    database.release_db(second);
}

TEST_F(DatabaseTest, DatabaseDestroyedBeforeItsQueryClosesItsConnections) {
    // A query in the middle of reading holds a shared lock through its open statement; the
    // database's destruction must end that statement so that the connection really closes (the
    // leak checker sees any connection left open) and the lock goes.
    auto database = std::make_unique<Database>(path, &handler);
    // Both objects live on the heap so that the test can destroy them in the reverse of their
    // natural order.
    auto query = std::make_unique<Query>(*database);
    query->get_result("SELECT name FROM t");
    ASSERT_TRUE(query->next_row());
    database.reset();
    EXPECT_EQ(handler.databaseErrors, (std::vector<std::string>{"destroying Database object before Query object"}));

    // The query's link to its database is cleared, so the calls below fail instead of reaching
    // into a destroyed object.
    EXPECT_EQ(query->get_database(), nullptr);
    EXPECT_FALSE(query->next_row());
    EXPECT_FALSE(query->execute("DELETE FROM t"));
    query.reset();

    Database writer(path, nullptr);
    Query write(writer);
    // A DELETE needs the file to itself when it commits, so a shared lock left behind by the first
    // connection would make it fail.
    EXPECT_TRUE(write.execute("DELETE FROM t")) << write.last_error();
}

TEST_F(DatabaseTest, QueryDestroyedWithOpenStatementFinalizesIt) {
    Database database(path, &handler);
    {
        // The inner scope ends the query while its statement is open. Its destructor has to
        // finalize the statement, report that once and give the connection back.
        Query query(database);
        query.get_result("SELECT name FROM t");
    }
    EXPECT_EQ(handler.queryErrors, (std::vector<std::string>{"sqlite3_finalize in destructor"}));
    Query write(database); // takes the released pooled connection
    EXPECT_TRUE(write.execute("DELETE FROM t"));
}

namespace {

// Returns the permission bits, including set-id and sticky, without the file type. A file that
// can't be examined gives 0, which fails a comparison with 0600 instead of passing it.
mode_t modeOf(const std::string& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Whether another user (nobody) can open `file` for reading: a child process of that user tries
// (only root can become it).
bool anotherUserReads(const std::string& file) {
    const pid_t child = ::fork();
    if (child == 0) {
        // The order matters: groups and group id are given up while the child is still root,
        // because after setresuid() it no longer may change them.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
            ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(2);
        // The exit code carries the answer: 0 opened, 1 permission denied, 2 could not change
        // user, 3 another error. _exit() leaves without running the exit handlers and buffers
        // copied from the test process.
        const int fd = ::open(file.c_str(), O_RDONLY);
        ::_exit(fd >= 0 ? 0 : errno == EACCES ? 1 : 3);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Codes 2 and 3 are no answer to the question, so they fail the test; a missing file is not
    // mistaken for one that is well protected.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << file;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The umask of a case, restored after it.
class Umask {
public:
    // umask() sets the new mask and returns the old one in a single call, which is what the
    // destructor needs to put back.
    explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
    ~Umask() { ::umask(previous_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t previous_;
};

} // namespace

// The settings file holds the FTP password: a new one, and the journals SQLite keeps beside it
// while it writes (a rollback journal, or the write-ahead log and its index), are readable and
// writable by their user alone, in a folder open to everyone and whatever the umask; another user
// cannot open them while the user's own connection goes on working.
TEST_F(DatabaseTest, ANewFileAndItsJournalsAreReadableByTheirUserAlone) {
    // With the folder open, a refusal has to come from the mode of the file itself and not from a
    // folder that can't be entered.
    std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
    struct Case {
        const char* journalMode;
        mode_t umask;
        std::vector<std::string> journals;
    };
    // The last mask shows that a creation mode alone is not enough: 0600 under umask 0277 leaves
    // 0400, which its owner can't write.
    const Case cases[] = {
        {"DELETE", 022, {"-journal"}},
        {"WAL", 0, {"-wal", "-shm"}},
        {"DELETE", 0277, {"-journal"}},
    };
    int number = 0;
    for (const Case& c : cases) {
        const std::string file = folder.file("private" + std::to_string(++number) + ".db");
        // Declared before the Database and so destroyed after it: the mask covers the creation of
        // the file and of the journals as well.
        const Umask mask(c.umask);
        Database database(file, &handler);
        Query query(database);
        ASSERT_TRUE(database.is_connected()) << c.journalMode;
        EXPECT_EQ(modeOf(file), 0600u) << c.journalMode << " umask " << c.umask;
        ASSERT_NE(query.get_result(std::string("PRAGMA journal_mode=") + c.journalMode), nullptr);
        query.close_result();
        // The transaction is held open during the checks, since in DELETE mode the rollback
        // journal disappears on commit.
        ASSERT_TRUE(query.execute("BEGIN"));
        ASSERT_TRUE(query.execute("CREATE TABLE misc (NAME TEXT, DESC TEXT)"));
        ASSERT_TRUE(query.execute("INSERT INTO misc VALUES ('FTP_PASS', 's3cret')"));
        for (const std::string& journal : c.journals) {
            ASSERT_TRUE(std::filesystem::exists(file + journal)) << journal << ": the write keeps its journal";
            EXPECT_EQ(modeOf(file + journal), 0600u) << journal;
        }
        if (::geteuid() == 0) {
            EXPECT_FALSE(anotherUserReads(file));
            for (const std::string& journal : c.journals)
                EXPECT_FALSE(anotherUserReads(file + journal)) << journal;
        }
        ASSERT_TRUE(query.execute("COMMIT"));
        ASSERT_NE(query.get_result("SELECT DESC FROM misc WHERE NAME='FTP_PASS'"), nullptr);
        ASSERT_TRUE(query.next_row());
        EXPECT_EQ(query.get_text_at(0), "s3cret");
        query.close_result();
    }
}

// A settings file kept elsewhere through a link (the user's choice, say on another disk) that
// leads to no file yet is made through the link: the file made is private as well, whether the
// link is read relative to its folder or leads on through another link.
TEST_F(DatabaseTest, ANewFileMadeThroughALinkIsReadableByItsUserAlone) {
    std::filesystem::create_directory(folder.file("elsewhere"));
    // The target is stored as written and is resolved from the folder of the link, not from the
    // current folder of the process.
    std::filesystem::create_symlink("elsewhere/settings.db", folder.file("linked.db"));
    std::filesystem::create_symlink("elsewhere/second.db", folder.file("next.db"));
    // An absolute target leading to next.db, which is itself a link: chained.db, next.db,
    // elsewhere/second.db makes two steps to the file.
    std::filesystem::create_symlink(folder.file("next.db"), folder.file("chained.db"));
    const Umask mask(022);
    for (const char* name : {"linked.db", "chained.db"}) {
        Database database(folder.file(name), &handler);
        Query query(database);
        ASSERT_TRUE(query.execute("CREATE TABLE misc (NAME TEXT, DESC TEXT)")) << name;
        // is_symlink() looks at the link itself, so a regular file put in its place would be
        // noticed.
        EXPECT_TRUE(std::filesystem::is_symlink(folder.file(name))) << name << ": the link stays";
    }
    EXPECT_EQ(modeOf(folder.file("elsewhere/settings.db")), 0600u);
    EXPECT_EQ(modeOf(folder.file("elsewhere/second.db")), 0600u);
}

// A file that exists keeps the permissions its owner gave it: only new files are made private.
TEST_F(DatabaseTest, AnExistingFileKeepsItsPermissions) {
    // Owner read and write plus group read is 0640, which differs from the 0600 of new files, so
    // tightening it by mistake would show.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read);
    Database database(path, &handler);
    Query query(database);
    ASSERT_TRUE(query.execute("INSERT INTO t VALUES ('third', 3, 0, NULL)"));
    EXPECT_EQ(modeOf(path), 0640u);
}
