#pragma once
// What the preferences window shows, as plain rules: the buttons and height
// of each tab, when Update may be pressed, the start-at-login box.
#include <QString>

class PZPreferencesRules {
public:
    enum class Tab { MyAccount = 0,
                     RemoteAgent = 1,
                     Shortcuts = 2 };

    struct TabLayout {
        bool leftShown = false;
        QString leftTitle;
        bool rightShown = false;
        bool rightEnabled = false;
        QString rightTitle;
        int contentHeight = 0;
    };

    static constexpr int kSmallContentHeight = 210;
    static constexpr int kAgentContentHeight = 460;

    static QString tabTitle(Tab tab);
    // `updateEnabled` only matters for a linked computer's agent tab.
    static TabLayout tabLayout(Tab tab, bool agentLinked, bool updateEnabled);

    // A linked computer's Update, as the tab is selected: the code differs
    // (none equals an empty field), or else the name does (none is the same).
    static bool updateEnabledOnSelect(const QString& agentCode, const QString& agentName, const QString& codeField,
                                      const QString& nameField);
    // While typing: a name is given and the code or the name differs, a
    // missing code or name counting as different.
    static bool updateEnabledWhileTyping(const QString& agentCode, const QString& agentName, const QString& codeField,
                                         const QString& nameField);
    // An empty code field under an agent that has a code: the protection goes.
    static bool updateRemovesTheCode(const QString& agentCode, const QString& codeField);

    static QString linkName(const QString& nameField, const QString& defaultName);

    // On only when the mode asks for it and the autostart entry is there.
    static bool startAtLoginBoxOn(int startupMode, bool entryPresent);
};
