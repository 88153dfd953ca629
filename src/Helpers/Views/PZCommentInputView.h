#pragma once
// The upload windows' comment box: a white rounded box drawn around the
// scroll view that holds the input.
#include "Helpers/Views/PZView.h"

#include <QPointer>

class PZCommentInputView : public PZView {
    Q_OBJECT
public:
    explicit PZCommentInputView(QWidget* parent = nullptr);

    void setInputScrollView(QWidget* scrollView);
    QWidget* inputScrollView() const { return m_inputScrollView; }
    // The box: the scroll view's frame, in this view, grown by 5 on every side.
    QRectF boxRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> m_inputScrollView;
};
