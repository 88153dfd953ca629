/*
 * Builds the floating window of one transfer on first use and keeps its picture, title, bar and
 * failure state. Setting the title or the progress does not load the window, while changing the
 * bar mode, the failed buttons or the failure message does. The bar shares its place with the
 * failure text and the buttons, so updateBar shows it only when there is neither a failure nor a
 * message. Clicks are passed to the delegate, Cancel only after the window has faded out.
 */
#include "Transfer/PZUploadProgressWindowController.h"

#include "Helpers/Categories/ColorPlenzo.h"
#include "Helpers/Views/PZButton.h"
#include "Helpers/Views/PZCoverImageView.h"
#include "Helpers/Views/UWGroupChatPicView.h"
#include "Platform/Bundle.h"
#include "Platform/LocalizedString.h"
#include "Transfer/PZBoardPicture.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPropertyAnimation>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

namespace {
// The bar counts in whole numbers, so a progress of 0.25 is shown as 250 of 1000.
constexpr int kBarScale = 1000;
}

PZUploadProgressWindowController::PZUploadProgressWindowController(const QList<CUserBoardPtr>& boards,
                                                                   const QString& title)
    : m_boards(boards)
    , m_title(title)
{
}

PZUploadProgressWindowController::PZUploadProgressWindowController(const QImage& coverImage, const QString& title)
    : m_coverImage(coverImage)
    , m_title(title)
{
}

// Defined here because the header only forward-declares QWidget, and the unique_ptr needs the
// complete type to delete it.
PZUploadProgressWindowController::~PZUploadProgressWindowController() = default;

QWidget* PZUploadProgressWindowController::window()
{
    if (!m_window)
        loadWindow();
    return m_window.get();
}

void PZUploadProgressWindowController::loadWindow()
{
    // A tool window that refuses the focus and, with the attribute below, is shown without being
    // activated, so a starting transfer does not take the keyboard from the user's work.
    m_window = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    QWidget* w = m_window.get();
    w->setObjectName(QStringLiteral("PZUploadProgressWindow"));
    w->setFixedSize(kWidth, kHeight);
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::white);
    w->setPalette(pal);

    // The three picture views lie on the same 60 by 60 spot; showPicture leaves just one of them
    // visible.
    m_imageView = new QLabel(w);
    m_imageView->setGeometry(12, 12, 60, 60);
    m_imageView->setScaledContents(true);
    m_boardCoverView = new PZCoverImageView(w);
    m_boardCoverView->setGeometry(12, 12, 60, 60);
    m_groupChatPicView = new UWGroupChatPicView(w);
    m_groupChatPicView->setGeometry(12, 12, 60, 60);

    m_titleTextField = new QLabel(w);
    m_titleTextField->setTextFormat(Qt::PlainText);
    m_titleTextField->setGeometry(84, 14, 190, 20);
    m_titleTextField->setText(m_title);

    m_progressBar = new QProgressBar(w);
    m_progressBar->setGeometry(84, 44, 240, 8);
    m_progressBar->setTextVisible(false);
    m_progressBar->setRange(0, kBarScale);

    m_failureTextField = new QLabel(w);
    m_failureTextField->setTextFormat(Qt::PlainText);
    m_failureTextField->setWordWrap(false);
    m_failureTextField->setGeometry(84, 36, 240, 36);
    m_failureTextField->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont small = m_failureTextField->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_failureTextField->setFont(small);
    m_failureTextField->hide();

    m_tryAgainButton = new PZButton(localizedString(QStringLiteral("Try again")), w);
    m_tryAgainButton->setGeometry(80, 38, 100, 24);
    m_tryAgainButton->setTextColor(ColorPlenzo::plenzoBlueColor());
    m_tryAgainButton->setFlat(true);
    m_tryAgainButton->hide();
    m_saveLocolButton = new PZButton(localizedString(QStringLiteral("Save To Local")), w);
    m_saveLocolButton->setGeometry(184, 38, 110, 24);
    m_saveLocolButton->setTextColor(ColorPlenzo::plenzoBlueColor());
    m_saveLocolButton->setFlat(true);
    m_saveLocolButton->hide();

    m_cancleButton = new QPushButton(localizedString(QStringLiteral("Cancel")), w);
    m_cancleButton->setGeometry(276, 10, 56, 24);
    m_cancleButton->setFlat(true);

    m_logoImageView = new QLabel(w);
    m_logoImageView->setGeometry(kWidth - 28, kHeight - 24, 16, 16);
    m_logoImageView->setScaledContents(true);
    m_logoImageView->setPixmap(Bundle::pixmap(QStringLiteral("ravelo_logo")));

    connect(m_cancleButton, &QPushButton::clicked, this, &PZUploadProgressWindowController::cancleButtonClick);
    connect(m_tryAgainButton, &QPushButton::clicked, this, &PZUploadProgressWindowController::tryAgainButtonClick);
    connect(m_saveLocolButton, &QPushButton::clicked, this, &PZUploadProgressWindowController::saveLocolButtonClick);
    showPicture();
}

