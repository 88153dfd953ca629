/*
 * Reads the system's interface list with getifaddrs and picks one interface by its hardware
 * address. systemCandidates copies the link-level entries, chooseStableInterface filters them and
 * takes the lowest name, and the primary functions derive the address texts from that name.
 * Nothing is cached: each call reads the list anew, so a result can change when interfaces come or
 * go.
 */
#include "Helpers/Utilities/PZNetworkInterface.h"

#include <QMap>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netpacket/packet.h>

namespace {

bool usableAddress(const QByteArray& address)
{
    if (address.size() != 6)
        return false;
    // A first byte of 3c gives 3c & 03 = 0 and passes; 02 gives 2 and is refused.
    const auto first = static_cast<unsigned char>(address.at(0));
    // Bit 1: locally administered (changes between boots, containers); bit 0: multicast.
    if (first & 0x03)
        return false;
    // All zeros pass the bit test above, so they need a test of their own.
    return address != QByteArray(6, '\0');
}

}  // namespace

QString PZNetworkInterface::chooseStableInterface(const QList<Candidate>& candidates)
{
    QString best;
    for (const Candidate& c : candidates) {
        if (c.loopback || !usableAddress(c.hardwareAddress))
            continue;
        // Comparing names makes the choice independent of list order. The order is by character,
        // so "eth10" comes before "eth2".
        if (best.isEmpty() || c.name < best)
            best = c.name;
    }
    return best;
}

QList<PZNetworkInterface::Candidate> PZNetworkInterface::systemCandidates()
{
    QList<Candidate> list;
    struct ifaddrs* addresses = nullptr;
    if (::getifaddrs(&addresses) != 0)
        return list;
    for (struct ifaddrs* a = addresses; a; a = a->ifa_next) {
        // Entries can come without an address, and only AF_PACKET ones hold the hardware address
        // that the cast below expects.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET || !a->ifa_name)
            continue;
        const auto* link = reinterpret_cast<const struct sockaddr_ll*>(a->ifa_addr);
        Candidate c;
        c.name = QString::fromLocal8Bit(a->ifa_name);
        c.loopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
        // sll_addr has room for 8 bytes, which caps the copy when a longer length is reported. The
        // bytes are copied because freeifaddrs releases the entry.
        c.hardwareAddress = QByteArray(reinterpret_cast<const char*>(link->sll_addr), qMin<int>(link->sll_halen, 8));
        list.append(c);
    }
    ::freeifaddrs(addresses);
    return list;
}

QString PZNetworkInterface::primaryInterfaceName()
{
    return chooseStableInterface(systemCandidates());
}

QString PZNetworkInterface::primaryHardwareAddress()
{
    // Name and address come from the same list, so a change in between cannot mismatch them.
    const QList<Candidate> candidates = systemCandidates();
    const QString name = chooseStableInterface(candidates);
    for (const Candidate& c : candidates) {
        if (!name.isEmpty() && c.name == name)
            return QString::fromLatin1(c.hardwareAddress.toHex()).toUpper();
    }
    return QString();
}

QString PZNetworkInterface::ipv4AddressOf(const QString& name)
{
    if (name.isEmpty())
        return QString();
    QString result;
    struct ifaddrs* addresses = nullptr;
    if (::getifaddrs(&addresses) != 0)
        return result;
    for (struct ifaddrs* a = addresses; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !a->ifa_name)
            continue;
        // Converted just as in systemCandidates, so that the names compare equal.
        if (QString::fromLocal8Bit(a->ifa_name) != name)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const struct sockaddr_in*>(a->ifa_addr);
        if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) {
            result = QString::fromLatin1(text);
            // The first address listed wins; leaving by break still reaches freeifaddrs.
            break;
        }
    }
    ::freeifaddrs(addresses);
    return result;
}

QString PZNetworkInterface::primaryIPv4Address()
{
    return ipv4AddressOf(primaryInterfaceName());
}

// Counts interfaces that chooseStableInterface would skip, and does not test whether they are up.
bool PZNetworkInterface::anyInterfaceHasIPv4()
{
    bool found = false;
    struct ifaddrs* addresses = nullptr;
    if (::getifaddrs(&addresses) != 0)
        return false;
    for (struct ifaddrs* a = addresses; a; a = a->ifa_next) {
        if (a->ifa_addr && a->ifa_addr->sa_family == AF_INET && !(a->ifa_flags & IFF_LOOPBACK)) {
            found = true;
            break;
        }
    }
    ::freeifaddrs(addresses);
    return found;
}
