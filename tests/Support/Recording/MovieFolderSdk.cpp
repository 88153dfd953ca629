/*
 * Builds an SDK on `dataFolder` and cleans it up on destruction; m_delegate is declared before
 * m_sdk, so it outlives the SDK using it.
 */
#include "Support/Recording/MovieFolderSdk.h"

#include "SDK/RiZevadoRED.h"
#include "Support/SdkRecorder.h"

MovieFolderSdk::MovieFolderSdk(const QString& dataFolder)
    : m_delegate(std::make_unique<SdkRecorder>())
    , m_sdk(std::make_unique<RiZevadoRED>(QStringLiteral("ravelo-test"), dataFolder, m_delegate.get()))
{
}

MovieFolderSdk::~MovieFolderSdk()
{
    m_sdk->cleanup();
}

QString MovieFolderSdk::movieFolder() const
{
    return m_sdk->getResourceTempFolder();
}
