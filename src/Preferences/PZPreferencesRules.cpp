/*
 * Decides what the preferences window shows from plain values, with no widgets and no state of its
 * own. The window asks for a tab's layout and the login box; the other rules compare an agent's
 * stored code and name with the fields' text.
 */
#include "Preferences/PZPreferencesRules.h"

#include "Platform/LocalizedString.h"

QString PZPreferencesRules::tabTitle(Tab tab)
{
    switch (tab) {
    case Tab::MyAccount:
        return localizedString(QStringLiteral("My Account"));
    case Tab::RemoteAgent:
        return localizedString(QStringLiteral("Remote Agent"));
    case Tab::Shortcuts:
        break;
    }
    return localizedString(QStringLiteral("Shortcuts"));
}

PZPreferencesRules::TabLayout PZPreferencesRules::tabLayout(Tab tab, bool agentLinked, bool updateEnabled)
{
    TabLayout layout;
    layout.contentHeight = kSmallContentHeight;
    switch (tab) {
    case Tab::MyAccount:
        layout.rightShown = true;
        layout.rightEnabled = true;
        layout.rightTitle = localizedString(QStringLiteral("Logout"));
        break;
    case Tab::RemoteAgent:
        layout.contentHeight = kAgentContentHeight;
        layout.rightShown = true;
        if (agentLinked) {
            layout.leftShown = true;
            layout.leftTitle = localizedString(QStringLiteral("Unlink Computer"));
            layout.rightTitle = localizedString(QStringLiteral("Update"));
            layout.rightEnabled = updateEnabled;
        } else {
            layout.rightTitle = localizedString(QStringLiteral("Link"));
            // The window replaces this with the agent view's own isLinkEnabled().
            layout.rightEnabled = true;
        }
        break;
    case Tab::Shortcuts:
        break;
    }
    return layout;
}

bool PZPreferencesRules::updateEnabledOnSelect(const QString& agentCode, const QString& agentName, const QString& codeField,
                                               const QString& nameField)
{
    // A differing code settles it. With equal codes, a stored name "Desk" against a field "Office"
    // gives true, while no stored name gives false.
    if (agentCode != codeField)
        return true;
    return !agentName.isEmpty() && agentName != nameField;
}

bool PZPreferencesRules::updateEnabledWhileTyping(const QString& agentCode, const QString& agentName, const QString& codeField,
                                                  const QString& nameField)
{
    if (nameField.isEmpty())
        return false;
    // The isEmpty() test matters when both codes are empty: they are equal, which
    // updateEnabledOnSelect() takes as no change, but here they count as different. An agent
    // without a code can thus be updated as soon as the name field is filled.
    const bool codeDiffers = agentCode.isEmpty() || agentCode != codeField;
    const bool nameDiffers = agentName.isEmpty() || agentName != nameField;
    return codeDiffers || nameDiffers;
}

bool PZPreferencesRules::updateRemovesTheCode(const QString& agentCode, const QString& codeField)
{
    return !agentCode.isEmpty() && codeField.isEmpty();
}

QString PZPreferencesRules::linkName(const QString& nameField, const QString& defaultName)
{
    return nameField.isEmpty() ? defaultName : nameField;
}

bool PZPreferencesRules::startAtLoginBoxOn(int startupMode, bool entryPresent)
{
    // Mode 1 with the entry missing shows the box off.
    return startupMode == 1 && entryPresent;
}
