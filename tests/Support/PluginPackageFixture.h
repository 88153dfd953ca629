/*
 * Builds what a plug-in installer test feeds in: a scrambled record inside a JSON configuration, a
 * signature with its public key, and a zipped application bundle. The pieces are independent
 * functions that pass byte arrays, so a test can alter any of them between steps.
 * meetApplicationEntries supplies the list zipArchive packs, and SigningKey can sign the resulting
 * bytes. TracerLog serves the other end, reading back what a tracer wrote.
 */
#pragma once
// Test support for the meet plug-in installer: scrambled configurations, signing
// key pairs, zip archives and plug-in bundles. Header-only.
#include "Helpers/Utilities/PZHexUtility.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <openssl/evp.h>
#include <zip.h>

#include <vector>

namespace PluginPackageFixture {

// One pass of the program's scramble (needs the scramble key and seed settings).
inline QByteArray scrambleOnce(const QByteArray& plain)
{
    // Room for two characters per input byte and 16 spare: 10 bytes of input get a buffer of 36.
    std::vector<char> out(static_cast<size_t>(plain.size()) * 2 + 16);
    scrambleToHexString(plain.constData(), out.data(), int(out.size()));
    // The buffer starts zeroed and the result is read as a C string, so it ends at the first zero
    // byte, without the unused rest.
    return QByteArray(out.data());
}

// The record text as the service stores it: scrambled twice.
inline QByteArray scrambleRecord(const QByteArray& plain)
{
    // The second pass takes the first pass's text as its input, so a reader has to undo two
    // layers.
    return scrambleOnce(scrambleOnce(plain));
}

// Only the os_mac section carries the record. The os_win section names a different plug-in, which
// shows up if a reader picks the wrong section.
inline QByteArray configText(const QString& pluginName, const QByteArray& scrambledRecord)
{
    QJsonObject mac;
    mac.insert(QStringLiteral("plugin_name"), pluginName);
    mac.insert(QStringLiteral("application_pkg"), QString::fromLatin1(scrambledRecord));
    QJsonObject root;
    root.insert(QStringLiteral("os_mac"), mac);
    root.insert(QStringLiteral("os_win"), QJsonObject{{QStringLiteral("plugin_name"), QStringLiteral("other")}});
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// An Ed25519 key pair made for the test; publicKeyBase64() is what the
// "signingPublicKey" setting holds.
class SigningKey {
public:
    // If a step of the key generation fails, m_key stays null and isValid() reports it.
    SigningKey()
    {
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        if (context && EVP_PKEY_keygen_init(context) == 1)
            EVP_PKEY_keygen(context, &m_key);
        EVP_PKEY_CTX_free(context);
    }
    ~SigningKey() { EVP_PKEY_free(m_key); }
    // The object owns its key, and a copy would free the same key twice.
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    bool isValid() const { return m_key != nullptr; }
    QByteArray publicKeyBase64() const
    {
        // A raw Ed25519 public key is 32 bytes, which makes 44 characters of Base64.
        unsigned char raw[32];
        size_t length = sizeof raw;
        if (!m_key || EVP_PKEY_get_raw_public_key(m_key, raw, &length) != 1)
            return QByteArray();
        return QByteArray(reinterpret_cast<const char*>(raw), int(length)).toBase64();
    }
    QByteArray sign(const QByteArray& data) const
    {
        QByteArray signature(64, '\0');
        size_t length = size_t(signature.size());
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        // Ed25519 hashes internally, so the digest is null and the data goes through the one-shot
        // EVP_DigestSign instead of update calls.
        const bool ok = context && EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key) == 1
            && EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                              reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()))
                == 1;
        EVP_MD_CTX_free(context);
        // A failure gives an empty array; a signature that worked is 64 bytes.
        return ok ? signature.left(int(length)) : QByteArray();
    }

private:
    EVP_PKEY* m_key = nullptr;
};

// A zip archive of (entry name, content) pairs; names ending in "/" are folders.
inline QByteArray zipArchive(const QString& scratchPath, const QList<QPair<QByteArray, QByteArray>>& entries)
{
    // The archive is built in a real file at scratchPath, which stays there afterwards; an earlier
    // one is removed first.
    QFile::remove(scratchPath);
    zipFile zip = zipOpen64(QFile::encodeName(scratchPath).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return QByteArray();
    for (const auto& [name, content] : entries) {
        zip_fileinfo info = {};
        zipOpenNewFileInZip64(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, 0);
        // Folder entries have no content, so they are opened and closed without a write.
        if (!content.isEmpty())
            zipWriteInFileInZip(zip, content.constData(), unsigned(content.size()));
        zipCloseFileInZip(zip);
    }
    // Closing writes the zip's central directory, so the file can be read back only after this.
    zipClose(zip, nullptr);
    QFile file(scratchPath);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Key and value go in without XML escaping, so they must not hold characters such as & or <.
inline QByteArray infoPlist(const QString& key, const QString& value)
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                             "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n")
        + "  <key>" + key.toUtf8() + "</key>\n  <string>" + value.toUtf8() + "</string>\n</dict>\n</plist>\n";
}

// The entries of a meet application whose Contents/Frameworks holds one plug-in bundle.
inline QList<QPair<QByteArray, QByteArray>> meetApplicationEntries(const QByteArray& appName, const QByteArray& bundleName,
                                                                   const QString& pluginName)
{
    // The plug-in is a bundle nested in the application's, each with its own Info.plist.
    // WebPluginName sits in the inner one, and the executables are placeholders, the plug-in's
    // being 4096 letters p.
    return {
        {appName + "/Contents/Info.plist", infoPlist(QStringLiteral("CFBundleIdentifier"), QStringLiteral("rur.edided.izur"))},
        {appName + "/Contents/MacOS/meet", QByteArray("#!/bin/false\n")},
        {appName + "/Contents/Frameworks/" + bundleName + "/Contents/Info.plist",
         infoPlist(QStringLiteral("WebPluginName"), pluginName)},
        {appName + "/Contents/Frameworks/" + bundleName + "/Contents/MacOS/plugin", QByteArray(4096, 'p')},
    };
}

// Creates missing parent folders and replaces an existing file; a short write also counts as
// failure.
inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as empty, just like an empty one, so TracerLog::text() needs
// no check before the first line is written.
inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The lines the test tracer (plztracer.bundle beside the test) writes to the
// file named by RAVELO_TEST_TRACER_OUT.
class TracerLog {
public:
    explicit TracerLog(const QString& path)
        : m_path(path)
    {
        // The variable belongs to the whole process, so the TracerLog made last decides the path,
        // and it stays set after the object is gone.
        qputenv("RAVELO_TEST_TRACER_OUT", QFile::encodeName(path));
    }
    void clear() { QFile::remove(m_path); }
    // Read afresh at each call, so a test can poll contains() while lines are still arriving.
    QByteArray text() const { return readFile(m_path); }
    bool contains(const QByteArray& part) const { return text().contains(part); }

private:
    QString m_path;
};

}  // namespace PluginPackageFixture
