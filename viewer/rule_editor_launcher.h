#pragma once

// How the viewer opens the two rule editors, which sit above it: the
// program's wiring installs an implementation that shows the editor windows
// (ViewerWindow::setRuleEditorLauncher); without one the menu items N15 and
// N14 stay disabled.

namespace mirvaly {

class RuleEditorLauncher {
public:
    virtual ~RuleEditorLauncher() = default;
    // "Редактор автозамен слов": the replacement rule editor, modal; returns
    // when it has closed.
    virtual void showReplacementRuleEditor() = 0;
    // "Редактор сокращенного варианта": the abbreviation rule editor, modal;
    // returns when it has closed.
    virtual void showAbbreviationRuleEditor() = 0;
};

}  // namespace mirvaly
