/*
 * Keeps the cell editor it last created, so commitOpenEditor can hand that editor's text to the
 * model and close it.
 */
#include "rules/cell_editor_delegate.h"

namespace mirvaly {

QWidget* CellEditorDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
    m_editor = QStyledItemDelegate::createEditor(parent, option, index);
    return m_editor;
}

void CellEditorDelegate::commitOpenEditor() {
    QWidget* editor = m_editor;
    if (!editor || !editor->isVisible())
        return;
    // Cleared before the signals, so a later call commits nothing a second time.
    m_editor = nullptr;
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}

}  // namespace mirvaly
