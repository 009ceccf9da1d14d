/*
 * Wraps the sqlite3 connection, prepared statements and transactions so that every failure throws
 * SqliteError. Database makes sure through MakePrivate that the file is a private plain file
 * before sqlite opens it, then runs the setup SQL and the optional upgrade. Statement and
 * Transaction keep a reference to the Database, which must outlive them. Their errors go through
 * Database::Fail, which reads the connection's latest message.
 */
#include "kova-sync/journal/Sqlite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace KovaSync {
namespace {

// Makes the database file when it is missing, private to the user, and refuses a link or anything
// else that is not a plain file in its place: the database would write wherever a planted link points.
void MakePrivate(const std::filesystem::path& file) {
    // O_CREAT with mode 0600 means a file created here is private from the start. O_NONBLOCK keeps
    // a planted pipe from blocking the open.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    struct stat info {};
    const bool plain = fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    // errno is saved before close can change it, for the message below.
    const int error = errno;
    // An existing file with any group or other bits set is narrowed to 0600. If that fails, the
    // journal is refused.
    const bool privateNow = plain && ((info.st_mode & 077) == 0 || ::fchmod(fd, 0600) == 0);
    if (fd >= 0) {
        ::close(fd);
    }
    // With O_NOFOLLOW, ELOOP means the name is a symbolic link.
    if ((fd < 0 && error == ELOOP) || (fd >= 0 && !plain)) {
        throw SqliteError("the journal " + file.string() +
                          " is not a plain file (a link is never followed); nothing was changed. Remove it "
                          "and run the pass again with --readopt");
    }
    if (!privateNow) {
        throw SqliteError("cannot open the journal " + file.string() + ": " + std::strerror(error));
    }
}

} // namespace

Database::Database(const std::filesystem::path& file, const char* setup,
                   const std::function<void(Database&)>& upgrade) {
    MakePrivate(file);
    // SQLITE_OPEN_NOFOLLOW guards again at sqlite's own open, after MakePrivate's check.
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                        nullptr) != SQLITE_OK) {
        // A null handle means sqlite could not even allocate the connection. Otherwise the handle
        // exists and must be closed.
        const std::string message = db_ == nullptr ? "out of memory" : sqlite3_errmsg(db_);
        sqlite3_close(db_);
        throw SqliteError("cannot open the journal " + file.string() + ": " + message);
    }
    // Another pass over the same mirror waits a little for the lock instead of failing at once.
    sqlite3_busy_timeout(db_, 5000);
    // The destructor does not run when a constructor throws, so the handle is closed here before
    // rethrowing.
    try {
        Execute(setup);
        if (upgrade) {
            upgrade(*this);
        }
    } catch (...) {
        sqlite3_close(db_);
        throw;
    }
}

Database::~Database() {
    sqlite3_close(db_);
}

void Database::Execute(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // Falls back to the connection's message when sqlite3_exec gave none. Freeing a null
        // pointer is allowed.
        const std::string message = error == nullptr ? sqlite3_errmsg(db_) : error;
        sqlite3_free(error);
        throw SqliteError("journal: " + message);
    }
}

void Database::AddColumnIfMissing(const char* table, const char* column, const char* type) {
    {
        // The block ends the statement before ALTER TABLE runs.
        Statement exists(*this, "SELECT 1 FROM pragma_table_info(?) WHERE name = ?");
        exists.Bind(1, std::string_view(table)).Bind(2, std::string_view(column));
        if (exists.Step()) {
            return;
        }
    }
    // Table and column names cannot be bound, so they are spliced into the text. Callers must pass
    // fixed names.
    Execute(("ALTER TABLE " + std::string(table) + " ADD COLUMN " + column + " " + type).c_str());
}

void Database::Fail(const std::string& what) const {
    throw SqliteError("journal: " + what + ": " + sqlite3_errmsg(db_));
}

Statement::Statement(Database& db, const char* sql) : db_(db) {
    // On failure Fail throws. The destructor does not run, and statement_ is left for sqlite to
    // finalize as null.
    if (sqlite3_prepare_v2(db.handle(), sql, -1, &statement_, nullptr) != SQLITE_OK) {
        db.Fail(std::string("cannot prepare ") + sql);
    }
}

Statement::~Statement() {
    sqlite3_finalize(statement_);
}

Statement& Statement::Bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes sqlite copy the text, so the view need not outlive the bind.
    if (sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK) {
        db_.Fail("bind");
    }
    return *this;
}

Statement& Statement::Bind(int index, std::int64_t number) {
    if (sqlite3_bind_int64(statement_, index, number) != SQLITE_OK) {
        db_.Fail("bind");
    }
    return *this;
}

Statement& Statement::BindNull(int index) {
    if (sqlite3_bind_null(statement_, index) != SQLITE_OK) {
        db_.Fail("bind");
    }
    return *this;
}

Statement& Statement::Bind(int index, const std::optional<std::int64_t>& number) {
    return number ? Bind(index, *number) : BindNull(index);
}

// Returns true for each row and false at the end. Any other result, such as a busy timeout or a
// constraint failure, throws with the statement's SQL.
bool Statement::Step() {
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) {
        return true;
    }
    if (result != SQLITE_DONE) {
        db_.Fail(std::string("step of ") + sqlite3_sql(statement_));
    }
    return false;
}

void Statement::Run() {
    // Steps past any rows, then resets and clears binds so the same Statement can run again.
    while (Step()) {
    }
    Reset();
}

void Statement::Reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

std::string Statement::Text(int column) const {
    // A NULL column gives an empty string, so use IsNull to tell NULL from empty. The length is
    // read after the text, in the order sqlite asks for.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return text == nullptr
               ? std::string()
               : std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

std::int64_t Statement::Number(int column) const {
    // A NULL column reads as 0.
    return sqlite3_column_int64(statement_, column);
}

bool Statement::IsNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

Transaction::Transaction(Database& db) : db_(db) {
    // IMMEDIATE takes the write lock at once and waits up to the busy timeout for it, rather than
    // failing later at the first write.
    db_.Execute("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    if (open_) {
        // Errors are ignored because a destructor must not throw.
        sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void Transaction::Commit() {
    // open_ is cleared only after COMMIT succeeds, so a failed commit is still rolled back by the
    // destructor.
    db_.Execute("COMMIT");
    open_ = false;
}

} // namespace KovaSync
