#pragma once
// The wrapper over SQLite through which every reader and writer of params.db goes.
//
// A `Database` stands for one file and keeps a pool of open connections to it; a `Query` takes one
// connection from the pool for its lifetime and runs SQL text on it, either as a command
// (`execute`) or as a SELECT whose rows are read one by one (`get_result`, `next_row`).
//
// Thread safety: a `Database` and its queries are used by one thread at a time; every user (the
// settings load, the forwarder's load, the settings dialog) makes its own pair for one task.
// Failures never throw: they go to the optional error handler and show in the results (false,
// null, an empty text or 0) and in `Query::last_error`. A file locked by another program is
// waited for (a busy time-out on the platform clock) before a statement fails as busy.

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class Database;
class Query;

// A value bound to one "?" of a statement: a text, stored exactly as given, or a whole number.
using SqlValue = std::variant<std::string, std::int64_t>;

// Receives the wrapper's error texts. Not owned by the database.
class DatabaseErrorHandler {
public:
    virtual ~DatabaseErrorHandler() = default;
    virtual void databaseError(Database& database, const std::string& text) = 0;
    virtual void queryError(Database& database, Query& query, const std::string& text) = 0;
};

class Database {
public:
    // One pooled connection; busy while a `Query` holds it.
    struct OPENDB {
        sqlite3* db = nullptr;
        bool busy = false;
        Query* holder = nullptr; // the query holding it, so that the database can detach it
        Database* database = nullptr;
        std::uint64_t lockWaitStart = 0; // platform-clock tick of the first retry for a lock
    };

    // How long a statement waits for a lock that another program holds (a write transaction in
    // progress) before it fails with SQLITE_BUSY, in milliseconds of the platform clock.
    static constexpr std::uint32_t defaultBusyTimeout = 5000;

    // Opens nothing yet: the first connection is opened by `grabdb`.
    Database(const std::string& path, DatabaseErrorHandler* errorHandler);
    virtual ~Database();

    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // A free connection of the pool, set busy, or a newly opened one; null when the file cannot be
    // opened. A missing file in an existing folder is created readable and writable by its user
    // alone (0600, whatever the umask), and so are its journals.
    OPENDB* grabdb();
    void release_db(OPENDB* record);
    // Whether a connection can be had (opens one into the pool and gives it back).
    bool is_connected();

    void report_error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void report_query_error(Query& query, const std::string& text);
    void report_query_text(Query& query, const std::string& text);

    const std::string& path() const { return path_; }
    // Why the last connection could not be opened: the C library's words for the system's error
    // ("Permission denied"), else SQLite's; "" while every open succeeded.
    const std::string& open_failure() const { return openFailure_; }

    // The lock wait of connections opened from now on (0: fail at once).
    void set_busy_timeout(std::uint32_t milliseconds) { busyTimeout_ = milliseconds; }

private:
    friend class Query;
    OPENDB* grabdbFor(Query* holder);
    // SQLite's busy handler: retries every few milliseconds until the time-out has passed.
    static int waitForLock(void* record, int attempts);

    std::string path_;
    std::string openFailure_;
    std::list<std::unique_ptr<OPENDB>> pool_; // in the order opened
    DatabaseErrorHandler* errorHandler_;
    std::uint32_t busyTimeout_ = defaultBusyTimeout;
};

class Query {
public:
    // Takes a connection from `database`'s pool (none when the file cannot be opened: every
    // operation then fails quietly).
    explicit Query(Database& database);
    ~Query();

    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // The database this query belongs to; null once that database was destroyed first.
    Database* get_database() const { return database_; }

    // Runs SQL that returns no rows (CREATE, INSERT, REPLACE, DELETE, "begin", "commit").
    bool execute(const std::string& sql);
    // The same with `values` bound to the statement's "?" marks in order, so that no text has to
    // be spliced into the SQL. A value that cannot be bound reports "execute: bind failed".
    bool execute(const std::string& sql, const std::vector<SqlValue>& values);
    // Starts a SELECT; rows are then read with `next_row`, and `close_result` ends it. While a
    // statement is open, gives that statement back and reports "get_result: query busy".
    sqlite3_stmt* get_result(const std::string& sql);
    bool next_row();
    // Whether the first step of the open statement produced a row.
    bool has_row() const;
    void close_result();

    // Column values of the current row; without a row, or for an unknown column, "" or 0.
    std::string get_text(const std::string& name);
    double get_double(const std::string& name);
    std::int32_t get_int(const std::string& name);
    std::uint32_t get_uint(const std::string& name);
    std::string get_text_at(int index) const;
    double get_double_at(int index) const;
    std::int32_t get_int_at(int index) const;
    std::uint32_t get_uint_at(int index) const;
    // The column as a whole number: its text is an optional minus sign and decimal digits within
    // 64 bits (NULL reads as 0). Empty for any other text (a word, a fraction); not reported.
    std::optional<std::int64_t> get_integer(const std::string& name);

    // The connection's last error text; empty without a connection.
    std::string last_error() const;
    void report_error(const std::string& text);

    const std::string& sql() const { return sql_; }

private:
    friend class Database;
    // Called by a database destroyed while this query still holds one of its connections: the
    // open statement is finalized so that the connection can really close.
    void detach();
    bool canReadColumn(int index) const;
    int columnIndex(const std::string& name); // -1 when unknown (reported)
    void reportStepFailure(int result);
    // False when the count of values is not the count of "?" marks, or a value is refused.
    static bool bindValues(sqlite3_stmt* statement, const std::vector<SqlValue>& values);

    Database* database_;
    Database::OPENDB* connection_;
    sqlite3_stmt* statement_ = nullptr;
    bool rowReady_ = false;
    std::string sql_;
    int cachedStep_ = 0;
    bool cachedStepPending_ = false;
    bool firstStepHadRow_ = false;
    std::map<std::string, int> columns_; // name -> index + 1
    int columnCount_ = 0;
};

// Doubles every single quote, for text spliced into SQL between quotes.
std::string escapeSqlQuotes(const std::string& text);

// Bytes of a value that a message shows; the rest is cut.
inline constexpr std::size_t shownValueLimit = 64;
// A value read from the file as a message to the operator shows it: cut after shownValueLimit
// bytes (not inside a UTF-8 sequence) with "..." after it, and control characters as spaces, so
// that a long or many-lined value keeps its line of the message short.
std::string shownValue(const std::string& text);
