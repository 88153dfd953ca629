/*
 * Runs the sign-in window: a login page and a sign-up page inside one content widget, with
 * password, single-sign-on, Facebook and Google routes. A click either checks a form or opens a
 * provider's window, and the credentials obtained go to the one m_loginModel. The outcome comes
 * back through the onUser handlers, which restore or hide the window and tell the delegate. The
 * provider routes hide this window before opening theirs, so a cancel or an error there has to
 * bring it back. The widgets are built first, then given their texts and starting visibility in
 * awakeFromNib.
 */
#include "App/PZUserStoryViewController.h"

#include "App/PZDeviceProof.h"
#include "App/PZUserStoryBackgroundView.h"
#include "AppRules/PZUserStoryFormCheck.h"
#include "App/PZUserStoryLogoImageView.h"
#include "Helpers/Categories/ButtonTextColor.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Helpers/Views/LTSecureTextField.h"
#include "Helpers/Views/LTTextField.h"
#include "Helpers/Views/PZButton.h"
#include "Helpers/Views/PZCursorButton.h"
#include "Helpers/Views/PZSpinningIndicatorView.h"
#include "Modules/PZSignInModule.h"
#include "Platform/Bundle.h"
#include "Platform/LocalizedString.h"
#include "Platform/Workspace.h"
#include "SDK/UserRegisterLoginModel.h"

#include <QLabel>
#include <QStringList>

#include <optional>

namespace {

constexpr int kMargin = 30;
// The margin comes off both sides, so a field is 60 narrower than the view. The frames on both
// pages are derived from this width and follow it when kViewWidth changes.
constexpr int kFieldWidth = PZUserStoryViewController::kViewWidth - 2 * kMargin;
constexpr int kFieldHeight = 34;

QColor loginButtonTitleColor()
{
    return QColor::fromRgbF(0.23f, 0.51f, 0.48f, 1.0f);
}

// Starts empty and hidden; the two show-error methods fill it and reveal it. The frame is fixed,
// so a long message wraps inside it and does not push down the controls below.
QLabel* makeErrorLine(QWidget* parent, const QRect& frame)
{
    auto* label = new QLabel(parent);
    label->setGeometry(frame);
    // Without this QLabel guesses the format and would render a message containing markup as rich
    // text.
    label->setTextFormat(Qt::PlainText);  // messages come from the service
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor(255, 236, 170));
    label->setPalette(p);
    label->hide();
    return label;
}

PZCursorButton* makeLinkButton(QWidget* parent, const QRect& frame)
{
    auto* button = new PZCursorButton(parent);
    button->setGeometry(frame);
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;}"));
    return button;
}

// Visibility and animation are separate, so callers pair show() with startAnimation() and
// stopAnimation() with hide().
PZSpinningIndicatorView* makeSpinner(QWidget* parent, const QRect& frame)
{
    auto* spinner = new PZSpinningIndicatorView(parent);
    spinner->setGeometry(frame);
    spinner->setColor(Qt::white);
    spinner->hide();
    return spinner;
}

}  // namespace

PZUserStoryViewController::PZUserStoryViewController(QWidget* parent)
    : QWidget(parent)
    , m_loginModel(std::make_unique<UserRegisterLoginModel>(this))
{
    setObjectName(nibName());
    resize(kViewWidth, kViewHeight);
    // Must exist before the two builders, which parent their pages to it. awakeFromNib comes last
    // because it uses the controls they create without testing for null.
    contentView = new QWidget(this);
    contentView->setGeometry(rect());
    buildLoginView();
    buildSignUpView();
    awakeFromNib();
}

PZUserStoryViewController::~PZUserStoryViewController()
{
    PZ_LOG_ENTRY();
    // The model was constructed with this object, so it is cleaned up and destroyed explicitly
    // while the members and widgets still exist. The provider windows follow; a route that was
    // never opened has a null pointer, which delete accepts.
    m_loginModel->cleanup();
    m_loginModel.reset();
    delete m_ssoLoginWindowController;
    delete m_facebookAuthorizeWindowController;
    delete m_googleSignInWindowController;
}

