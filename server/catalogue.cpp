/*
 * Reads and writes a folder-based catalogue of programmes for the reference server. programmes.tsv
 * lists one programme per line; a tabular (types "TAB") programme has its items in
 * items/<key>.tsv, and any other programme has its body in content/<key>. Subscribers, a message
 * and an optional new executable sit beside them. loadCatalogue parses with strict field counts
 * and whole-text numbers and reports the file and line of the first fault through CatalogueError.
 * saveCatalogue writes the same layout. Missing optional files read as empty, but a missing
 * programmes.tsv is an error.
 */
#include "server/catalogue.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <unordered_set>

#include "common/text.h"

namespace mirvaly::reference {
namespace fs = std::filesystem;
namespace {

constexpr char kProgrammes[] = "programmes.tsv";
constexpr char kSubscribers[] = "subscribers.txt";
constexpr char kMessage[] = "message.txt";
constexpr char kNewVersion[] = "newversion.txt";
// Field counts for a line of programmes.tsv and of an items file; the fail messages below spell
// these numbers out, so they change together.
constexpr size_t kProgrammeFields = 11;
constexpr size_t kItemFields = 6;

// Reads the whole file as raw bytes; binary mode keeps line ends as stored. nullopt only when the
// file cannot be opened, which callers treat as an absent file.
std::optional<std::string> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Truncates and overwrites; a failed open or write leaves the stream bad, which becomes a
// CatalogueError after the write attempt.
void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw CatalogueError("cannot write " + path.string());
}

// Lines without their line ends; blank lines and lines starting with "#" are
// left out. Each comes with its 1-based number.
std::vector<std::pair<int, std::string>> contentLines(const std::string& text) {
    std::vector<std::pair<int, std::string>> lines;
    std::istringstream in(text);
    std::string line;
    // The number advances for every line read, skipped ones too, so error positions match the file
    // as an editor shows it.
    for (int number = 1; std::getline(in, line); ++number) {
        // Strips a trailing CR so CRLF files parse alike; the '#' header line that saveCatalogue
        // writes is then skipped on load.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        lines.emplace_back(number, line);
    }
    return lines;
}

// The tab-separated fields of a line, as texts of their own.
std::vector<std::string> splitTabs(std::string_view line) {
    // splitFields returns views into line; copying them into strings keeps the fields valid after
    // the line is gone.
    const std::vector<std::string_view> fields = splitFields(line, '\t');
    return {fields.begin(), fields.end()};
}

// Accepts only a whole-text parse: "12" gives 12, while "12x", " 12" and "" give nullopt.
// from_chars also refuses a leading '+'.
template <typename T>
std::optional<T> number(const std::string& text) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

[[noreturn]] void fail(const fs::path& file, int line, const std::string& what) {
    throw CatalogueError(file.string() + ":" + std::to_string(line) + ": " + what);
}

// An empty field means unset; any other text must be a whole int, or loading stops.
std::optional<int> optionalNumber(const fs::path& file, int line, const std::string& text) {
    if (text.empty())
        return std::nullopt;
    const auto value = number<int>(text);
    if (!value)
        fail(file, line, "not a number: " + text);
    return value;
}

// The inverse of optionalNumber for saving: unset writes an empty field.
std::string optionalText(const std::optional<int>& value) {
    return value ? std::to_string(*value) : std::string();
}

void loadItems(const fs::path& folder, CatalogueProgramme& programme) {
    // Items live in items/<key>.tsv, so key 42 reads items/42.tsv; no file means the programme
    // keeps no items.
    const fs::path file = folder / "items" / (std::to_string(programme.key) + ".tsv");
    const auto text = readFile(file);
    if (!text)
        return;  // a programme without items
    for (const auto& [line, content] : contentLines(*text)) {
        const auto f = splitTabs(content);
        if (f.size() != kItemFields)
            fail(file, line, "expected 6 tab-separated fields");
        // Fields go in the order of saveCatalogue's items header: date, time, title, type, name,
        // anons.
        programme.items.push_back({f[0], f[1], f[2], f[3], f[4], f[5]});
    }
}

CatalogueProgramme parseProgramme(const fs::path& file, int line, const std::string& content) {
    const auto f = splitTabs(content);
    if (f.size() != kProgrammeFields)
        fail(file, line, "expected 11 tab-separated fields");
    CatalogueProgramme p;
    // Parsed as 64-bit so an out-of-range key such as 3000000000 still parses and is then refused
    // by the range check, which allows only 1..INT32_MAX.
    const auto key = number<int64_t>(f[0]);
    if (!key || *key <= 0 || *key > INT32_MAX)
        fail(file, line, "bad key: " + f[0]);
    p.key = *key;
    p.date = f[1];
    p.channel = f[2];
    p.variant = f[3];
    p.subvariant = f[4];
    p.category = f[5];
    p.num = optionalNumber(file, line, f[6]);
    p.shiftTime = optionalNumber(file, line, f[7]);
    p.counts = optionalNumber(file, line, f[8]);
    p.types = f[9];
    p.fileName = f[10];
    // Only these three must be non-empty; subvariant, category, types and file name may be blank.
    if (p.date.empty() || p.channel.empty() || p.variant.empty()) {
        fail(file, line, "date, channel and variant are required");
    }
    return p;
}

// newversion.txt is optional, but once present it needs valid version, section and file settings,
// and the named executable must be readable.
std::optional<NewVersion> loadNewVersion(const fs::path& folder) {
    const fs::path file = folder / kNewVersion;
    const auto text = readFile(file);
    if (!text)
        return std::nullopt;
    NewVersion version;
    std::string executable;
    for (const auto& [line, content] : contentLines(*text)) {
        const size_t eq = content.find('=');
        if (eq == std::string::npos)
            fail(file, line, "expected name=value");
        const std::string name = content.substr(0, eq), value = content.substr(eq + 1);
        if (name == "version") {
            // A value that is not a number becomes 0 here; the check after the loop then refuses
            // it, without pointing at its line.
            version.version = number<int>(value).value_or(0);
        } else if (name == "section") {
            version.sectionSize = number<size_t>(value).value_or(0);
        } else if (name == "file") {
            executable = value;
        } else {
            fail(file, line, "unknown setting " + name);
        }
    }
    if (version.version <= 0 || version.sectionSize == 0 || executable.empty()) {
        fail(file, 0, "version, section and file must all be set");
    }
    // The file setting is relative to the folder: file=newversion.bin reads
    // <folder>/newversion.bin.
    const auto bytes = readFile(folder / executable);
    if (!bytes)
        fail(folder / executable, 0, "cannot read the new executable");
    version.bytes = *bytes;
    return version;
}

}  // namespace

