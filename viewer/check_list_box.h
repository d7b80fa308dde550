#pragma once

// CheckListBox1: a list of checkable lines laid out in a fixed number of
// columns, filled top to bottom and then column after column, scrolling
// sideways when there are more lines than fit. A column is as wide as the
// view divided by the column count, or as the widest line when that is
// wider, so no line is cut.

#include <QListWidget>

namespace mirvaly {

class CheckListBox : public QListWidget {
    Q_OBJECT
public:
    explicit CheckListBox(int columns, QWidget* parent = nullptr);

    // The column width follows the lines; call after filling.
    void fitColumns();
    // Room for a few lines and the sideways scroll bar: the list scrolls
    // rather than push the document down.
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_columns;
};

}  // namespace mirvaly