// Places the controls at fixed pixel positions. They are children of loginView, so hiding the page
// hides them all and Qt deletes them with it.
void PZUserStoryViewController::buildLoginView()
{
    loginView = new PZUserStoryBackgroundView(contentView);
    logoImageView = new PZUserStoryLogoImageView(loginView);
    logoImageView->setGeometry((kViewWidth - 96) / 2, 44, 96, 96);

    loginEmailAddressTextField = new LTTextField(loginView);
    loginEmailAddressTextField->setGeometry(kMargin, 166, kFieldWidth, kFieldHeight);
    loginPasswordTextField = new LTSecureTextField(loginView);
    loginPasswordTextField->setGeometry(kMargin, 208, kFieldWidth, kFieldHeight);
    loginErrorTextField = makeErrorLine(loginView, QRect(kMargin, 246, kFieldWidth, 36));

    loginButton = new PZButton(loginView);
    loginButton->setGeometry(kMargin, 286, kFieldWidth, 38);
    loginButton->setFlat(true);
    // Lies over the right end of the button: starting 30 before the edge with a width of 24 leaves
    // a gap of 6, and 293 is the button's 286 plus half the spare height, (38 - 24) / 2 = 7. Being
    // created after the button, it is stacked above it.
    loginProgressIndicator = makeSpinner(loginView, QRect(kMargin + kFieldWidth - 30, 293, 24, 24));

    forgotPasswordButton = makeLinkButton(loginView, QRect(kMargin, 334, kFieldWidth, 22));
    loginWithOtherButton = makeLinkButton(loginView, QRect(kMargin, 364, kFieldWidth, 24));
    switchToSignUpButton = makeLinkButton(loginView, QRect(kMargin, 400, kFieldWidth, 22));

    // The panel of further routes sits where the single-sign-on button is.
    logWithOtherView = new QWidget(loginView);
    // Covers y 356 to 399 and so overlaps loginWithOtherButton at 364 to 387. Only one of the two
    // should be visible at a time.
    logWithOtherView->setGeometry(kMargin, 356, kFieldWidth, 44);
    loginWithTextField = new QLabel(logWithOtherView);
    loginWithTextField->setTextFormat(Qt::PlainText);
    loginWithTextField->setGeometry(0, 0, kFieldWidth, 16);
    loginWithTextField->setAlignment(Qt::AlignCenter);
    loginWithFacebookButton = makeLinkButton(logWithOtherView, QRect(0, 18, kFieldWidth / 3, 24));
    loginWithGoogleButton = makeLinkButton(logWithOtherView, QRect(kFieldWidth / 3, 18, kFieldWidth / 3, 24));
    // Multiplying before dividing keeps the rounding loss below one pixel: for a width of 101 the
    // three buttons start at 0, 33 and 67, each 33 wide.
    longinWithSingleSignOnButton = makeLinkButton(logWithOtherView, QRect(2 * kFieldWidth / 3, 18, kFieldWidth / 3, 24));

    connect(loginButton, &QPushButton::clicked, this, &PZUserStoryViewController::loginButtonClick);
    connect(forgotPasswordButton, &QPushButton::clicked, this, &PZUserStoryViewController::forgotPasswordButtonClick);
    // Both single-sign-on buttons, this one on the page and the one in the panel, run the same
    // slot, which is why setLoginControlsEnabled switches them as a pair.
    connect(loginWithOtherButton, &QPushButton::clicked, this, &PZUserStoryViewController::ssoLoginButtonClick);
    connect(longinWithSingleSignOnButton, &QPushButton::clicked, this, &PZUserStoryViewController::ssoLoginButtonClick);
    connect(switchToSignUpButton, &QPushButton::clicked, this, &PZUserStoryViewController::switchToSignUpButtonClick);
    connect(loginWithFacebookButton, &QPushButton::clicked, this, &PZUserStoryViewController::loginWithFacebookButtonClick);
    connect(loginWithGoogleButton, &QPushButton::clicked, this, &PZUserStoryViewController::loginWithGoogleButtonClick);
    // Return in either field presses "Log In" (nothing while it is disabled).
    connect(loginEmailAddressTextField, &QLineEdit::returnPressed, loginButton, &QPushButton::click);
    connect(loginPasswordTextField, &QLineEdit::returnPressed, loginButton, &QPushButton::click);
}

