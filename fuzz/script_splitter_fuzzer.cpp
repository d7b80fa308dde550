// A reply script as the script runner cuts it: the statements, their kinds
// and lines, and the lines the script is handed over in, checked against
// what the splitter promises.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "fuzz/fuzz_check.h"
#include "store/script_splitter.h"

namespace {

using namespace mirvaly;
using mirvaly::fuzz::require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view script(reinterpret_cast<const char*>(data), size);
    const char* end = script.data() + script.size();
    const char* previous = script.data();
    int previousLine = 1;
    for (const ScriptStatement& st : splitScript(script)) {
        // Inside the script, in order, never empty, without blanks at the ends.
        require(st.text.data() >= previous && st.text.data() + st.text.size() <= end);
        require(!st.text.empty() && !isBlank(st.text.front()) && !isBlank(st.text.back()));
        require(st.line >= previousLine);
        require(st.kind == classifyStatement(st.text));
        if (st.kind == StatementKind::SetTerm)
            require(!setTermArgument(st.text).empty());
        firstWords(st.text, 4);
        // A string left open runs to the end of the script, from a line of its own statement.
        if (st.openStringLine != 0)
            require(st.openStringLine >= st.line && st.terminator.empty());
        holdsOnlyComments(st.text, ";");
        previous = st.text.data() + st.text.size();
        previousLine = st.line;
    }
    // The lines hold every byte but the line ends.
    size_t kept = 0;
    for (const std::string& line : scriptLines(script)) {
        require(line.find_first_of("\r\n") == std::string::npos);
        kept += line.size();
    }
    size_t breaks = 0;
    for (char c : script)
        breaks += c == '\r' || c == '\n';
    require(kept == script.size() - breaks);
    return 0;
}
