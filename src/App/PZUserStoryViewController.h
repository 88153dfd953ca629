/*
 * Joins the sign-in form's widgets, the request model and the separate sign-in windows in one
 * QWidget. Answers come back through the overrides of three delegate interfaces, and the
 * application hears of the outcome through a single PZUserStoryViewControllerDelegate.
 * PZUserStoryWindowController creates the view inside its window, takes the window's size from it,
 * and passes on the delegate and addresses from later launches. The view owns the model but only
 * watches the sign-in windows, so a window pointer can turn null between two calls.
 */
#pragma once
// The sign-in window's content: the sign-in panel (shown), the sign-up panel
// and the panel of further sign-in routes (both never shown), and the SDK's
// answers to the requests made from them.
#include "App/PZUserStoryViewControllerDelegate.h"
#include "Helpers/Utilities/PZDelegatePointer.h"
#include "Modules/PZFacebookAuthorizeWindow.h"
#include "Modules/PZFacebookAuthorizeWindowControllerDelegate.h"
#include "Modules/PZOAuthSignInWindow.h"
#include "Modules/PZSSOLoginWindow.h"
#include "Modules/PZSSOLoginWindowControllerDelegate.h"
#include "SDK/UserRegisterLoginModelDelegate.h"

#include <QHash>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <memory>

class LTSecureTextField;

class LTTextField;
class PZAutoLayoutView;
class PZButton;
class PZCursorButton;
class PZSpinningIndicatorView;
class PZUserStoryLogoImageView;
class QLabel;
class QLineEdit;
class UserRegisterLoginModel;

