#pragma once
// A dark veil with a circular hole in which a pie of the part still to do
// shrinks as progress grows; the hole opens at the start and widens until the
// veil is gone at the end. One timer drives whichever animation runs.
#include <QColor>
#include <QTimer>
#include <QWidget>

class OWProgressOverlayView : public QWidget {
    Q_OBJECT

public:
    enum State { Opening = 0,
                 InProgress = 1,
                 Finishing = 2 };

    explicit OWProgressOverlayView(QWidget* parent = nullptr);

    void setUp();
    void displayOperationWillTriggerAnimation();
    void displayOperationDidFinishAnimation();
    void update();

    double progress() const { return m_progress; }
    void setProgress(double progress);
    double innerRadiusRatio() const { return m_innerRadiusRatio; }
    void setInnerRadiusRatio(double ratio);
    double outerRadiusRatio() const { return m_outerRadiusRatio; }
    void setOuterRadiusRatio(double ratio);
    double innerRadius() const;
    double outerRadius() const;

    QColor overlayColor() const { return m_overlayColor; }
    void setOverlayColor(const QColor& color) { m_overlayColor = color; }
    double stateChangeAnimationDuration() const { return m_stateChangeAnimationDuration; }
    void setStateChangeAnimationDuration(double seconds) { m_stateChangeAnimationDuration = seconds; }
    bool triggersDownloadDidFinishAnimationAutomatically() const { return m_triggersFinish; }
    void setTriggersDownloadDidFinishAnimationAutomatically(bool on) { m_triggersFinish = on; }
    int state() const { return m_state; }
    double animationProggress() const { return m_animationProggress; }
    bool isAnimating() const { return m_timer->isActive(); }
    // Redraws asked for since the view was made (each marks it for redrawing once).
    int redrawRequests() const { return m_redrawRequests; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void startAnimation(State state);
    void markForRedraw();
    double radius(double ratio) const;

    double m_progress = 0;
    double m_outerRadiusRatio = 0.7;
    double m_innerRadiusRatio = 0.6;
    QColor m_overlayColor;
    double m_stateChangeAnimationDuration = 0.25;
    bool m_triggersFinish = true;
    int m_state = Opening;
    double m_animationProggress = 0;
    int m_redrawRequests = 0;
    QTimer* m_timer = new QTimer(this);
};
