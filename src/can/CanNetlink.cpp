/*
 * Reads and changes CAN network interfaces through the kernel's routing netlink with libnl-route.
 * Each public call builds its own CRouteSocket, which connects when constructed, installs an error
 * callback that keeps the kernel's errno from an error acknowledgement, and frees the socket when
 * destroyed; LinkPtr drops the link objects it holds. ReadLink and SetBitrate fetch the link by
 * name, and SetBitrate then stops and restarts it with changes built by LinkChange.
 * OfferedBitrates sends its own RTM_GETLINK request and collects the device's fixed rates in a
 * receive callback.
 */
#include "CanNetlink.h"

#include "CanSocketCanKernel.h"

#include <linux/can/netlink.h>
#include <linux/if_link.h>
#include <net/if.h>
#include <netlink/attr.h>
#include <netlink/msg.h>
#include <netlink/netlink.h>
#include <netlink/route/link.h>
#include <netlink/route/link/can.h>

#include <cerrno>
#include <memory>

namespace {

struct LinkRelease {
    // Drops the reference libnl handed out with the link object.
    void operator()(rtnl_link* link) const { rtnl_link_put(link); }
};
using LinkPtr = std::unique_ptr<rtnl_link, LinkRelease>;

// One route socket per request: a reply left unread can never be taken for the next one.
class CRouteSocket {
public:
    CRouteSocket() : m_socket(nl_socket_alloc())
    {
        // A failed allocation or connection leaves m_connected false; every later request then
        // fails with ENOTCONN instead of using the socket.
        if (m_socket == nullptr || nl_connect(m_socket, NETLINK_ROUTE) != 0)
            return;
        // The callback receives the address of m_kernelError and writes the kernel's errno there
        // whenever an error acknowledgement arrives.
        nl_socket_modify_err_cb(m_socket, NL_CB_CUSTOM, KeepKernelError, &m_kernelError);
        m_connected = true;
    }
    ~CRouteSocket()
    {
        if (m_socket != nullptr)
            nl_socket_free(m_socket);
    }
    CRouteSocket(const CRouteSocket&) = delete;
    CRouteSocket& operator=(const CRouteSocket&) = delete;

    bool Connected() const { return m_connected; }
    nl_sock* Get() const { return m_socket; }

    // The kernel's errno for a failed libnl call, which libnl's own codes blur (a time-out
    // becomes a general failure).
    int Errno(int result) const
    {
        if (result >= 0)
            return 0;
        // A value kept by the callback since the last reset wins over libnl's code; Link and
        // Change reset it before each request so an earlier request's error is not reported.
        if (m_kernelError != 0)
            return m_kernelError;
        // libnl codes arrive negated; example: -NLE_NODEV gives ENODEV, and any unmapped code, a
        // time-out among them, gives EIO.
        switch (-result) {
        case NLE_PERM:
        case NLE_NOACCESS:
            return EPERM;
        case NLE_NODEV:
        case NLE_OBJ_NOTFOUND:
            return ENODEV;
        case NLE_NOMEM:
            return ENOMEM;
        case NLE_BAD_SOCK:
            return ENOTCONN;
        default:
            return EIO;
        }
    }

    LinkPtr Link(const std::string& name, int* error)
    {
        rtnl_link* link = nullptr;
        m_kernelError = 0;
        // Without a connection no request is sent: -NLE_BAD_SOCK goes through Errno and, with the
        // kernel value just reset, becomes ENOTCONN.
        const int result = Connected() ? rtnl_link_get_kernel(m_socket, 0, name.c_str(), &link) : -NLE_BAD_SOCK;
        // The kernel's own reason: a missing interface, a missing privilege or a failed socket.
        *error = result < 0 ? Errno(result) : 0;
        // On failure the result is null and *error holds the reason; on success *error is 0.
        return LinkPtr(result < 0 ? nullptr : link);
    }

    int Change(rtnl_link* link, rtnl_link* change)
    {
        m_kernelError = 0;
        // Any non-negative libnl result counts as success and gives 0.
        return Errno(rtnl_link_change(m_socket, link, change, 0));
    }

private:
    static int KeepKernelError(sockaddr_nl*, nlmsgerr* error, void* kept)
    {
        *static_cast<int*>(kept) = -error->error;
        return NL_STOP;
    }

