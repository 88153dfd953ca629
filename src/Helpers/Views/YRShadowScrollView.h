#pragma once
// A scroll area with a YRShadowView laid over it: the bands show where
// content is hidden above or below.
#include "Helpers/Views/YRShadowView.h"

#include <QScrollArea>

class YRShadowScrollView : public QScrollArea {
    Q_OBJECT
public:
    explicit YRShadowScrollView(QWidget* parent = nullptr);

    YRShadowView* shadowView() const { return m_shadowView; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void boundsDidChange();

    YRShadowView* m_shadowView = nullptr;
};
