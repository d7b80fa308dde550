#pragma once

// The two rule editor windows as the program keeps them: created once, shown
// modally from the viewer's menu (the RuleEditorLauncher the viewer window
// takes), and kept until the program ends.

#include <functional>
#include <memory>

#include "common/user_prompts.h"
#include "rules/service_link.h"
#include "store/database.h"
#include "viewer/rule_editor_launcher.h"

class QWidget;

namespace mirvaly {

class AbbreviationRuleEditorWindow;
class ReplacementRuleEditorWindow;

class RuleEditorWindows : public RuleEditorLauncher {
public:
    // Everything passed in outlives the windows. `service` reaches the
    // service for "Восстановить"; `pump` dispatches pending events before it
    // is asked; `handOff`: the running program is the downloaded update.
    RuleEditorWindows(Database& database, UserPrompts& prompts, ServiceLink service,
                      std::function<void()> pump, bool handOff);
    ~RuleEditorWindows() override;

    void showReplacementRuleEditor() override;   // TAutoReplace, modal
    void showAbbreviationRuleEditor() override;  // TSokrTable, modal

    ReplacementRuleEditorWindow& replacementWindow() { return *m_replacement; }
    AbbreviationRuleEditorWindow& abbreviationWindow() { return *m_abbreviation; }

private:
    std::unique_ptr<ReplacementRuleEditorWindow> m_replacement;
    std::unique_ptr<AbbreviationRuleEditorWindow> m_abbreviation;
};

}  // namespace mirvaly
