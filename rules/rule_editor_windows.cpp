/*
 * Creates both rule editor windows once, sharing the database, prompts and hand-off flag, and
 * shows each modally with exec(). Only the abbreviation window also gets the service link and the
 * event pump, bundled in its context.
 */
#include "rules/rule_editor_windows.h"

#include "rules/abbreviation_rule_editor_window.h"
#include "rules/replacement_rule_editor_window.h"

namespace mirvaly {

RuleEditorWindows::RuleEditorWindows(Database& database, UserPrompts& prompts, ServiceLink service,
                                     std::function<void()> pump, bool handOff)
    : m_replacement(std::make_unique<ReplacementRuleEditorWindow>(database, prompts, handOff)),
      m_abbreviation(std::make_unique<AbbreviationRuleEditorWindow>(
          AbbreviationEditorContext{database, prompts, std::move(service), std::move(pump)},
          handOff)) {}

// Defined here, where both window classes are complete, so the unique_ptrs can destroy them.
RuleEditorWindows::~RuleEditorWindows() = default;

void RuleEditorWindows::showReplacementRuleEditor() {
    m_replacement->exec();
}

void RuleEditorWindows::showAbbreviationRuleEditor() {
    m_abbreviation->exec();
}

}  // namespace mirvaly
