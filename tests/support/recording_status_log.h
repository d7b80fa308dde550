#pragma once

// A StatusLog that keeps every line and progress figure it was given.

#include <string>
#include <utility>
#include <vector>

#include "common/status_log.h"

namespace mirvaly::test {

class RecordingStatusLog : public StatusLog {
public:
    std::vector<std::string> lines;
    std::vector<std::pair<int, int>> progress;  // (done, total) in order
    std::vector<bool> busy;                     // setBusy() calls in order
    void clear() override { lines.clear(); }
    void addLine(const std::string& line) override { lines.push_back(line); }
    void setProgress(int done, int total) override { progress.emplace_back(done, total); }
    void setBusy(bool on) override { busy.push_back(on); }
};

}  // namespace mirvaly::test
