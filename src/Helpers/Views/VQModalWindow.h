#pragma once
// The layer of a modal overlay: it covers its parent window's content, takes
// the keyboard focus, and fades in and out through its opacity.
#include <QGraphicsOpacityEffect>
#include <QWidget>

class VQModalWindow : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal alphaValue READ alphaValue WRITE setAlphaValue)
public:
    explicit VQModalWindow(QWidget* parentWindow);

    qreal alphaValue() const { return m_opacity->opacity(); }
    void setAlphaValue(qreal alpha) { m_opacity->setOpacity(alpha); }
    void makeKey();

    QWidget* contentView() const { return m_contentView; }

private:
    QGraphicsOpacityEffect* m_opacity;
    QWidget* m_contentView;
};
