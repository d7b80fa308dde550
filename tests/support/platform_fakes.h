#pragma once

// Fakes of the platform interfaces of common/: a process list that says what
// the test puts in it, and recording stand-ins for starting a program, the
// keyboard layout, the clipboard and the printer.

#include <optional>
#include <string>
#include <vector>

#include "common/clipboard.h"
#include "common/keyboard_layout.h"
#include "common/printer.h"
#include "common/process_list.h"
#include "common/program_launcher.h"

namespace mirvaly::test {

class FakeProcessList : public ProcessList {
public:
    std::optional<std::vector<std::string>> names;
    std::optional<std::vector<std::string>> executableNames() override { return names; }
};

class FakeLauncher : public ProgramLauncher {
public:
    struct Start {
        std::string program, workingDirectory;
    };
    std::vector<Start> started;
    bool start(const std::string& program, const std::string& workingDirectory) override {
        started.push_back({program, workingDirectory});
        return true;
    }
};

// A keyboard that starts on `active` and records every call as "read" or
// "activate NAME"; with `refuse` set it refuses to activate.
class RecordingKeyboardLayout : public KeyboardLayout {
public:
    std::string active = "00000409";
    bool refuse = false;
    std::vector<std::string> calls;
    std::string activeLayoutName() override {
        calls.push_back("read");
        return active;
    }
    bool activate(const std::string& name) override {
        calls.push_back("activate " + name);
        if (refuse)
            return false;
        active = name;
        return true;
    }
};

class RecordingClipboard : public Clipboard {
public:
    std::vector<std::string> copies;  // every text put there, in order
    void setText(const std::string& text) override { copies.push_back(text); }
    std::string text() override { return copies.empty() ? std::string() : copies.back(); }
};

// A printer that keeps every job, the PDF file's path with it (empty for the
// default printer); `result` other than Printed makes every job fail so.
class RecordingPrinter : public Printer {
public:
    struct Job {
        std::string title, text, pdfPath;
    };
    std::vector<Job> jobs;
    PrintResult result = PrintResult::Printed;
    PrintResult printText(const std::string& jobTitle, const std::string& text) override {
        return record({jobTitle, text, ""});
    }
    PrintResult printTextToPdf(const std::string& jobTitle, const std::string& text,
                               const std::string& path) override {
        return record({jobTitle, text, path});
    }

private:
    PrintResult record(Job job) {
        if (result == PrintResult::Printed)
            jobs.push_back(std::move(job));
        return result;
    }
};

}  // namespace mirvaly::test