// QWidget has to stay the first base, because moc expects the QObject side of a class to come
// first. The other bases are the interfaces through which answers arrive as direct virtual calls,
// not as signals.
class PZUserStoryViewController : public QWidget,
                                  public UserRegisterLoginModelDelegate,
                                  public PZSSOLoginWindowControllerDelegate,
                                  public PZFacebookAuthorizeWindowControllerDelegate {
    Q_OBJECT
public:
    static constexpr int kViewWidth = 300;
    static constexpr int kViewHeight = 440;

    // PZUserStoryWindowController reads size() right after this returns and fixes the window's
    // geometry from it. The size must therefore be settled in here; a later resize of the view
    // would not resize the window.
    explicit PZUserStoryViewController(QWidget* parent = nullptr);
    // UserRegisterLoginModel is only forward-declared here, and the unique_ptr below needs the
    // complete type to delete it. The body therefore belongs in a source file that includes the
    // model's header; an inline default would not compile.
    ~PZUserStoryViewController() override;

    static QString nibName() { return QStringLiteral("PZUserStoryViewController"); }

    // The constructor takes no delegate, so one has to be passed in afterwards;
    // PZUserStoryWindowController::setDelegate forwards to this.
    void setDelegate(PZUserStoryViewControllerDelegate* delegate);
    PZUserStoryViewControllerDelegate* delegate() const;

    // Button actions.
    void loginButtonClick();
    void signUpButtonClick();
    void switchToSignUpButtonClick();
    void switchToLoginButtonClick();
    void forgotPasswordButtonClick();
    void ssoLoginButtonClick();
    void loginWithFacebookButtonClick();
    void loginWithGoogleButtonClick();
    // Reached from the round close button that PZUserStoryWindowController lays over this view,
    // which is not among the outlets below. The handlers are ordinary methods, not declared slots,
    // so they must be connected by member pointer; a SLOT() string would not find them.
    void closeButtonClick();

    // An address handed over from outside the application (a later launch).
    // It never signs in: a waiting single-sign-on window comes to the front
    // and the address is dropped.
    void receiveURLFromOutside(const QUrl& url);
    // "&"-separated key=value pieces, values percent-decoded as UTF-8.
    static QHash<QString, QString> parseURLParams(const QString& query);

    void showLoginErrorMessage(const QString& text);
    void showSignUpErrorMessage(const QString& text);

    // UserRegisterLoginModelDelegate
    void onUserLoginSuccess() override;
    void onUserLoginFailed(qint32 code, const QString& message) override;
    void onUserRegisterSuccess() override;
    void onUserRegisterFailed(qint32 code, const QString& message) override;

    // PZSSOLoginWindowControllerDelegate
    void SSOLoginWindowControllerLoggedInWithUserToken(PZSSOLoginWindowController* controller, bool loggedIn,
                                                       const QString& token) override;
    void SSOLoginWindowControllerCancled(PZSSOLoginWindowController* controller) override;

    // PZFacebookAuthorizeWindowControllerDelegate
    void facebookAuthorizeWindowControllerLoggedInWithUserToken(PZFacebookAuthorizeWindowController* controller, bool loggedIn,
                                                                const QString& token) override;
    void facebookAuthorizeWindowControllerCancled(PZFacebookAuthorizeWindowController* controller) override;

    // The scopes asked of Google: contacts, then the user's e-mail address.
    static QString googleScope();
    static constexpr const char* kGoogleKeychainItemName = "Plenzo Agent: Google Login";

    // Outlets.
    QWidget* contentView = nullptr;
    PZAutoLayoutView* loginView = nullptr;
    PZAutoLayoutView* signUpView = nullptr;
    PZUserStoryLogoImageView* logoImageView = nullptr;
    LTTextField* loginEmailAddressTextField = nullptr;
    LTSecureTextField* loginPasswordTextField = nullptr;
    QLabel* loginWithTextField = nullptr;
    PZButton* loginButton = nullptr;
    PZCursorButton* forgotPasswordButton = nullptr;
    QWidget* logWithOtherView = nullptr;
    PZCursorButton* loginWithFacebookButton = nullptr;
    PZCursorButton* loginWithGoogleButton = nullptr;
    PZCursorButton* longinWithSingleSignOnButton = nullptr;
    PZCursorButton* loginWithOtherButton = nullptr;
    PZCursorButton* switchToSignUpButton = nullptr;
    PZCursorButton* switchToLogInButton = nullptr;
    LTTextField* signUpFirstNameTextField = nullptr;
    LTTextField* signUpLastNameTextField = nullptr;
    LTTextField* signUpEmailAddressTextField = nullptr;
    LTSecureTextField* signUpPasswordTextField = nullptr;
    PZButton* signUpButton = nullptr;
    PZSpinningIndicatorView* loginProgressIndicator = nullptr;
    PZSpinningIndicatorView* signUpProgressIndicator = nullptr;
    QLabel* loginErrorTextField = nullptr;
    QLabel* signUpErrorTextField = nullptr;

    // Lends the model without giving it up: a caller must neither delete it nor keep the pointer
    // beyond this view's life.
    UserRegisterLoginModel* loginModel() const { return m_loginModel.get(); }
    // Null until a window has been made and again once it is destroyed, so test the result on each
    // use. Turning a QPointer back into a plain pointer needs the complete class, which is why the
    // window headers are included above and not just forward-declared.
    PZSSOLoginWindow* ssoLoginWindowController() const { return m_ssoLoginWindowController; }
    PZFacebookAuthorizeWindow* facebookAuthorizeWindowController() const { return m_facebookAuthorizeWindowController; }
    PZOAuthSignInWindow* googleSignInWindowController() const { return m_googleSignInWindowController; }

private:
    // A return address from the single-sign-on window's own page; ignored
    // unless that window still waits and the address carries its state.
    void loginWithSSOURL(const QUrl& url);
    void buildLoginView();
    void buildSignUpView();
    // Qt has no hook of this name, so it runs only where this class calls it itself.
    void awakeFromNib();
    void setLoginControlsEnabled(bool enabled, bool singleSignOnToo);
    void setSignUpControlsEnabled(bool enabled);
    void startLoginSpinner();
    void stopLoginSpinner();
    void bringWindowToFront();
    void orderWindowOut();
    void focus(QWidget* field);

    PZDelegatePointer<PZUserStoryViewControllerDelegate> m_delegate;
    // Members are destroyed in reverse order: the model goes after the three window pointers, but
    // before m_delegate and before QWidget deletes the child widgets. Moving this line changes
    // what is still alive while the model is torn down.
    std::unique_ptr<UserRegisterLoginModel> m_loginModel;
    // A QPointer clears itself when its window is destroyed but does not own it: resetting one of
    // these three neither closes nor deletes the window.
    QPointer<PZSSOLoginWindow> m_ssoLoginWindowController;
    QPointer<PZFacebookAuthorizeWindow> m_facebookAuthorizeWindowController;
    QPointer<PZOAuthSignInWindow> m_googleSignInWindowController;
};
