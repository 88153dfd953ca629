#pragma once
// The user defaults: one INI file in the XDG config folder
// (~/.config/Ravelo/Ravelo.conf), or the file named by RAVELO_DEFAULTS_FILE.
#include <QObject>
#include <QSettings>
#include <QStringList>
#include <QVariant>
#include <memory>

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
    // Whether the file was there but could not be read (not ours, a folder,
    // damaged on disk). Then nothing is written to it in this run, so whatever
    // it holds (the agent's registration) is still there once it is readable.
    bool isUnreadable() const { return m_unreadable; }
    // Where the file was kept as it was when it held lines that could not be
    // read (damaged on disk, written over): the settings are the lines that
    // could, and the file holds them. Empty when it was whole.
    QString damagedCopy() const { return m_damagedCopy; }

    // The lines of a settings file that can be read: text that is a section,
    // a setting, a comment or empty. `dropped` says whether any was left out.
    static QByteArray readableLines(const QByteArray& bytes, bool* dropped);

signals:
    // Lets controls bound to a key follow changes made elsewhere.
    void valueChanged(const QString& key);

private:
    // Far more than settings take: a larger file is not read here.
    static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

    bool refusesWrites(const QString& key) const;
    void keepWhatCanBeRead(const QString& filePath);

    std::unique_ptr<QSettings> m_settings;
    bool m_unreadable = false;
    QString m_damagedCopy;
};
