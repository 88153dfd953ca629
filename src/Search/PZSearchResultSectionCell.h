#pragma once
// The header of a result section: its title with the count and the button
// that folds the section.
#include "Helpers/Views/PZCursorButton.h"

#include <QLabel>
#include <QWidget>

class PZSearchResultSectionCell : public QWidget {
    Q_OBJECT
public:
    explicit PZSearchResultSectionCell(QWidget* parent = nullptr);

    QLabel* titleTextField() const { return m_title; }
    PZCursorButton* expandButton() const { return m_expand; }
    void setExpanded(bool expanded);

private:
    QLabel* m_title;
    PZCursorButton* m_expand;
};
