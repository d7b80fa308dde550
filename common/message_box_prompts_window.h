#pragma once

// UserPrompts shown as Qt message boxes and file dialogs: modal, and above
// every window when the prompt asks to be topmost. Simple boxes are captioned
// by their callers, the standard error box with kApplicationTitle here.

#include <QPointer>

#include "common/program_files.h"
#include "common/user_prompts.h"

class QWidget;
class QMessageBox;

namespace mirvaly {

class MessageBoxPrompts : public UserPrompts {
public:
    // The boxes are centred on `parent` when there is one.
    explicit MessageBoxPrompts(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParentWidget(QWidget* parent) { m_parent = parent; }

    void inform(const std::string& text, const std::string& caption, PromptIcon icon,
                bool topmost) override;
    bool askYesNo(const std::string& text, const std::string& caption) override;
    bool askYesNoDefaultNo(const std::string& text, const std::string& caption) override;
    PromptAnswer askYesNoCancel(const std::string& text, const std::string& caption) override;
    using UserPrompts::chooseSaveFile;
    std::optional<std::string> chooseSaveFile(const std::string& title,
                                              const std::string& suggestedName,
                                              const std::string& filter,
                                              const std::string& startFolder) override;
    std::optional<std::string> chooseFolder(const std::string& title,
                                            const std::string& startFolder) override;
    void showError(const std::string& text) override;

private:
    int run(QMessageBox& box, bool topmost);

    QPointer<QWidget> m_parent;
};

}  // namespace mirvaly
