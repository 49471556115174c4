// What the service does with each request, and the scripts that bend it.
#include "KivoPicture.h"
#include "KivoRequests.h"
#include "KivoServiceImpl.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace kivo {

namespace {

// The first three sizes are defaults that a non-zero m_nPageSize replaces through PageOr. The
// limits from MEMO_PAGE down are fixed.
constexpr size_t FRIEND_LIST_PAGE = 200;
constexpr size_t FRIEND_INFO_PAGE = 40;
constexpr size_t STATUS_PAGE = 40;
constexpr size_t MEMO_PAGE = 25;
constexpr size_t MEMBERS_PER_FRAME = 50;
constexpr size_t SIGNATURES_PER_FRAME = 10;
constexpr size_t SEARCH_RESULTS = 20;
constexpr size_t OFFLINE_QUEUE = 100;
// Verification frames built in OnLogin and OnVerifyCode carry this sequence instead of that of the
// request they follow.
constexpr uint16_t VERIFY_SEQUENCE = 100;
constexpr size_t MAX_LOG_ENTRIES = 100000;

const char16_t kUnknownAccount[] = u"账号不存在!";
const char16_t kWrongPassword[] = u"密码错误!";

size_t PageOr(size_t nPageSize, size_t nDefault)
{
    return nPageSize ? nPageSize : nDefault;
}

bool AgeInBand(uint16_t nAge, uint16_t nBand)
{
    // Band 0 takes any age; 1 to 5 join without gap or overlap, so 15 is in band 1 and 16 in band
    // 2. A band above 5 matches nobody.
    switch (nBand) {
    case 0:
        return true;
    case 1:
        return nAge <= 15;
    case 2:
        return nAge >= 16 && nAge <= 22;
    case 3:
        return nAge >= 23 && nAge <= 30;
    case 4:
        return nAge >= 31 && nAge <= 40;
    case 5:
        return nAge >= 41;
    default:
        return false;
    }
}

// Damages a finished frame in place, so the errors lie in the framing itself and not in how a body
// was built. The claimed length sits in bytes 1 and 2, high byte first, and covers the whole
// frame.
void Mangle(Bytes* pFrame, const KivoAction& action, std::mt19937* pRandom)
{
    Bytes& f = *pFrame;
    auto setLength = [&](size_t n) {
        f[1] = static_cast<uint8_t>(n >> 8);
        f[2] = static_cast<uint8_t>(n);
    };
    switch (action.m_kind) {
    case KivoActionKind::BadEndByte:
        f.back() = KIVO_FRAME_START;
        break;
    case KivoActionKind::ShortLength:
        // The claim stays below what a frame without any body takes up, whatever value the script
        // gives.
        setLength(std::min<uint32_t>(action.m_nValue, KIVO_FRAME_OVERHEAD - 1));
        break;
    case KivoActionKind::LongLength:
        // Only the claim grows, no bytes are added: a frame of 40 bytes with value 100 says 140.
        // The cap of 0x7FFF bounds the claim for large values.
        setLength(std::min<size_t>(f.size() + action.m_nValue, 0x7FFF));
        break;
    case KivoActionKind::GarbageBody:
        // A frame without a body has nothing to spoil, so 16 bytes are put in first and the length
        // is corrected to match. The loop stops before the last byte, leaving header, length and
        // end byte valid around the random body.
        if (f.size() == KIVO_FRAME_OVERHEAD) {
            f.insert(f.begin() + KIVO_HEADER_SIZE, 16, 0);
            setLength(f.size());
        }
        for (size_t i = KIVO_HEADER_SIZE; i + 1 < f.size(); ++i)
            f[i] = static_cast<uint8_t>((*pRandom)());
        break;
    default:
        break;
    }
}

bool IsBadFrameAction(KivoActionKind kind)
{
    // These must be the same kinds that Mangle handles: ShapeAndSend calls Mangle only for kinds
    // named here.
    return kind == KivoActionKind::BadEndByte || kind == KivoActionKind::ShortLength ||
           kind == KivoActionKind::LongLength || kind == KivoActionKind::GarbageBody;
}

} // namespace

void CKivoServiceImpl::Note(const std::string& strWhat)
{
    // Remarks gather during one request and read " -> first; second" behind its summary.
    // HandleFrame clears the string before the work and appends it afterwards.
    m_strNote += m_strNote.empty() ? " -> " : "; ";
    m_strNote += strWhat;
}

void CKivoServiceImpl::Record(const KivoLogEntry& entry)
{
    // A program left running for days keeps the newest requests only.
    if (m_log.size() >= MAX_LOG_ENTRIES)
        m_log.erase(m_log.begin(), m_log.begin() + MAX_LOG_ENTRIES / 10);
    // Full means 100000 entries, and then the oldest 10000 go in one step, so the costly shift of
    // the vector happens once per 10000 records instead of at each one. Positions in m_log
    // therefore do not stay valid across calls.
    m_log.push_back(entry);
    if (m_bTrace)
        std::fprintf(stderr, "kivo-service %llu ms #%u :%u seq=%u uin=%u %s\n",
                     static_cast<unsigned long long>(entry.m_nTimeMs), entry.m_nConnection, entry.m_nPort,
                     entry.m_nSequence, entry.m_nUin, entry.m_strSummary.c_str());
    // The sink runs inside this call, before waiters are woken, so a slow one holds up the request
    // being handled.
    if (m_sink)
        m_sink(entry);
    m_changed.notify_all();
}

void CKivoServiceImpl::LogBad(Connection& conn, const KivoFrameHeader* pHeader, const std::string& strWhy)
{
    KivoLogEntry entry;
    entry.m_nTimeMs = NowMs();
    entry.m_nConnection = conn.m_nId;
    entry.m_nPort = conn.m_nPort;
    // pHeader is null when there is no header to report; the header fields of the entry then keep
    // their defaults and the summary is the reason alone. The same text goes into the log and into
    // the list of violations.
    if (pHeader) {
        entry.m_nCommand = pHeader->m_nCommand;
        entry.m_nSequence = pHeader->m_nSequence;
        entry.m_nVersion = pHeader->m_nVersion;
        entry.m_nUin = pHeader->m_nUin;
        entry.m_nStatus = pHeader->m_nStatus;
    }
    entry.m_strSummary = (pHeader ? CommandName(pHeader->m_nCommand) + ": " : std::string()) + strWhy;
    entry.m_bBad = true;
    Record(entry);
    m_violations.push_back("connection " + std::to_string(conn.m_nId) + ": " + entry.m_strSummary);
}

