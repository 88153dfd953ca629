/*
 * Has the service's driver create an account and keeps the credentials beside the id it answered,
 * for signing in later.
 */
#pragma once
// Test support: an account made on the local service through its driver.
#include "Support/ServiceProcess.h"

#include <QString>

struct TestAccount {
    QString email;
    QString password;
    QString userId;

    bool isValid() const { return !userId.isEmpty(); }

    static TestAccount create(DriverClient& driver, const QString& email, const QString& password,
                              const QString& firstName, const QString& lastName)
    {
        const QJsonObject args{{"email", email}, {"password", password}, {"first_name", firstName}, {"last_name", lastName}};
        // Without a string user_id in the answer, userId stays empty and isValid() is false,
        // though email and password are set.
        return {email, password, driver.result("driver.createAccount", args).value("user_id").toString()};
    }
};
