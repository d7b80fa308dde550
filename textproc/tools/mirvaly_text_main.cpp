// mirvaly-text: the clean-up with time shift, the pattern rules and the
// abbreviated variant over standard input, for batch work on text files and
// for checks from outside.

#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "common/codec.h"
#include "common/text.h"
#include "output/clean_and_shift.h"
#include "textproc/abbreviation.h"
#include "textproc/pattern_engine.h"

namespace {

// Exit status 2 means the invocation was wrong. A rule file that cannot be opened, read or parsed
// is also reported through usageError, so it exits with 2. Status 1 is kept for standard input,
// standard output and malformed listing lines.
constexpr int kBadArguments = 2;
constexpr int kIoFailure = 1;

// The same text goes to standard output for an explicit help request and to standard error after
// an argument error.
constexpr const char* kUsage =
    "usage: mirvaly-text shift HOURS [--clean] [--separator C]\n"
    "       mirvaly-text replace [--] PATTERN REPLACEMENT\n"
    "       mirvaly-text replace --rules FILE\n"
    "       mirvaly-text abbreviate --rules SOKR_FILE [--sokr-replacements REPL_FILE]\n"
    "       mirvaly-text --help\n"
    "\n"
    "Reads Windows-1251 text from standard input and writes the result to standard\n"
    "output; bytes are changed only where the operation rewrites them.\n"
    "\n"
    "shift    Shifts every broadcast time by HOURS (a signed whole number, the hour\n"
    "         wrapping at midnight) and writes C (default \".\") between hours and\n"
    "         minutes. --clean also tidies the text: typographic quotes, Latin C,\n"
    "         slash pairs, runs of blanks, leading \"+\". The output ends where the\n"
    "         text ends or at the first zero byte it would hold (--clean drops a\n"
    "         zero byte where it drops a blank: at the start or before another\n"
    "         blank); no terminating zero byte is written.\n"
    "replace  Applies one rule of the pattern language to the whole input as one\n"
    "         subject. With --rules, applies the rules of FILE in order, one a line:\n"
    "         pattern, a TAB, replacement (a CR before the line feed is ignored,\n"
    "         empty lines are skipped).\n"
    "abbreviate\n"
    "         Builds the abbreviated variant of a listing: one item a line, four\n"
    "         TAB-separated fields (time, full title, type, short title), LF or\n"
    "         CR LF line ends. SOKR_FILE holds the abbreviation rules in order, one\n"
    "         a line: find text, type, zone, action, TAB-separated. REPL_FILE holds\n"
    "         the replacement rules of the category SOKR in order, as for replace.\n"
    "         Writes one line per item, LF-terminated: time, type and short title\n"
    "         as the abbreviated text shows them. Empty lines of the rule files are\n"
    "         skipped; an input line without four fields is an error.\n"
    "\n"
    "Arguments and the rule files are taken as Windows-1251, or converted from\n"
    "UTF-8 when they are valid UTF-8 holding non-ASCII characters that\n"
    "Windows-1251 has. After \"replace --\" the next two arguments are the rule.\n"
    "\n"
    "Exit status: 0 done, 1 reading or writing failed or a malformed input line,\n"
    "2 bad arguments.\n";

// Returns kBadArguments so that every caller can write `return usageError(...)`. An empty message,
// as when no command is given, prints only the usage.
int usageError(const std::string& message) {
    if (!message.empty())
        std::fprintf(stderr, "mirvaly-text: %s\n", message.c_str());
    std::fputs(kUsage, stderr);
    return kBadArguments;
}

// Text typed on a UTF-8 terminal arrives as UTF-8; anything else, and UTF-8
// with characters the code page lacks (such bytes are Windows-1251 text that
// merely looks like UTF-8, as "Щё" does), is taken as the Windows-1251 bytes
// it already is.
std::string toCp1251(std::string_view text) {
    // When no exact conversion comes back, the argument's bytes are used unchanged as
    // Windows-1251.
    if (std::optional<std::string> bytes = mirvaly::utf8ToCp1251Exact(text))
        return *bytes;
    return std::string(text);
}

// Appends to `out` without clearing it. fread returning 0 ends the loop both at end of file and on
// error, and ferror tells the two apart. Bytes already appended stay in `out` even when false is
// returned.
bool readAll(std::FILE* f, std::string& out) {
    char buf[1 << 16];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, got);
    return !std::ferror(f);
}

// The flush is part of the check: a write error that only appears when the buffer drains must
// still turn the status into kIoFailure.
int writeOut(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
        std::fprintf(stderr, "mirvaly-text: cannot write the output\n");
        return kIoFailure;
    }
    return 0;
}

