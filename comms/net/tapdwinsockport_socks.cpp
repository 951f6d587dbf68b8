// The winsock port's way through a SOCKS 4, 4a or 5 proxy.
#include "comms/core/adexcept.h"
#include "comms/core/oomisc.h"
#include "comms/net/tapdwinsockdispatcher.h"
#include "comms/net/tapdwinsockport.h"

#include <QElapsedTimer>
#include <arpa/inet.h>

namespace {

// Negotiation steps, named after the reply they wait for.
enum : int {
    // Stage codes stored in FSocksStage and switched on by SocksReply; any value not listed here
    // ends the negotiation there with ecSocksFailure.
    stSocks4Reply = 4,  // 8 bytes
    stSocks5Method = 50,  // 2 bytes
    stSocks5Auth,  // 2 bytes
    stSocks5Reply,  // the first 5 bytes
    stSocks5Rest,  // the rest of the bound address and port
};

// Status byte of a SOCKS 4 reply that grants the request; SocksReply maps 91, 92 and 93 to their
// own errors and every other value to ecSocksFailure.
constexpr uint8_t kSocks4Granted = 90;

// Returns the Latin-1 text with one leading length byte, cut to 255 bytes so the count fits that
// byte; "bob" becomes 03 'b' 'o' 'b'. Used for the user and password in the SOCKS 5 sub-request.
QByteArray counted(const QString& S)
{
    const QByteArray b = S.toLatin1().left(255);
    return QByteArray(1, char(b.size())) + b;
}

}  // namespace

// Opens the socket to the proxy's address and port rather than the destination and returns 0 once
// it is open. If the proxy name does not resolve, the error goes to ReportOrRaise and the negated
// code is returned. If the socket fails to open, the error goes to OnWsError when a handler is
// set; otherwise an exception is thrown.
int TApdCustomWinsockPort::OpenThroughSocks()
{
    auto* d = dynamic_cast<TApdWinsockDispatcher*>(Dispatcher());
    FSocksFinished = false;
    const TInAddr proxy = ResolveAddress(FSocksInfo.Address);
    if (proxy == 0) {
        FSocksFinished = true;
        ReportOrRaise(ecADWSCANTRESOLVE);
        return -ecADWSCANTRESOLVE;
    }
    // The negotiation is binary: telnet processing starts once it is done.
    d->InitSocketData(FWsLocalAddressIndex, proxy, htons(FSocksInfo.Port), true, false);
    const int res = d->InitSocket(InSize(), OutSize());
    if (res >= 0)
        return 0;
    FSocksFinished = true;
    if (OnWsError) {
        OnWsError(this, ecADWSCANTRESOLVE);
        return -ecADWSCANTRESOLVE;
    }
    throw EApdSocketException(-res);
}

// Only the first outcome counts: once FSocksFinished is set, later calls change nothing. Reported
// marks an error that OnWsError has already seen, so NegotiateSocks does not report it a second
// time.
void TApdCustomWinsockPort::FinishSocks(int Code, bool Reported)
{
    if (FSocksFinished)
        return;
    FSocksFinished = true;
    FSocksError = Code;
    FSocksErrorReported = Reported;
}

// The wait loop in NegotiateSocks takes exactly Size bytes from the port's buffer before it calls
// SocksReply for this Stage.
void TApdCustomWinsockPort::ExpectSocksReply(int Stage, int Size)
{
    FSocksStage = Stage;
    FSocksWant = Size;
}

// SOCKS 5 CONNECT to an IPv4 address: version 5, command 1, reserved 0, type 1, the four bytes of
// FSocksDestAddr as stored, then the port high byte first (8080 = 0x1F90 goes out as 1F 90).
void TApdCustomWinsockPort::SendSocksRequest5()
{
    QByteArray r("\x05\x01\x00\x01", 4);
    r.append(reinterpret_cast<const char*>(&FSocksDestAddr), 4);
    r.append(char(FSocksDestPort >> 8)).append(char(FSocksDestPort & 0xFF));
    PutString(r);
    ExpectSocksReply(stSocks5Reply, 5);
}

