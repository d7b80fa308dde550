#pragma once

// What a flow may ask of the person at the screen. Flows never open a window
// themselves; the windows pass an implementation that shows message boxes and
// file dialogs, tests pass a scripted one that answers and records.
//
// Every text and caption is Windows-1251 bytes, exactly as shown.

#include <optional>
#include <string>

namespace mirvaly {

// The application's title: the caption of short confirmations and of the
// standard error box.
inline constexpr const char* kApplicationTitle = "Mirvaly";

enum class PromptIcon { None, Information, Warning, Error, Question };
enum class PromptAnswer { Yes, No, Cancel };

class UserPrompts {
public:
    virtual ~UserPrompts() = default;

    // A modal box with one OK button. `topmost` boxes stay above every window
    // (errors, refusals and notices of the service client, start-up messages).
    virtual void inform(const std::string& text, const std::string& caption,
                        PromptIcon icon = PromptIcon::None, bool topmost = true) = 0;

    // A question with Yes and No buttons and a question icon; true for Yes.
    virtual bool askYesNo(const std::string& text, const std::string& caption) = 0;

    // The same question with No as the default answer (the one Enter
    // gives), for a Yes that throws away the person's work. An implementation
    // without default buttons may ask it as askYesNo does.
    virtual bool askYesNoDefaultNo(const std::string& text, const std::string& caption) {
        return askYesNo(text, caption);
    }

    // A question with Yes, No and Cancel buttons and a question icon.
    virtual PromptAnswer askYesNoCancel(const std::string& text, const std::string& caption) = 0;

    // The file save dialog, opened in `startFolder` with `suggestedName` as
    // the file name; `filter` is a Qt-style filter ("Текст (*.txt)").
    // `startFolder` is a path as the file system takes it; empty leaves the
    // folder to the dialog. Returns the chosen path (bytes as the file system
    // takes them) or nothing when the person cancels.
    virtual std::optional<std::string> chooseSaveFile(const std::string& title,
                                                      const std::string& suggestedName,
                                                      const std::string& filter,
                                                      const std::string& startFolder) = 0;
    // The same, leaving the folder to the dialog.
    std::optional<std::string> chooseSaveFile(const std::string& title,
                                              const std::string& suggestedName,
                                              const std::string& filter) {
        return chooseSaveFile(title, suggestedName, filter, std::string());
    }

    // The folder dialog, opened in `startFolder` (as chooseSaveFile takes it).
    // Returns the chosen folder or nothing when the person cancels.
    virtual std::optional<std::string> chooseFolder(const std::string& title,
                                                    const std::string& startFolder) = 0;

    // The standard error box for unexpected errors: the error's text and one
    // OK button, captioned with the application title.
    virtual void showError(const std::string& text) = 0;
};

}  // namespace mirvaly
