#pragma once

// A UserPrompts for tests: answers from queues given in advance and records
// every prompt with every argument it was given, so a test can assert on the
// exact messages, captions, flags, names and filters a flow used.

#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/user_prompts.h"

namespace mirvaly::test {

struct RecordedPrompt {
    enum class Kind { Inform, YesNo, YesNoCancel, SaveFile, Folder, Error };
    Kind kind;
    std::string text;     // Windows-1251 as passed; the title of SaveFile and Folder
    std::string caption;  // Windows-1251; empty for Error, SaveFile and Folder
    PromptIcon icon = PromptIcon::None;
    bool topmost = false;  // Inform: as passed; questions and Error are topmost, dialogs not
    std::string suggestedName = {};  // SaveFile
    std::string filter = {};         // SaveFile
    std::string folder = {};         // SaveFile and Folder: the starting folder
    bool defaultNo = false;          // YesNo: No is the default answer
};

class ScriptedPrompts : public UserPrompts {
public:
    using UserPrompts::chooseSaveFile;

    // Answers are taken in order; a question with no answer queued fails the
    // test loudly rather than inventing one.
    std::deque<PromptAnswer> answers;
    std::deque<std::optional<std::string>> savePaths;
    std::deque<std::optional<std::string>> folders;
    std::vector<RecordedPrompt> recorded;

    void inform(const std::string& text, const std::string& caption, PromptIcon icon,
                bool topmost) override {
        recorded.push_back({RecordedPrompt::Kind::Inform, text, caption, icon, topmost});
    }
    bool askYesNo(const std::string& text, const std::string& caption) override {
        recorded.push_back(
            {RecordedPrompt::Kind::YesNo, text, caption, PromptIcon::Question, true});
        return next() == PromptAnswer::Yes;
    }
    bool askYesNoDefaultNo(const std::string& text, const std::string& caption) override {
        const bool yes = askYesNo(text, caption);
        recorded.back().defaultNo = true;
        return yes;
    }
    PromptAnswer askYesNoCancel(const std::string& text, const std::string& caption) override {
        recorded.push_back(
            {RecordedPrompt::Kind::YesNoCancel, text, caption, PromptIcon::Question, true});
        return next();
    }
    std::optional<std::string> chooseSaveFile(const std::string& title,
                                              const std::string& suggestedName,
                                              const std::string& filter,
                                              const std::string& startFolder) override {
        recorded.push_back({RecordedPrompt::Kind::SaveFile, title, "", PromptIcon::None, false,
                            suggestedName, filter, startFolder});
        return take(savePaths, "save path");
    }
    std::optional<std::string> chooseFolder(const std::string& title,
                                            const std::string& startFolder) override {
        recorded.push_back({RecordedPrompt::Kind::Folder, title, "", PromptIcon::None, false, "",
                            "", startFolder});
        return take(folders, "folder");
    }
    void showError(const std::string& text) override {
        recorded.push_back({RecordedPrompt::Kind::Error, text, "", PromptIcon::Error, true});
    }

private:
    PromptAnswer next() {
        if (answers.empty())
            throw std::logic_error("ScriptedPrompts: no answer queued");
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    static std::optional<std::string> take(std::deque<std::optional<std::string>>& queue,
                                           const char* what) {
        if (queue.empty())
            throw std::logic_error(std::string("ScriptedPrompts: no ") + what + " queued");
        auto path = queue.front();
        queue.pop_front();
        return path;
    }
};

}  // namespace mirvaly::test
