/*
 * Speaks the service's framed protocol over a loopback TCP socket. Send enciphers a body, wraps it
 * in a header and an end byte and hands it to SendBytes; received bytes gather in m_in, where
 * Parse cuts them into whole frames, and frames that ReadCommand passes over wait in m_kept for a
 * later read. Connect has to come first, because it drops both buffers. Login runs Prelogin, which
 * fills m_abKey, before it sends its own enciphered frame.
 */
#include "RawKivoClient.h"

#include <Md5.h>
#include <Tea.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

void PutU16(RawBytes* pOut, uint32_t n)
{
    pOut->push_back(static_cast<uint8_t>(n >> 8));
    pOut->push_back(static_cast<uint8_t>(n));
}

void PutU32(RawBytes* pOut, uint32_t n)
{
    PutU16(pOut, n >> 16);
    PutU16(pOut, n & 0xFFFF);
}

void PutText(RawBytes* pOut, const std::u16string& s)
{
    for (char16_t c : s)
        PutU16(pOut, c);
}

uint16_t GetU16(const RawBytes& b, size_t nAt)
{
    // A read that would pass the end yields 0, so tests can read fields of a short body without
    // checking its size first.
    return nAt + 2 <= b.size() ? static_cast<uint16_t>((b[nAt] << 8) | b[nAt + 1]) : 0;
}

uint32_t GetU32(const RawBytes& b, size_t nAt)
{
    return (static_cast<uint32_t>(GetU16(b, nAt)) << 16) | GetU16(b, nAt + 2);
}

std::u16string GetText(const RawBytes& b, size_t nAt, size_t cb)
{
    std::u16string s;
    // Stops at whole units inside both cb and the buffer; a cb of 5 yields two characters and
    // leaves the fifth byte out.
    for (size_t i = 0; i + 1 < cb && nAt + i + 1 < b.size(); i += 2)
        s += static_cast<char16_t>(GetU16(b, nAt + i));
    return s;
}

CRawKivoClient::~CRawKivoClient()
{
    Close();
}

bool CRawKivoClient::Connect(uint16_t nPort)
{
    Close();
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(nPort);
    if (connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        Close();
        return false;
    }
    int one = 1;
    setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    return true;
}

bool CRawKivoClient::ConnectThroughGateway(uint16_t nGatewayPort, const std::string& strTarget,
                                           std::string* pstrAnswer, int nTimeoutMs)
{
    pstrAnswer->clear();
    if (!Connect(nGatewayPort))
        return false;
    std::string strRequest = "CONNECT   " + strTarget + "   HTTP/1.1\r\nUser-Agent:JxKivo\r\n\r\n";
    if (!SendBytes(RawBytes(strRequest.begin(), strRequest.end())))
        return false;
    for (int nWaited = 0; nWaited < nTimeoutMs; nWaited += 20) {
        size_t nEnd = pstrAnswer->find("\r\n\r\n");
        if (nEnd != std::string::npos) {
            // Bytes behind the answer already belong to the tunnel.
            m_in.assign(pstrAnswer->begin() + static_cast<long>(nEnd + 4), pstrAnswer->end());
            // Cut only after the tail is copied into m_in, or the first tunnel bytes would be
            // lost.
            pstrAnswer->resize(nEnd + 4);
            return true;
        }
        bool bClosed = false;
        RawBytes more = RecvSome(20, &bClosed);
        pstrAnswer->append(more.begin(), more.end());
        if (bClosed)
            return false;
    }
    return false;
}

void CRawKivoClient::Close()
{
    if (m_fd >= 0)
        close(m_fd);
    // The -1 lets Close run again, as it does from Connect and the destructor, without closing a
    // descriptor number that is in use elsewhere by then.
    m_fd = -1;
    m_in.clear();
    m_kept.clear();
}

