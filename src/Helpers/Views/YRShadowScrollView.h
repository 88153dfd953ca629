#pragma once
// A scroll area with a YRShadowView laid over it: the bands show where
// content is hidden above or below. A document that scrolls itself (a table
// that makes views only for the rows in sight) is given with
// setScrollingDocument: it fills the viewport instead of growing to its
// content, and the bands follow its own scroll bar, drawn over its viewport.
#include "Helpers/Views/YRShadowView.h"

#include <QPointer>
#include <QScrollArea>

class QAbstractScrollArea;

class YRShadowScrollView : public QScrollArea {
    Q_OBJECT
public:
    explicit YRShadowScrollView(QWidget* parent = nullptr);

    YRShadowView* shadowView() const { return m_shadowView; }

    // Takes the document over as setWidget does.
    void setScrollingDocument(QAbstractScrollArea* document);
    QAbstractScrollArea* scrollingDocument() const { return m_scrollingDocument; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void boundsDidChange();
    void placeShadow();

    YRShadowView* m_shadowView = nullptr;
    QPointer<QAbstractScrollArea> m_scrollingDocument;
};
