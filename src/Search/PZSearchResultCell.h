#pragma once
// A result cell: one square picture at the left, a line of text and an
// optional second line. The text is plain unless a caller hands rich text it
// has escaped itself.
#include <QLabel>
#include <QWidget>

class QHBoxLayout;

class PZSearchResultCell : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPictureSide = 28;
    // Under a binder the rows are lower.
    static constexpr int kSubRowPictureSide = 24;

    // `identifier` names the kind of row, as the table asks for it. `picture`
    // (taken over; null for none) is shown as a square of `pictureSide`.
    PZSearchResultCell(const QString& identifier, QWidget* picture, bool withSecondLine, QWidget* parent = nullptr,
                       int pictureSide = kPictureSide);

    QWidget* pictureView() const { return m_picture; }
    QLabel* textField() const { return m_text; }
    QLabel* secondTextField() const { return m_second; }
    // Into whichever picture the cell has: a person's avatar, a cover, a plain image.
    virtual void setPicture(const QImage& image);

protected:
    QHBoxLayout* rowLayout() const { return m_layout; }

private:
    QHBoxLayout* m_layout;
    QWidget* m_picture;
    QLabel* m_text;
    QLabel* m_second = nullptr;
};