void CKivoServiceImpl::HandleFrame(Connection& conn, const KivoFrameHeader& header, const Bytes& body)
{
    // A layout violation is written down but does not stop the request, which is still answered
    // below. The check also gets the sequences seen on this connection, so it has to run once per
    // frame.
    const std::string strLayout = RequestLayoutViolation(header, body, &conn.m_seenSequences);
    if (!strLayout.empty())
        m_violations.push_back("connection " + std::to_string(conn.m_nId) + ": " +
                               CommandName(header.m_nCommand) + " seq " + std::to_string(header.m_nSequence) +
                               ": " + strLayout);
    // The connection takes its version from its first frame and again from each prelogin; a
    // different version in between does not change it.
    if (header.m_nCommand == KIVO_CMD_PRELOGIN || conn.m_nVersion == 0)
        conn.m_nVersion = header.m_nVersion;
    KivoLogEntry entry;
    entry.m_nTimeMs = NowMs();
    entry.m_nConnection = conn.m_nId;
    entry.m_nPort = conn.m_nPort;
    entry.m_nCommand = header.m_nCommand;
    entry.m_nSequence = header.m_nSequence;
    entry.m_nVersion = header.m_nVersion;
    entry.m_nUin = header.m_nUin;
    entry.m_nStatus = header.m_nStatus;
    entry.m_body = body;
    entry.m_strSummary = SummarizeRequest(header.m_nCommand, body);
    m_strNote.clear();

    RequestContext ctx;
    ctx.m_pConn = &conn;
    ctx.m_header = header;
    bool bHaveAction = false;
    KivoAction action;
    // Before login the connection has no account, so the one named in the header is used. That
    // lets a script for one account already match its login request.
    uint32_t nWho = conn.m_nUin ? conn.m_nUin : header.m_nUin;
    // The first script that fits wins, and account 0 in a script fits everybody. With m_nTimes 2
    // the first use leaves the script in place and the second removes it; m_nTimes 0 never wears
    // out.
    for (auto it = m_scripts.begin(); it != m_scripts.end(); ++it) {
        if (it->m_nCommand != header.m_nCommand || (it->m_nUin != 0 && it->m_nUin != nWho))
            continue;
        // Copied, because the script itself may be erased two steps on. The break after the erase
        // keeps the loop from advancing an iterator that is no longer valid.
        action = it->m_action;
        bHaveAction = true;
        if (action.m_nTimes != 0 && ++it->m_nUsed >= action.m_nTimes)
            m_scripts.erase(it);
        break;
    }
    if (!bHaveAction || action.m_kind == KivoActionKind::Reply) {
        Dispatch(ctx, body);
        ShapeAndSend(ctx, nullptr);
    } else if (action.m_kind == KivoActionKind::Drop) {
        // Dispatch is not run for a dropped request, so it changes no user, friend list or
        // presence.
        Note("dropped by script");
    } else if (action.m_kind == KivoActionKind::Refuse) {
        Note("connection closed by script");
        StartClosing(conn);
    } else if (action.m_kind == KivoActionKind::Reset) {
        Note("connection reset by script");
        // LogOut works from the account still stored in the connection: it sets the user offline
        // and tells the friends, so it comes before Kill.
        LogOut(conn, true);
        Kill(conn, true);
    } else if (ApplyAnswerScript(ctx, action)) {
        // The scripted answer stands in for the handler. A scripted status 0 for a login therefore
        // logs nobody in.
        ShapeAndSend(ctx, nullptr);
    } else {
        // The remaining actions only change how the real answer travels. The request takes full
        // effect first, even if its reply then arrives damaged, late or in pieces.
        Dispatch(ctx, body);
        ShapeAndSend(ctx, &action);
    }
    // Added last, because the remarks come from the handler and from the sending step alike.
    entry.m_strSummary += m_strNote;
    Record(entry);
}

bool CKivoServiceImpl::ApplyAnswerScript(RequestContext& ctx, const KivoAction& action)
{
    uint16_t nCommand = ctx.m_header.m_nCommand;
    // Returns true once an answer is in ctx, and then Dispatch must not run. False means nothing
    // was added and the request goes the normal way. Apart from prelogin, a redirect is sent as a
    // login answer whatever the request was.
    if (action.m_kind == KivoActionKind::Redirect) {
        Note("redirected by script to " + KivoFormatIp(action.m_nIp) + ":" + std::to_string(action.m_nPort));
        if (nCommand == KIVO_CMD_PRELOGIN)
            Reply(ctx, KIVO_CMD_PRELOGIN, 2, RedirectBody(action.m_nIp, action.m_nPort), false);
        else
            Reply(ctx, KIVO_CMD_LOGIN, 2, RedirectBody(action.m_nIp, action.m_nPort));
        return true;
    }
    if (action.m_kind != KivoActionKind::Status)
        return false;
    uint8_t nStatus = static_cast<uint8_t>(action.m_nValue);
    Note("status " + std::to_string(nStatus) + " by script");
    // Only login statuses 1, 3 and 4 carry the script's text, and 1 is laid out differently from
    // the other two. Any other combination goes out with an empty body.
    Bytes body;
    if (nCommand == KIVO_CMD_LOGIN && nStatus == 1)
        body = TextBody(action.m_strText);
    else if (nCommand == KIVO_CMD_LOGIN && (nStatus == 3 || nStatus == 4))
        body = CountedTextBody(action.m_strText);
    Reply(ctx, nCommand, nStatus, body, nCommand != KIVO_CMD_PRELOGIN);
    return true;
}