    nl_sock* m_socket = nullptr;
    bool m_connected = false;
    int m_kernelError = 0;
};

// A change that starts or stops the link, with a new rate for a CAN device.
LinkPtr LinkChange(bool up, bool isCan, uint32_t bitsPerSecond)
{
    // A null change makes ChangeLink report ENOMEM.
    LinkPtr change(rtnl_link_alloc());
    if (change == nullptr)
        return change;
    if (up)
        rtnl_link_set_flags(change.get(), IFF_UP);
    else
        rtnl_link_unset_flags(change.get(), IFF_UP);
    // Type and rate go into the change only for a CAN link with a rate above 0; if either cannot
    // be set, the change is dropped and ChangeLink reports ENOMEM.
    if (isCan && bitsPerSecond > 0 &&
        (rtnl_link_set_type(change.get(), "can") != 0 || rtnl_link_can_set_bitrate(change.get(), bitsPerSecond) != 0))
        change.reset();
    return change;
}

int ChangeLink(CRouteSocket& route, rtnl_link* link, bool up, bool isCan, uint32_t bitsPerSecond)
{
    const LinkPtr change = LinkChange(up, isCan, bitsPerSecond);
    return change == nullptr ? ENOMEM : route.Change(link, change.get());
}

// Descends link attributes, then IFLA_LINKINFO, then IFLA_INFO_DATA, then IFLA_CAN_BITRATE_CONST;
// a missing or unparsable level leaves the rates untouched and still lets the receive go on.
int ParseOfferedRates(nl_msg* message, void* rates)
{
    nlattr* link[IFLA_MAX + 1] = {};
    nlattr* info[IFLA_INFO_MAX + 1] = {};
    nlattr* can[IFLA_CAN_MAX + 1] = {};
    if (nlmsg_parse(nlmsg_hdr(message), sizeof(ifinfomsg), link, IFLA_MAX, nullptr) != 0 ||
        link[IFLA_LINKINFO] == nullptr || nla_parse_nested(info, IFLA_INFO_MAX, link[IFLA_LINKINFO], nullptr) != 0 ||
        info[IFLA_INFO_DATA] == nullptr || nla_parse_nested(can, IFLA_CAN_MAX, info[IFLA_INFO_DATA], nullptr) != 0 ||
        can[IFLA_CAN_BITRATE_CONST] == nullptr)
        return NL_OK;
    const auto* first = static_cast<const uint32_t*>(nla_data(can[IFLA_CAN_BITRATE_CONST]));
    // The attribute is a packed array of 32-bit rates; 32 bytes of payload give 8 rates.
    const auto count = static_cast<std::size_t>(nla_len(can[IFLA_CAN_BITRATE_CONST])) / sizeof(uint32_t);
    static_cast<std::vector<uint32_t>*>(rates)->assign(first, first + count);
    return NL_OK;
}

} // namespace

namespace CanNetlink {

// link must point to a valid object; it is written only after the kernel link was found.
int ReadLink(const std::string& name, SocketCanLink* link)
{
    CRouteSocket route;
    int error = 0;
    const LinkPtr kernelLink = route.Link(name, &error);
    if (kernelLink == nullptr)
        return error;
    link->up = (rtnl_link_get_flags(kernelLink.get()) & IFF_UP) != 0;
    link->bitsPerSecond = 0;
    // Virtual buses have no bit timing; they run at whatever the device needs.
    if (rtnl_link_is_can(kernelLink.get()) == 0)
        return 0;
    uint32_t bitsPerSecond = 0;
    if (rtnl_link_can_get_bitrate(kernelLink.get(), &bitsPerSecond) == 0)
        link->bitsPerSecond = bitsPerSecond;
    uint32_t state = 0;
    // A CAN controller can be stopped while the interface flag still says up; it counts as down so
    // callers restart it.
    if (rtnl_link_can_state(kernelLink.get(), &state) == 0 && state == CAN_STATE_STOPPED)
        link->up = false;
    return 0;
}

int SetBitrate(const std::string& name, uint32_t bitsPerSecond)
{
    CRouteSocket route;
    int error = 0;
    const LinkPtr link = route.Link(name, &error);
    if (link == nullptr)
        return error;
    // Both facts come from one snapshot taken before any change.
    const bool isCan = rtnl_link_is_can(link.get()) != 0;
    const bool wasUp = (rtnl_link_get_flags(link.get()) & IFF_UP) != 0;
    // Only an up CAN link is stopped first; a link without bit timing is just started, without a
    // rate.
    if (wasUp && isCan) {
        // If it cannot be stopped, the error is returned and nothing else is changed.
        if (const int stopped = ChangeLink(route, link.get(), false, false, 0); stopped != 0)
            return stopped;
    }
    const int started = ChangeLink(route, link.get(), true, isCan, bitsPerSecond);
    // After a failed start a link that was up is brought up again without a rate, so it runs at
    // its old rate; the start's error is returned, not the restore's result. A link that was down
    // stays down.
    if (started != 0 && wasUp)
        ChangeLink(route, link.get(), true, false, 0);
    return started;
}

std::vector<uint32_t> OfferedBitrates(const std::string& name)
{
    std::vector<uint32_t> rates;
    CRouteSocket route;
    // No connection and a failed allocation both give an empty list.
    nl_msg* request = route.Connected() ? nlmsg_alloc_simple(RTM_GETLINK, 0) : nullptr;
    if (request == nullptr)
        return rates;
    ifinfomsg header{};
    header.ifi_family = AF_UNSPEC;
    const bool built =
        nlmsg_append(request, &header, sizeof header, NLMSG_ALIGNTO) == 0 && nla_put_string(request, IFLA_IFNAME, name.c_str()) == 0;
    const bool sent = built && nl_send_auto(route.Get(), request) >= 0;
    // The request is freed whether or not it was sent; the reply is read afterwards from the
    // socket.
    nlmsg_free(request);
    if (sent && nl_socket_modify_cb(route.Get(), NL_CB_VALID, NL_CB_CUSTOM, ParseOfferedRates, &rates) == 0)
        nl_recvmsgs_default(route.Get());
    return rates;
}

} // namespace CanNetlink
