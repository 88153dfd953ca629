#pragma once
// The SDK as the recorder's tests without a service have it: it only names
// the folder of the movies, below `dataFolder`, and signs nobody in. Cleaned
// up when it goes.
#include <QString>

#include <memory>

class RiZevadoRED;
class SdkRecorder;

class MovieFolderSdk {
public:
    explicit MovieFolderSdk(const QString& dataFolder);
    ~MovieFolderSdk();
    MovieFolderSdk(const MovieFolderSdk&) = delete;
    MovieFolderSdk& operator=(const MovieFolderSdk&) = delete;

    RiZevadoRED* sdk() const { return m_sdk.get(); }
    QString movieFolder() const;

private:
    std::unique_ptr<SdkRecorder> m_delegate;
    std::unique_ptr<RiZevadoRED> m_sdk;
};