void CKivoServiceImpl::ShapeAndSend(RequestContext& ctx, const KivoAction* pAction)
{
    // A null pAction sends the collected replies as they are. Otherwise the frames are damaged
    // first, then delay, split and hold are worked out, and these apply alike to every frame
    // queued here.
    Connection& conn = *ctx.m_pConn;
    uint32_t nDelay = 0, nSplit = 0;
    Hold hold = Hold::Nothing;
    bool bClose = false;
    std::vector<Bytes> frames;
    // Armed only when there is a reply to start with and no earlier count is still running, so an
    // unfinished batch is not restarted. The count is at least 1, and the deadline is set along
    // with it.
    if (pAction && pAction->m_kind == KivoActionKind::Coalesce && conn.m_nCoalesceLeft == 0 &&
        !ctx.m_replies.empty()) {
        conn.m_nCoalesceLeft = std::max<uint32_t>(1, pAction->m_nValue);
        conn.m_coalesceDeadline = KivoClock::now() + KIVO_COALESCE_WAIT;
        conn.m_coalesced.clear();
        Note("coalescing " + std::to_string(conn.m_nCoalesceLeft) + " frames");
    }
    for (auto& frame : ctx.m_replies) {
        if (pAction && IsBadFrameAction(pAction->m_kind)) {
            // A copy is damaged because the intact frame may be needed too: with m_bThenReply it
            // follows directly behind the bad one.
            Bytes bad = frame;
            Mangle(&bad, *pAction, &m_random);
            frames.push_back(std::move(bad));
            if (pAction->m_bThenReply)
                frames.push_back(std::move(frame));
        } else {
            frames.push_back(std::move(frame));
        }
    }
    if (pAction) {
        switch (pAction->m_kind) {
        case KivoActionKind::Delay:
            nDelay = pAction->m_nValue;
            break;
        case KivoActionKind::SplitHeld:
            // The fallthrough is needed: a held split wants the split position as well as the
            // hold.
            hold = Hold::SplitTail;
            [[fallthrough]];
        case KivoActionKind::Split:
            nSplit = pAction->m_nValue;
            break;
        case KivoActionKind::Hold:
            hold = Hold::Whole;
            break;
        case KivoActionKind::Close:
            bClose = true;
            break;
        default:
            break;
        }
        // At most one of these remarks is made. A held split has nSplit set and is noted as a
        // split, and a delay of 0 leaves no remark.
        if (IsBadFrameAction(pAction->m_kind))
            Note("bad frame by script");
        else if (nDelay)
            Note("delayed " + std::to_string(nDelay) + " ms");
        else if (nSplit)
            Note("split after byte " + std::to_string(nSplit));
        else if (hold == Hold::Whole)
            Note("held");
    }
    for (auto& frame : frames)
        Enqueue(conn, std::move(frame), nDelay, nSplit, hold);
    if (bClose) {
        Note("connection closed by script");
        // Called after the frames are queued, so the replies are ahead of the close.
        CloseAfterQueued(conn, AfterWrite::Close);
    }
}

void CKivoServiceImpl::Dispatch(RequestContext& ctx, const Bytes& body)
{
    // These three commands are the way into a login, so they must pass before the account check
    // below.
    switch (ctx.m_header.m_nCommand) {
    case KIVO_CMD_PRELOGIN:
        return OnPrelogin(ctx, body);
    case KIVO_CMD_LOGIN:
        return OnLogin(ctx, body);
    case KIVO_CMD_VERIFY_CODE:
        return OnVerifyCode(ctx, body);
    default:
        break;
    }
    // The handlers below dereference FindUser of this account without a null test and rely on this
    // check. A new command that needs a logged-in user belongs in the second switch.
    if (ctx.m_pConn->m_nUin == 0 || !m_fixture.FindUser(ctx.m_pConn->m_nUin)) {
        Note("not logged in: ignored");
        return;
    }
    switch (ctx.m_header.m_nCommand) {
    case KIVO_CMD_LOGOUT:
        return OnLogout(ctx);
    case KIVO_CMD_GET_FRIEND_LIST:
        return OnFriendList(ctx, body);
    case KIVO_CMD_GET_TEAM_LIST:
        return OnTeamList(ctx);
    case KIVO_CMD_GET_STATUS_LIST:
        return OnStatusList(ctx, body);
    case KIVO_CMD_GET_FRIEND_INFO:
        return OnFriendInfo(ctx, body);
    case KIVO_CMD_SET_STATUS:
        return OnSetStatus(ctx, body);
    case KIVO_CMD_SEND_MESSAGE:
        return OnSendMessage(ctx, body);
    case KIVO_CMD_GET_USER_INFO:
        return OnUserInfo(ctx, body);
    case KIVO_CMD_SEARCH_USERS:
        return OnSearch(ctx, body);
    case KIVO_CMD_ADD_FRIEND:
        return OnAddFriend(ctx, body);
    case KIVO_CMD_ADD_FRIEND_AUTH:
        return OnFriendAuth(ctx, body);
    case KIVO_CMD_DELETE_FRIEND:
        return OnDeleteFriend(ctx, body);
    case KIVO_CMD_GET_SIGNATURES:
        return OnSignatures(ctx, body);
    case KIVO_CMD_FRIEND_MEMO:
        return OnMemo(ctx, body);
    case KIVO_CMD_GROUP:
        return OnGroup(ctx, body);
    case KIVO_CMD_SET_GROUP_MASK:
        return OnGroupMask(ctx, body);
    default:
        Note("unknown command: ignored");
    }
}

// Users, friends, groups.

const KivoUser& CKivoServiceImpl::UserOrStandIn(uint32_t nUin)
{
    if (const KivoUser* pUser = m_fixture.FindUser(nUin))
        return *pUser;
    KivoUser& standIn = m_standIns[nUin];
    if (standIn.m_nUin == 0) {
        standIn.m_nUin = nUin;
        standIn.m_strNick = Utf8ToUtf16(std::to_string(nUin));
    }
    return standIn;
}

bool CKivoServiceImpl::IsFriend(const KivoUser& user, uint32_t nUin) const
{
    // Friendship is one-sided: this looks in the user's own list and says nothing about the list
    // of nUin.
    return std::any_of(user.m_vecFriends.begin(), user.m_vecFriends.end(),
                       [&](const KivoFriend& f) { return f.m_nUin == nUin; });
}

bool CKivoServiceImpl::IsMember(const KivoGroup& group, uint32_t nUin) const
{
    return std::find(group.m_vecMembers.begin(), group.m_vecMembers.end(), nUin) != group.m_vecMembers.end();
}

std::vector<const KivoGroup*> CKivoServiceImpl::GroupsOf(uint32_t nUin) const
{
    std::vector<const KivoGroup*> groups;
    for (const auto& group : m_fixture.m_vecGroups)
        if (IsMember(group, nUin))
            groups.push_back(&group);
    return groups;
}

