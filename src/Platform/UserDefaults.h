#pragma once
// The user defaults: one INI file in the XDG config folder
// (~/.config/Ravelo/Ravelo.conf), or the file named by RAVELO_DEFAULTS_FILE.
#include <QObject>
#include <QSettings>
#include <QStringList>
#include <QVariant>
#include <memory>

#include <sys/types.h>

class UserDefaults : public QObject {
    Q_OBJECT
public:
    explicit UserDefaults(const QString& filePath, QObject* parent = nullptr);
    ~UserDefaults() override;

    static UserDefaults* standardUserDefaults();
    static QString standardFilePath();
    // Points the shared instance at another file (tests); the next call of
    // standardUserDefaults() opens it.
    static void resetStandardUserDefaults();

    QVariant objectForKey(const QString& key) const;
    QString stringForKey(const QString& key) const;
    QStringList stringArrayForKey(const QString& key) const;
    bool boolForKey(const QString& key) const;
    qint64 integerForKey(const QString& key) const;
    bool hasKey(const QString& key) const;

    void setObject(const QVariant& value, const QString& key);
    void setBool(bool value, const QString& key);
    void setInteger(qint64 value, const QString& key);
    void removeObjectForKey(const QString& key);
    bool synchronize();

    QString filePath() const;

    // What was wrong with the file at the start, as the user is told.
    enum class Trouble {
        None,
        Unreadable,       // there, but this user may not read it
        NotSettingsFile,  // a pipe, a device, a folder, or a link to anything but a file of settings of this user's
        Damaged,          // lines that could not be read: kept aside, the rest are the settings
        TooLarge,         // far larger than settings: kept aside, what its start holds are the settings
        NotKept,          // damaged or too large, and no copy could be kept: left as it is
    };
    Trouble trouble() const { return m_trouble; }
    // Whether this run leaves the file as it is: it could not be read, it is
    // no file of settings, or it is damaged and could not be kept. Nothing is
    // written to it then, so whatever it holds (the agent's registration) is
    // still there once it is put right.
    bool isUnreadable() const;
    // Where the file was kept as it was when it held lines that could not be
    // read or was far too large: the settings are the lines that could, and
    // the file holds them. Empty when it was whole.
    QString damagedCopy() const { return m_damagedCopy; }
    // Why it could not be read, or why no copy of it could be kept.
    QString troubleReason() const { return m_troubleReason; }

    // The lines of a settings file that can be read: text that is a section,
    // a setting, a comment or empty; a leading byte-order mark is no line's.
    // `dropped` says whether any was left out.
    static QByteArray readableLines(const QByteArray& bytes, bool* dropped);
    // Whether `bytes` are settings through and through (or nothing at all):
    // only such a file is written through a link.
    static bool holdsSettings(const QByteArray& bytes);
    // Far more than settings take: no more of a file is read.
    static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

signals:
    // Lets controls bound to a key follow changes made elsewhere.
    void valueChanged(const QString& key);

private:
    bool refusesWrites(const QString& key) const;
    // Each says whether the settings are then read from the file.
    bool keepWhatCanBeRead(const QByteArray& bytes, mode_t permissions);
    bool keepStartOfLargeFile(const QByteArray& start, mode_t permissions);
    bool notKept(const QString& why);
    QString copyPath() const;

    QString m_filePath;
    // None when the file is not read in this run.
    std::unique_ptr<QSettings> m_settings;
    Trouble m_trouble = Trouble::None;
    QString m_damagedCopy;
    QString m_troubleReason;
};
