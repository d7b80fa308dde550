// An INSERT of a reply script with its literals turned into parameters: the
// markers match the values, and the statement rebuilt from the shape and the
// values binds to the same shape and values again.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "store/literal_binding.h"
#include "store/sql_text.h"
#include "store/sql_words.h"

namespace {

using namespace mirvaly;
using mirvaly::fuzz::require;

// The shape with every "?" outside quotes replaced by its value's literal.
std::string rebuild(const BoundStatement& bound) {
    const std::string& shape = bound.shape;
    std::string statement;
    size_t next = 0;
    for (size_t i = 0; i < shape.size();) {
        const char c = shape[i];
        if (c == '\'' || c == '"') {
            size_t close = sqlQuotedEnd(shape, i);
            require(close != std::string::npos);  // a bound statement has closed strings
            statement.append(shape, i, close - i);
            i = close;
            continue;
        }
        if (c == '?') {
            require(next < bound.values.size());
            const Value& v = bound.values[next++];
            statement += v.kind() == Value::Kind::Integer ? std::to_string(v.asInteger())
                                                          : sqlTextLiteral(v.asText());
        } else {
            statement += c;
        }
        ++i;
    }
    require(next == bound.values.size());
    return statement;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view statement(reinterpret_cast<const char*>(data), size);
    const std::optional<BoundStatement> bound = bindInsertLiterals(statement);
    if (!bound)
        return 0;
    require(!bound->values.empty());
    for (const Value& v : bound->values)
        require(v.kind() == Value::Kind::Integer || v.kind() == Value::Kind::Text);
    const std::optional<BoundStatement> again = bindInsertLiterals(rebuild(*bound));
    require(again.has_value());
    require(again->shape == bound->shape);
    require(again->values == bound->values);
    return 0;
}
