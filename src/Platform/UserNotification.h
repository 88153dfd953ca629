#pragma once
// One user notification as the application describes it; the center turns it
// into a desktop notification and reports its activation with the same values.
#include <QString>
#include <QVariantMap>

struct UserNotification {
    enum class ActivationType { None = 0,
                                ContentsClicked = 1,
                                ActionButtonClicked = 2,
                                Replied = 3 };

    // The server's own default sound; an empty soundName is quiet. Only these two are known.
    static inline const QString kDefaultSoundName = QStringLiteral("default");

    // Set by the center when empty; the key of the notification for removal.
    QString identifier;
    QString title;
    QString informativeText;
    QVariantMap userInfo;
    QString soundName;
    bool hasActionButton = false;
    QString actionButtonTitle;
    bool hasReplyButton = false;
    QString responsePlaceholder;

    // Filled on activation.
    ActivationType activationType = ActivationType::None;
    QString response;
};
