#pragma once
// Signs in through the SDK on a data folder of the application's, as an
// earlier run did, so the shell made next starts signed in. Header-only: the
// support folder is not a test of its own.
#include "Helpers/Utilities/PZProductIdentity.h"
#include "SDK/RiZevadoRED.h"
#include "SDK/UserRegisterLoginModel.h"
#include "Support/SdkRecorder.h"

#include <QDir>
#include <QString>
#include <QTest>

class EarlierSession {
public:
    // False when the SDK did not report the user signed in within `timeoutMs`.
    static bool signIn(const QString& email, const QString& password, int timeoutMs = 10000,
                       const QString& folder = userDataFolder())
    {
        QDir().mkpath(folder);
        SdkRecorder recorder;
        RiZevadoRED sdk(sdkAppName(), folder, &recorder);
        UserRegisterLoginModel login(&recorder);
        login.loginUserWithEmail(email, password);
        const bool ok = QTest::qWaitFor([&] { return sdk.userState() == 2; }, timeoutMs);
        login.cleanup();
        sdk.cleanup();
        return ok;
    }
};
