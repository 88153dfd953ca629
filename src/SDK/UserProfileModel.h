#pragma once
// The signed-in user's profile, upload cap and logout.
#include "SDK/UserModelBase.h"
#include "SDK/UserProfileModelDelegate.h"

#include <QUrl>

class UserProfileModel : public UserModelBase {
    Q_OBJECT
public:
    explicit UserProfileModel(UserProfileModelDelegate* delegate);

    qint32 getUserCap();
    qint32 logout();
    QString getName() const;
    QString getEmail() const;
    QUrl getProfilePicture2x() const;
    // Declared for the browser hand-off, which nothing sends; defined with it.
    qint32 getUserToken(bool flag);
    void cleanup() override;

    static QString getCurrentUserId();

private:
    QString profileText(const char* key) const;

    UserProfileModelDelegate* m_delegate;
};
