#pragma once
// A countdown: a number of seconds left inside an arc that turns once per
// interval, on a dark translucent rounded square. Two clocks run it, one for
// the number and one for the arc; the delegate is told when time is up.
#include "Helpers/Utilities/PZDelegatePointer.h"
#include "Helpers/Views/CircleCounterViewDelegate.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QWidget>

class CircleCounterView : public QWidget {
    Q_OBJECT

public:
    // Everything a frame of the countdown shows.
    struct Appearance {
        QColor numberColor = Qt::black;
        QFont numberFont;
        QColor circleColor = Qt::black;
        double circleBorderWidth = 6;
        QString timeFormatString = QStringLiteral("%.0f");
        bool circleIncre = false;
        float remainingTime = 20;
        int segment = 0;
    };
    // Radius of the arc in a view of the given width; never below 0.
    static float arcRadius(qreal width, double circleBorderWidth);
    static void drawCounter(QPainter& painter, const QRectF& rect, const Appearance& appearance);

    explicit CircleCounterView(QWidget* parent = nullptr);
    CircleCounterView(const QRect& frame, QWidget* parent = nullptr);

    void setup();
    void startWithSeconds(float seconds, float interval, const QString& timeFormat);
    void startWithSeconds(float seconds, float interval);
    void startWithSeconds(float seconds);
    void stop();

    bool isRunning() const { return m_running; }
    float remainingTime() const { return m_appearance.remainingTime; }
    float step() const { return m_step; }
    int segment() const { return m_appearance.segment; }
    const Appearance& appearance() const { return m_appearance; }

    CircleCounterViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(CircleCounterViewDelegate* delegate) { m_delegate = delegate; }
    QColor numberColor() const { return m_appearance.numberColor; }
    void setNumberColor(const QColor& color) { m_appearance.numberColor = color; }
    QFont numberFont() const { return m_appearance.numberFont; }
    void setNumberFont(const QFont& font) { m_appearance.numberFont = font; }
    QColor circleColor() const { return m_appearance.circleColor; }
    void setCircleColor(const QColor& color) { m_appearance.circleColor = color; }
    double circleBorderWidth() const { return m_appearance.circleBorderWidth; }
    void setCircleBorderWidth(double width) { m_appearance.circleBorderWidth = width; }
    QString timeFormatString() const { return m_appearance.timeFormatString; }
    void setTimeFormatString(const QString& format) { m_appearance.timeFormatString = format; }
    bool circleIncre() const { return m_appearance.circleIncre; }
    void setCircleIncre(bool incre) { m_appearance.circleIncre = incre; }
    float circleTimeInterval() const { return m_circleTimeInterval; }
    void setCircleTimeInterval(float seconds) { m_circleTimeInterval = seconds; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void update(quint64 run);
    void updateTime(quint64 run);
    void finish();

    Appearance m_appearance;
    float m_step = 1;
    float m_circleTimeInterval = 1.0f;
    bool m_running = false;
    quint64 m_run = 0;  // a new start leaves the ticks of an earlier one without effect
    PZDelegatePointer<CircleCounterViewDelegate> m_delegate;
};
