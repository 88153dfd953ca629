#pragma once
// A row of buttons that acts as one control: a click reports its segment.
#include <QList>
#include <QWidget>

class QToolButton;

class PZSegmentedControl : public QWidget {
    Q_OBJECT
public:
    explicit PZSegmentedControl(int segmentCount, QWidget* parent = nullptr);

    int segmentCount() const { return int(m_buttons.size()); }
    void setLabel(int segment, const QString& label);
    // A resource image by name; the name is kept so callers can tell which shows.
    void setImage(int segment, const QString& imageName);
    QString imageName(int segment) const;
    int selectedSegment() const { return m_selectedSegment; }
    QToolButton* button(int segment) const;
    void performClick(int segment);

signals:
    void clicked(int segment);

private:
    QList<QToolButton*> m_buttons;
    QStringList m_imageNames;
    int m_selectedSegment = -1;
};