void PZUserStoryViewController::buildSignUpView()
{
    signUpView = new PZUserStoryBackgroundView(contentView);
    signUpView->hide();
    signUpFirstNameTextField = new LTTextField(signUpView);
    signUpFirstNameTextField->setGeometry(kMargin, 110, kFieldWidth / 2 - 4, kFieldHeight);
    signUpLastNameTextField = new LTTextField(signUpView);
    // Each name field gives up 4 pixels at the middle, leaving a gap of 8 between them while their
    // outer edges line up with the full-width fields below.
    signUpLastNameTextField->setGeometry(kMargin + kFieldWidth / 2 + 4, 110, kFieldWidth / 2 - 4, kFieldHeight);
    signUpEmailAddressTextField = new LTTextField(signUpView);
    signUpEmailAddressTextField->setGeometry(kMargin, 152, kFieldWidth, kFieldHeight);
    signUpPasswordTextField = new LTSecureTextField(signUpView);
    signUpPasswordTextField->setGeometry(kMargin, 194, kFieldWidth, kFieldHeight);
    signUpErrorTextField = makeErrorLine(signUpView, QRect(kMargin, 232, kFieldWidth, 36));
    signUpButton = new PZButton(signUpView);
    signUpButton->setGeometry(kMargin, 272, kFieldWidth, 38);
    signUpButton->setFlat(true);
    signUpProgressIndicator = makeSpinner(signUpView, QRect(kMargin + kFieldWidth - 30, 279, 24, 24));
    switchToLogInButton = makeLinkButton(signUpView, QRect(kMargin, 330, kFieldWidth, 22));

    connect(signUpButton, &QPushButton::clicked, this, &PZUserStoryViewController::signUpButtonClick);
    connect(switchToLogInButton, &QPushButton::clicked, this, &PZUserStoryViewController::switchToLoginButtonClick);
    // The casts give the list one element type; the fields are of two different classes and the
    // type could not be deduced otherwise.
    for (QLineEdit* field : {static_cast<QLineEdit*>(signUpFirstNameTextField), static_cast<QLineEdit*>(signUpLastNameTextField),
                             static_cast<QLineEdit*>(signUpEmailAddressTextField), static_cast<QLineEdit*>(signUpPasswordTextField)})
        connect(field, &QLineEdit::returnPressed, signUpButton, &QPushButton::click);
}

