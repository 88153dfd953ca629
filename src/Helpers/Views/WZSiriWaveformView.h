#pragma once
// A bundle of sine waves across the view whose height follows a sound level:
// the first wave thick and opaque, the others thinner and fainter, all pinched
// to nothing at both edges, moving sideways with each new level.
#include <QColor>
#include <QList>
#include <QPointF>
#include <QWidget>

class WZSiriWaveformView : public QWidget {
    Q_OBJECT

public:
    explicit WZSiriWaveformView(QWidget* parent = nullptr);

    void setup();
    void updateWithLevel(double level);
    // The points of wave `index` in Qt coordinates for a view of the given size.
    QList<QPointF> wavePoints(int index, qreal width, qreal height) const;

    quint64 numberOfWaves() const { return m_numberOfWaves; }
    void setNumberOfWaves(quint64 count) { m_numberOfWaves = count; }
    QColor waveColor() const { return m_waveColor; }
    void setWaveColor(const QColor& color);
    double primaryWaveLineWidth() const { return m_primaryWaveLineWidth; }
    void setPrimaryWaveLineWidth(double width) { m_primaryWaveLineWidth = width; }
    double secondaryWaveLineWidth() const { return m_secondaryWaveLineWidth; }
    void setSecondaryWaveLineWidth(double width) { m_secondaryWaveLineWidth = width; }
    double idleAmplitude() const { return m_idleAmplitude; }
    void setIdleAmplitude(double amplitude) { m_idleAmplitude = amplitude; }
    double frequency() const { return m_frequency; }
    void setFrequency(double frequency) { m_frequency = frequency; }
    double amplitude() const { return m_amplitude; }
    void setAmplitude(double amplitude) { m_amplitude = amplitude; }
    double density() const { return m_density; }
    void setDensity(double density) { m_density = density; }
    double phaseShift() const { return m_phaseShift; }
    void setPhaseShift(double shift) { m_phaseShift = shift; }
    double phase() const { return m_phase; }
    void setPhase(double phase) { m_phase = phase; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    quint64 m_numberOfWaves = 5;
    QColor m_waveColor = Qt::white;
    double m_primaryWaveLineWidth = 3.0;
    double m_secondaryWaveLineWidth = 1.0;
    double m_idleAmplitude = 0.01f;
    double m_frequency = 1.5;
    double m_amplitude = 0;
    double m_density = 5.0;
    double m_phaseShift = -0.15f;
    double m_phase = 0;
};