// Standard output as the sink of a streamed rewrite; remembers a failed write.
class StdoutSink : public mirvaly::TextSink {
public:
    // After the first short write, later pieces are dropped rather than written, so the output
    // never has a hole in the middle.
    void write(std::string_view piece) override {
        if (m_ok && std::fwrite(piece.data(), 1, piece.size(), stdout) != piece.size())
            m_ok = false;
    }
    // Must be called after the last write(). Without the flush, buffered bytes that fail to reach
    // the output would go unreported and the status would be 0.
    int finish() {
        if (!m_ok || std::fflush(stdout) != 0) {
            std::fprintf(stderr, "mirvaly-text: cannot write the output\n");
            return kIoFailure;
        }
        return 0;
    }

private:
    bool m_ok = true;
};

// Standard input as one block of bytes: mapped when it is a regular file (no
// copy, no growing buffer), read otherwise.
class Input {
public:
    // m_map is set only after a successful mmap, so a read fallback never unmaps anything.
    ~Input() {
        if (m_map)
            munmap(m_map, m_mapSize);
    }
    // The size check sends empty regular files to the read path, since a zero-length mapping
    // cannot be made. A failed mmap also falls back to reading standard input.
    bool load() {
        struct stat st;
        if (fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            m_mapSize = static_cast<size_t>(st.st_size);
            void* p =
                mmap(nullptr, m_mapSize, PROT_READ, MAP_PRIVATE | MAP_POPULATE, STDIN_FILENO, 0);
            if (p != MAP_FAILED) {
                m_map = p;
                return true;
            }
        }
        if (!readAll(stdin, m_read)) {
            std::fprintf(stderr, "mirvaly-text: cannot read the input\n");
            return false;
        }
        return true;
    }
    // The view points into the mapping or into m_read, so it is valid only while this Input lives.
    // Each command keeps its Input alive until the output is written.
    std::string_view bytes() const {
        return m_map ? std::string_view(static_cast<const char*>(m_map), m_mapSize) : m_read;
    }

private:
    void* m_map = nullptr;
    size_t m_mapSize = 0;
    std::string m_read;
};

// from_chars accepts a leading '-' but not '+', so one '+' is stripped first. It is kept when a
// '-' follows, so "+-3" stays invalid, and a lone "+" is kept and then fails. An empty text,
// trailing junk or a value outside long long gives nullopt.
std::optional<int> parseHours(std::string_view arg) {
    if (arg.size() > 1 && arg[0] == '+' && arg[1] != '-')
        arg.remove_prefix(1);
    long long value = 0;
    const char* end = arg.data() + arg.size();
    const auto [ptr, ec] = std::from_chars(arg.data(), end, value);
    if (arg.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    // The C++ remainder keeps the sign: 30 gives 6, -27 gives -3, and 24 gives 0.
    return static_cast<int>(value % 24);  // the hour arithmetic is modulo 24
}

// Options and HOURS may come in any order. Only the first whole number is taken as HOURS; a second
// one falls to the "unexpected argument" branch. A negative HOURS such as "-3" matches none of the
// option names and so reaches parseHours.
int runShift(const std::vector<std::string_view>& args) {
    std::optional<int> hours;
    bool clean = false;
    char separator = '.';
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        std::optional<std::string_view> sepArg;
        if (a == "--clean") {
            clean = true;
        } else if (a == "--separator") {
            if (i + 1 == args.size())
                return usageError("--separator needs a character");
            // Taking the value and advancing `i` here keeps it from being read again as HOURS or
            // as an option.
            sepArg = args[++i];
        } else if (a.rfind("--separator=", 0) == 0) {
            sepArg = a.substr(std::strlen("--separator="));
        } else if (!hours && parseHours(a)) {
            hours = parseHours(a);
        } else {
            return usageError("unexpected argument: " + std::string(a));
        }
        if (sepArg) {
            // A separator typed as UTF-8 becomes one byte, for example a Cyrillic letter.
            // "--separator=" with nothing after it gives an empty string and is rejected by the
            // size check.
            const std::string sep = toCp1251(*sepArg);
            if (sep.size() != 1)
                return usageError("the separator must be one character");
            separator = sep[0];
        }
    }
    if (!hours)
        return usageError("shift needs HOURS, a whole number");
    Input input;
    if (!input.load())
        return kIoFailure;
    // The clean-up flag is passed as the integer mode 1 or 0.
    return writeOut(mirvaly::CleanAndShiftText(input.bytes(), *hours, clean ? 1 : 0, separator));
}