// Sets texts, colours, cursors and the starting visibility. Some controls are shown or hidden more
// than once here, and the last call decides.
void PZUserStoryViewController::awakeFromNib()
{
    loginView->show();

    loginEmailAddressTextField->setPlaceholderText(localizedString(QStringLiteral("Email Address")));
    loginPasswordTextField->setPlaceholderText(localizedString(QStringLiteral("Password")));
    signUpFirstNameTextField->setPlaceholderText(localizedString(QStringLiteral("First Name")));
    signUpLastNameTextField->setPlaceholderText(localizedString(QStringLiteral("Last Name")));
    signUpEmailAddressTextField->setPlaceholderText(localizedString(QStringLiteral("Email Address")));
    signUpPasswordTextField->setPlaceholderText(localizedString(QStringLiteral("Password")));

    const QString singleSignOn = localizedString(QStringLiteral("Single Sign On"));
    loginButton->setText(localizedString(QStringLiteral("Log In")));
    switchToSignUpButton->setText(localizedString(QStringLiteral("Create an account")));
    loginWithTextField->setText(singleSignOn);
    longinWithSingleSignOnButton->setText(singleSignOn);
    longinWithSingleSignOnButton->setToolTip(singleSignOn);
    signUpButton->setText(localizedString(QStringLiteral("Sign Up")));
    switchToLogInButton->setText(localizedString(QStringLiteral("Log In")));
    loginWithOtherButton->setToolTip(singleSignOn);
    loginWithOtherButton->setText(singleSignOn);
    loginWithFacebookButton->setText(localizedString(QStringLiteral("Facebook")));
    loginWithFacebookButton->setToolTip(localizedString(QStringLiteral("Facebook")));
    loginWithGoogleButton->setText(localizedString(QStringLiteral("Google")));
    loginWithGoogleButton->setToolTip(localizedString(QStringLiteral("Google")));
    QColor linkColor(Qt::white);
    linkColor.setAlphaF(0.81f);
    ButtonTextColor::setTextWithColorIsUnderLine(forgotPasswordButton, localizedString(QStringLiteral("Forgot your password?")),
                                                 linkColor, true);
    forgotPasswordButton->setButtonCursor(QCursor(Qt::PointingHandCursor));

    for (PZCursorButton* b : {switchToSignUpButton, longinWithSingleSignOnButton, switchToLogInButton, loginWithOtherButton,
                              loginWithFacebookButton, loginWithGoogleButton})
        ButtonTextColor::setTextColor(b, Qt::white);
    for (PZCursorButton* b : {switchToSignUpButton, switchToLogInButton, loginWithFacebookButton, loginWithGoogleButton,
                              loginWithOtherButton, longinWithSingleSignOnButton})
        b->setButtonCursor(QCursor(Qt::PointingHandCursor));
    QPalette white = loginWithTextField->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    loginWithTextField->setPalette(white);

    // Hidden together with the panel, but shown again at the end of this method. The page
    // therefore opens with the single-sign-on button visible and the overlapping panel hidden.
    loginWithOtherButton->hide();
    logWithOtherView->hide();

    logoImageView->setPixmap(Bundle::pixmap(QStringLiteral("login_logo")));
    for (PZButton* b : {loginButton, signUpButton}) {
        // The image is the button's face, with the title over it.
        b->setIcon(QIcon(Bundle::pixmap(QStringLiteral("login_button_normal"))));
        // Takes the button's present size, so the geometry must already have been set by the
        // builders. A later resize of the button would need this call again for the image to
        // follow.
        b->setIconSize(b->size());
        b->setImagePosition(PZButton::ImagePosition::Behind);
        b->setTextColor(loginButtonTitleColor());
        b->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;}"));
    }

    switchToSignUpButton->hide();
    switchToSignUpButton->setEnabled(false);
    loginWithOtherButton->show();
}

void PZUserStoryViewController::setDelegate(PZUserStoryViewControllerDelegate* delegate)
{
    m_delegate = delegate;
}

// May be null, so callers fetch it once into a local and test it before each notification.
PZUserStoryViewControllerDelegate* PZUserStoryViewController::delegate() const
{
    return m_delegate.get();
}

void PZUserStoryViewController::focus(QWidget* field)
{
    if (field)
        field->setFocus(Qt::OtherFocusReason);
}

void PZUserStoryViewController::showLoginErrorMessage(const QString& text)
{
    loginErrorTextField->setText(text);
    loginErrorTextField->show();
}

void PZUserStoryViewController::showSignUpErrorMessage(const QString& text)
{
    signUpErrorTextField->setText(text);
    signUpErrorTextField->show();
}

// singleSignOnToo decides whether the single-sign-on pair follows. A password login passes true
// and locks everything; a single-sign-on login passes false and leaves the pair as it was; a
// failure passes true, which restores the pair whichever route had run.
void PZUserStoryViewController::setLoginControlsEnabled(bool enabled, bool singleSignOnToo)
{
    for (QWidget* w : std::initializer_list<QWidget*>{loginButton, loginEmailAddressTextField, loginPasswordTextField,
                                                      loginWithFacebookButton, loginWithGoogleButton, forgotPasswordButton})
        w->setEnabled(enabled);
    if (singleSignOnToo) {
        longinWithSingleSignOnButton->setEnabled(enabled);
        loginWithOtherButton->setEnabled(enabled);
    }
}

void PZUserStoryViewController::startLoginSpinner()
{
    loginProgressIndicator->show();
    loginProgressIndicator->startAnimation();
}

void PZUserStoryViewController::stopLoginSpinner()
{
    loginProgressIndicator->stopAnimation();
    loginProgressIndicator->hide();
}

// Acts on the top-level window, since this widget may be embedded in one. show() comes first
// because the provider routes hide the window; raise() only changes the stacking, and
// activateWindow() asks for the keyboard focus.
void PZUserStoryViewController::bringWindowToFront()
{
    QWidget* w = window();
    w->show();
    w->raise();
    w->activateWindow();
}

