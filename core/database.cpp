/*
 * Runs SQL on one SQLite file through a pool of connections that are opened on demand and reused.
 * A Query borrows a connection when it is constructed and gives it back when destroyed. In
 * between, execute runs a statement whose rows are not wanted, while get_result opens a result
 * that next_row walks, the get_ methods read and close_result ends. A Query holds at most one open
 * result, and both ways of running SQL refuse to start another. Failures go to the error handler,
 * if there is one, and show to the caller as false, null or a default value.
 */
#include "core/database.h"

#include "platform/rtl/Clock.h"
#include "platform/rtl/SysUtils.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <new>
#include <vector>

// Opens nothing; the first grabdb does. A handler that is given must outlive this object, since
// the destructor may still report to it.
Database::Database(const std::string& path, DatabaseErrorHandler* errorHandler)
    : path_(path), errorHandler_(errorHandler) {}

Database::~Database() {
    // A query that outlives its database would keep a statement open, and SQLite refuses to close
    // a connection with open statements (the connection would leak). Detach such queries first,
    // which finalizes their statements, then close every connection.
    for (auto& record : pool_) {
        if (record->busy) {
            report_error("destroying Database object before Query object");
            // A connection taken through plain grabdb has no holder to detach. A detached query
            // forgets this object, so its own destructor later touches neither the pool nor the
            // closed connection.
            if (record->holder != nullptr)
                record->holder->detach();
        }
    }
    for (auto& record : pool_)
        sqlite3_close(record->db);
    pool_.clear();
}

Database::OPENDB* Database::grabdb() { return grabdbFor(nullptr); }

// Hands out the first idle connection, or opens one more when all are busy, so the pool grows to
// the largest number in use at once. Null means the open failed; anything else must go back
// through release_db.
Database::OPENDB* Database::grabdbFor(Query* holder) {
    for (auto& record : pool_) {
        if (!record->busy) {
            record->busy = true;
            record->holder = holder;
            return record.get();
        }
    }
    std::unique_ptr<OPENDB> record;
    try {
        record = std::make_unique<OPENDB>();
    } catch (const std::bad_alloc&) {
        report_error("grabdb: OPENDB struct couldn't be created");
        return nullptr;
    }
    // The file holds the FTP password: a new one is readable by its user alone, whatever the
    // folder's permissions and the umask, and SQLite gives its journals the file's permissions.
    // A file that exists keeps the permissions its owner gave it.
    CreatePrivateFile(path_);
    if (sqlite3_open(path_.c_str(), &record->db) != SQLITE_OK) {
        report_error("Can't open database: %s\n", sqlite3_errmsg(record->db));
        // Even a failed open normally yields a handle, which carries the error and must be closed.
        // Both error texts are therefore fetched before the close; the system's reason is
        // preferred when there is one.
        const int error = sqlite3_system_errno(record->db);
        openFailure_ = error != 0 ? ErrnoMessage(error) : std::string(sqlite3_errmsg(record->db));
        sqlite3_close(record->db);
        return nullptr;
    }
    openFailure_.clear();
    // waitForLock reaches the timeout through this pointer, so it is set before the handler is
    // installed.
    record->database = this;
    // Without a handler a locked file answers SQLITE_BUSY at once. Whether there is one is settled
    // here at opening, while the length of the wait is read anew on each call.
    if (busyTimeout_ > 0)
        sqlite3_busy_handler(record->db, &Database::waitForLock, record.get());
    record->busy = true;
    record->holder = holder;
    // The pool owns records by pointer, so their addresses, held by queries and by the busy
    // handler, stay valid when the vector grows.
    pool_.push_back(std::move(record));
    return pool_.back().get();
}

// SQLite calls this while a lock is held elsewhere: 1 means try again, 0 means give up, and the
// statement then fails with SQLITE_BUSY. The attempts count is 0 at the start of each new wait,
// which restarts the clock.
int Database::waitForLock(void* opened, int attempts) {
    // Another program in a write transaction holds the file for a moment; the wait runs on the
    // platform clock so that it can be followed (and tested) like every other wait.
    constexpr rtl::Ticks retryInterval = 10;
    auto* record = static_cast<OPENDB*>(opened);
    const rtl::Ticks now = GetTickCount64();
    if (attempts == 0)
        record->lockWaitStart = now;
    const rtl::Ticks waited = now - record->lockWaitStart;
    const rtl::Ticks limit = record->database->busyTimeout_;
    if (waited >= limit)
        return 0;
    // The last sleep is cut to the time left. With a limit of 25 and exact sleeps the waits are
    // 10, 10 and 5, and the next call gives up.
    Sleep(static_cast<std::uint32_t>(std::min(retryInterval, limit - waited)));
    return 1;
}

