#pragma once
// The recording time on the toolbar ("01:15s"). Named "Duration" for screen
// readers, which read the time as its value and hear each change of it.
#include <QLabel>

class PZDurationLabel : public QLabel {
    Q_OBJECT
public:
    explicit PZDurationLabel(QWidget* parent = nullptr);

    void setSeconds(qint64 seconds);
    qint64 seconds() const { return m_seconds; }

private:
    qint64 m_seconds = 0;
};
