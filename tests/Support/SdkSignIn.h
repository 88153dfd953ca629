#pragma once
// Test support: the sign-in a test against the local service makes first: an
// SDK session on a data folder of the test's and its login model, kept by the
// test, the user signed in through them.
#include "SDK/RiZevadoRED.h"
#include "SDK/UserRegisterLoginModel.h"
#include "Support/SdkRecorder.h"

#include <QTest>

#include <memory>

// False when the session was not signed in (state 2) within `timeoutMs`.
inline bool signInSdkSession(std::unique_ptr<RiZevadoRED>& session, std::unique_ptr<UserRegisterLoginModel>& login, SdkRecorder& rec,
                             const QString& app, const QString& dataFolder, const QString& email, const QString& password,
                             int timeoutMs = 10000)
{
    session = std::make_unique<RiZevadoRED>(app, dataFolder, &rec);
    login = std::make_unique<UserRegisterLoginModel>(&rec);
    login->loginUserWithEmail(email, password);
    return QTest::qWaitFor([&] { return session->userState() == 2; }, timeoutMs);
}