// Only marks the connection idle; it stays open for the next query. Null is accepted because a
// query whose open failed passes it from its destructor.
void Database::release_db(OPENDB* record) {
    if (record == nullptr)
        return;
    record->busy = false;
    record->holder = nullptr;
}

// True means that a connection could be had, not that the file is a readable database, as SQLite
// reads it only when a statement needs it. A connection opened here stays in the pool.
bool Database::is_connected() {
    OPENDB* record = grabdb();
    if (record == nullptr)
        return false;
    release_db(record);
    return true;
}

void Database::report_error(const char* format, ...) {
    if (errorHandler_ == nullptr)
        return;
    va_list arguments;
    va_start(arguments, format);
    // The text is formatted twice, first to measure and then to write. The first pass uses up its
    // argument list, hence the copy.
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // One byte more than the length, for the terminator; a formatting error gives an empty text.
    std::vector<char> text(length > 0 ? static_cast<std::size_t>(length) + 1 : 1, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size(), format, arguments);
    va_end(arguments);
    errorHandler_->databaseError(*this, text.data());
}

void Database::report_query_error(Query& query, const std::string& text) {
    if (errorHandler_ != nullptr)
        errorHandler_->queryError(*this, query, text);
}

void Database::report_query_text(Query& query, const std::string& text) {
    if (errorHandler_ != nullptr)
        errorHandler_->queryError(*this, query, text);
}

// ---------------------------------------------------------------------------------------------

Query::Query(Database& database) : database_(&database), connection_(database.grabdbFor(this)) {}

Query::~Query() {
    // Detached: the database has finalized the statement and closed the connection already.
    if (database_ == nullptr)
        return;
    // Finalized before the release, so the next holder never receives a connection with a
    // statement still open.
    if (statement_ != nullptr) {
        database_->report_query_error(*this, "sqlite3_finalize in destructor");
        sqlite3_finalize(statement_);
    }
    database_->release_db(connection_);
}

// Called by the database's destructor. With connection_ null the other methods return false, null
// or defaults without touching database_, so the query object may live on.
void Query::detach() {
    if (statement_ != nullptr)
        sqlite3_finalize(statement_);
    statement_ = nullptr;
    rowReady_ = false;
    cachedStepPending_ = false;
    firstStepHadRow_ = false;
    columns_.clear();
    columnCount_ = 0;
    connection_ = nullptr;
    database_ = nullptr;
}

bool Query::execute(const std::string& sql) { return execute(sql, {}); }

// Takes a single step, enough for a statement that returns no rows; of a SELECT, rows are
// discarded. Only the first statement in the text runs: in "DELETE ...; DELETE ..." the second is
// ignored.
bool Query::execute(const std::string& sql, const std::vector<SqlValue>& values) {
    sql_ = sql;
    if (connection_ != nullptr && statement_ != nullptr)
        database_->report_query_error(*this, "execute: query busy");
    // A missing connection fails without a report here, since grabdb reported it when the query
    // was constructed.
    if (connection_ == nullptr || statement_ != nullptr)
        return false;

    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare(connection_->db, sql.data(), static_cast<int>(sql.size()), &statement,
                        nullptr) != SQLITE_OK) {
        database_->report_query_error(*this, "execute: prepare query failed");
        return false;
    }
    // Preparing succeeds without a statement when the text is empty or only a comment.
    if (statement == nullptr) {
        database_->report_query_error(*this, "execute: query failed");
        return false;
    }
    // With no values given the count is not checked, and SQLite takes unbound parameters as NULL.
    if (!values.empty() && !bindValues(statement, values)) {
        sqlite3_finalize(statement);
        database_->report_query_error(*this, "execute: bind failed");
        return false;
    }
    const int result = sqlite3_step(statement);
    // Finalizing first makes the connection's error text the one of this step.
    sqlite3_finalize(statement);
    // A statement from sqlite3_prepare, unlike the _v2 form, answers plain SQLITE_ERROR for a
    // failure such as a broken constraint; the connection's message tells which it was.
    switch (result) {
    case SQLITE_ROW:
    case SQLITE_DONE:
        return true;
    case SQLITE_ERROR:
        database_->report_query_error(*this, sqlite3_errmsg(connection_->db));
        return false;
    case SQLITE_BUSY:
        database_->report_query_error(*this, "execute: database busy");
        return false;
    case SQLITE_MISUSE:
        database_->report_query_error(*this, "execute: database misuse");
        return false;
    default:
        database_->report_query_error(*this, "execute: unknown result code");
        return false;
    }
}

