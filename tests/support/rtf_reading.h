#pragma once

// RTF files read back by a real reader, Debian's unrtf: the paragraphs a
// word processor would show, as lines of UTF-8 text.

#include <string>
#include <vector>

namespace mirvaly::test {

struct RtfReading {
    std::vector<std::string> lines;  // one per paragraph, UTF-8
    std::string error;               // empty when unrtf read the file
};

// The lines of the RTF document `rtf` (its bytes).
RtfReading readRtf(const std::string& rtf);

}  // namespace mirvaly::test
