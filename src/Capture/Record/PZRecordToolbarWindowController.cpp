/*
 * Builds a small frameless window with two buttons, a time label and a background picture, and
 * restyles it as the status changes. The window is made by the first call that needs it, and the
 * control getters and changeToStatus go through window() so that the control pointers are set
 * before use. Clicks travel the other way: they reach the delegate and change nothing here, so the
 * look follows when changeToStatus is called. The blink is an endless animation on the record
 * button's opacity effect, started and stopped by the status.
 */
#include "Capture/Record/PZRecordToolbarWindowController.h"

#include "Capture/Record/PZDurationLabel.h"
#include "Capture/Record/PZRecordToolbarStacking.h"
#include "Capture/Record/PZRecordToolbarStatus.h"
#include "Capture/Record/PZRecordToolbarWindowControllerDelegate.h"
#include "Platform/Bundle.h"
#include "Platform/LocalizedString.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSequentialAnimationGroup>

namespace {

constexpr int kButtonSide = 28;
constexpr int kMargin = 6;

// The toolbar's pictures are drawn at 1x and, as name@2x, at twice the size.
QIcon toolbarIcon(const QString& name)
{
    // The icon holds both pictures and QIcon picks one for the screen. The ratio of 2 makes a 48
    // pixel picture count as 24 logical pixels; without it the sharp picture would pass for a
    // larger icon.
    QIcon icon(Bundle::pixmap(name));
    QPixmap sharp = Bundle::pixmap(name + QStringLiteral("@2x"));
    if (!sharp.isNull()) {
        sharp.setDevicePixelRatio(2);
        icon.addPixmap(sharp);
    }
    return icon;
}

// A label shows one pixmap and cannot choose as QIcon does, so the choice is made here: a ratio of
// 1.25 or 2 takes the @2x picture, a ratio of 1 the plain one. Where the @2x picture is missing,
// the plain one is used at any ratio.
QPixmap toolbarPixmap(const QString& name, qreal ratio)
{
    if (ratio > 1) {
        QPixmap sharp = Bundle::pixmap(name + QStringLiteral("@2x"));
        if (!sharp.isNull()) {
            sharp.setDevicePixelRatio(2);
            return sharp;
        }
    }
    return Bundle::pixmap(name);
}

QPushButton* makeButton(QWidget* parent, int x, const QString& image, const QString& name)
{
    auto* button = new QPushButton(parent);
    // Centred in the height of the bar: (40 - 28) / 2 puts the top edge at 6.
    button->setGeometry(x, (PZRecordToolbarWindowController::kHeight - kButtonSide) / 2, kButtonSide, kButtonSide);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::ArrowCursor);
    button->setIcon(toolbarIcon(image));
    button->setIconSize(QSize(24, 24));
    button->setAccessibleName(localizedString(name));
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    return button;
}

// Makes one half of the blink. The property is looked up by the name "opacity", so the target has
// to be an object that has it, as QGraphicsOpacityEffect does.
QPropertyAnimation* fade(QObject* target, qreal from, qreal to, QObject* parent)
{
    auto* animation = new QPropertyAnimation(target, "opacity", parent);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(PZRecordToolbarWindowController::kBlinkHalfMs);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    return animation;
}

}  // namespace

PZRecordToolbarWindowController::PZRecordToolbarWindowController(QObject* parent)
    : QObject(parent)
{
}

// The window goes first, as a member, and with it the controls and the opacity effect; the blink
// group goes after them, as a child of this object.
PZRecordToolbarWindowController::~PZRecordToolbarWindowController() = default;

QWidget* PZRecordToolbarWindowController::window()
{
    if (!m_window)
        windowDidLoad();
    return m_window.get();
}

// Closing hides the window and keeps it, as it is not set to delete itself, so window() returns
// the same one afterwards. A window not made yet is not built just to be closed.
void PZRecordToolbarWindowController::close()
{
    if (m_window)
        m_window->close();
}