void PZUploadProgressWindowController::showPicture()
{
    // An empty binder list means the picture handed to the other constructor is the one to show.
    if (m_boards.isEmpty()) {
        m_imageView->setPixmap(QPixmap::fromImage(m_coverImage));
        m_imageView->show();
        m_boardCoverView->hide();
        m_groupChatPicView->hide();
        return;
    }
    m_imageView->hide();
    // With several binders the last one stands for them all. A null entry takes the cover branch,
    // so PZBoardPicture::coverImage has to cope with null.
    const CUserBoardPtr last = m_boards.last();
    if (!last || !last->isPrivateConversation()) {
        m_boardCoverView->showCoverImage(PZBoardPicture::coverImage(last));
        m_boardCoverView->show();
        m_groupChatPicView->hide();
        return;
    }
    m_boardCoverView->hide();
    m_groupChatPicView->show();
    m_groupChatPicView->reset();
    for (const PZBoardPicture::Member& m : PZBoardPicture::memberPictures(last, false))
        m_groupChatPicView->addImage(m.image, QString(), m.online);
    m_groupChatPicView->updateLayout();
}

void PZUploadProgressWindowController::setTitle(const QString& title)
{
    // Kept even without a window, because loadWindow fills the label from it.
    m_title = title;
    if (m_titleTextField)
        m_titleTextField->setText(title);
}

void PZUploadProgressWindowController::setProgress(double progress)
{
    // The raw value is kept and only the bar's copy is clamped: 1.2 stays 1.2 in progress() while
    // the bar shows 1000. A maximum of 0 means the bar is indeterminate; the value then waits here
    // until setIndeterminate(false) applies it.
    m_progress = progress;
    if (m_progressBar && m_progressBar->maximum() > 0)
        m_progressBar->setValue(int(std::clamp(progress, 0.0, 1.0) * kBarScale));
}

void PZUploadProgressWindowController::setIndeterminate(bool indeterminate)
{
    window();
    // QProgressBar shows a busy indicator when minimum and maximum are both 0. That range cannot
    // hold the old value, so it is set again from m_progress when the normal range returns.
    m_progressBar->setRange(0, indeterminate ? 0 : kBarScale);
    if (!indeterminate)
        m_progressBar->setValue(int(std::clamp(m_progress, 0.0, 1.0) * kBarScale));
}

bool PZUploadProgressWindowController::isIndeterminate() const
{
    return m_progressBar && m_progressBar->maximum() == 0;
}

// Leaves the failure message alone. Before a new attempt the message must be emptied as well, or
// updateBar keeps the bar hidden.
void PZUploadProgressWindowController::showFailedButtons(bool failed)
{
    window();
    m_failed = failed;
    m_tryAgainButton->setVisible(failed);
    m_saveLocolButton->setVisible(failed);
    updateBar();
}

void PZUploadProgressWindowController::setFailureMessage(const QString& message)
{
    window();
    m_failureMessage = message;
    // Two lines of the label's width at most; the rest ends in an ellipsis.
    const QFontMetrics metrics(m_failureTextField->font());
    const int width = m_failureTextField->width();
    // Line breaks and runs of spaces become single spaces, so the text can be measured as one
    // line.
    const QString text = message.simplified();
    QString shown = text;
    if (metrics.horizontalAdvance(text) > width) {
        int cut = int(text.size());
        // Shortens the first line until it fits, but keeps at least one character.
        while (cut > 1 && metrics.horizontalAdvance(text.left(cut)) > width)
            --cut;
        // Moves the cut back to a word boundary. If 12 characters of "Network connection lost"
        // fit, the last space is at 7, so the lines are "Network" and "connection lost", the
        // second elided if still too wide. Without a space the word is split where the width ends.
        if (const int space = int(text.lastIndexOf(QLatin1Char(' '), cut)); space > 0)
            cut = space;
        shown = text.left(cut).trimmed() + QLatin1Char('\n')
            + metrics.elidedText(text.mid(cut).trimmed(), Qt::ElideRight, width);
    }
    m_failureTextField->setText(shown);
    // The tooltip keeps the full message, including what the two lines had to leave out.
    m_failureTextField->setToolTip(message);
    updateBar();
}

void PZUploadProgressWindowController::updateBar()
{
    const bool message = !m_failureMessage.isEmpty();
    m_failureTextField->setVisible(message);
    m_progressBar->setVisible(!m_failed && !message);
}

void PZUploadProgressWindowController::cancleButtonClick()
{
    // m_cancelling is not reset, so further clicks do nothing and the delegate hears of one cancel
    // at most.
    if (m_cancelling || !m_window)
        return;
    m_cancelling = true;
    auto* fade = new QPropertyAnimation(m_window.get(), "windowOpacity", this);
    fade->setDuration(250);
    // No start value is set, so the fade begins at whatever opacity the window has at that moment.
    fade->setEndValue(0.0);
    connect(fade, &QPropertyAnimation::finished, this, [this] {
        // The window is closed first and the delegate told afterwards, about 250 ms after the
        // click; until then the transfer has not heard of the cancel from here.
        if (m_window)
            m_window->close();
        if (m_delegate)
            m_delegate->uploadProgressWindowCancle(this);
    });
    // The animation frees itself when it ends, or goes with the controller, its parent, if that is
    // destroyed first.
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// Changes nothing in the window: the failed buttons stay until showFailedButtons(false) is called.
void PZUploadProgressWindowController::tryAgainButtonClick()
{
    if (m_delegate)
        m_delegate->uploadProgressWindowTryAgain(this);
}

void PZUploadProgressWindowController::saveLocolButtonClick()
{
    if (m_delegate)
        m_delegate->uploadProgressWindowSaveLocol(this);
}
