#pragma once
// The computer's stable network interface: the one whose hardware address
// names this machine (the agent's identity) and whose IPv4 address is shown.
#include <QByteArray>
#include <QList>
#include <QString>

namespace PZNetworkInterface {

struct Candidate {
    QString name;
    bool loopback = false;
    QByteArray hardwareAddress;  // link-level bytes, empty when none
};

// Skips loopback, missing, all-zero, multicast and locally administered
// addresses; the lowest name wins. Empty when none qualifies.
QString chooseStableInterface(const QList<Candidate>& candidates);
QList<Candidate> systemCandidates();

QString primaryInterfaceName();
// 12 upper-case hex digits, no separators; empty when there is no such interface.
QString primaryHardwareAddress();
// Dotted IPv4 text of the named interface; empty when it has none.
QString ipv4AddressOf(const QString& name);
// Dotted IPv4 text of the primary interface; empty when it has none.
QString primaryIPv4Address();
// YES when any interface other than loopback has an IPv4 address.
bool anyInterfaceHasIPv4();

}  // namespace PZNetworkInterface
