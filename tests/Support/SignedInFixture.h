#pragma once
// Test support: ravelo-service as a process in a folder of its own, its test
// driver, accounts made through it, and one SDK session signed in on a data
// folder of its own. A test class derives from it and uses the members by
// their names; the steps are separate so a test can prepare the account
// (binders, cap) before the session signs in and loads its list.
#include "SDK/RiZevadoRED.h"
#include "SDK/UserRegisterLoginModel.h"
#include "Support/LocalServiceStart.h"
#include "Support/SdkRecorder.h"
#include "Support/ServiceProcess.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class SignedInFixture {
protected:
    // The application name the session signs in with.
    static inline const QString kFixtureApp = QStringLiteral("Ravelo Mac/2.1/305");

    // Starts the service, points the SDK at it and connects the driver.
    bool startService()
    {
        if (!m_serviceData.isValid() || !m_sdkData.isValid())
            return false;
        return startLocalService(m_service, m_serviceData.path(), m_driver);
    }

    // The new account's id; empty when the service refused it.
    QString createAccount(const QString& email, const QString& password, const QString& firstName, const QString& lastName)
    {
        QJsonObject args;
        args.insert(QStringLiteral("email"), email);
        args.insert(QStringLiteral("password"), password);
        args.insert(QStringLiteral("first_name"), firstName);
        args.insert(QStringLiteral("last_name"), lastName);
        return m_driver.result(QStringLiteral("driver.createAccount"), args).value(QStringLiteral("user_id")).toString();
    }

    // A binder m_userId owns; its id, empty when the service refused it.
    QString createBinder(const QString& name)
    {
        QJsonObject args;
        args.insert(QStringLiteral("user_id"), m_userId);
        args.insert(QStringLiteral("name"), name);
        return m_driver.result(QStringLiteral("driver.createBoard"), args).value(QStringLiteral("board_id")).toString();
    }

    // The largest upload the user may make, in bytes.
    bool setUploadCap(const QString& userId, qint64 bytes)
    {
        QJsonObject args;
        args.insert(QStringLiteral("user_id"), userId);
        args.insert(QStringLiteral("client_max_body_size"), double(bytes));
        return m_driver.call(QStringLiteral("driver.setCap"), args).value(QStringLiteral("code")).toInt(-1) == 0;
    }

    // Signs m_session in on m_sdkData and waits for state 2.
    bool signIn(const QString& email, const QString& password, int timeoutMs = 10000)
    {
        m_session = std::make_unique<RiZevadoRED>(kFixtureApp, m_sdkData.path(), &m_rec);
        UserRegisterLoginModel login(&m_rec);
        login.loginUserWithEmail(email, password);
        return QTest::qWaitFor([this] { return m_session->userState() == 2; }, timeoutMs);
    }

    // Lets the session go before the service does.
    void endSession()
    {
        if (m_session)
            m_session->cleanup();
        m_session.reset();
    }

    QTemporaryDir m_serviceData;
    QTemporaryDir m_sdkData;
    std::unique_ptr<ServiceProcess> m_service;
    DriverClient m_driver;
    SdkRecorder m_rec;
    std::unique_ptr<RiZevadoRED> m_session;
    QString m_userId;
};