// A rule file's bytes, converted from UTF-8 when that is what it holds.
bool readRuleFile(const std::string& path, std::string& bytes, std::string& error) {
    // Opened in binary mode so that CR bytes and the byte-order mark reach the checks below
    // unchanged.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot open the rules file " + path;
        return false;
    }
    const bool ok = readAll(f, bytes);
    std::fclose(f);
    if (!ok) {
        error = "cannot read the rules file " + path;
        return false;
    }
    bool nonAscii = false;
    // A file of ASCII bytes only is left as it is. A byte-order mark is itself non-ASCII, so any
    // valid UTF-8 file starting with one enters this branch, and the mark is dropped before
    // conversion.
    if (mirvaly::isValidUtf8(bytes, nonAscii) && nonAscii) {
        // With a byte-order mark the file is UTF-8 for certain.
        const bool bom = bytes.rfind("\xEF\xBB\xBF", 0) == 0;
        std::optional<std::string> converted =
            mirvaly::utf8ToCp1251Exact(std::string_view(bytes).substr(bom ? 3 : 0));
        // If conversion fails and there is no mark, the bytes are kept as Windows-1251 text that
        // happens to be valid UTF-8. With a mark, the same failure is an error.
        if (converted) {
            bytes = std::move(*converted);
        } else if (bom) {
            error = path + " holds characters that Windows-1251 lacks";
            return false;
        }
    }
    return true;
}

// Calls `take(line, number)` for every line of `bytes`, without its LF or
// CR LF; stops and returns false when `take` does. A last line without a
// line end counts; nothing after the last line end does.
template <typename Take>
bool forEachLine(std::string_view bytes, Take take) {
    // Line numbers count every line, empty ones included, so error messages point at the real line
    // of the file.
    size_t lineNo = 0;
    for (size_t begin = 0; begin < bytes.size();) {
        size_t end = bytes.find('\n', begin);
        if (end == std::string_view::npos)
            end = bytes.size();
        std::string_view line = bytes.substr(begin, end - begin);
        // Moves past the LF. When no LF was found, `begin` becomes size+1 and the loop ends. For
        // "a\r\nb\n" the lines are "a" (1) and "b" (2), with no empty third line.
        begin = end + 1;
        // Only one CR right before the LF is removed. In "a\r\r\n" the line is "a\r".
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!take(line, ++lineNo))
            return false;
    }
    return true;
}

// Calls `take(line, number)` for every non-empty line of the rule file.
template <typename Take>
bool forEachRuleLine(const std::string& path, std::string& error, Take take) {
    std::string bytes;
    if (!readRuleFile(path, bytes, error))
        return false;
    return forEachLine(bytes, [&](std::string_view line, size_t lineNo) {
        // Empty lines are skipped here but still counted, so later line numbers still match the
        // file.
        return line.empty() || take(line, lineNo);
    });
}

std::string lineOf(size_t lineNo, const std::string& path) {
    return "line " + std::to_string(lineNo) + " of " + path;
}

// Rules file: one rule a line, pattern TAB replacement.
bool loadRules(const std::string& path, mirvaly::ReplacementRules& rules, std::string& error) {
    return forEachRuleLine(path, error, [&](std::string_view line, size_t lineNo) {
        // The split is at the first TAB: any later TABs belong to the replacement. An empty
        // pattern is accepted.
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos) {
            error = lineOf(lineNo, path) + " has no TAB";
            return false;
        }
        rules.push_back({std::string(line.substr(0, tab)), std::string(line.substr(tab + 1))});
        return true;
    });
}

// Abbreviation rules file: find text, type, zone, action, TAB-separated.
bool loadSokrRules(const std::string& path, mirvaly::SokrRules& rules, std::string& error) {
    return forEachRuleLine(path, error, [&](std::string_view line, size_t lineNo) {
        // Exactly four fields are required. The zone text is handed to sokrZoneFromText without
        // any check here.
        const std::vector<std::string_view> f = mirvaly::splitFields(line, '\t');
        if (f.size() != 4) {
            error = lineOf(lineNo, path) + " has " + std::to_string(f.size()) + " fields, not 4";
            return false;
        }
        rules.push_back({std::string(f[0]), std::string(f[1]), mirvaly::sokrZoneFromText(f[2]),
                         std::string(f[3])});
        return true;
    });
}