void PZUserStoryViewController::orderWindowOut()
{
    window()->hide();
}

// Nothing is sent unless the form passes. For a malformed address the check names no field, so
// neither branch moves the focus and only the message appears.
void PZUserStoryViewController::loginButtonClick()
{
    const QString email = loginEmailAddressTextField->text();
    const QString password = loginPasswordTextField->text();
    const PZUserStoryFormCheck check = PZUserStoryFormCheck::login(email, password);
    if (!check.passed()) {
        if (check.focus == PZUserStoryFormCheck::Field::Email)
            focus(loginEmailAddressTextField);
        else if (check.focus == PZUserStoryFormCheck::Field::Password)
            focus(loginPasswordTextField);
        showLoginErrorMessage(check.message);
        return;
    }
    loginErrorTextField->hide();
    // The proof stored for this address must be with the model before the login call that follows
    // it. It is looked up by the typed text, the same key under which onUserLoginSuccess keeps it.
    m_loginModel->setDeviceProof(PZDeviceProof::read(email));
    m_loginModel->loginUserWithEmail(email, password);
    if (PZUserStoryViewControllerDelegate* d = delegate())
        d->userStoryViewControllerBeginLogin(this);
    startLoginSpinner();
    setLoginControlsEnabled(false, true);
    switchToSignUpButton->setEnabled(false);
    switchToSignUpButton->hide();
}

// Turns the first failed check into a focus change and a message, then returns before any control
// is locked, so the user can correct the form at once.
void PZUserStoryViewController::signUpButtonClick()
{
    const PZUserStoryFormCheck check = PZUserStoryFormCheck::signUp(signUpFirstNameTextField->text(), signUpLastNameTextField->text(),
                                                                    signUpEmailAddressTextField->text(), signUpPasswordTextField->text());
    if (!check.passed()) {
        using F = PZUserStoryFormCheck::Field;
        switch (check.focus) {
        case F::FirstName: focus(signUpFirstNameTextField); break;
        case F::LastName: focus(signUpLastNameTextField); break;
        case F::Email: focus(signUpEmailAddressTextField); break;
        case F::Password: focus(signUpPasswordTextField); break;
        case F::None: break;
        }
        showSignUpErrorMessage(check.message);
        return;
    }
    signUpErrorTextField->hide();
    // Locking precedes the request, so a second click or Return cannot register twice. Disabled
    // fields keep their text, which is why they can still be read for the call below.
    setSignUpControlsEnabled(false);
    switchToLogInButton->hide();
    signUpProgressIndicator->show();
    signUpProgressIndicator->startAnimation();
    m_loginModel->registerUserWithEmail(signUpEmailAddressTextField->text(), signUpFirstNameTextField->text(),
                                        signUpLastNameTextField->text(), signUpPasswordTextField->text());
    if (PZUserStoryViewControllerDelegate* d = delegate())
        d->userStoryViewControllerBeginLogin(this);
}

void PZUserStoryViewController::setSignUpControlsEnabled(bool enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*>{signUpButton, signUpFirstNameTextField, signUpLastNameTextField,
                                                      signUpEmailAddressTextField, signUpPasswordTextField, switchToLogInButton})
        w->setEnabled(enabled);
}

void PZUserStoryViewController::switchToSignUpButtonClick()
{
    loginView->hide();
    signUpView->show();
    focus(signUpFirstNameTextField);
}

void PZUserStoryViewController::switchToLoginButtonClick()
{
    signUpView->hide();
    loginView->show();
    focus(loginEmailAddressTextField);
}

void PZUserStoryViewController::forgotPasswordButtonClick()
{
    Workspace::openURL(QUrl(Bundle::serviceBaseURL() + QStringLiteral("/service/#forgetpass")));
}

// Hides the window without destroying it, so typed text and the pages survive until it is shown
// again. The delegate is told of the cancel after the window has gone from view.
void PZUserStoryViewController::closeButtonClick()
{
    orderWindowOut();
    if (PZUserStoryViewControllerDelegate* d = delegate())
        d->userStoryViewControllerLoginCancle(this);
}

