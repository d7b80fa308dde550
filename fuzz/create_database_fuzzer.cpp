// A script's CREATE DATABASE statement as the script runner reads it: a
// statement it takes, written again from what was read, reads the same.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "store/create_database_statement.h"
#include "store/sql_text.h"

namespace {

using namespace mirvaly;
using mirvaly::fuzz::require;

// Rebuilds statement text from the fields a parse filled in, writing a clause only when its field
// is set. Page size appears only when positive, and the collation only inside the character-set
// clause, so a collation read without a character set is dropped here.
std::string written(const CreateDatabaseStatement& st) {
    std::string text = "CREATE DATABASE " + sqlTextLiteral(st.path);
    if (!st.user.empty())
        text += " USER " + sqlTextLiteral(st.user);
    if (!st.password.empty())
        text += " PASSWORD " + sqlTextLiteral(st.password);
    if (st.options.pageSize > 0)
        text += " PAGE_SIZE " + std::to_string(st.options.pageSize);
    if (!st.options.defaultCharset.empty()) {
        text += " DEFAULT CHARACTER SET " + sqlTextLiteral(st.options.defaultCharset);
        if (!st.collation.empty())
            text += " COLLATION " + sqlTextLiteral(st.collation);
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CreateDatabaseStatement st;
    std::string error;
    const bool read = parseCreateDatabase(text, st, error);
    // The parser reports failure through `error` alone: it succeeds exactly when `error` stays
    // empty.
    require(read == error.empty());
    if (!read)
        return 0;
    CreateDatabaseStatement again;
    // The text rebuilt from a successful parse must parse again; `error` is still empty from the
    // first parse.
    require(parseCreateDatabase(written(st), again, error));
    require(again.path == st.path && again.user == st.user && again.password == st.password);
    // A page size of zero or below is left out of the rebuilt text, so the second parse must read
    // 0; for example, -5 comes back as 0.
    require(again.options.pageSize == (st.options.pageSize > 0 ? st.options.pageSize : 0));
    require(again.options.defaultCharset == st.options.defaultCharset);
    // With no default character set the collation was never written, so it must come back empty.
    require(again.collation == (st.options.defaultCharset.empty() ? "" : st.collation));
    return 0;
}