// Taken by value because the leading "--" is erased. "replace -- --rules F" therefore makes
// "--rules" the pattern and "F" the replacement.
int runReplace(std::vector<std::string_view> args) {
    // After "--" the two arguments are the rule, even "--rules".
    const bool ruleFollows = !args.empty() && args[0] == "--";
    if (ruleFollows)
        args.erase(args.begin());
    mirvaly::ReplacementRules ruleTexts;
    if (args.size() == 2 && args[0] == "--rules" && !ruleFollows) {
        std::string error;
        if (!loadRules(std::string(args[1]), ruleTexts, error))
            return usageError(error);
    } else if (args.size() == 2) {
        // Rules given as arguments are converted here. Rules from a file were already converted by
        // readRuleFile.
        ruleTexts.push_back({toCp1251(args[0]), toCp1251(args[1])});
    } else {
        return usageError("replace needs PATTERN and REPLACEMENT, or --rules FILE");
    }
    // Every rule is compiled before any input is read, so a rule list that fails to load never
    // consumes standard input.
    std::vector<mirvaly::PatternRule> rules;
    for (const mirvaly::ReplacementRule& r : ruleTexts)
        rules.emplace_back(r.pattern, r.replacement);
    Input input;
    if (!input.load())
        return kIoFailure;
    // One rule streams its result straight out; of several, the first reads
    // the input where it lies and the others rewrite the copy.
    if (rules.size() == 1) {
        StdoutSink out;
        rules.front().rewriteTo(input.bytes(), out);
        return out.finish();
    }
    std::string text;
    // rewrite returns false without touching `text` when nothing changes, so the input is copied
    // only then. A rules file holding only empty lines gives no rules, and the input is written
    // back unchanged. The remaining rules then run in order, each on the result of the one before.
    if (rules.empty() || !rules.front().rewrite(input.bytes(), text))
        text.assign(input.bytes());
    for (size_t i = 1; i < rules.size(); ++i)
        rules[i].apply(text);
    return writeOut(text);
}

// The listing on standard input as grid rows: time, full title, type and
// short title in their columns.
bool readListing(std::string_view bytes, mirvaly::GridRows& rows) {
    // Unlike the rule files, empty lines are not skipped here, so an empty line must still split
    // into four fields. The first bad line stops reading, and the caller exits with 1 having
    // written nothing.
    return forEachLine(bytes, [&](std::string_view line, size_t lineNo) {
        const std::vector<std::string_view> f = mirvaly::splitFields(line, '\t');
        if (f.size() != 4) {
            std::fprintf(stderr, "mirvaly-text: line %zu of the input has %zu field%s, not 4\n",
                         lineNo, f.size(), f.size() == 1 ? "" : "s");
            return false;
        }
        mirvaly::GridRow& row = rows.emplace_back();
        row[mirvaly::kColTime] = f[0];
        row[mirvaly::kColFullTitle] = f[1];
        row[mirvaly::kColType] = f[2];
        row[mirvaly::kColShortTitle] = f[3];
        return true;
    });
}

// Each option is taken at most once. A repeated option, or one with no FILE after it, is rejected
// with the same "needs one FILE" message. Without --sokr-replacements the replacement rule list
// stays empty.
int runAbbreviate(const std::vector<std::string_view>& args) {
    std::optional<std::string> sokrFile, replFile;
    for (size_t i = 0; i < args.size(); ++i) {
        std::optional<std::string>* target = args[i] == "--rules"               ? &sokrFile
                                             : args[i] == "--sokr-replacements" ? &replFile
                                                                                : nullptr;
        if (!target)
            return usageError("unexpected argument: " + std::string(args[i]));
        if (*target || i + 1 == args.size())
            return usageError(std::string(args[i]) + " needs one FILE");
        *target = std::string(args[++i]);
    }
    if (!sokrFile)
        return usageError("abbreviate needs --rules SOKR_FILE");
    mirvaly::SokrRules sokrRules;
    mirvaly::ReplacementRules replacements;
    std::string error;
    // Both rule files are loaded before standard input, so a bad rule file exits with 2 without
    // reading the listing.
    if (!loadSokrRules(*sokrFile, sokrRules, error) ||
        (replFile && !loadRules(*replFile, replacements, error)))
        return usageError(error);
    Input input;
    if (!input.load())
        return kIoFailure;
    mirvaly::GridRows rows;
    if (!readListing(input.bytes(), rows))
        return kIoFailure;
    mirvaly::abbreviateRows(rows, sokrRules, replacements);
    std::string out;
    // Every output line ends in LF, even when the listing used CR LF.
    for (const mirvaly::GridRow& row : rows) {
        out += mirvaly::abbreviatedLine(row);
        out += '\n';
    }
    return writeOut(out);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // Binary mode keeps the C runtime from turning CR LF into LF, or LF into CR LF, so bytes pass
    // through unchanged.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    // The views point into argv, which lives until the program exits.
    std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.empty())
        return usageError("");
    const std::string_view command = args[0];
    args.erase(args.begin());
    // An explicit help request prints the usage to standard output and succeeds, unlike the error
    // path.
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == "shift")
        return runShift(args);
    if (command == "replace")
        return runReplace(args);
    if (command == "abbreviate")
        return runAbbreviate(args);
    return usageError("unknown command: " + std::string(command));
}