bool Query::bindValues(sqlite3_stmt* statement, const std::vector<SqlValue>& values) {
    // A count that differs is refused before anything is bound, as a parameter left over would
    // silently be NULL.
    if (static_cast<int>(values.size()) != sqlite3_bind_parameter_count(statement))
        return false;
    // SQLite numbers parameters from 1.
    int parameter = 1;
    for (const SqlValue& value : values) {
        // Whatever is not an integer is read as a string, so a further alternative in SqlValue
        // needs its own branch. SQLITE_TRANSIENT makes SQLite copy the text, so the values need
        // not outlive this call.
        const int result =
            std::holds_alternative<std::int64_t>(value)
                ? sqlite3_bind_int64(statement, parameter, std::get<std::int64_t>(value))
                : sqlite3_bind_text(statement, parameter, std::get<std::string>(value).data(),
                                    static_cast<int>(std::get<std::string>(value).size()),
                                    SQLITE_TRANSIENT);
        if (result != SQLITE_OK)
            return false;
        ++parameter;
    }
    return true;
}

// The statement returned still belongs to this query: end it with close_result, not
// sqlite3_finalize. Call close_result before asking again, because while a result is open that
// same statement is returned and the new text is not run.
sqlite3_stmt* Query::get_result(const std::string& sql) {
    sql_ = sql;
    if (connection_ != nullptr && statement_ != nullptr) {
        database_->report_query_error(*this, "get_result: query busy");
        return statement_;
    }
    if (connection_ == nullptr)
        return nullptr;

    if (sqlite3_prepare(connection_->db, sql.data(), static_cast<int>(sql.size()), &statement_,
                        nullptr) != SQLITE_OK) {
        statement_ = nullptr;
        database_->report_query_error(*this, "get_result: prepare query failed");
        return nullptr;
    }
    if (statement_ == nullptr) {
        database_->report_query_error(*this, "get_result: query failed");
        return nullptr;
    }
    columns_.clear();
    int index = 0;
    // The name is null past the last column, which ends the loop. Positions are stored from 1 and
    // columnIndex takes the one off: for "SELECT id, name" the map holds 1 and 2, for columns 0
    // and 1.
    for (const char* name; (name = sqlite3_column_name(statement_, index)) != nullptr; ++index)
        columns_[name] = index + 1; // a repeated name keeps the later column
    columnCount_ = index;

    // The first step is taken here so that `has_row` can answer before `next_row`; its error, if
    // any, is reported by `next_row`.
    cachedStep_ = sqlite3_step(statement_);
    cachedStepPending_ = true;
    firstStepHadRow_ = cachedStep_ == SQLITE_ROW;
    return statement_;
}

// Moves to the next row; values can be read only after it answers true. Stop at the first false: a
// further step on a finished statement can start it over.
bool Query::next_row() {
    rowReady_ = false;
    if (connection_ == nullptr || statement_ == nullptr)
        return false;
    int result;
    // The first call uses up the step taken by get_result, so row one is not skipped. For two rows
    // the calls use the cached step, then step to row two, then step to the end.
    if (cachedStepPending_) {
        result = cachedStep_;
        cachedStepPending_ = false;
    } else {
        result = sqlite3_step(statement_);
    }
    if (result == SQLITE_ROW) {
        rowReady_ = true;
        return true;
    }
    if (result != SQLITE_DONE)
        reportStepFailure(result);
    return false;
}

// Uses the same wording as execute, so the "execute:" in a message does not tell which call
// failed.
void Query::reportStepFailure(int result) {
    switch (result) {
    case SQLITE_ERROR:
        database_->report_query_error(*this, sqlite3_errmsg(connection_->db));
        break;
    case SQLITE_BUSY:
        database_->report_query_error(*this, "execute: database busy");
        break;
    case SQLITE_MISUSE:
        database_->report_query_error(*this, "execute: database misuse");
        break;
    default:
        database_->report_query_error(*this, "execute: unknown result code");
        break;
    }
}