CKivoServiceImpl::Connection* CKivoServiceImpl::ConnectionOf(uint32_t nUin)
{
    // Connections that are dead or closing do not count. An account whose only connection is on
    // its way out is treated as absent, so Deliver stores for it instead of sending.
    for (auto& [id, pConn] : m_conns)
        if (pConn->m_nUin == nUin && !pConn->m_bDead && !pConn->m_bClosing)
            return pConn.get();
    return nullptr;
}

void CKivoServiceImpl::Deliver(uint32_t nUin, const Bytes& recvMessageBody)
{
    // The body is stored rather than a frame, since a frame is built for a particular connection
    // and that one does not exist yet. CompleteLogin wraps the bodies later, in the order they
    // came. An account's queue takes no more than 100.
    if (Connection* pConn = ConnectionOf(nUin)) {
        Push(*pConn, KIVO_CMD_RECV_MESSAGE, 0, recvMessageBody);
        return;
    }
    auto& queue = m_offline[nUin];
    if (queue.size() < OFFLINE_QUEUE)
        queue.push_back(recvMessageBody);
    Note("kept for " + std::to_string(nUin) + " until it logs in");
}

void CKivoServiceImpl::BroadcastPresence(uint32_t nUin)
{
    // The status is read from the fixture, so m_presence has to be changed before this call. Those
    // told are the connected accounts that have nUin on their own list; whom nUin lists does not
    // matter.
    const KivoUser* pUser = m_fixture.FindUser(nUin);
    if (!pUser)
        return;
    Bytes body = FriendStatusBody(nUin, StatusWordOf(pUser->m_presence));
    for (auto& [id, pConn] : m_conns) {
        if (!pConn->m_nUin || pConn->m_nUin == nUin || pConn->m_bDead || pConn->m_bClosing)
            continue;
        const KivoUser* pWatcher = m_fixture.FindUser(pConn->m_nUin);
        if (pWatcher && IsFriend(*pWatcher, nUin))
            Push(*pConn, KIVO_CMD_FRIEND_STATUS, 0, body);
    }
}

void CKivoServiceImpl::LogOut(Connection& conn, bool bTellFriends)
{
    // Clearing the account first makes a second call return at once and hides this connection from
    // ConnectionOf. A verification still under way is dropped even if nobody was logged in.
    uint32_t nUin = std::exchange(conn.m_nUin, 0);
    conn.m_nVerifyUin = 0;
    if (!nUin)
        return;
    if (KivoUser* pUser = m_fixture.FindUser(nUin)) {
        KivoPresence old = pUser->m_presence;
        pUser->m_presence = KivoPresence::Offline;
        // Friends who already saw the account as offline get no second notice.
        if (bTellFriends && StatusWordOf(old) != KIVO_STATUS_OFFLINE)
            BroadcastPresence(nUin);
    }
    m_changed.notify_all();
}

void CKivoServiceImpl::CompleteLogin(Connection& conn, uint32_t nUin, bool bInvisible, uint16_t nSequence,
                                     std::vector<Bytes>* pReplies)
{
    // One connection per account: the older one hears that it was pushed out.
    for (auto& [id, pOther] : m_conns) {
        if (pOther.get() == &conn || pOther->m_nUin != nUin || pOther->m_bDead || pOther->m_bClosing)
            continue;
        // The notice is queued before the close so that it can still go out. The account is
        // cleared here directly and not by LogOut, which would set it offline and tell its
        // friends, only for the new login to follow.
        Push(*pOther, KIVO_CMD_FORCE_OFFLINE, 0, {}, false);
        pOther->m_nUin = 0;
        CloseAfterQueued(*pOther, AfterWrite::Close);
        Note("connection " + std::to_string(id) + " forced offline");
    }
    conn.m_nUin = nUin;
    conn.m_nVerifyUin = 0;
    KivoUser* pUser = m_fixture.FindUser(nUin);
    // Remembered before the change and compared at the end: if the older connection was online and
    // the new one logs in online, friends see no change and get nothing. nUin must be in the
    // fixture, as pUser is not tested.
    uint16_t nWasSeen = StatusWordOf(pUser->m_presence);
    pUser->m_presence = bInvisible ? KivoPresence::Invisible : KivoPresence::Online;
    // The login answer comes first, under the sequence of the login request; stored messages
    // follow under push sequences. They go through pReplies and not Push, so a script acting on
    // this request shapes them as well.
    pReplies->push_back(
        Frame(conn, KIVO_CMD_LOGIN, nSequence, 0, LoginOkBody(nUin, conn.m_nPeerIp, conn.m_nPeerPort)));
    auto it = m_offline.find(nUin);
    if (it != m_offline.end()) {
        for (const auto& body : it->second)
            pReplies->push_back(Frame(conn, KIVO_CMD_RECV_MESSAGE, conn.m_nPushSequence++, 0, body));
        // Erased once the bodies have become frames, so a later login does not get them again.
        m_offline.erase(it);
    }
    Note("logged in");
    if (StatusWordOf(pUser->m_presence) != nWasSeen)
        BroadcastPresence(nUin);
    m_changed.notify_all();
}

// Requests.

void CKivoServiceImpl::OnPrelogin(RequestContext& ctx, const Bytes& body)
{
    Connection& conn = *ctx.m_pConn;
    Bytes clientBlock;
    // Without a usable client block nothing changes: an existing key and login stay in force.
    if (!ParsePreloginRequest(body, &clientBlock)) {
        Note("no client block: ignored");
        return;
    }
    // A new key starts the connection afresh, so an account logged in on it goes offline first.
    LogOut(conn, true);
    Bytes key(KIVO_KEY_SIZE);
    for (auto& b : key)
        b = static_cast<uint8_t>(m_random());
    // The client folds byte 6 of its block into the key it receives; so does the service.
    std::copy(key.begin(), key.end(), conn.m_abKey);
    // The reply carries the unchanged key, and each side does the OR for itself: 0x41 with a
    // client byte of 0x06 gives 0x47 on both. Sending the stored key instead would hide a client
    // that leaves this step out.
    conn.m_abKey[6] |= clientBlock[6];
    conn.m_bHasKey = true;
    Reply(ctx, KIVO_CMD_PRELOGIN, 0, key, false);
    Note("new session key");
}

