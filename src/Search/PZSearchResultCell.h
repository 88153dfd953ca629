#pragma once
// A result cell: a picture, a line of text and an optional second line. The
// text is plain unless a caller hands rich text it has escaped itself.
#include <QLabel>
#include <QWidget>

class QHBoxLayout;

class PZSearchResultCell : public QWidget {
    Q_OBJECT
public:
    // `identifier` names the kind of row, as the table asks for it.
    PZSearchResultCell(const QString& identifier, bool withPicture, bool withSecondLine, QWidget* parent = nullptr);

    QLabel* pictureView() const { return m_picture; }
    QLabel* textField() const { return m_text; }
    QLabel* secondTextField() const { return m_second; }
    void setPicture(const QImage& image);

protected:
    QHBoxLayout* rowLayout() const { return m_layout; }

private:
    QHBoxLayout* m_layout;
    QLabel* m_picture = nullptr;
    QLabel* m_text;
    QLabel* m_second = nullptr;
};