// Tells whether the result had any row at all; it stays true after the last row is read, until
// close_result.
bool Query::has_row() const {
    return connection_ != nullptr && statement_ != nullptr && firstStepHadRow_;
}

// Harmless when no result is open. The connection is kept, so the query can run another statement
// at once.
void Query::close_result() {
    if (connection_ != nullptr && statement_ != nullptr)
        sqlite3_finalize(statement_);
    statement_ = nullptr;
    rowReady_ = false;
    cachedStepPending_ = false;
    firstStepHadRow_ = false;
    columns_.clear();
    columnCount_ = 0;
}

// SQLite leaves reading undefined without a current row or with a bad index, so each reader asks
// here first. Although get_result has already stepped, nothing is readable before next_row.
bool Query::canReadColumn(int index) const {
    return connection_ != nullptr && statement_ != nullptr && rowReady_ && index >= 0 &&
           index < sqlite3_column_count(statement_);
}

int Query::columnIndex(const std::string& name) {
    const auto found = columns_.find(name);
    if (found == columns_.end()) {
        report_error("Column name lookup failure: " + name);
        return -1;
    }
    return found->second - 1;
}

std::string Query::get_text_at(int index) const {
    if (!canReadColumn(index))
        return {};
    // SQLite's pointer lasts only until the next step or conversion, so the text is copied. NULL
    // becomes an empty string.
    const unsigned char* text = sqlite3_column_text(statement_, index);
    return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text));
}

double Query::get_double_at(int index) const {
    return canReadColumn(index) ? sqlite3_column_double(statement_, index) : 0.0;
}

std::int32_t Query::get_int_at(int index) const {
    return canReadColumn(index) ? sqlite3_column_int(statement_, index) : 0;
}

// Gets back values above the signed range: 4294967295 is read as -1 in 32 bits and the cast
// restores it.
std::uint32_t Query::get_uint_at(int index) const {
    return static_cast<std::uint32_t>(get_int_at(index));
}

// Stricter than get_int, which lets SQLite convert: the text must be a whole decimal number, so
// "12x", "3.0" and a value beyond 64 bits give nullopt. NULL and empty text give 0.
std::optional<std::int64_t> Query::get_integer(const std::string& name) {
    const int index = columnIndex(name);
    // Tested here because get_text_at answers empty without a row too, which would then pass for
    // 0.
    if (index < 0 || !canReadColumn(index))
        return std::nullopt;
    const std::string text = get_text_at(index);
    if (text.empty())
        return 0;
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

std::string Query::get_text(const std::string& name) {
    const int index = columnIndex(name);
    return index < 0 ? std::string() : get_text_at(index);
}

// An unknown name is reported and reads as 0.0, just like a NULL, so the value alone cannot tell
// them apart.
double Query::get_double(const std::string& name) {
    const int index = columnIndex(name);
    return index < 0 ? 0.0 : get_double_at(index);
}

std::int32_t Query::get_int(const std::string& name) {
    const int index = columnIndex(name);
    return index < 0 ? 0 : get_int_at(index);
}

std::uint32_t Query::get_uint(const std::string& name) {
    const int index = columnIndex(name);
    return index < 0 ? 0 : get_uint_at(index);
}

// The message belongs to the connection and its latest SQLite call, so read it before running
// anything else.
std::string Query::last_error() const {
    return connection_ == nullptr ? std::string() : std::string(sqlite3_errmsg(connection_->db));
}

void Query::report_error(const std::string& text) {
    if (database_ != nullptr)
        database_->report_query_text(*this, text);
}

// Doubles each single quote, so "it's" becomes "it''s". The surrounding quotes are left to the
// caller, and the result fits only inside a single-quoted literal.
std::string escapeSqlQuotes(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        escaped += c;
        if (c == '\'')
            escaped += '\'';
    }
    return escaped;
}

std::string shownValue(const std::string& text) {
    std::size_t end = text.size();
    if (end > shownValueLimit) {
        // The first byte dropped decides: if it continues a character, the cut moves back to that
        // character's first byte, which drops the character whole.
        end = shownValueLimit;
        // Not inside a UTF-8 sequence.
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
    }
    std::string shown = text.substr(0, end);
    // Control characters, line breaks included, become spaces so the value stays on one line. The
    // cast keeps UTF-8 bytes from 0x80 up from comparing as negative.
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    // The dots come on top of the limit, and a text of exactly the limit gets none.
    if (end < text.size())
        shown += "...";
    return shown;
}
