#pragma once
// The about box: product name, logo, version and build, and what the
// application does. A new one is made at every request.
#include <QPointer>
#include <QUrl>
#include <QWidget>

class QLabel;
class PZCursorButton;

class PZAboutWindowController : public QWidget {
    Q_OBJECT
public:
    explicit PZAboutWindowController(QWidget* parent = nullptr);

    void showWindow();
    // The service's base URL followed by the route.
    static QUrl termsURL();
    static QUrl privacyURL();
    // "Version: 2.1(305)".
    static QString versionText();

    void clickTermsService();
    void clickPrivacy();

    QLabel* titleLabel = nullptr;
    QLabel* versionLabel = nullptr;
    QLabel* cLabel = nullptr;
    QLabel* andLabel = nullptr;
    QLabel* clipLabel = nullptr;
    QLabel* logoImageView = nullptr;
    PZCursorButton* termsButton = nullptr;
    PZCursorButton* privacyButton = nullptr;

private:
    void windowDidLoad();
};