// Keeps the proof under the address in the login field, where the next password login looks for
// it. The delegate is told last, and no member is touched after that call.
void PZUserStoryViewController::onUserLoginSuccess()
{
    PZ_LOG_ENTRY();
    // Only a password sign-in is given one.
    PZDeviceProof::keep(loginEmailAddressTextField->text(), m_loginModel->deviceProof());
    stopLoginSpinner();
    orderWindowOut();
    if (PZUserStoryViewControllerDelegate* d = delegate())
        d->userStoryViewControllerLoginFinished(this);
}

// Treats the message as a localization key, then undoes what the click handlers did: spinner,
// error line and locked controls.
void PZUserStoryViewController::onUserLoginFailed(qint32 code, const QString& message)
{
    PZ_LOG("code = [%d], message = [%@]", code, message);
    stopLoginSpinner();
    showLoginErrorMessage(localizedString(message));
    // Must come before the focus call at the end, because Qt ignores setFocus on a disabled
    // widget.
    setLoginControlsEnabled(true, true);
    // After Facebook or Google the window was closed; the message must be seen.
    if (!window()->isVisible())
        bringWindowToFront();
    focus(loginEmailAddressTextField);
}

void PZUserStoryViewController::onUserRegisterSuccess()
{
    PZ_LOG_ENTRY();
    // Kept under the address just registered, so a later password login with that address finds
    // the proof through loginButtonClick.
    PZDeviceProof::keep(signUpEmailAddressTextField->text(), m_loginModel->deviceProof());
    signUpProgressIndicator->stopAnimation();
    signUpProgressIndicator->hide();
    signUpButton->setEnabled(true);
    switchToLogInButton->setEnabled(true);
    switchToLogInButton->show();
    orderWindowOut();
    if (PZUserStoryViewControllerDelegate* d = delegate())
        d->userStoryViewControllerLoginFinished(this);
}

void PZUserStoryViewController::onUserRegisterFailed(qint32 code, const QString& message)
{
    PZ_LOG("code = [%d], message = [%@]", code, message);
    signUpProgressIndicator->stopAnimation();
    signUpProgressIndicator->hide();
    showSignUpErrorMessage(message);
    setSignUpControlsEnabled(true);
    // The click both disabled and hid this button, so enabling it with the other controls is not
    // enough.
    switchToLogInButton->show();
}

// Replaces any earlier sign-on window with a new one, so one attempt at most is current. The login
// window stays hidden until the user cancels, the login fails or the new window cannot be made.
void PZUserStoryViewController::ssoLoginButtonClick()
{
    orderWindowOut();
    loginErrorTextField->setText(QString());
    loginErrorTextField->hide();
    if (m_ssoLoginWindowController) {
        // Detached before closing, so that closing the old window cannot lead to
        // SSOLoginWindowControllerCancled and bring the login window up over the new attempt.
        // deleteLater postpones the destruction to the event loop, in case one of the old window's
        // own handlers is still running.
        m_ssoLoginWindowController->setDelegate(nullptr);
        m_ssoLoginWindowController->close();
        m_ssoLoginWindowController->deleteLater();
    }
    m_ssoLoginWindowController = PZSignInModule::makeSSOLoginWindow(this);
    // This window was hidden at the top of the method, so it must be shown again or the user would
    // be left with nothing on screen.
    if (!m_ssoLoginWindowController) {
        showLoginErrorMessage(localizedString(QStringLiteral("The sign-in window could not be opened.")));
        bringWindowToFront();
        return;
    }
    m_ssoLoginWindowController->setDelegate(this);
    // This signal is what feeds loginWithSSOURL; addresses handed to receiveURLFromOutside are not
    // passed on to it.
    connect(m_ssoLoginWindowController, &PZSSOLoginWindow::returnURLReceived, this,
            &PZUserStoryViewController::loginWithSSOURL);
    m_ssoLoginWindowController->showWindow();
    // Reported when the sign-on window opens and again in loginWithSSOURL once the return is
    // accepted, so a delegate has to cope with two begins for one successful sign-on.
    if (PZUserStoryViewControllerDelegate* d = delegate())
        d->userStoryViewControllerBeginLogin(this);
}

