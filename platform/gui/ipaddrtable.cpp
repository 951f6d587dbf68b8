/*
 * Lists the IPv4 rows of the system's interface table via getifaddrs. Each address and netmask is
 * converted to host byte order, and the up, running and loopback flags are read.
 */
#include "platform/gui/ipaddrtable.h"

#include <QStringList>
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace platform {

std::optional<std::vector<IpAddrRow>> ReadIpAddrTable()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return std::nullopt;
    std::vector<IpAddrRow> rows;
    for (const ifaddrs* it = list; it; it = it->ifa_next) {
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET)
            continue;
        IpAddrRow row;
        row.Address = ntohl(reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr.s_addr);
        // Without a netmask, Mask stays 0, so BroadcastOf gives 0xFFFFFFFF for that row.
        if (it->ifa_netmask)
            row.Mask = ntohl(reinterpret_cast<const sockaddr_in*>(it->ifa_netmask)->sin_addr.s_addr);
        row.Running = (it->ifa_flags & IFF_UP) && (it->ifa_flags & IFF_RUNNING);
        row.Loopback = it->ifa_flags & IFF_LOOPBACK;
        rows.push_back(row);
    }
    freeifaddrs(list);
    return rows;
}

}  // namespace platform
