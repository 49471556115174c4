// A bare client for the stand-in's tests: frames written and read byte by byte from the layouts, so
// that the service's own readers and builders are checked against an independent reading. Only the
// cipher and the digest are shared, pinned by their known-answer tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using RawBytes = std::vector<uint8_t>;

// How long a read waits for what must come: only a stuck service runs it out.
constexpr int kRawPatienceMs = 60000;

struct RawFrame
{
    uint16_t m_nLength = 0;
    uint16_t m_nCommand = 0;
    uint16_t m_nSequence = 0;
    uint32_t m_nUin = 0;
    bool m_bPreloginLeadingZero = false; // a 17-byte prelogin body with its own 00 in front
    uint8_t m_nStatus = 0;
    RawBytes m_body; // deciphered unless the frame is a prelogin reply or has no body
    bool m_bEndOk = false;
};

class CRawKivoClient
{
public:
    CRawKivoClient() = default;
    ~CRawKivoClient();
    CRawKivoClient(const CRawKivoClient&) = delete;
    CRawKivoClient& operator=(const CRawKivoClient&) = delete;

    bool Connect(uint16_t nPort);
    // Connects to the gateway and sends the client's CONNECT request; the gateway's answer up to the
    // empty line (or what came before the time ran out) in *pstrAnswer.
    bool ConnectThroughGateway(uint16_t nGatewayPort, const std::string& strTarget, std::string* pstrAnswer,
                               int nTimeoutMs = 2000);
    void Close();
    int Fd() const { return m_fd; }

    // Builds and sends one frame; the body is enciphered with the session key unless told otherwise.
    bool Send(uint16_t nCommand, const RawBytes& body, bool bEncipher = true);
    bool SendBytes(const RawBytes& bytes);
    // The next whole frame; false when none arrives within the time.
    bool Read(RawFrame* pFrame, int nTimeoutMs = kRawPatienceMs);
    // Reads frames until one of the command arrives (others are kept for later reads).
    bool ReadCommand(uint16_t nCommand, RawFrame* pFrame, int nTimeoutMs = kRawPatienceMs);
    // One recv of whatever is there; empty on time-out, "eof" sets *pbClosed.
    RawBytes RecvSome(int nTimeoutMs, bool* pbClosed = nullptr);
    bool WaitClosed(int nTimeoutMs);

    bool Prelogin();
    // Prelogin and login; the login reply's status, or -1 when none came within the time.
    int Login(uint32_t nUin, const std::string& strPassword, bool bInvisible = false,
              int nTimeoutMs = kRawPatienceMs);

    uint32_t m_nUin = 0;
    bool m_bPreloginLeadingZero = false; // a 17-byte prelogin body with its own 00 in front
    uint16_t m_nSequence = 100;
    uint8_t m_abKey[16] = {};
    uint8_t m_abBlock[16] = {0x4a, 0x78, 0x4b, 0x69, 0x76, 0x6f, 0x5a, 0x32,
                             0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};

private:
    bool Parse(RawFrame* pFrame);
    int m_fd = -1;
    RawBytes m_in;
    std::vector<RawFrame> m_kept;
};

// Big-endian helpers of the tests.
void PutU16(RawBytes* pOut, uint32_t n);
void PutU32(RawBytes* pOut, uint32_t n);
void PutText(RawBytes* pOut, const std::u16string& s);
uint16_t GetU16(const RawBytes& b, size_t nAt);
uint32_t GetU32(const RawBytes& b, size_t nAt);
std::u16string GetText(const RawBytes& b, size_t nAt, size_t cb);