void CKivoServiceImpl::OnLogin(RequestContext& ctx, const Bytes& body)
{
    Connection& conn = *ctx.m_pConn;
    LoginRequest req;
    if (!ParseLoginRequest(body, &req)) {
        Note("malformed: ignored");
        return;
    }
    // The account comes from the frame header; the body supplies the password digest and the
    // wanted status.
    uint32_t nUin = ctx.m_header.m_nUin;
    KivoUser* pUser = m_fixture.FindUser(nUin);
    if (!pUser) {
        Reply(ctx, KIVO_CMD_LOGIN, 1, TextBody(kUnknownAccount));
        Note("unknown account: refused");
        return;
    }
    // The fixture holds the password as text, so its MD5 is taken anew for each login and compared
    // with the digest sent.
    if (req.m_digest != Md5Of(pUser->m_strPassword)) {
        Reply(ctx, KIVO_CMD_LOGIN, 1, TextBody(kWrongPassword));
        Note("wrong password: refused");
        return;
    }
    bool bInvisible = req.m_nStatusWord == KIVO_STATUS_INVISIBLE;
    // Comes after the password check, so a failed attempt leaves the account already logged in
    // here untouched. Logging in again as the same account does not log it out first.
    if (conn.m_nUin && conn.m_nUin != nUin)
        LogOut(conn, true);
    if (!pUser->m_strVerifyCode.empty()) {
        // The login is parked: these fields keep what CompleteLogin needs once the code is right.
        // The sequence is among them because the login answer must still match the original
        // request, not the one that brought the code.
        conn.m_nVerifyUin = nUin;
        conn.m_nVerifySequence = ctx.m_header.m_nSequence;
        conn.m_bVerifyInvisible = bInvisible;
        conn.m_strVerifyCode = pUser->m_strVerifyCode;
        // Only the picture is sent now, with no login answer. Each picture uses up one variant
        // number, so a repeated one is drawn with a different variant of the same code.
        ctx.m_replies.push_back(
            Frame(conn, KIVO_CMD_VERIFY_CODE, VERIFY_SEQUENCE, 0,
                  VerifyPictureBody(false, VerifyPicturePng(conn.m_strVerifyCode, conn.m_nVerifyVariant++))));
        Note("verification picture sent");
        return;
    }
    CompleteLogin(conn, nUin, bInvisible, ctx.m_header.m_nSequence, &ctx.m_replies);
}

void CKivoServiceImpl::OnVerifyCode(RequestContext& ctx, const Bytes& body)
{
    Connection& conn = *ctx.m_pConn;
    std::u16string code;
    // A code is accepted only while a verification is pending, and m_nVerifyUin being non-zero is
    // the mark of that.
    if (!conn.m_nVerifyUin || !ParseVerifyCodeRequest(body, &code)) {
        Note("no verification asked: ignored");
        return;
    }
    // A wrong code ends nothing: the parked login stays, the expected code stays, and the client
    // may try again with the new picture.
    if (Utf16ToUtf8(code) != conn.m_strVerifyCode) {
        ctx.m_replies.push_back(
            Frame(conn, KIVO_CMD_VERIFY_CODE, VERIFY_SEQUENCE, 0,
                  VerifyPictureBody(true, VerifyPicturePng(conn.m_strVerifyCode, conn.m_nVerifyVariant++))));
        Note("wrong code: new picture");
        return;
    }
    ctx.m_replies.push_back(Frame(conn, KIVO_CMD_VERIFY_CODE, VERIFY_SEQUENCE, 0, VerifyOkBody()));
    Note("code accepted");
    // The connection is already logged in as this account, so only the mark is cleared. Running
    // CompleteLogin would send a login answer nobody asked for.
    if (conn.m_nUin == conn.m_nVerifyUin) {
        conn.m_nVerifyUin = 0;
        return;
    }
    // The acceptance frame is already in the replies, so the client gets it before the login
    // answer.
    CompleteLogin(conn, conn.m_nVerifyUin, conn.m_bVerifyInvisible, conn.m_nVerifySequence, &ctx.m_replies);
}

void CKivoServiceImpl::OnLogout(RequestContext& ctx)
{
    // No reply is sent; the effects are the cleared account and the notice to friends.
    LogOut(*ctx.m_pConn, true);
    Note("logged out");
}

void CKivoServiceImpl::OnFriendList(RequestContext& ctx, const Bytes& body)
{
    ListRequest req;
    if (!ParseFriendListRequest(body, &req))
        return Note("malformed: ignored");
    // Dispatch has made sure that this account exists, here and in the handlers that follow.
    const KivoUser& user = *m_fixture.FindUser(ctx.m_pConn->m_nUin);
    // Friends, marked 1, and groups, marked 4, form one list, and the position counts through
    // both. With 240 friends and 10 groups the first page holds 200 friends and says next 200; the
    // second holds the last 40 friends and the groups.
    std::vector<FriendListEntry> all;
    for (const auto& f : user.m_vecFriends)
        all.push_back({f.m_nUin, 1, f.m_nCategory});
    for (const KivoGroup* pGroup : GroupsOf(user.m_nUin))
        all.push_back({pGroup->m_nId, 4, 0});
    size_t nPage = PageOr(m_nPageSize, FRIEND_LIST_PAGE);
    // A position past the end becomes the end, giving an empty page instead of an invalid range.
    size_t nStart = std::min<size_t>(req.m_nPosition, all.size());
    size_t nEnd = std::min(all.size(), nStart + nPage);
    std::vector<FriendListEntry> page(all.begin() + nStart, all.begin() + nEnd);
    // 0 means there is no further page. It cannot be mistaken for a position, because a next page
    // never starts at 0.
    uint32_t nNext = nEnd < all.size() ? static_cast<uint32_t>(nEnd) : 0;
    Reply(ctx, KIVO_CMD_GET_FRIEND_LIST, 0, FriendListBody(req.m_nWord, nNext, page));
    Note(std::to_string(page.size()) + " entries, next " + std::to_string(nNext));
}

void CKivoServiceImpl::OnTeamList(RequestContext& ctx)
{
    const KivoUser& user = *m_fixture.FindUser(ctx.m_pConn->m_nUin);
    Reply(ctx, KIVO_CMD_GET_TEAM_LIST, 0, TeamListBody(user.m_vecCategories));
    Note(std::to_string(user.m_vecCategories.size()) + " categories");
}

