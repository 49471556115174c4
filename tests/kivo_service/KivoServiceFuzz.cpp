// Feeds arbitrary bytes to the stand-in's request handling, without sockets: the first byte picks the
// road, either raw bytes through the frame reader, or a command and body enciphered with the session
// key so that the request readers and handlers see them.
#include "KivoServiceImpl.h"

#include <Tea.h>

#include <memory>

using namespace kivo;

namespace {

const char kFixture[] = "user 20001\npassword a\ncategory 0 c\nfriend 20002 0\nfriend 30000\nremark 20002 r\n"
                        "user 20002\npassword b\nverify 12\nauth verify\nfriend 20001\n"
                        "group 9001 770001 g\nmember 20001 20002 30000\n";

const uint8_t kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t cbData)
{
    if (cbData < 3)
        return 0;
    CKivoServiceImpl service;
    ParseKivoFixture(kFixture, &service.m_fixture, nullptr);
    std::lock_guard<std::mutex> guard(service.m_lock);
    for (uint32_t nUin : {20001u, 20002u}) {
        auto pConn = std::make_unique<CKivoServiceImpl::Connection>();
        pConn->m_nId = nUin;
        pConn->m_bHasKey = true;
        std::copy(kKey, kKey + 16, pConn->m_abKey);
        pConn->m_nUin = nUin;
        service.m_conns[nUin] = std::move(pConn);
    }
    CKivoServiceImpl::Connection& conn = *service.m_conns[20001];
    if (pData[0] & 1) {
        conn.m_in.assign(pData + 1, pData + cbData);
        service.ParseInput(conn);
        return 0;
    }
    KivoFrameHeader header;
    header.m_nCommand = static_cast<uint16_t>((pData[1] << 8) | pData[2]);
    header.m_nUin = 20001;
    Bytes body(pData + 3, pData + cbData);
    Bytes frame = BuildKivoFrame(header, body, header.m_nCommand == KIVO_CMD_PRELOGIN ? nullptr : kKey);
    conn.m_in = frame;
    service.ParseInput(conn);
    return 0;
}
