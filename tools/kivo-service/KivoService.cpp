// The public face of the stand-in: every call takes the service's lock and wakes its thread.
#include "KivoPicture.h"
#include "KivoServiceImpl.h"

#include <algorithm>

namespace kivo {

namespace {

KivoAction Make(KivoActionKind kind, uint32_t nValue = 0)
{
    KivoAction action;
    action.m_kind = kind;
    action.m_nValue = nValue;
    return action;
}

} // namespace

KivoAction KivoAction::Reply()
{
    return Make(KivoActionKind::Reply);
}
KivoAction KivoAction::Delay(uint32_t nMs)
{
    return Make(KivoActionKind::Delay, nMs);
}
KivoAction KivoAction::Drop()
{
    return Make(KivoActionKind::Drop);
}
KivoAction KivoAction::Split(uint32_t nAfterByte)
{
    return Make(KivoActionKind::Split, nAfterByte);
}
KivoAction KivoAction::Hold()
{
    return Make(KivoActionKind::Hold);
}
KivoAction KivoAction::SplitHeld(uint32_t nAfterByte)
{
    return Make(KivoActionKind::SplitHeld, nAfterByte);
}
KivoAction KivoAction::Coalesce(uint32_t nFrames)
{
    return Make(KivoActionKind::Coalesce, nFrames);
}
KivoAction KivoAction::BadEndByte()
{
    return Make(KivoActionKind::BadEndByte);
}
KivoAction KivoAction::ShortLength(uint32_t nLength)
{
    return Make(KivoActionKind::ShortLength, nLength);
}
KivoAction KivoAction::LongLength(uint32_t nExtra)
{
    return Make(KivoActionKind::LongLength, nExtra);
}
KivoAction KivoAction::GarbageBody()
{
    return Make(KivoActionKind::GarbageBody);
}
KivoAction KivoAction::Refuse()
{
    return Make(KivoActionKind::Refuse);
}
KivoAction KivoAction::Reset()
{
    return Make(KivoActionKind::Reset);
}
KivoAction KivoAction::Close()
{
    return Make(KivoActionKind::Close);
}

KivoAction KivoAction::Status(uint8_t nStatus, const std::u16string& strText)
{
    KivoAction action = Make(KivoActionKind::Status, nStatus);
    action.m_strText = strText;
    return action;
}

KivoAction KivoAction::Redirect(uint32_t nIp, uint16_t nPort)
{
    KivoAction action = Make(KivoActionKind::Redirect);
    action.m_nIp = nIp;
    action.m_nPort = nPort;
    return action;
}

KivoAction& KivoAction::Times(uint32_t nTimes)
{
    m_nTimes = nTimes;
    return *this;
}

KivoAction& KivoAction::ThenReply()
{
    m_bThenReply = true;
    return *this;
}

CKivoService::CKivoService() : m_pImpl(std::make_unique<CKivoServiceImpl>()) {}

CKivoService::~CKivoService()
{
    Stop();
}

bool CKivoService::LoadFixtureFile(const std::string& strPath, std::string* pstrError)
{
    KivoFixture fixture;
    if (!LoadKivoFixtureFile(strPath, &fixture, pstrError))
        return false;
    SetFixture(fixture);
    return true;
}

bool CKivoService::LoadFixtureText(const std::string& strText, std::string* pstrError)
{
    KivoFixture fixture;
    if (!ParseKivoFixture(strText, &fixture, pstrError))
        return false;
    SetFixture(fixture);
    return true;
}

void CKivoService::SetFixture(const KivoFixture& fixture)
{
    std::lock_guard<std::mutex> guard(m_pImpl->m_lock);
    m_pImpl->m_fixture = fixture;
    m_pImpl->m_standIns.clear();
    m_pImpl->m_offline.clear();
    m_pImpl->m_requests.clear();
}

bool CKivoService::AddEndpoint(uint16_t nPort, const std::string& strAddress)
{
    std::lock_guard<std::mutex> guard(m_pImpl->m_lock);
    if (m_pImpl->m_bRunning || (KivoParseIp(strAddress) >> 24) != 127)
        return false;
    CKivoServiceImpl::Endpoint endpoint;
    endpoint.m_strAddress = strAddress;
    endpoint.m_nPort = nPort;
    m_pImpl->m_vecEndpoints.push_back(endpoint);
    return true;
}

bool CKivoService::AddGateway(uint16_t nPort, const std::string& strAddress)
{
    std::lock_guard<std::mutex> guard(m_pImpl->m_lock);
    if (m_pImpl->m_bRunning || (KivoParseIp(strAddress) >> 24) != 127)
        return false;
    m_pImpl->m_bGateway = true;
    m_pImpl->m_gateway.m_strAddress = strAddress;
    m_pImpl->m_gateway.m_nPort = nPort;
    return true;
}

bool CKivoService::Start(std::string* pstrError)
{
    return m_pImpl->Start(pstrError);
}

void CKivoService::Stop()
{
    m_pImpl->Stop();
}

bool CKivoService::IsRunning() const
{
    std::lock_guard<std::mutex> guard(m_pImpl->m_lock);
    return m_pImpl->m_bRunning;
}

uint16_t CKivoService::Port(size_t nEndpoint) const
{
    std::lock_guard<std::mutex> guard(m_pImpl->m_lock);
    return nEndpoint < m_pImpl->m_vecEndpoints.size() ? m_pImpl->m_vecEndpoints[nEndpoint].m_nPort : 0;
}

size_t CKivoService::EndpointCount() const
{
    std::lock_guard<std::mutex> guard(m_pImpl->m_lock);
    return m_pImpl->m_vecEndpoints.size();
}

uint16_t CKivoService::GatewayPort() const
{
    std::lock_guard<std::mutex> guard(m_pImpl->m_lock);
    return m_pImpl->m_bGateway ? m_pImpl->m_gateway.m_nPort : 0;
}

void CKivoService::Script(uint16_t nCommand, const KivoAction& action, uint32_t nUin)
{
    std::lock_guard<std::mutex> guard(m_pImpl->m_lock);
    CKivoServiceImpl::ScriptEntry entry;
    entry.m_nCommand = nCommand;
    entry.m_nUin = nUin;
    entry.m_action = action;
    m_pImpl->m_scripts.push_back(entry);
}

void CKivoService::ClearScripts()
{
    std::lock_guard<std::mutex> guard(m_pImpl->m_lock);
    m_pImpl->m_scripts.clear();
}

void CKivoService::ReleaseHeld()
{
    std::lock_guard<std::mutex> guard(m_pImpl->m_lock);
    m_pImpl->ReleaseHeld();
}

bool CKivoService::SetEndpointMode(size_t nEndpoint, KivoEndpointMode mode)
{
    std::lock_guard<std::mutex> guard(m_pImpl->m_lock);
    if (nEndpoint >= m_pImpl->m_vecEndpoints.size())
        return false;
    m_pImpl->m_vecEndpoints[nEndpoint].m_mode = mode;
    return !m_pImpl->m_bRunning || m_pImpl->ApplyEndpointMode(m_pImpl->m_vecEndpoints[nEndpoint]);
}

void CKivoService::SetGatewayMode(KivoGatewayMode mode)
{
    std::lock_guard<std::mutex> guard(m_pImpl->m_lock);
    m_pImpl->m_gatewayMode = mode;
}

void CKivoService::SetPageSize(size_t nEntries)
{
    std::lock_guard<std::mutex> guard(m_pImpl->m_lock);
    m_pImpl->m_nPageSize = nEntries;
}

std::vector<KivoLogEntry> CKivoService::RequestLog() const
{
    std::lock_guard<std::mutex> guard(m_pImpl->m_lock);
    return m_pImpl->m_log;
}

std::vector<std::string> CKivoService::Violations() const
{
    std::lock_guard<std::mutex> guard(m_pImpl->m_lock);
    return m_pImpl->m_violations;
}

std::vector<KivoGatewayLogEntry> CKivoService::GatewayLog() const
{
    std::lock_guard<std::mutex> guard(m_pImpl->m_lock);
    return m_pImpl->m_gatewayLog;
}

bool CKivoService::IsQuiet() const
{
    std::lock_guard<std::mutex> guard(m_pImpl->m_lock);
    return m_pImpl->IsQuietLocked();
}

uint64_t CKivoService::Activity() const
{
    std::lock_guard<std::mutex> guard(m_pImpl->m_lock);
    return m_pImpl->m_nBytesReceived + m_pImpl->m_nBytesSent + m_pImpl->m_nTunnelBytes;
}

void CKivoService::ClearLog()
{
    std::lock_guard<std::mutex> guard(m_pImpl->m_lock);
    m_pImpl->m_log.clear();
    m_pImpl->m_gatewayLog.clear();
}

namespace {

size_t Count(const std::vector<KivoLogEntry>& log, uint16_t nCommand, uint32_t nUin)
{
    return static_cast<size_t>(std::count_if(log.begin(), log.end(), [&](const KivoLogEntry& entry) {
        return !entry.m_bBad && entry.m_nCommand == nCommand && (nUin == 0 || entry.m_nUin == nUin);
    }));
}

} // namespace

size_t CKivoService::CountRequests(uint16_t nCommand, uint32_t nUin) const
{
    std::lock_guard<std::mutex> guard(m_pImpl->m_lock);
    return Count(m_pImpl->m_log, nCommand, nUin);
}

bool CKivoService::WaitForRequest(uint16_t nCommand, size_t nCount, uint32_t nTimeoutMs, uint32_t nUin)
{
    std::unique_lock<std::mutex> lock(m_pImpl->m_lock);
    return m_pImpl->m_changed.wait_for(lock, std::chrono::milliseconds(nTimeoutMs),
                                       [&] { return Count(m_pImpl->m_log, nCommand, nUin) >= nCount; });
}

bool CKivoService::WaitForLogin(uint32_t nUin, uint32_t nTimeoutMs)
{
    std::unique_lock<std::mutex> lock(m_pImpl->m_lock);
    return m_pImpl->m_changed.wait_for(lock, std::chrono::milliseconds(nTimeoutMs),
                                       [&] { return m_pImpl->ConnectionOf(nUin) != nullptr; });
}

void CKivoService::SetLogSink(std::function<void(const KivoLogEntry&)> sink)
{
    std::lock_guard<std::mutex> guard(m_pImpl->m_lock);
    m_pImpl->m_sink = std::move(sink);
}

bool CKivoService::IsLoggedIn(uint32_t nUin) const
{
    std::lock_guard<std::mutex> guard(m_pImpl->m_lock);
    return m_pImpl->ConnectionOf(nUin) != nullptr;
}

size_t CKivoService::ConnectionCount() const
{
    std::lock_guard<std::mutex> guard(m_pImpl->m_lock);
    return m_pImpl->m_conns.size();
}

uint64_t CKivoService::BytesReceived() const
{
    std::lock_guard<std::mutex> guard(m_pImpl->m_lock);
    return m_pImpl->m_nBytesReceived;
}

uint64_t CKivoService::BytesSent() const
{
    std::lock_guard<std::mutex> guard(m_pImpl->m_lock);
    return m_pImpl->m_nBytesSent;
}

std::vector<uint32_t> CKivoService::LoggedInUsers() const
{
    std::lock_guard<std::mutex> guard(m_pImpl->m_lock);
    std::vector<uint32_t> users;
    for (const auto& [id, pConn] : m_pImpl->m_conns)
        if (pConn->m_nUin && !pConn->m_bDead && !pConn->m_bClosing)
            users.push_back(pConn->m_nUin);
    return users;
}

bool CKivoService::GetUser(uint32_t nUin, KivoUser* pUser) const
{
    std::lock_guard<std::mutex> guard(m_pImpl->m_lock);
    const KivoUser* pFound = m_pImpl->m_fixture.FindUser(nUin);
    if (pFound && pUser)
        *pUser = *pFound;
    return pFound != nullptr;
}

KivoPresence CKivoService::PresenceOf(uint32_t nUin) const
{
    std::lock_guard<std::mutex> guard(m_pImpl->m_lock);
    const KivoUser* pFound = m_pImpl->m_fixture.FindUser(nUin);
    return pFound ? pFound->m_presence : KivoPresence::Offline;
}

bool CKivoService::SendNotice(uint32_t nUin, uint16_t nSubType, uint32_t nFrom, const std::u16string& strText)
{
    std::lock_guard<std::mutex> guard(m_pImpl->m_lock);
    auto* pConn = m_pImpl->ConnectionOf(nUin);
    if (!pConn)
        return false;
    m_pImpl->Push(*pConn, KIVO_CMD_RECV_MESSAGE, 0, RecvMessageBody(nSubType, nFrom, strText));
    return true;
}

bool CKivoService::SendBuddyMessage(uint32_t nUin, uint32_t nFrom, const std::u16string& strText)
{
    return SendNotice(nUin, KIVO_NOTICE_BUDDY_MESSAGE, nFrom, strText);
}

bool CKivoService::SendGroupMessage(uint32_t nGroupNumber, uint32_t nFrom, const std::u16string& strText)
{
    std::lock_guard<std::mutex> guard(m_pImpl->m_lock);
    const KivoGroup* pGroup = m_pImpl->m_fixture.FindGroupByNumber(nGroupNumber);
    return pGroup && m_pImpl->SendGroupMessageLocked(*pGroup, nFrom, {}, strText);
}

bool CKivoService::SendPushText(uint32_t nUin, const std::u16string& strText)
{
    std::lock_guard<std::mutex> guard(m_pImpl->m_lock);
    auto* pConn = m_pImpl->ConnectionOf(nUin);
    if (!pConn)
        return false;
    m_pImpl->Push(*pConn, KIVO_CMD_PUSH_TEXT, 0, PushTextBody(strText));
    return true;
}

bool CKivoService::SendVerifyPicture(uint32_t nUin)
{
    std::lock_guard<std::mutex> guard(m_pImpl->m_lock);
    auto* pConn = m_pImpl->ConnectionOf(nUin);
    if (!pConn)
        return false;
    const KivoUser* pUser = m_pImpl->m_fixture.FindUser(nUin);
    pConn->m_nVerifyUin = nUin;
    pConn->m_strVerifyCode = pUser && !pUser->m_strVerifyCode.empty() ? pUser->m_strVerifyCode : "2468";
    m_pImpl->Push(
        *pConn, KIVO_CMD_VERIFY_CODE, 0,
        VerifyPictureBody(false, VerifyPicturePng(pConn->m_strVerifyCode, pConn->m_nVerifyVariant++)));
    return true;
}

bool CKivoService::SendFrame(uint32_t nUin, uint16_t nCommand, uint8_t nStatus,
                             const std::vector<uint8_t>& body, bool bEncipher)
{
    std::lock_guard<std::mutex> guard(m_pImpl->m_lock);
    auto* pConn = m_pImpl->ConnectionOf(nUin);
    if (!pConn)
        return false;
    m_pImpl->Push(*pConn, nCommand, nStatus, body, bEncipher);
    return true;
}

bool CKivoService::SendRaw(uint32_t nUin, const std::vector<uint8_t>& bytes)
{
    std::lock_guard<std::mutex> guard(m_pImpl->m_lock);
    auto* pConn = m_pImpl->ConnectionOf(nUin);
    if (!pConn)
        return false;
    m_pImpl->Enqueue(*pConn, bytes);
    return true;
}

bool CKivoService::SetPresence(uint32_t nUin, KivoPresence presence)
{
    std::lock_guard<std::mutex> guard(m_pImpl->m_lock);
    KivoUser* pUser = m_pImpl->m_fixture.FindUser(nUin);
    if (!pUser)
        return false;
    pUser->m_presence = presence;
    m_pImpl->BroadcastPresence(nUin);
    return true;
}

bool CKivoService::ForceOffline(uint32_t nUin)
{
    std::lock_guard<std::mutex> guard(m_pImpl->m_lock);
    auto* pConn = m_pImpl->ConnectionOf(nUin);
    if (!pConn)
        return false;
    m_pImpl->Push(*pConn, KIVO_CMD_FORCE_OFFLINE, 0, {}, false);
    m_pImpl->LogOut(*pConn, true);
    m_pImpl->CloseAfterQueued(*pConn, CKivoServiceImpl::AfterWrite::Close);
    return true;
}

bool CKivoService::Redirect(uint32_t nUin, uint32_t nIp, uint16_t nPort)
{
    std::lock_guard<std::mutex> guard(m_pImpl->m_lock);
    auto* pConn = m_pImpl->ConnectionOf(nUin);
    if (!pConn)
        return false;
    m_pImpl->Push(*pConn, KIVO_CMD_LOGIN, 2, RedirectBody(nIp, nPort));
    return true;
}

bool CKivoService::ResetConnection(uint32_t nUin)
{
    std::lock_guard<std::mutex> guard(m_pImpl->m_lock);
    auto* pConn = m_pImpl->ConnectionOf(nUin);
    if (!pConn)
        return false;
    m_pImpl->LogOut(*pConn, true);
    m_pImpl->Kill(*pConn, true);
    m_pImpl->Wake();
    return true;
}

bool CKivoService::CloseConnection(uint32_t nUin)
{
    std::lock_guard<std::mutex> guard(m_pImpl->m_lock);
    auto* pConn = m_pImpl->ConnectionOf(nUin);
    if (!pConn)
        return false;
    m_pImpl->CloseAfterQueued(*pConn, CKivoServiceImpl::AfterWrite::Close);
    m_pImpl->Wake();
    return true;
}

} // namespace kivo
