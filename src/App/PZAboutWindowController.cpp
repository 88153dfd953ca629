/*
 * Builds the fixed-size about window and fills its labels. The constructor creates the widgets at
 * hand-set frames, connects the two link buttons and then calls windowDidLoad, which sets texts,
 * fonts, colours and visibility and so needs the widgets to exist. The static functions give the
 * version text and the two legal URLs without a window; a click builds its URL afresh and hands it
 * to the workspace. The object frees itself when closed, so it has to live on the heap.
 */
#include "App/PZAboutWindowController.h"

#include "AppRules/PZShellRules.h"

#include "Helpers/Categories/ButtonTextColor.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Helpers/Utilities/PZProductIdentity.h"
#include "Helpers/Views/PZCursorButton.h"
#include "Platform/Bundle.h"
#include "Platform/Geometry.h"
#include "Platform/LocalizedString.h"
#include "Platform/StringFormat.h"
#include "Platform/Workspace.h"

#include <QLabel>

namespace {

constexpr int kWidth = 420;
constexpr int kHeight = 300;

// Frames are given bottom-left inside the window.
template <typename W>
W* place(W* widget, const QRect& bottomLeftFrame)
{
    // Qt counts y from the top, so the frame is turned over within the window's height: the logo's
    // y of 196 plus its height of 84 reaches 280 of 300, which leaves it 20 pixels below the top
    // edge.
    widget->setGeometry(Geometry::flipRect(bottomLeftFrame, kHeight));
    return widget;
}

QLabel* makeLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    // QLabel would otherwise guess the format and could render text that looks like markup as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QUrl routeURL(const QString& route)
{
    // No slash is put between the two parts, so the route has to bring its own leading one.
    return QUrl(StringFormat::fill(QStringLiteral("%@%@"), Bundle::serviceBaseURL(), route));
}

}  // namespace

PZAboutWindowController::PZAboutWindowController(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kWidth, kHeight);
    logoImageView = place(makeLabel(this), QRect(20, 196, 84, 84));
    titleLabel = place(makeLabel(this), QRect(124, 248, 276, 28));
    versionLabel = place(makeLabel(this), QRect(124, 222, 276, 20));
    cLabel = place(makeLabel(this), QRect(124, 198, 276, 20));
    clipLabel = place(makeLabel(this), QRect(20, 50, 380, 136));
    termsButton = place(new PZCursorButton(this), QRect(20, 16, 130, 24));
    andLabel = place(makeLabel(this), QRect(154, 16, 40, 24));
    privacyButton = place(new PZCursorButton(this), QRect(198, 16, 130, 24));
    for (PZCursorButton* button : {termsButton, privacyButton})
        button->setFlat(true);
    connect(termsButton, &QPushButton::clicked, this, &PZAboutWindowController::clickTermsService);
    connect(privacyButton, &QPushButton::clicked, this, &PZAboutWindowController::clickPrivacy);
    windowDidLoad();
}

void PZAboutWindowController::windowDidLoad()
{
    setWindowTitle(localizedString(QStringLiteral("About Ravelo")));
    titleLabel->setText(localizedString(QStringLiteral("Ravelo")));
    // font() gives a read-only reference, so a copy is changed and set back.
    QFont titleFont = titleLabel->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    titleLabel->setFont(titleFont);

    // Children hidden explicitly stay hidden when the window is shown; their texts, colours and
    // cursors are set below all the same.
    andLabel->setHidden(true);
    termsButton->setHidden(true);
    privacyButton->setHidden(true);

    logoImageView->setPixmap(Bundle::pixmap(QStringLiteral("Ravelo")));
    logoImageView->setAlignment(Qt::AlignCenter);
    cLabel->setHidden(true);

    versionLabel->setText(versionText());
    cLabel->setText(localizedString(QStringLiteral("Copyright (c) Ravelo. All rights reserved.")));

    const QColor blue(0, 122, 255);
    ButtonTextColor::setTextWithColorIsUnderLine(termsButton, localizedString(QStringLiteral("Terms of Service")),
                                                 blue, true);
    andLabel->setText(localizedString(QStringLiteral("and")));
    ButtonTextColor::setTextWithColorIsUnderLine(privacyButton, localizedString(QStringLiteral("Privacy Policy")),
                                                 blue, true);
    ButtonTextColor::setTextColor(termsButton, blue);
    ButtonTextColor::setTextColor(privacyButton, blue);

    clipLabel->setWordWrap(true);
    // A label centres its text vertically by default; the description is to start at the top of
    // its frame however many lines it wraps to.
    clipLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    clipLabel->setText(localizedString(QStringLiteral(
        "With Plenzo, You can get notifications for all new updates. And you can easily upload file, capture "
        "screenshots, and record screen from your desktop and add it into your chat/topic. You also can enable "
        "remote agent for your desktop to allow your Plenzo mobile App to access the files on the desktop "
        "securely. ")));

    termsButton->setButtonCursor(QCursor(Qt::PointingHandCursor));
    privacyButton->setButtonCursor(QCursor(Qt::PointingHandCursor));
}

void PZAboutWindowController::showWindow()
{
    // show() alone can leave a window that is already open behind others, hence the raise and the
    // activation.
    show();
    raise();
    activateWindow();
}

QString PZAboutWindowController::versionText()
{
    return PZShellRules::versionText();
}

QUrl PZAboutWindowController::termsURL()
{
    return routeURL(QStringLiteral("/legal/terms"));
}

QUrl PZAboutWindowController::privacyURL()
{
    return routeURL(QStringLiteral("/legal/privacy"));
}

void PZAboutWindowController::clickTermsService()
{
    PZ_LOG_ENTRY();
    Workspace::openURL(termsURL());
}

void PZAboutWindowController::clickPrivacy()
{
    PZ_LOG_ENTRY();
    Workspace::openURL(privacyURL());
}
