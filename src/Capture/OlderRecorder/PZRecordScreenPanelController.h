#pragma once
// A small panel for a recording: the seconds recorded and a start and a stop
// button, which it reports to its delegate. The window is made on first use.
#include "Capture/OlderRecorder/PZRecordScreenPanelControllerDelegate.h"
#include "Helpers/Utilities/PZDelegatePointer.h"

#include <QObject>
#include <QString>
#include <memory>

class QLabel;
class QPushButton;
class QWidget;

class PZRecordScreenPanelController : public QObject {
    Q_OBJECT
public:
    explicit PZRecordScreenPanelController(QObject* parent = nullptr);
    ~PZRecordScreenPanelController() override;

    static QString windowNibName() { return QStringLiteral("PZRecordScreenPanelController"); }
    // Loads the window on first use.
    QWidget* window() const;
    bool isWindowLoaded() const { return m_window != nullptr; }

    void setDelegate(PZRecordScreenPanelControllerDelegate* delegate) { m_delegate = delegate; }
    PZRecordScreenPanelControllerDelegate* delegate() const { return m_delegate.get(); }
    void setRecordingTime(quint64 seconds);
    quint64 recordingTime() const { return m_recordingTime; }

    void startRecordButtonClick();
    void stopRecordButtonClick();

    QLabel* timeIndicatorTextField() const { return m_timeIndicatorTextField; }
    QPushButton* startRecordButton() const { return m_startRecordButton; }
    QPushButton* stopRecordButton() const { return m_stopRecordButton; }

private:
    void loadWindow();

    PZDelegatePointer<PZRecordScreenPanelControllerDelegate> m_delegate;
    quint64 m_recordingTime = 0;
    std::unique_ptr<QWidget> m_window;
    QLabel* m_timeIndicatorTextField = nullptr;
    QPushButton* m_startRecordButton = nullptr;
    QPushButton* m_stopRecordButton = nullptr;
};