QHash<QString, QString> PZUserStoryViewController::parseURLParams(const QString& query)
{
    return PZUserStoryFormCheck::parseURLParams(query);
}

// The address is deliberately left unnamed, as both paths drop it. The most a call can do is bring
// a waiting sign-on window to the front.
void PZUserStoryViewController::receiveURLFromOutside(const QUrl&)
{
    // Any local program can launch us with an address: it is not the page's.
    if (m_ssoLoginWindowController && m_ssoLoginWindowController->isWaitingForReturn()) {
        PZ_LOG("a return address from outside, dropped; the sign-on window comes to the front");
        m_ssoLoginWindowController->showWindow();
        return;
    }
    PZ_LOG("no single sign-on is waiting, the URL is dropped");
}

// Each test returns without changing anything, so a rejected address leaves the sign-on window
// open and the attempt as it was. The login starts only after the scheme, the waiting state, the
// window's own check and both parameters have passed.
void PZUserStoryViewController::loginWithSSOURL(const QUrl& url)
{
    PZ_LOG_ENTRY();
    if (url.scheme().compare(QLatin1String("plenzo-sso-login"), Qt::CaseInsensitive) != 0) {
        PZ_LOG("not a single-sign-on return address, dropped");
        return;
    }
    if (!m_ssoLoginWindowController || !m_ssoLoginWindowController->isWaitingForReturn()) {
        PZ_LOG("no single sign-on is waiting, the URL is dropped");
        return;
    }
    if (!m_ssoLoginWindowController->isOwnReturn(url)) {
        PZ_LOG("the return address was not made for this sign-on, dropped");
        return;
    }
    // Escapes are left in place so the parser sees separators as they were sent: a %26 inside the
    // token arrives as %26 and cannot be split like a real ampersand.
    const QHash<QString, QString> params = parseURLParams(url.query(QUrl::FullyEncoded));
    const QString user = params.value(QStringLiteral("c_user"));
    const QString token = params.value(QStringLiteral("token"));
    // A missing key gives an empty string, so c_user=42 with no token stops here just like an
    // empty token does.
    if (user.isEmpty() || token.isEmpty()) {
        PZ_LOG("the return address lacks the user or the token");
        return;
    }
    // Called after the parameters are checked, so an incomplete address does not use up the
    // attempt. When it answers false no login is started.
    if (!m_ssoLoginWindowController->takeReturn())
        return;
    m_ssoLoginWindowController->close();
    loginErrorTextField->hide();
    m_loginModel->loginUserWithUID(user, token);
    if (PZUserStoryViewControllerDelegate* d = delegate())
        d->userStoryViewControllerBeginLogin(this);
    startLoginSpinner();
    // The single-sign-on buttons are left alone here, unlike in a password login.
    setLoginControlsEnabled(false, false);
    switchToSignUpButton->setEnabled(false);
    switchToSignUpButton->hide();
}

// Starts no login: the user and token come through loginWithSSOURL, and acting here too could send
// a second request for the same sign-on.
void PZUserStoryViewController::SSOLoginWindowControllerLoggedInWithUserToken(PZSSOLoginWindowController*, bool,
                                                                              const QString&)
{
    PZ_LOG_ENTRY();
}

// Undoes the hiding done by ssoLoginButtonClick.
void PZUserStoryViewController::SSOLoginWindowControllerCancled(PZSSOLoginWindowController*)
{
    PZ_LOG_ENTRY();
    bringWindowToFront();
}

// Follows the same replace-and-hide pattern as single sign-on, but the result arrives through the
// delegate callbacks below instead of a signal. The begin is reported when the window opens,
// before a token exists.
void PZUserStoryViewController::loginWithFacebookButtonClick()
{
    PZ_LOG_ENTRY();
    orderWindowOut();
    loginErrorTextField->setText(QString());
    loginErrorTextField->hide();
    if (m_facebookAuthorizeWindowController) {
        // Cleared first for the same reason as in the single-sign-on route: the old window's
        // cancel callback would bring this window back.
        m_facebookAuthorizeWindowController->setDelegate(nullptr);
        m_facebookAuthorizeWindowController->close();
        m_facebookAuthorizeWindowController->deleteLater();
    }
    m_facebookAuthorizeWindowController = PZSignInModule::makeFacebookAuthorizeWindow(this);
    if (!m_facebookAuthorizeWindowController) {
        showLoginErrorMessage(localizedString(QStringLiteral("The sign-in window could not be opened.")));
        bringWindowToFront();
        return;
    }
    m_facebookAuthorizeWindowController->setDelegate(this);
    m_facebookAuthorizeWindowController->showWindow();
    if (PZUserStoryViewControllerDelegate* d = delegate())
        d->userStoryViewControllerBeginLogin(this);
}

