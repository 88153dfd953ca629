#pragma once
#include <QJsonObject>
#include <QString>

struct Account {
    QString id;
    QString email;
    QString firstName;
    QString lastName;
    bool disabled = false;
    qint64 maxBodySize = 100000000;
    QString picture;

    QString name() const { return (firstName + QLatin1Char(' ') + lastName).trimmed(); }
    // The profile object of the wire format.
    QJsonObject profileJson() const;
};