void PZRecordToolbarWindowController::windowDidLoad()
{
    // Above the shades, which bypass the window manager too.
    m_window = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint | Qt::WindowDoesNotAcceptFocus);
    m_window->setAttribute(Qt::WA_TranslucentBackground);
    // Showing the bar leaves the user's active window active.
    m_window->setAttribute(Qt::WA_ShowWithoutActivating);
    // Over our other windows as long as it is shown: Stop must take its clicks.
    new PZRecordToolbarStacking(m_window.get());
    m_window->setAccessibleName(localizedString(QStringLiteral("Recording")));
    m_window->resize(kWidth, kHeight);

    m_backgroundImageView = new QLabel(m_window.get());
    m_backgroundImageView->setGeometry(0, 0, kWidth, kHeight);
    // The picture is stretched to the full 200 by 40, whatever its own size.
    m_backgroundImageView->setScaledContents(true);
    m_backgroundImageView->setPixmap(toolbarPixmap(QStringLiteral("record_control_bar"), m_window->devicePixelRatioF()));

    m_recordButton = makeButton(m_window.get(), kMargin, QStringLiteral("pause"), QStringLiteral("Pause"));
    m_stopButton = makeButton(m_window.get(), kMargin + kButtonSide + 4, QStringLiteral("stop"), QStringLiteral("Stop"));
    connect(m_recordButton, &QPushButton::clicked, this, &PZRecordToolbarWindowController::recordButtonClick);
    connect(m_stopButton, &QPushButton::clicked, this, &PZRecordToolbarWindowController::stopButtonClick);

    // The time field takes what the buttons leave: they end at 6 + 28 + 4 + 28 = 66, the field
    // starts at 6 + 56 + 12 = 74 and is 200 - 74 - 6 = 120 wide.
    const int fieldX = kMargin + 2 * kButtonSide + 12;
    m_durationTextField = new PZDurationLabel(m_window.get());
    m_durationTextField->setGeometry(fieldX, 0, kWidth - fieldX - kMargin, kHeight);
    m_durationTextField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_durationTextField->setStyleSheet(QStringLiteral("QLabel { color: white; font-size: 15px; }"));

    // The blink fades the button's own picture.
    m_recordOpacity = new QGraphicsOpacityEffect(m_recordButton);
    m_recordOpacity->setOpacity(1.0);
    // The button takes ownership of the effect, so m_recordOpacity is valid as long as the window
    // is.
    m_recordButton->setGraphicsEffect(m_recordOpacity);
    // The two fades run one after the other, 500 ms down and 500 ms up, so a loop takes one second
    // and ends at full opacity, where the next begins. With a loop count of -1 it runs until
    // stopped.
    auto* blink = new QSequentialAnimationGroup(this);
    blink->addAnimation(fade(m_recordOpacity, 1.0, kBlinkLowOpacity, blink));
    blink->addAnimation(fade(m_recordOpacity, kBlinkLowOpacity, 1.0, blink));
    blink->setLoopCount(-1);
    m_freshAnimation = blink;

    // Nothing can be clicked until the Recording status enables both buttons.
    m_recordButton->setEnabled(false);
    m_stopButton->setEnabled(false);
}

QPushButton* PZRecordToolbarWindowController::recordButton()
{
    window();
    return m_recordButton;
}

QPushButton* PZRecordToolbarWindowController::stopButton()
{
    window();
    return m_stopButton;
}

PZDurationLabel* PZRecordToolbarWindowController::durationTextField()
{
    window();
    return m_durationTextField;
}

QLabel* PZRecordToolbarWindowController::backgroundImageView()
{
    window();
    return m_backgroundImageView;
}

QAbstractAnimation* PZRecordToolbarWindowController::freshAnimation()
{
    window();
    return m_freshAnimation;
}

// Unlike the getters above, it does not create the window; before there is one the opacity counts
// as full.
qreal PZRecordToolbarWindowController::recordButtonOpacity() const
{
    return m_recordOpacity ? m_recordOpacity->opacity() : 1.0;
}

bool PZRecordToolbarWindowController::isBlinking() const
{
    return m_freshAnimation && m_freshAnimation->state() == QAbstractAnimation::Running;
}

void PZRecordToolbarWindowController::changeToStatus(unsigned status)
{
    // An unknown status returns before window() is called, so it does not create the window
    // either.
    const std::optional<PZRecordToolbarStatus> look = PZRecordToolbarStatus::forStatus(status);
    if (!look)
        return;
    window();
    if (look->recordEnabled)
        m_recordButton->setEnabled(*look->recordEnabled);
    if (!look->recordImage.isEmpty()) {
        m_recordImageName = look->recordImage;
        m_recordButton->setIcon(toolbarIcon(look->recordImage));
    }
    if (!look->recordToolTip.isEmpty()) {
        m_recordButton->setToolTip(localizedString(look->recordToolTip));
        m_recordButton->setAccessibleName(localizedString(look->recordToolTip));
    }
    // A second pause in a row leaves the running blink in its phase.
    if (look->blink == PZRecordToolbarStatus::Blink::Added && !isBlinking()) {
        m_freshAnimation->start();
    } else if (look->blink == PZRecordToolbarStatus::Blink::Removed) {
        m_freshAnimation->stop();
        // stop() freezes the fade where it stands, perhaps at 0.6, so the button would stay half
        // faded without this.
        m_recordOpacity->setOpacity(1.0);
    }
    if (look->stopEnabled)
        m_stopButton->setEnabled(*look->stopEnabled);
    if (!look->stopToolTip.isEmpty())
        m_stopButton->setToolTip(localizedString(look->stopToolTip));
    if (!look->backgroundImage.isEmpty()) {
        m_backgroundImageName = look->backgroundImage;
        m_backgroundImageView->setPixmap(toolbarPixmap(look->backgroundImage, m_window->devicePixelRatioF()));
    }
}

// The button does not toggle anything itself. It sends the same request whether its picture says
// pause or restart, and the delegate has to know which one applies.
void PZRecordToolbarWindowController::recordButtonClick()
{
    if (auto* delegate = m_delegate.get())
        delegate->recordToolbarWindowControllerRecord(this);
}

void PZRecordToolbarWindowController::stopButtonClick()
{
    if (auto* delegate = m_delegate.get())
        delegate->recordToolbarWindowControllerStop(this);
}