void PZUserStoryViewController::facebookAuthorizeWindowControllerLoggedInWithUserToken(PZFacebookAuthorizeWindowController*,
                                                                                       bool loggedIn, const QString& token)
{
    PZ_LOG_ENTRY();
    // The token is passed on only when the window reports a login. The window stays hidden
    // meanwhile; if the service then refuses the token, onUserLoginFailed brings it back.
    if (loggedIn)
        m_loginModel->loginUserWithFacebookToken(token);
}

void PZUserStoryViewController::facebookAuthorizeWindowControllerCancled(PZFacebookAuthorizeWindowController*)
{
    PZ_LOG_ENTRY();
    bringWindowToFront();
}

// Two scopes in one string, separated by a space as OAuth 2.0 requires; a further scope must be
// added the same way.
QString PZUserStoryViewController::googleScope()
{
    return QStringLiteral("https://www.google.com/m8/feeds/ https://www.googleapis.com/auth/userinfo.email");
}

// Reports through a callback where the other two provider routes use a delegate, so there is none
// to clear when an earlier window is replaced.
void PZUserStoryViewController::loginWithGoogleButtonClick()
{
    PZ_LOG_ENTRY();
    orderWindowOut();
    loginErrorTextField->setText(QString());
    loginErrorTextField->hide();
    if (m_googleSignInWindowController) {
        m_googleSignInWindowController->close();
        m_googleSignInWindowController->deleteLater();
    }
    // The addresses and the client's identity come from the product settings, so they can change
    // without touching this code.
    PZOAuthSignInWindow::Endpoints endpoints;
    endpoints.authorize = QUrl(Bundle::productSetting(QStringLiteral("googleAuthorizeURL")));
    endpoints.token = QUrl(Bundle::productSetting(QStringLiteral("googleTokenURL")));
    endpoints.redirect = QUrl(Bundle::productSetting(QStringLiteral("googleRedirectURL")));
    m_googleSignInWindowController = PZSignInModule::makeOAuthSignInWindow(
        googleScope(), Bundle::productSetting(QStringLiteral("googleClientId")),
        Bundle::productSetting(QStringLiteral("googleClientSecret")), QString::fromLatin1(kGoogleKeychainItemName), endpoints, this);
    // The callback may run long after this method returns. Holding this object and the window
    // through QPointer makes each read as null once destroyed, where a raw pointer would dangle.
    QPointer<PZUserStoryViewController> self(this);
    if (!m_googleSignInWindowController) {
        showLoginErrorMessage(localizedString(QStringLiteral("The sign-in window could not be opened.")));
        bringWindowToFront();
        return;
    }
    QPointer<PZOAuthSignInWindow> controller = m_googleSignInWindowController;
    m_googleSignInWindowController->showSignInWindow(
        [self, controller](const std::optional<PZOAuthAuthentication>& authentication, const QString& error) {
            // Drops a result that comes after this object is gone or after another click has
            // replaced the window, so an old attempt cannot log in or show its error over the
            // current one.
            if (!self || self->m_googleSignInWindowController != controller)
                return;
            // An empty result means no sign-in took place; the supplied text is shown as it is,
            // and the hidden window comes back so it can be read.
            if (!authentication) {
                self->showLoginErrorMessage(error);
                self->bringWindowToFront();
                return;
            }
            // Only the access token goes to the model; the rest of the authentication is not used
            // here.
            self->m_loginModel->loginUserWithGoogleToken(authentication->accessToken);
        });
    if (PZUserStoryViewControllerDelegate* d = delegate())
        d->userStoryViewControllerBeginLogin(this);
}
