#pragma once
// The floating toolbar of a running recording: pause and resume, stop, the
// elapsed time over a background bar; the pause button blinks while paused.
// The window is made on first use and starts with both buttons disabled.
#include "Capture/Record/PZDurationLabel.h"
#include "Capture/Record/PZRecordToolbarWindowControllerDelegate.h"
#include "Helpers/Utilities/PZDelegatePointer.h"

#include <QObject>
#include <QPointer>
#include <memory>

class QAbstractAnimation;
class QGraphicsOpacityEffect;
class QLabel;
class QPushButton;
class QWidget;

class PZRecordToolbarWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr int kWidth = 200;
    static constexpr int kHeight = 40;
    // One blink: from full to 30 % opacity and back.
    static constexpr int kBlinkHalfMs = 500;
    static constexpr qreal kBlinkLowOpacity = 0.3;

    explicit PZRecordToolbarWindowController(QObject* parent = nullptr);
    ~PZRecordToolbarWindowController() override;

    void setDelegate(PZRecordToolbarWindowControllerDelegate* delegate) { m_delegate = delegate; }
    PZRecordToolbarWindowControllerDelegate* delegate() const { return m_delegate.get(); }

    QWidget* window();
    bool isWindowLoaded() const { return m_window != nullptr; }
    void close();

    QPushButton* recordButton();
    QPushButton* stopButton();
    PZDurationLabel* durationTextField();
    QLabel* backgroundImageView();
    QAbstractAnimation* freshAnimation();
    // The record button's opacity as the blink has it now.
    qreal recordButtonOpacity() const;
    bool isBlinking() const;
    // The image names the controls show now; empty before the first status.
    QString recordImageName() const { return m_recordImageName; }
    QString backgroundImageName() const { return m_backgroundImageName; }

    // 0 waiting, 1 recording, 2 paused; any other value changes nothing.
    void changeToStatus(unsigned status);

    void recordButtonClick();
    void stopButtonClick();

private:
    void windowDidLoad();

    PZDelegatePointer<PZRecordToolbarWindowControllerDelegate> m_delegate;
    std::unique_ptr<QWidget> m_window;
    QPushButton* m_recordButton = nullptr;
    QPushButton* m_stopButton = nullptr;
    PZDurationLabel* m_durationTextField = nullptr;
    QLabel* m_backgroundImageView = nullptr;
    QGraphicsOpacityEffect* m_recordOpacity = nullptr;
    QPointer<QAbstractAnimation> m_freshAnimation;
    QString m_recordImageName;
    QString m_backgroundImageName;
};