// Gets exactly the bytes asked for by the current stage. at() yields 0 past the end, so a short
// block never reads outside Data. Each case either sends the next request and sets a new stage, or
// ends the negotiation.
void TApdCustomWinsockPort::SocksReply(const QByteArray& Data)
{
    const auto at = [&](int i) { return i < Data.size() ? uint8_t(Data[i]) : uint8_t(0); };
    switch (FSocksStage) {
    case stSocks4Reply: {
        const uint8_t code = at(1);
        FinishSocks(code == kSocks4Granted ? 0
                    : code == 91           ? ecSocksRequestFailed
                    : code == 92           ? ecSocksNoIdentd
                    : code == 93           ? ecSocksIdentdMismatch
                                           : ecSocksFailure);
        break;
    }
    // Byte 1 is the method the proxy chose. Method 0 needs no login, so the connect request
    // follows at once. Method 2 first sends the login: version 1, then the user and the password,
    // each behind its length byte. Any other method fails.
    case stSocks5Method:
        if (at(1) == 0) {
            SendSocksRequest5();
        } else if (at(1) == 2) {
            PutString(QByteArray(1, '\x01') + counted(FSocksInfo.UserCode) + counted(FSocksInfo.Password));
            ExpectSocksReply(stSocks5Auth, 2);
        } else {
            FinishSocks(ecSocksFailure);
        }
        break;
    case stSocks5Auth:
        if (at(1) == 0)
            SendSocksRequest5();
        else
            FinishSocks(ecSocksFailure);
        break;
    case stSocks5Reply: {
        const uint8_t rep = at(1);
        // A rep value from 1 to 8 maps to its own error, so rep 5 gives ecSocks5ReplyBase + 5.
        // Above 8 it gives ecSocksFailure. The error is kept until the rest of the reply has been
        // read.
        FSocksReplyError = rep == 0 ? 0 : rep <= 8 ? ecSocks5ReplyBase + rep : ecSocksFailure;
        // The bound address: its first byte is in hand already, the port follows it.
        int rest = 2;
        // Of the bound address, 5 bytes are read so far: version, rep, reserved, type and the
        // address's first byte. IPv4 needs 3 more address bytes plus 2 port bytes (5). A name
        // needs its length byte at(4) counted out plus 2. IPv6 needs 15 plus 2 (17). An unknown
        // type reads just 2 bytes. A refusal in rep takes precedence over an address-type error.
        switch (at(3)) {
        case 1: rest = 5; break;
        case 3: rest = at(4) + 2; break;
        case 4:
            rest = 17;
            FSocksReplyError = FSocksReplyError ? FSocksReplyError : ecSocks5AddressIPv6;
            break;
        default: FSocksReplyError = FSocksReplyError ? FSocksReplyError : ecSocks5AddressUnknown; break;
        }
        ExpectSocksReply(stSocks5Rest, rest);
        break;
    }
    // The rest of the bound address is read only to clear it from the buffer; the stored rep
    // result becomes the outcome, 0 when granted.
    case stSocks5Rest: FinishSocks(FSocksReplyError); break;
    default: FinishSocks(ecSocksFailure); break;
    }
}