bool CRawKivoClient::SendBytes(const RawBytes& bytes)
{
    // MSG_NOSIGNAL turns a write to a closed connection into a false result instead of a SIGPIPE
    // that would end the test program. A partial send counts as failure too.
    return send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

bool CRawKivoClient::Send(uint16_t nCommand, const RawBytes& body, bool bEncipher)
{
    RawBytes wire = body;
    if (bEncipher && !body.empty()) {
        wire.resize(TeaEncryptedLength(body.size()));
        size_t cb = 0;
        TeaEncrypt(body.data(), body.size(), wire.data(), &cb, m_abKey);
    }
    RawBytes frame{0x02};
    // The length covers the whole frame: 14 bytes of header, the body as sent and the end byte. An
    // empty body gives 15, a plain 16-byte one 31.
    PutU16(&frame, static_cast<uint32_t>(wire.size() + 15));
    PutU16(&frame, 0x0102);
    PutU16(&frame, nCommand);
    PutU16(&frame, m_nSequence++);
    PutU32(&frame, m_nUin);
    frame.push_back(0);
    frame.insert(frame.end(), wire.begin(), wire.end());
    frame.push_back(0x03);
    return SendBytes(frame);
}

RawBytes CRawKivoClient::RecvSome(int nTimeoutMs, bool* pbClosed)
{
    if (pbClosed)
        *pbClosed = false;
    pollfd p{m_fd, POLLIN, 0};
    if (poll(&p, 1, nTimeoutMs) <= 0)
        return {};
    uint8_t buf[4096];
    ssize_t n = recv(m_fd, buf, sizeof(buf), 0);
    if (n <= 0) {
        if (pbClosed)
            *pbClosed = true;
        return {};
    }
    return RawBytes(buf, buf + n);
}

bool CRawKivoClient::WaitClosed(int nTimeoutMs)
{
    for (int i = 0; i < nTimeoutMs / 20; ++i) {
        bool bClosed = false;
        RecvSome(20, &bClosed);
        if (bClosed)
            return true;
    }
    return false;
}

bool CRawKivoClient::Parse(RawFrame* pFrame)
{
    if (m_in.size() < 3)
        return false;
    size_t nLength = GetU16(m_in, 1);
    // An incomplete frame stays in m_in, so a frame split over several recv calls is parsed once
    // its last byte is there.
    if (nLength < 15 || m_in.size() < nLength)
        return false;
    RawBytes frame(m_in.begin(), m_in.begin() + nLength);
    m_in.erase(m_in.begin(), m_in.begin() + nLength);
    *pFrame = RawFrame{};
    pFrame->m_nLength = static_cast<uint16_t>(nLength);
    pFrame->m_nCommand = GetU16(frame, 5);
    pFrame->m_nSequence = GetU16(frame, 7);
    pFrame->m_nUin = GetU32(frame, 9);
    pFrame->m_nStatus = frame[13];
    pFrame->m_bEndOk = frame.back() == 0x03;
    RawBytes body(frame.begin() + 14, frame.end() - 1);
    // Command 73 can't be deciphered with m_abKey, since its body is what Prelogin makes that key
    // from; 102 is taken as it came too.
    if (pFrame->m_nCommand == 73 || pFrame->m_nCommand == 102 || body.empty()) {
        pFrame->m_body = body;
        return true;
    }
    pFrame->m_body.assign(body.size(), 0);
    size_t cb = body.size();
    // A body that doesn't decipher becomes empty, yet the frame still counts as read, so its
    // header fields can be checked.
    if (!TeaDecrypt(body.data(), body.size(), pFrame->m_body.data(), &cb, m_abKey))
        cb = 0;
    pFrame->m_body.resize(cb);
    return true;
}

bool CRawKivoClient::Read(RawFrame* pFrame, int nTimeoutMs)
{
    if (!m_kept.empty()) {
        *pFrame = m_kept.front();
        m_kept.erase(m_kept.begin());
        return true;
    }
    for (int nWaited = 0; nWaited <= nTimeoutMs; nWaited += 20) {
        if (Parse(pFrame))
            return true;
        bool bClosed = false;
        RawBytes more = RecvSome(20, &bClosed);
        if (bClosed)
            return Parse(pFrame);
        m_in.insert(m_in.end(), more.begin(), more.end());
    }
    return false;
}

bool CRawKivoClient::ReadCommand(uint16_t nCommand, RawFrame* pFrame, int nTimeoutMs)
{
    for (size_t i = 0; i < m_kept.size(); ++i)
        if (m_kept[i].m_nCommand == nCommand) {
            *pFrame = m_kept[i];
            m_kept.erase(m_kept.begin() + static_cast<long>(i));
            return true;
        }
    // Read serves m_kept first, so passed-over frames must sit in a separate list, or the loop
    // would get the same ones back forever. The time limit starts anew for each frame.
    std::vector<RawFrame> others = std::move(m_kept);
    m_kept.clear();
    RawFrame frame;
    bool bFound = false;
    while (!bFound && Read(&frame, nTimeoutMs)) {
        if (frame.m_nCommand == nCommand) {
            *pFrame = frame;
            bFound = true;
        } else {
            others.push_back(frame);
        }
    }
    m_kept = std::move(others);
    return bFound;
}

bool CRawKivoClient::Prelogin()
{
    // The client's own form: the bare block, its leading zero being the header's status byte.
    RawBytes body;
    if (m_bPreloginLeadingZero)
        body.push_back(0x00);
    body.insert(body.end(), m_abBlock, m_abBlock + 16);
    RawFrame reply;
    if (!Send(73, body, false) || !ReadCommand(73, &reply) || reply.m_nStatus != 0 ||
        reply.m_body.size() < 16)
        return false;
    std::memcpy(m_abKey, reply.m_body.data(), 16);
    // The key is the reply's 16 bytes with byte 6 OR-ed with the block's: with 0x5a in the block,
    // a 0x21 in the reply becomes 0x7b.
    m_abKey[6] |= m_abBlock[6];
    return true;
}

int CRawKivoClient::Login(uint32_t nUin, const std::string& strPassword, bool bInvisible, int nTimeoutMs)
{
    // Set before Prelogin, because Send writes m_nUin into the header of that frame as well.
    m_nUin = nUin;
    if (!Prelogin())
        return -1;
    RawBytes body;
    PutU16(&body, 1);
    PutU16(&body, 1);
    PutU16(&body, 0);
    PutU16(&body, bInvisible ? 40 : 0);
    body.insert(body.end(), m_abBlock, m_abBlock + 16);
    uint8_t abDigest[16];
    Md5Digest(abDigest, strPassword.data(), strPassword.size());
    body.insert(body.end(), abDigest, abDigest + 16);
    // Completes a body of 48 bytes: four 16-bit fields, the block, the password's MD5 digest and
    // eight zeros.
    body.insert(body.end(), 8, 0);
    RawFrame reply;
    if (!Send(80, body) || !ReadCommand(80, &reply, nTimeoutMs))
        return -1;
    return reply.m_nStatus;
}