void CKivoServiceImpl::OnStatusList(RequestContext& ctx, const Bytes& body)
{
    uint32_t nPosition = 0;
    if (!ParseStatusListRequest(body, &nPosition))
        return Note("malformed: ignored");
    const KivoUser& user = *m_fixture.FindUser(ctx.m_pConn->m_nUin);
    // Pages run in account order and the next page starts behind the last account of this one. Only
    // the page's accounts are picked out and sorted, so a long list costs linear time per page.
    std::vector<uint32_t> uins;
    for (const auto& f : user.m_vecFriends)
        if (f.m_nUin > nPosition)
            uins.push_back(f.m_nUin);
    size_t nPage = PageOr(m_nPageSize, STATUS_PAGE);
    // With friends 10005, 10002 and 10009 and a page of 2, position 0 gives 10002 and 10005 and is
    // not the last page. The client then asks from 10005 and gets 10009, marked as last.
    bool bLast = uins.size() <= nPage;
    if (!bLast) {
        // Moves the nPage lowest accounts to the front in no particular order; the resize drops
        // the rest and the sort below orders the page.
        std::nth_element(uins.begin(), uins.begin() + static_cast<std::ptrdiff_t>(nPage), uins.end());
        uins.resize(nPage);
    }
    std::sort(uins.begin(), uins.end());
    std::vector<StatusEntry> all;
    for (uint32_t nUin : uins)
        all.push_back({nUin, StatusWordOf(UserOrStandIn(nUin).m_presence)});
    Reply(ctx, KIVO_CMD_GET_STATUS_LIST, 0, StatusListBody(bLast, all));
    Note(std::to_string(all.size()) + " entries" + (bLast ? ", last page" : ""));
}

void CKivoServiceImpl::OnFriendInfo(RequestContext& ctx, const Bytes& body)
{
    uint16_t nIndex = 0;
    if (!ParseFriendInfoRequest(body, &nIndex))
        return Note("malformed: ignored");
    const KivoUser& user = *m_fixture.FindUser(ctx.m_pConn->m_nUin);
    size_t nPage = PageOr(m_nPageSize, FRIEND_INFO_PAGE);
    size_t nStart = std::min<size_t>(nIndex, user.m_vecFriends.size());
    size_t nEnd = std::min(user.m_vecFriends.size(), nStart + nPage);
    std::vector<const KivoUser*> page;
    for (size_t i = nStart; i < nEnd; ++i)
        page.push_back(&UserOrStandIn(user.m_vecFriends[i].m_nUin));
    // The end mark here is 0xFFFF, not 0 as in the friend list. With 90 friends and the default
    // page the answers say 40, then 80, then 0xFFFF.
    uint16_t nNext = nEnd < user.m_vecFriends.size() ? static_cast<uint16_t>(nEnd) : 0xFFFF;
    Reply(ctx, KIVO_CMD_GET_FRIEND_INFO, 0, FriendInfoBody(nNext, page));
    Note(std::to_string(page.size()) + " entries, next " + std::to_string(nNext));
}

void CKivoServiceImpl::OnSetStatus(RequestContext& ctx, const Bytes& body)
{
    uint16_t nCode = 0;
    if (!ParseSetStatusRequest(body, &nCode))
        return Note("malformed: ignored");
    KivoUser& user = *m_fixture.FindUser(ctx.m_pConn->m_nUin);
    KivoPresence old = user.m_presence;
    // A code that is not one of the three tested is taken as invisible. No reply is sent.
    user.m_presence = nCode == KIVO_STATUS_ONLINE    ? KivoPresence::Online
                      : nCode == KIVO_STATUS_AWAY    ? KivoPresence::Away
                      : nCode == KIVO_STATUS_OFFLINE ? KivoPresence::Offline
                                                     : KivoPresence::Invisible;
    // The comparison is between the status words friends are shown, so a change of presence that
    // yields the same word stays quiet.
    if (StatusWordOf(old) != StatusWordOf(user.m_presence))
        BroadcastPresence(user.m_nUin);
    m_changed.notify_all();
}

void CKivoServiceImpl::OnSendMessage(RequestContext& ctx, const Bytes& body)
{
    MessageRequest req;
    if (!ParseMessageRequest(body, &req))
        return Note("malformed: ignored");
    const KivoUser* pTo = m_fixture.FindUser(req.m_nTo);
    if (!pTo)
        return Note("no such account: dropped");
    uint32_t nFrom = ctx.m_pConn->m_nUin;
    // The automatic answer stands in for an account with no live connection. If somebody is logged
    // in as it, the answer is left to them. In both cases the message itself is delivered or
    // stored.
    bool bAnswer = !pTo->m_strAutoReply.empty() && !ConnectionOf(req.m_nTo);
    Deliver(req.m_nTo, RecvMessageBody(KIVO_NOTICE_BUDDY_MESSAGE, nFrom, req.m_strText, req.m_font));
    if (!bAnswer)
        return;
    std::u16string strReply = pTo->m_strAutoReply;
    // Only the first {text}, six characters long, is replaced: "You said: {text}" answers "hi"
    // with "You said: hi". A text without it is sent unchanged.
    size_t nAt = strReply.find(u"{text}");
    if (nAt != std::u16string::npos)
        strReply.replace(nAt, 6, req.m_strText);
    Deliver(nFrom, RecvMessageBody(KIVO_NOTICE_BUDDY_MESSAGE, req.m_nTo, strReply));
    Note("answered by " + std::to_string(req.m_nTo));
}

void CKivoServiceImpl::OnUserInfo(RequestContext& ctx, const Bytes& body)
{
    UserInfoRequest req;
    if (!ParseUserInfoRequest(body, &req))
        return Note("malformed: ignored");
    const KivoUser* pUser = m_fixture.FindUser(req.m_nUin);
    // Type 2 asks for the short form and 3 for the full profile. Anything else, like an unknown
    // account, gets status 1 with an empty body, so the client is not left waiting.
    if (!pUser || (req.m_nType != 2 && req.m_nType != 3)) {
        Reply(ctx, KIVO_CMD_GET_USER_INFO, 1, {});
        return Note("no such account or type");
    }
    Reply(ctx, KIVO_CMD_GET_USER_INFO, 0, req.m_nType == 2 ? BriefInfoBody(*pUser) : ProfileBody(*pUser));
}

