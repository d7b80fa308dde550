#pragma once

// The in-place cell editor of the rule grids. A grid cell's text counts as
// typed even while its editor is still open: before a button acts on the
// grid, the window calls commitOpenEditor(), which hands the editor's text to
// the model and closes the editor.

#include <QPointer>
#include <QStyledItemDelegate>

namespace mirvaly {

class CellEditorDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    // Nothing when no editor is open.
    void commitOpenEditor();

private:
    mutable QPointer<QWidget> m_editor;
};

}  // namespace mirvaly
