#pragma once
// The self-upgrade against ravelo-service as a process: a private home, an
// installed stand-in application (a prefix as `cmake --install` lays it out,
// and a process to end), and a signed package with its version file published
// on the service.
#include "Platform/Bundle.h"
#include "Platform/SignatureCheck.h"
#include "Support/LocalServiceStart.h"
#include "Support/PluginPackageFixture.h"
#include "Support/PrivateHome.h"
#include "Support/ServiceProcess.h"
#include "SelfUpgrade/PZUpgradeSession.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class UpgradeFixture {
public:
    static constexpr const char* kRunningVersion = "2.1.0";
    static constexpr const char* kPackageName = "Ravelo-2.2.0.zip";
    static constexpr const char* kAppName = "Ravelo";

    struct Offer {
        QString version = QStringLiteral("2.2.0");
        double deploymentTarget = 0;
        qint64 sizeDelta = 0;
        bool upperCaseMd5 = false;
    };

    bool start()
    {
        if (!m_dir.isValid() || !m_key.isValid() || !m_otherKey.isValid())
            return false;
        m_root = m_dir.path();
        usePrivateHome(m_root + QStringLiteral("/home"));
        qputenv("RAVELO_SIGNING_PUBLIC_KEY", m_key.publicKeyBase64());
        SignatureCheck::allowEnvironmentKey();
        Bundle::setInfoValueForTesting(QStringLiteral("CFBundleShortVersionString"), QString::fromLatin1(kRunningVersion));
        return startLocalService(m_service, m_root + QStringLiteral("/service"), m_driver);
    }

    // A fresh home and installed application, a running stand-in, nothing published.
    void reset()
    {
        stopStandIn();
        QDir(m_root + QStringLiteral("/home")).removeRecursively();
        QDir(m_root + QStringLiteral("/apps")).removeRecursively();
        QFile::remove(markerPath());
        QVERIFY(PluginPackageFixture::writeFile(installedExecutable(), oldExecutable()));
        QVERIFY(PluginPackageFixture::writeFile(prefix() + QStringLiteral("/lib/ravelo/ravelo-old.so"), "old module"));
        for (const char* name : {"macagentver.txt", kPackageName, "Ravelo-2.2.0.zip.sig"})
            setClientFile(QString::fromLatin1(name), QJsonObject{{"remove", true}});
        m_standIn = std::make_unique<QProcess>();
        m_standIn->start(QStringLiteral("sleep"), {QStringLiteral("600")});
        QVERIFY(m_standIn->waitForStarted());
    }

    void stopStandIn()
    {
        if (m_standIn && m_standIn->state() != QProcess::NotRunning) {
            m_standIn->kill();
            m_standIn->waitForFinished();
        }
        m_standIn.reset();
    }

    QString root() const { return m_root; }
    QString appsFolder() const { return m_root + QStringLiteral("/apps"); }
    QString prefix() const { return appsFolder() + QStringLiteral("/prefix"); }
    QString installedExecutable() const { return prefix() + QStringLiteral("/bin/ravelo"); }
    static QByteArray oldExecutable() { return "#!/bin/sh\necho old\n"; }
    QString tmpFolder() const { return m_root + QStringLiteral("/home/.local/share/Plenzo/tmp"); }
    QString packagePath() const { return tmpFolder() + u'/' + QString::fromLatin1(kPackageName); }
    // The install helpers of this build: the one a test build makes, which
    // takes the tests' key, and the one installed with the program.
    static QString testingHelper() { return QStringLiteral(RAVELO_BINARY_DIR "/src/App/ravelo-upgrade-install-testing"); }
    static QString shippedHelper() { return QStringLiteral(RAVELO_BINARY_DIR "/src/App/ravelo-upgrade-install"); }
    QString markerPath() const { return m_root + QStringLiteral("/started"); }
    QByteArray newExecutable() const
    {
        return "#!/bin/sh\necho new > '" + QFile::encodeName(markerPath()) + "'\n";
    }
    QProcess* standIn() const { return m_standIn.get(); }
    const PluginPackageFixture::SigningKey& otherKey() const { return m_otherKey; }

    // A package laid out as the prefix, stating `version` in its signed data
    // (none at all for a null version).
    QByteArray package(const QByteArray& version = "2.2.0")
    {
        QList<QPair<QByteArray, QByteArray>> entries{{"Ravelo/bin/ravelo", newExecutable()},
                                                     {"Ravelo/lib/ravelo/ravelo-new.so", "new module"},
                                                     {"Ravelo/lib/ravelo/tools/", QByteArray()},
                                                     {"Ravelo/lib/ravelo/tools/ravelo-tool", "#!/bin/sh\n"},
                                                     {"Ravelo/share/", QByteArray()},
                                                     {"Ravelo/share/ravelo/readme.txt", QByteArray(5000, 'r')}};
        if (!version.isNull())
            entries.prepend({"Ravelo/version", version + '\n'});
        return PluginPackageFixture::zipArchive(m_root + QStringLiteral("/scratch.zip"), entries);
    }

    void setClientFile(const QString& name, QJsonObject behaviour)
    {
        behaviour.insert(QStringLiteral("name"), name);
        const QJsonObject result = m_driver.call(QStringLiteral("driver.setClientFile"), behaviour);
        QCOMPARE(result.value(QStringLiteral("code")).toInt(-1), 0);
    }

    void publishFile(const QString& name, const QByteArray& bytes)
    {
        setClientFile(name, QJsonObject{{"data", QString::fromLatin1(bytes.toBase64())}});
    }

    void publishVersionFile(const QByteArray& package, const Offer& offer)
    {
        QString md5 = QString::fromLatin1(QCryptographicHash::hash(package, QCryptographicHash::Md5).toHex());
        if (offer.upperCaseMd5)
            md5 = md5.toUpper();
        const QJsonObject agent{{"version", offer.version},
                                {"deploymentTarget", offer.deploymentTarget},
                                {"name", QString::fromLatin1(kPackageName)},
                                {"size", package.size() + offer.sizeDelta},
                                {"md5", md5},
                                {"app_name", QString::fromLatin1(kAppName)}};
        publishFile(QStringLiteral("macagentver.txt"),
                    QJsonDocument(QJsonObject{{"MacOSQoAgent", agent}}).toJson(QJsonDocument::Compact));
    }

    // A newer package, its version file and its signature by the product's key.
    void publishGoodPackage()
    {
        const QByteArray bytes = package();
        publishVersionFile(bytes, Offer());
        publishFile(QString::fromLatin1(kPackageName), bytes);
        publishFile(QStringLiteral("Ravelo-2.2.0.zip.sig"), m_key.sign(bytes));
    }

    QByteArray sign(const QByteArray& bytes) const { return m_key.sign(bytes); }

    // Makes the next install fail part way, for root as for the user. Early:
    // a plain file stands where the package needs a folder (share/ravelo),
    // and where a copy of the package's top folder into the prefix would go.
    // Late: a folder stands where a file goes (share/ravelo/readme.txt),
    // found only once the modules' folder has been exchanged.
    enum class Block { Early,
                       Late };
    void blockInstall(Block block = Block::Early)
    {
        QVERIFY(PluginPackageFixture::writeFile(prefix() + u'/' + QString::fromLatin1(kAppName), "in the way"));
        if (block == Block::Early)
            QVERIFY(PluginPackageFixture::writeFile(prefix() + QStringLiteral("/share/ravelo"), "in the way"));
        else
            QVERIFY(QDir().mkpath(prefix() + QStringLiteral("/share/ravelo/readme.txt/in-the-way")));
    }
    void unblockInstall()
    {
        QFile::remove(prefix() + QStringLiteral("/share/ravelo"));
        QDir(prefix() + QStringLiteral("/share/ravelo/readme.txt")).removeRecursively();
    }

    // The session as the tests use it: this fixture's application and stand-in process.
    void prepare(PZUpgradeSession* session)
    {
        session->setInstalledExecutable(installedExecutable());
        session->setInstallHelper(testingHelper());
        session->setProcessIdentifier(m_standIn ? m_standIn->processId() : -1);
        session->setPrivilegedLauncher([](const QString&, const QStringList&) {
            qWarning("privileged launcher called unexpectedly");
            return false;
        });
    }

private:
    QTemporaryDir m_dir;
    QString m_root;
    PluginPackageFixture::SigningKey m_key;
    PluginPackageFixture::SigningKey m_otherKey;
    std::unique_ptr<ServiceProcess> m_service;
    DriverClient m_driver;
    std::unique_ptr<QProcess> m_standIn;
};