void CKivoServiceImpl::OnSearch(RequestContext& ctx, const Bytes& body)
{
    SearchRequest req;
    if (!ParseSearchRequest(body, &req))
        return Note("malformed: ignored");
    std::vector<const KivoUser*> found;
    for (const auto& user : m_fixture.m_vecUsers) {
        if (found.size() >= SEARCH_RESULTS)
            break;
        // The searcher is left out of the results. Gender 0 matches everybody, but the province
        // has no such value and must be equal. The first 20 matches in fixture order are returned.
        if (user.m_nUin == ctx.m_pConn->m_nUin || !AgeInBand(user.m_nAge, req.m_nAge) ||
            (req.m_nGender != 0 && user.m_nGender != req.m_nGender) || user.m_nProvince != req.m_nProvince)
            continue;
        found.push_back(&user);
    }
    Reply(ctx, KIVO_CMD_SEARCH_USERS, 0, SearchBody(found));
    Note(std::to_string(found.size()) + " found");
}

void CKivoServiceImpl::OnAddFriend(RequestContext& ctx, const Bytes& body)
{
    uint32_t nTarget = 0;
    if (!ParseAccountRequest(body, &nTarget))
        return Note("malformed: ignored");
    KivoUser& user = *m_fixture.FindUser(ctx.m_pConn->m_nUin);
    const KivoUser* pTarget = m_fixture.FindUser(nTarget);
    // The codes sent back are 0 for on the list, 1 for a request needed and 2 for refused. Refusal
    // is the starting value, so branches that leave it alone refuse.
    uint16_t nCode = 2;
    if (!pTarget || nTarget == user.m_nUin) {
        Note("no such account: refused");
    } else if (IsFriend(user, nTarget)) {
        nCode = 0;
        Note("already a friend");
    } else if (pTarget->m_auth == KivoAuthMode::Accept) {
        nCode = 0;
        // Only the list of the one who asked grows; the other side is merely told. The new friend
        // goes into the first category, or 0 if the user has none.
        user.m_vecFriends.push_back(
            {nTarget, user.m_vecCategories.empty() ? uint8_t(0) : user.m_vecCategories.front().m_nId});
        Deliver(nTarget, RecvMessageBody(KIVO_NOTICE_ADDED_BY, user.m_nUin, u""));
        Note("added");
    } else if (pTarget->m_auth == KivoAuthMode::Verify) {
        nCode = 1;
        Note("needs verification");
    } else {
        Note("refused");
    }
    Reply(ctx, KIVO_CMD_ADD_FRIEND, 0, AddFriendBody(nTarget, nCode));
}

void CKivoServiceImpl::OnFriendAuth(RequestContext& ctx, const Bytes& body)
{
    AuthRequest req;
    if (!ParseAuthRequest(body, &req))
        return Note("malformed: ignored");
    uint32_t nSelf = ctx.m_pConn->m_nUin;
    if (!m_fixture.FindUser(req.m_nUin))
        return Note("no such account: ignored");
    // Type 2 makes a request, 0 accepts one, and any other type rejects it. The other side hears
    // of each through Deliver, so it also works while that account is offline.
    if (req.m_nType == 2) {
        // The pair is always asker first, then asked. If 10001 asks 10002, the pair 10001, 10002
        // is stored; when 10002 answers, the sides are swapped below, so the same pair is found.
        // Erasing it makes a request good for one answer only.
        m_requests.insert({nSelf, req.m_nUin});
        Deliver(req.m_nUin, RecvMessageBody(KIVO_NOTICE_FRIEND_REQUEST, nSelf, req.m_strText));
        return Note("request passed on");
    }
    // Only a request that was made may be answered: nobody joins a list by saying yes for it.
    if (!m_requests.erase({req.m_nUin, nSelf}))
        return Note("no request from " + std::to_string(req.m_nUin) + ": ignored");
    if (req.m_nType == 0) {
        KivoUser& asker = *m_fixture.FindUser(req.m_nUin);
        // The asker may have gained this friend some other way since asking, and a second entry
        // would show up twice in the lists.
        if (!IsFriend(asker, nSelf))
            asker.m_vecFriends.push_back(
                {nSelf, asker.m_vecCategories.empty() ? uint8_t(0) : asker.m_vecCategories.front().m_nId});
        Deliver(req.m_nUin, RecvMessageBody(KIVO_NOTICE_REQUEST_ACCEPTED, nSelf, u""));
        return Note("accepted");
    }
    Deliver(req.m_nUin, RecvMessageBody(KIVO_NOTICE_REQUEST_REJECTED, nSelf, req.m_strText));
    Note("rejected");
}

void CKivoServiceImpl::OnDeleteFriend(RequestContext& ctx, const Bytes& body)
{
    uint32_t nTarget = 0;
    if (!ParseAccountRequest(body, &nTarget))
        return Note("malformed: ignored");
    KivoUser& user = *m_fixture.FindUser(ctx.m_pConn->m_nUin);
    auto it = std::find_if(user.m_vecFriends.begin(), user.m_vecFriends.end(),
                           [&](const KivoFriend& f) { return f.m_nUin == nTarget; });
    bool bFound = it != user.m_vecFriends.end();
    if (bFound)
        user.m_vecFriends.erase(it);
    // The remark goes as well, even if the account was not on the list. The other account keeps
    // its own entry for this user.
    user.m_mapRemarks.erase(nTarget);
    Reply(ctx, KIVO_CMD_DELETE_FRIEND, bFound ? 0 : 1, AddFriendBody(nTarget, 0));
    Note(bFound ? "deleted" : "not a friend");
}

void CKivoServiceImpl::OnSignatures(RequestContext& ctx, const Bytes& body)
{
    std::vector<uint32_t> uins;
    if (!ParseSignatureRequest(body, &uins))
        return Note("malformed: ignored");
    std::vector<SignatureEntry> entries;
    for (uint32_t nUin : uins) {
        // Accounts past the tenth get no entry in this answer; a client wanting them has to ask
        // again.
        if (entries.size() >= SIGNATURES_PER_FRAME)
            break;
        entries.push_back({nUin, UserOrStandIn(nUin).m_strSignature});
    }
    Reply(ctx, KIVO_CMD_GET_SIGNATURES, 0, SignatureBody(entries));
    Note(std::to_string(entries.size()) + " signatures");
}