// Resets the negotiation state, checks the destination, sends the opening request for the
// configured version and then polls until an outcome is recorded. It throws on failure; on success
// it re-announces buffered data and runs a deferred connect.
void TApdCustomWinsockPort::NegotiateSocks()
{
    FNegotiating = true;
    FSocksFinished = false;
    FSocksError = 0;
    FSocksReplyError = 0;
    FSocksErrorReported = false;
    FSocksWant = 0;

    FSocksDestPort = ResolvePort();
    if (FSocksDestPort == 0)
        FinishSocks(ecADWSINVPORT);
    // SOCKS 4a sends the host name for the proxy to resolve, so only the other versions need the
    // destination address resolved here.
    if (!FSocksFinished && FSocksInfo.SocksVersion != svSocks4a) {
        if (FWsAddress.isEmpty())
            FinishSocks(wsaEDestAddrReq);
        else if ((FSocksDestAddr = ResolveAddress(FWsAddress)) == 0)
            FinishSocks(ecADWSCANTRESOLVE);
    }
    if (!FSocksFinished) {
        QByteArray port;
        port.append(char(FSocksDestPort >> 8)).append(char(FSocksDestPort & 0xFF));
        const QByteArray user = FSocksInfo.UserCode.toLatin1();
        switch (FSocksInfo.SocksVersion) {
        case svSocks4:
            // SOCKS 4 connect: version 4, command 1, port high byte first, the four address bytes,
            // the user ID and a terminating NUL.
            PutString(QByteArray("\x04\x01", 2) + port + QByteArray(reinterpret_cast<const char*>(&FSocksDestAddr), 4)
                      + user + QByteArray(1, '\0'));
            ExpectSocksReply(stSocks4Reply, 8);
            break;
        case svSocks4a:
            // An address of the form 0.0.0.x with x nonzero tells a SOCKS 4a proxy that the host
            // name follows the user ID; the name is NUL-terminated too.
            PutString(QByteArray("\x04\x01", 2) + port + QByteArray("\x00\x00\x00\x01", 4) + user + QByteArray(1, '\0')
                      + FWsAddress.toLatin1() + QByteArray(1, '\0'));
            ExpectSocksReply(stSocks4Reply, 8);
            break;
        default:
            // SOCKS 5 greeting offering two methods: 0 (no login) and 2 (user and password).
            PutString(QByteArray("\x05\x02\x00\x02", 4));
            ExpectSocksReply(stSocks5Method, 2);
            break;
        }
    }

    // Bounded: a proxy that never answers fails the open with a time-out.
    QElapsedTimer waited;
    waited.start();
    while (!FSocksFinished) {
        // Each reply is taken from the port's buffer as it completes; what follows it stays
        // there for the port's users.
        TApdBaseDispatcher* d = PortState() == psOpen ? Dispatcher() : nullptr;
        // A complete reply is handled before the state and time-out checks, so a reply already in
        // the buffer counts even when the time-out is due.
        if (d && FSocksWant > 0 && d->InBuffUsed() >= FSocksWant) {
            QByteArray reply(FSocksWant, '\0');
            d->GetBlock(reply.data(), FSocksWant);
            // Cleared before SocksReply so that a stage that ends without asking for more bytes
            // leaves nothing to wait for.
            FSocksWant = 0;
            SocksReply(reply);
            continue;
        }
        if (PortState() != psOpen)
            FinishSocks(wsaENotConn);
        else if (waited.elapsed() > SocksWaitMs)
            FinishSocks(wsaETimedOut);
        else if (DelayTicks(1, true) == wmQuit)
            FinishSocks(wsaEIntr);
    }

    FNegotiating = false;
    // Every failure throws, whether or not OnWsError has seen it; the handler is only spared a
    // second report.
    if (FSocksError != 0) {
        // The open fails: a port that did not get through is never reported open.
        if (OnWsError && !FSocksErrorReported)
            OnWsError(this, FSocksError);
        throw EApdSocketException(FSocksError);
    }
    if (TApdWinsockDispatcher* d = WinsockDispatcher()) {
        d->Reannounce();  // what the destination sent meanwhile was held back from the handlers
        if (TWsConnection* c = d->Connection())
            c->IsTelnet = FWsTelnet;
    }
    // A connect requested during the negotiation was held back; it runs only after the tunnel is
    // through.
    if (FConnectDeferred) {
        FConnectDeferred = false;
        DoConnect();
    }
}
