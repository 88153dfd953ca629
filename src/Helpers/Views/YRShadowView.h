#pragma once
// Bands at the top and bottom edge that fade from a colour to transparent,
// each as strong as the content hidden beyond that edge.
#include <QColor>
#include <QWidget>

class YRShadowView : public QWidget {
    Q_OBJECT
public:
    explicit YRShadowView(QWidget* parent = nullptr);

    // Plain setters: none of them asks for a redraw.
    void setShadowHeight(float height) { m_shadowHeight = height; }
    float shadowHeight() const { return m_shadowHeight; }
    void setFadeMargin(float margin) { m_fadeMargin = margin; }
    float fadeMargin() const { return m_fadeMargin; }
    void setShadowOpacity(float opacity) { m_shadowOpacity = opacity; }
    float shadowOpacity() const { return m_shadowOpacity; }
    void setTopMargin(float margin) { m_topMargin = margin; }
    float topMargin() const { return m_topMargin; }
    void setBottomMargin(float margin) { m_bottomMargin = margin; }
    float bottomMargin() const { return m_bottomMargin; }
    void setShadowBorderColor(const QColor& color) { m_shadowBorderColor = color; }
    QColor shadowBorderColor() const { return m_shadowBorderColor; }
    void setHidenTopShadow(bool hide) { m_hidenTopShadow = hide; }
    bool hidenTopShadow() const { return m_hidenTopShadow; }
    void setHidenBottomShadow(bool hide) { m_hidenBottomShadow = hide; }
    bool hidenBottomShadow() const { return m_hidenBottomShadow; }

    // Alpha of a band over `hidden` points of content, within 0..1.
    static float bandAlpha(float opacity, float fadeMargin, float hidden);
    float topBandAlpha() const { return m_hidenTopShadow ? 0 : bandAlpha(m_shadowOpacity, m_fadeMargin, m_topMargin); }
    float bottomBandAlpha() const
    {
        return m_hidenBottomShadow ? 0 : bandAlpha(m_shadowOpacity, m_fadeMargin, m_bottomMargin);
    }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setUp();

    float m_shadowHeight = 0;
    float m_fadeMargin = 0;
    float m_shadowOpacity = 0;
    float m_topMargin = 0;
    float m_bottomMargin = 0;
    QColor m_shadowBorderColor;
    bool m_hidenTopShadow = false;
    bool m_hidenBottomShadow = false;
};