void CKivoServiceImpl::OnMemo(RequestContext& ctx, const Bytes& body)
{
    MemoRequest req;
    if (!ParseMemoRequest(body, &req))
        return Note("malformed: ignored");
    KivoUser& user = *m_fixture.FindUser(ctx.m_pConn->m_nUin);
    // Sub 1 sets a remark and anything else reads a page of them. Setting needs the account on the
    // friend list, and an empty text removes the remark.
    if (req.m_nSub == 1) {
        bool bOk = IsFriend(user, req.m_nUin);
        if (bOk && req.m_strText.empty())
            user.m_mapRemarks.erase(req.m_nUin);
        else if (bOk)
            user.m_mapRemarks[req.m_nUin] = req.m_strText;
        Reply(ctx, KIVO_CMD_FRIEND_MEMO, 0, MemoSetBody(bOk));
        return Note(bOk ? "remark set" : "not a friend: refused");
    }
    size_t nCount = user.m_mapRemarks.size();
    // Pages count from 0. With 30 remarks page 0 covers 0 to 24 and page 1 covers 25 to 29 and is
    // the last. A page beyond that starts at the end and comes back empty, also marked as last.
    size_t nStart = std::min(nCount, size_t(req.m_nPage) * MEMO_PAGE);
    size_t nEnd = std::min(nCount, nStart + MEMO_PAGE);
    auto itFirst = std::next(user.m_mapRemarks.begin(), static_cast<std::ptrdiff_t>(nStart));
    std::vector<std::pair<uint32_t, std::u16string>> page(
        itFirst, std::next(itFirst, static_cast<std::ptrdiff_t>(nEnd - nStart)));
    bool bLast = nEnd >= nCount;
    Reply(ctx, KIVO_CMD_FRIEND_MEMO, 0, MemoPageBody(bLast, page));
    Note(std::to_string(page.size()) + " remarks" + (bLast ? ", last page" : ""));
}

void CKivoServiceImpl::OnGroup(RequestContext& ctx, const Bytes& body)
{
    GroupRequest req;
    if (!ParseGroupRequest(body, &req))
        return Note("malformed: ignored");
    uint32_t nSelf = ctx.m_pConn->m_nUin;
    // The list of one's own groups names no group, so it is answered before the lookup below.
    if (req.m_nSub == 11) {
        std::vector<uint32_t> ids;
        for (const KivoGroup* pGroup : GroupsOf(nSelf))
            ids.push_back(pGroup->m_nId);
        Reply(ctx, KIVO_CMD_GROUP, 0, GroupListBody(ids));
        return;
    }
    const KivoGroup* pGroup = m_fixture.FindGroupById(req.m_nId);
    if (!pGroup || !IsMember(*pGroup, nSelf)) {
        // A message, sub 26, gets no error answer; the other subs do.
        if (req.m_nSub != 26)
            Reply(ctx, KIVO_CMD_GROUP, 0, GroupErrorBody(req.m_nSub, req.m_nId));
        return Note("no such group or not a member");
    }
    if (req.m_nSub == 4) {
        Reply(ctx, KIVO_CMD_GROUP, 0, GroupInfoBody(*pGroup));
        return Note(std::to_string(pGroup->m_vecMembers.size()) + " members");
    }
    if (req.m_nSub == 26) {
        SendGroupMessageLocked(*pGroup, nSelf, req.m_messageHeader, req.m_strText);
        return;
    }
    // Members: those asked for, or every member when none is named; 50 to a frame.
    const std::vector<uint32_t>& asked = req.m_vecUins.empty() ? pGroup->m_vecMembers : req.m_vecUins;
    // Each chunk is a reply of its own: 120 accounts make frames of 50, 50 and 20. Any sub not
    // handled above ends here, and a group without members produces no frame at all.
    for (size_t i = 0; i < asked.size(); i += MEMBERS_PER_FRAME) {
        std::vector<std::pair<uint32_t, const KivoUser*>> members;
        for (size_t k = i; k < asked.size() && k < i + MEMBERS_PER_FRAME; ++k)
            members.push_back({asked[k], &UserOrStandIn(asked[k])});
        Reply(ctx, KIVO_CMD_GROUP, 0, GroupMembersBody(pGroup->m_nId, members));
    }
    Note(std::to_string(asked.size()) + " members");
}

bool CKivoServiceImpl::SendGroupMessageLocked(const KivoGroup& group, uint32_t nFrom, const Bytes& header10,
                                              const std::u16string& strText)
{
    uint32_t nTime = static_cast<uint32_t>(std::time(nullptr));
    // Built once, with one timestamp, so each member receives the same body.
    Bytes body = GroupMessageBody(group, nFrom, nTime, header10, strText);
    size_t nSent = 0;
    for (uint32_t nMember : group.m_vecMembers) {
        if (nMember == nFrom)
            continue;
        const KivoUser* pMember = m_fixture.FindUser(nMember);
        if (!pMember)
            continue; // an account without fixture entry never logs in
        // A missing entry means the member wants the messages; only an entry set to off keeps them
        // away.
        auto it = pMember->m_mapGroupSwitch.find(group.m_nNumber);
        if (it != pMember->m_mapGroupSwitch.end() && !it->second)
            continue;
        // Unlike Deliver, this stores nothing for absent members, so they miss the message. Only
        // members with a live connection count towards the result, which is false when nobody got
        // it.
        if (Connection* pConn = ConnectionOf(nMember)) {
            Push(*pConn, KIVO_CMD_RECV_MESSAGE, 0, body);
            ++nSent;
        }
    }
    Note("to " + std::to_string(nSent) + " members");
    return nSent > 0;
}

void CKivoServiceImpl::OnGroupMask(RequestContext& ctx, const Bytes& body)
{
    std::vector<std::pair<uint8_t, uint32_t>> pairs;
    if (!ParseGroupMaskRequest(body, &pairs))
        return Note("malformed: ignored");
    KivoUser& user = *m_fixture.FindUser(ctx.m_pConn->m_nUin);
    // The pairs carry group numbers, not ids, and a flag of 0 turns messages off. Groups that do
    // not exist or that the user is not in are passed over, while the other pairs still take
    // effect. No reply is sent.
    for (const auto& [nFlag, nNumber] : pairs) {
        const KivoGroup* pGroup = m_fixture.FindGroupByNumber(nNumber);
        if (pGroup && IsMember(*pGroup, user.m_nUin))
            user.m_mapGroupSwitch[nNumber] = nFlag != 0;
    }
    m_changed.notify_all();
}

} // namespace kivo
