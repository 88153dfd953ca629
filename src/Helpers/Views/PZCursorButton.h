#pragma once
// A button that shows a chosen cursor while the pointer is over it; without
// one, the cursor is the usual.
#include <QCursor>
#include <QPushButton>

#include <optional>

class PZCursorButton : public QPushButton {
    Q_OBJECT
public:
    explicit PZCursorButton(QWidget* parent = nullptr);

    void setButtonCursor(const std::optional<QCursor>& cursor);
    std::optional<QCursor> buttonCursor() const { return m_cursor; }

private:
    std::optional<QCursor> m_cursor;
};