// Linear scan returning the first programme with the key, or nullptr when none has it.
const CatalogueProgramme* Catalogue::find(int64_t key) const {
    for (const auto& p : programmes) {
        if (p.key == key)
            return &p;
    }
    return nullptr;
}

Catalogue loadCatalogue(const fs::path& folder) {
    Catalogue catalogue;
    const fs::path file = folder / kProgrammes;
    const auto text = readFile(file);
    if (!text)
        throw CatalogueError("cannot read " + file.string());
    std::unordered_set<int64_t> keys;  // a year of programmes is 20,000 of them
    for (const auto& [line, content] : contentLines(*text)) {
        CatalogueProgramme p = parseProgramme(file, line, content);
        // insert returns false for a key already seen, so the second line carrying that key fails.
        if (!keys.insert(p.key).second)
            fail(file, line, "duplicate key " + std::to_string(p.key));
        // Any type other than TAB reads content/<key> as raw bytes, which stay empty when the file
        // is missing.
        if (p.types == "TAB") {
            loadItems(folder, p);
        } else {
            p.content = readFile(folder / "content" / std::to_string(p.key)).value_or("");
        }
        catalogue.programmes.push_back(std::move(p));
    }
    // Holds one subscriber per non-blank, non-comment line; a missing file leaves the list empty.
    if (const auto subscribers = readFile(folder / kSubscribers)) {
        for (auto& [line, content] : contentLines(*subscribers)) {
            catalogue.subscribers.push_back(content);
        }
    }
    catalogue.message = readFile(folder / kMessage).value_or("");
    // Trailing line ends are dropped, so the single '\n' that saveCatalogue appends does not grow
    // the message with each save and load.
    while (!catalogue.message.empty() &&
           (catalogue.message.back() == '\n' || catalogue.message.back() == '\r')) {
        catalogue.message.pop_back();
    }
    catalogue.newVersion = loadNewVersion(folder);
    return catalogue;
}

// Creates the folders first, then writes each programme's items or content file while building
// programmes.tsv in memory, and writes that file after them.
void saveCatalogue(const Catalogue& catalogue, const fs::path& folder) {
    fs::create_directories(folder / "items");
    fs::create_directories(folder / "content");
    std::string programmes =
        "# key\tdate\tchannel\tvariant\tsubvariant\tcategory\tnum\tshift\tcounts\ttypes\t"
        "filename\n";
    for (const auto& p : catalogue.programmes) {
        programmes += std::to_string(p.key) + '\t' + p.date + '\t' + p.channel + '\t' + p.variant +
                      '\t' + p.subvariant + '\t' + p.category + '\t' + optionalText(p.num) + '\t' +
                      optionalText(p.shiftTime) + '\t' + optionalText(p.counts) + '\t' + p.types +
                      '\t' + p.fileName + '\n';
        const std::string key = std::to_string(p.key);
        // Files are named by the decimal key, the same names loadItems and loadCatalogue look for.
        if (p.types == "TAB") {
            std::string items = "# date\ttime\ttitle\ttype\tname\tanons\n";
            for (const auto& i : p.items) {
                items += i.date + '\t' + i.time + '\t' + i.title + '\t' + i.type + '\t' + i.name +
                         '\t' + i.anons + '\n';
            }
            writeFile(folder / "items" / (key + ".tsv"), items);
        } else {
            writeFile(folder / "content" / key, p.content);
        }
    }
    writeFile(folder / kProgrammes, programmes);
    std::string subscribers;
    for (const auto& s : catalogue.subscribers)
        subscribers += s + '\n';
    writeFile(folder / kSubscribers, subscribers);
    // An empty message writes no file, so a message.txt already in the folder is left as it is.
    if (!catalogue.message.empty())
        writeFile(folder / kMessage, catalogue.message + '\n');
    if (catalogue.newVersion) {
        // The executable always goes to newversion.bin, whatever name it was loaded from, and
        // newversion.txt is written to point at it.
        writeFile(folder / "newversion.bin", catalogue.newVersion->bytes);
        writeFile(folder / kNewVersion,
                  "version=" + std::to_string(catalogue.newVersion->version) +
                      "\nsection=" + std::to_string(catalogue.newVersion->sectionSize) +
                      "\nfile=newversion.bin\n");
    }
}

}  // namespace mirvaly::reference
